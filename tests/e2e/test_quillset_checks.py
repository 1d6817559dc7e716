"""What quillset checks before it acts, and what it says it did not do: a
-s value that libcups would turn into another value, a job that does not
wait to be marked or lacks its accounting values, a -q attribute that the
answer lacks or shows only in JSON, and typed text in a character set that
keeps a state between bytes."""

import subprocess

import pytest

from quillset import assert_result, job, quillset
from simserver import accounting

NOT_SENT = "; nothing was sent\n"


def takes(name, form, value):
    return 'Option "%s" takes %s: "%s" does not fit' % (name, form, value) + NOT_SENT


# (-s argument, what standard error says; "" where the value fits and is sent)
VALUES = [
    ("job-priority=high", takes("job-priority", "a whole number", "high")),
    ("copies=two", takes("copies", "a whole number", "two")),
    ("copies=3x", takes("copies", "a whole number", "3x")),
    ("copies=99999999999", takes("copies", "a whole number", "99999999999")),
    ("fit-to-page=maybe", takes("fit-to-page", "true or false (also yes, no, on, off)", "maybe")),
    ("page-ranges=1-x", takes("page-ranges", "a whole number or a range such as 1-5", "1-x")),
    ("printer-resolution=300dpx",
     takes("printer-resolution", "a resolution such as 300dpi or 600x300dpcm", "300dpx")),
    # libcups 2.4 sends an enum's keyword as 0.
    ("orientation-requested=landscape",
     takes("orientation-requested", "a whole number, the value of one of its enums", "landscape")),
    ("media-col={media-size={x-dimension=wide}}", takes("x-dimension", "a whole number", "wide")),
    # Syntaxes the library judges itself.
    ("job-hold-until=23:59", 'Option "job-hold-until" takes a keyword value: Bad keyword value '
                             '"23:59" - invalid character (RFC 8011 section 5.1.4)' + NOT_SENT),
    ("page-ranges=5-1", takes("page-ranges", "a whole number or a range such as 1-5", "5-1")),
    ("copies=3", ""),
    ("job-priority=+40", ""),
    ("fit-to-page=yes", ""),
    ("page-ranges=1-5,7", ""),
    ("orientation-requested=4", ""),
    ("printer-resolution=600x300dpcm", ""),
    ("job-hold-until=indefinite", ""),
    ("job-name=anything at all", ""),
    # An attribute libcups does not know is sent as it is.
    ("site-note=x:y", ""),
]


@pytest.mark.parametrize("argument,stderr", VALUES, ids=[v[0] for v in VALUES])
def test_a_set_value_is_sent_only_as_meant(simserver, argument, stderr):
    server = simserver({"jobs": [job(17)]})
    name, value = argument.split("=", 1)
    result = quillset(server, "-j", "17", "-s", "%s='%s'" % (name, value))
    assert_result(result, 2 if stderr else 0, stderr=stderr)
    assert len(server.requests(include_challenges=True)) == (0 if stderr else 1)


def test_every_misfit_is_named_and_neither_list_is_sent(simserver):
    server = simserver({"jobs": [job(17)]})
    result = quillset(server, "-j", "17", "-s", "copies=two job-name=x", "-s", "mac-inv-num=1",
                      "-s", "job-priority=high")
    assert_result(result, 2, stderr=takes("copies", "a whole number", "two")
                  + takes("job-priority", "a whole number", "high"))
    assert server.requests(include_challenges=True) == []


def test_a_printer_value_is_checked_too(simserver):
    server = simserver({})
    result = quillset(server, "-p", "office", "-s", "printer-is-shared=perhaps")
    assert_result(result, 2, stderr=takes("printer-is-shared",
                                          "true or false (also yes, no, on, off)", "perhaps"))
    assert server.requests(include_challenges=True) == []


def waiting(job_id, **fields):
    return job(job_id, **dict({"mac-job-mac": "SECRET:1"}, **fields))


MARK_JOBS = [
    accounting(waiting(17)),
    waiting(18, **{"mac-job-mac": "0:0"}),
    accounting(waiting(19, **{"mac-job-marked": True})),
    accounting(waiting(20, state=3)),
    accounting(waiting(21, state=9, **{"mac-job-marked": True})),
    waiting(22),
    dict(waiting(23), attributes=[
        {"name": "mac-inv-num", "tag": "textWithoutLanguage", "values": ["INV-9"]},
        {"name": "mac-workplace-id", "tag": "textWithoutLanguage", "values": [""]}]),
]

