"""What is typed on quillset's command line reaches a real CUPS scheduler
as typed: texts converted from the locale's character set to UTF-8, values
with blanks only when quoted, printer updates only of printers that exist,
and what the scheduler did not set named on standard error."""

import subprocess

import pytest

from programs import english

from cupsd import QUEUE
from quillset import HINT, quillset

REPORT = "Отчёт"


@pytest.fixture
def server(fresh_cupsd):
    server = fresh_cupsd()
    server.chosen = server.submit("alice", "report.odt", 3000)
    return server


def updates(server):
    return [line for line in server.access_log().splitlines()
            if "Set-Job-Attributes" in line or "CUPS-Add-Modify-Printer" in line]


@pytest.mark.parametrize("locale, encoding", [("ru_RU.KOI8-R", "koi8_r"),
                                               ("ru_RU.UTF-8", "utf-8")])
def test_texts_are_converted_from_the_locales_character_set(server, locale, encoding):
    job = str(server.chosen)
    done = quillset(server, "-j", job, "-s", ("job-name=" + REPORT).encode(encoding),
                    LC_ALL=locale)
    assert (done.stdout, done.stderr, done.status) == (b"", b"", 0)
    assert server.job(server.chosen)["job-name"] == REPORT
    # Read back, the name comes in the locale's character set, and a -q
    # name typed there finds it.
    back = quillset(server, "-j", job, "-q", "job-name".encode(encoding), LC_ALL=locale)
    assert (back.stdout, back.stderr, back.status) == (
        ("job-name=" + REPORT + "\n").encode(encoding), b"", 0)


@pytest.mark.parametrize("locale, typed", [
    ("ru_RU.UTF-8", REPORT.encode("koi8_r")),  # not UTF-8
    ("ru_RU.UTF-8", REPORT.encode("utf-8")[:-1]),  # cut inside a character
    ("C", REPORT.encode("utf-8")),  # the C locale is ASCII
])
def test_text_that_is_not_valid_in_the_locale_is_refused(server, locale, typed):
    done = quillset(server, "-j", str(server.chosen), "-s", b"job-name=" + typed, **english(locale))
    charset = "UTF-8" if locale != "C" else "ANSI_X3.4-1968"
    assert done.stderr == ("The argument of -s is not valid text in the locale's character set "
                           "%s; set LC_ALL or LANG to the locale it is written in\n" % charset
                           + HINT).encode()
    assert (done.stdout, done.status) == (b"", 2)
    assert server.job(server.chosen)["job-name"] == "report.odt"
    assert updates(server) == []


@pytest.mark.parametrize("value, stored", [("'my report'", "my report"),
                                           ('"my report"', "my report"),
                                           ("my\\ report", "my report")])
def test_a_value_with_blanks_is_set_whole_when_quoted(server, value, stored):
    done = quillset(server, "-j", str(server.chosen), "-s", "job-name=" + value)
    assert (done.stdout, done.stderr, done.status) == (b"", b"", 0)
    job = server.job(server.chosen)
    assert job["job-name"] == stored
    assert "report" not in job


def test_an_unquoted_blank_is_refused_and_nothing_is_sent(server):
    done = quillset(server, "-j", str(server.chosen), "-s", "job-name=my report")
    assert done.err == ("Option \"report\" of -s has no value: write name=value, and quote a "
                        "value with blanks inside the argument, as in "
                        "-s \"job-name='my report'\"\n" + HINT)
    assert (done.stdout, done.status) == (b"", 2)
    job = server.job(server.chosen)
    assert (job["job-name"], "report" in job) == ("report.odt", False)
    assert updates(server) == []


def test_a_printer_update_never_creates_a_printer(server):
    done = quillset(server, "-p", "nosuch", "-s", "printer-info=x")
    assert (done.stdout, done.status) == (b"", 2)
    assert done.err == 'Printer "nosuch" does not exist on the server; no attribute was set\n'
    assert updates(server) == []
    queues = subprocess.run(["lpstat", "-h", server.address, "-p"], env=server.env(),
                            capture_output=True, timeout=30)
    assert b"nosuch" not in queues.stdout and QUEUE.encode() in queues.stdout


def test_what_the_scheduler_did_not_set_is_named(server):
    # The scheduler refuses the update and answers the attribute it may not
    # change in the unsupported group (it has set job-name before it came
    # to that one: its own doing).
    done = quillset(server, "-j", str(server.chosen),
                    "-s", "job-name=x job-originating-user-name=mallory")
    assert done.err == ("Error while requesting: job-originating-user-name cannot be changed.\n"
                        'The server did not set attribute "job-originating-user-name": '
                        "not supported\n")
    assert (done.stdout, done.status) == (b"", 2)
    job = server.job(server.chosen)
    assert job["job-originating-user-name"] == "alice"
