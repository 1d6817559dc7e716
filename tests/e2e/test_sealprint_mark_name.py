"""Marking changes nothing on the job but what the operator answered: the
job's name goes back to the server exactly as the server holds it, only a
job whose name is blanks only is named after its number, and a name the
server does not show this operator is left as the server holds it."""

import pytest

from programs import row, table
from sealprint import sealprint
from simserver import attribute

MISSING = ("Attribute with name 'job-name' is not defined\n"
           "Setting missing 'job-name' to 'job 57'\n")


def job_name(tag, value, language=None):
    entry = {"name": "job-name", "tag": tag, "values": [value]}
    if language:
        entry["language"] = language
    return [entry]


# (job-name as the server holds it, the name shown in the table (None: how
# the table shows no name is not the point here), the lines about a missing
# name, the job-name written: tag, language, value)
CASES = [
    (job_name("nameWithoutLanguage", "report.odt"), "report.odt", "",
     ("nameWithoutLanguage", None, "report.odt")),
    (job_name("nameWithLanguage", "отчёт", "ru"), "отчёт", "",
     ("nameWithLanguage", "ru", "отчёт")),
    (job_name("nameWithoutLanguage", "  report.odt \t"), "report.odt", "",
     ("nameWithoutLanguage", None, "  report.odt \t")),
    (job_name("nameWithoutLanguage", {"hex": "7265706f7274ff2e6f6474"}), "report\ufffd.odt", "",
     ("nameWithoutLanguage", None, {"hex": "7265706f7274ff2e6f6474"})),
    (job_name("nameWithoutLanguage", "   "), None, MISSING,
     ("nameWithoutLanguage", None, "job 57")),
    (job_name("nameWithLanguage", " ", "de"), None, MISSING,
     ("nameWithoutLanguage", None, "job 57")),
]


@pytest.mark.parametrize("held,shown,missing,written", CASES)
def test_name_is_written_back_as_the_server_holds_it(simserver, held, shown, missing, written):
    server = simserver({"jobs": [{"id": 57, "owner": "eve", "copies": 1,
                                  "mac-job-mac": "SECRET:3", "attributes": held}]})
    out, err, status = sealprint(server, stdin=b"57\nI\nP\nW\nD\n", LC_ALL="C.UTF-8")
    assert (err, status) == ("", 0)
    if shown is not None:
        assert out.startswith(table(row(57, "eve", shown, 0)))
    assert ("Enter distribution list, addresses separated by '^': " + missing
            + "Number of copies: 1\n") in out

    request = [r for r in server.requests() if r["operation"] == "Set-Job-Attributes"][0]
    sent = attribute(request, "job-name")
    tag, language, value = written
    assert (sent["tag"], sent.get("language"), sent["values"]) == (tag, language, [value])
    held_now = [j for j in server.state()["jobs"] if j["id"] == 57][0]["attributes"]["job-name"]
    assert (held_now["tag"], held_now.get("language"), held_now["values"]) == (tag, language,
                                                                             [value])


def test_a_name_withheld_from_the_operator_is_left_as_the_server_holds_it(simserver):
    # Without administrators anyone may act on the job, but only its owner
    # sees its name, as with cupsd's private job values.
    server = simserver({"jobs": [{"id": 57, "owner": "eve", "name": "secret.pdf (1)",
                                  "copies": 0, "mac-job-mac": "SECRET:3"}],
                        "admins": None})
    out, err, status = sealprint(server, stdin=b"57\nI\nP\nW\nD\n", LC_ALL="C.UTF-8")
    assert (err, status) == ("", 0)
    assert ("Enter distribution list, addresses separated by '^': "
            "The server did not show the name of job 57; it is left as the server holds it\n"
            "Number of copies: 1\nSetting job attributes...\n") in out
    request = [r for r in server.requests() if r["operation"] == "Set-Job-Attributes"][0]
    assert attribute(request, "job-name") is None
    assert attribute(request, "copies")["values"] == [1]
    job = server.job(57)
    assert (job["job-name"], job["copies"], job["mac-job-marked"]) == (["secret.pdf (1)"], [1],
                                                                      [True])