# (job, what -m says, whether it marks)
MARKS = [
    (17, "", True),
    (18, "Job 18 needs no marking\n", False),
    (19, "Job 19 is already marked\n", False),
    (20, "Job 20 is not held\n", False),
    (21, "Job 21 is not held\n", False),
    (99, "Job 99 does not exist\n", False),
    (22, "Job 22 lacks the accounting values mac-inv-num, mac-owner-phone, mac-workplace-id, "
         "mac-distribution: set them with -s before marking it\n", False),
    (23, "Job 23 lacks the accounting values mac-owner-phone, mac-workplace-id, "
         "mac-distribution: set them with -s before marking it\n", False),
]


@pytest.mark.parametrize("job_id,stderr,marks", MARKS, ids=[str(m[0]) for m in MARKS])
def test_mark_only_a_job_that_waits_with_its_values(simserver, job_id, stderr, marks):
    server = simserver({"jobs": MARK_JOBS})
    before = {j: server.job(j).get("mac-job-marked") for j in server.job_ids()}
    result = quillset(server, "-m", "-j", str(job_id))
    assert_result(result, 0 if marks else 2, stderr=stderr)
    sent = ["Get-Job-Attributes"] + (["MAC-Mark-Job"] if marks else [])
    assert server.operations() == sent
    after = {j: server.job(j).get("mac-job-marked") for j in server.job_ids()}
    assert (after != before) == marks


def test_the_readme_recipe_sets_the_values_then_marks(simserver):
    server = simserver({"jobs": [waiting(22)]})
    values = "mac-inv-num=7 mac-owner-phone=555 mac-workplace-id=WP mac-distribution='a^b'"
    assert_result(quillset(server, "-j", "22", "-s", values), 0)
    assert_result(quillset(server, "-m", "-j", "22"), 0)
    assert server.job(22)["mac-job-marked"] == [True]


NOT_IN_ANSWER = ('Attribute "%s" is not in the server\'s answer: misspelt, not held, or not '
                 'shown to this user\n')


def test_query_names_what_it_did_not_find(simserver):
    # The operator may act on alice's job but not see its name.
    server = simserver({"jobs": [job(17, attributes=[
        {"name": "printer-resolution", "tag": "resolution", "values": [[300, 300, "dpi"]]}])],
                        "admins": None})
    args = ["-j", "17", "-q", "job-id", "-q", "job-nmae", "-q", "job-name",
            "-q", "date-time-at-creation", "-q", "time-at-processing", "-q", "printer-resolution"]
    result = quillset(server, *args)
    # Standard output and the status as before: scripts read on.
    assert_result(result, 0, stdout="job-id=17\n", stderr=(
        'Attribute "date-time-at-creation" has no text form (dateTime); --json shows it\n'
        + NOT_IN_ANSWER % "job-name" + NOT_IN_ANSWER % "job-nmae"
        + 'Attribute "printer-resolution" has no text form (resolution); --json shows it\n'
        + 'Attribute "time-at-processing" has no text form (no-value); --json shows it\n'))

    # JSON shows what text cannot; what the answer lacks it names the same.
    result = quillset(server, "--json", *args)
    assert result.status == 0
    assert result.err == NOT_IN_ANSWER % "job-name" + NOT_IN_ANSWER % "job-nmae"


@pytest.fixture(scope="module")
def tscii(tmp_path_factory):
    """The Tamil locale in TSCII, which writes a vowel sign before its
    consonant, built for the test alone."""
    path = tmp_path_factory.mktemp("locale")
    subprocess.run(["localedef", "-i", "ta_IN", "-f", "TSCII", str(path / "ta_IN.TSCII")],
                   capture_output=True, timeout=120)
    if not (path / "ta_IN.TSCII" / "LC_CTYPE").exists():
        pytest.skip("the ta_IN.TSCII locale cannot be built here")
    return {"LOCPATH": str(path), "LC_ALL": "ta_IN.TSCII"}


def test_a_typed_value_keeps_its_last_character(simserver, tscii):
    server = simserver({"jobs": [job(17)]})
    # KA with the vowel sign E, which TSCII writes first.
    result = quillset(server, "-j", "17", "-s", b"job-name=\xa6\xb8", "-s", b"mac-inv-num=\xa6\xb8",
                      **tscii)
    assert_result(result, 0)
    assert server.job(17)["job-name"] == ["\u0b95\u0bc6"]
    assert server.job(17)["mac-inv-num"] == ["\u0b95\u0bc6"]
