"""Outside input on the command line and on standard input: every option of
quillset with a missing, empty, huge or malformed value, sealprint's job
number in every malformed shape, and the typed answers of sealprint with
carriage returns, invalid UTF-8 and end of input at each question. Each
gives the defined result or a clear error, never a crash or a wrong job."""

import re

import pytest

from quillset import HINT, quillset
from robustness import record
from sealprint import JOBS, sealprint

HUGE = "h" * 100000
NO_SERVER = (r"Unable to connect to server .+\n"
             + re.escape("Name the print server with -H HOST[:PORT] or in the CUPS_SERVER variable\n"))
MISSING = r".*requires an argument.*\n" + re.escape(HINT)
NOT_IN_ANSWER = re.escape('Attribute "%s" is not in the server\'s answer: misspelt, not held, or '
                          'not shown to this user\n').replace("%%", "%")


def invalid_job(value):
    return re.escape('Invalid job ID "%s": a whole number from 1 up is expected\n' % value + HINT)


BARE = ("Option \"%s\" of -s has no value: write name=value, and quote a value with blanks "
        "inside the argument, as in -s \"job-name='my report'\"\n")

# (arguments after "-j 17 ... -q job-id" where they make sense, status,
#  standard error as a pattern, standard output)
QUILLSET = [
    (["-j"], 2, MISSING, ""),
    # Only a whole number from 1 up names a job.
    (["-j", ""], 2, invalid_job(""), ""),
    (["-j", "17abc", "-q", "job-id"], 2, invalid_job("17abc"), ""),
    (["-j", "0x11"], 2, invalid_job("0x11"), ""),
    (["-j", "99999999999999999999"], 2, invalid_job("99999999999999999999"), ""),
    (["-j", "-"], 2, invalid_job("-"), ""),
    (["-j", "017", "-q", "job-id"], 0, "", "job-id=17\n"),
    (["-p"], 2, MISSING, ""),
    (["-p", ""], 2, r"Error while requesting: .+\n", ""),
    (["-p", HUGE], 2, "Error while requesting: URI too large\n", ""),
    (["-p", "../jobs/17"], 2, r"Error while requesting: .+\n", ""),
    (["-j", "17", "-H"], 2, MISSING, ""),
    (["-j", "17", "-H", "", "-q", "job-id"], 0, "", "job-id=17\n"),  # the default server
    (["-j", "17", "-H", HUGE], 2, NO_SERVER, ""),
    (["-j", "17", "-H", "127.0.0.1:99999"], 2, NO_SERVER, ""),
    (["-j", "17", "-H", ":::"], 2, NO_SERVER, ""),
    (["-j", "17", "-u"], 2, MISSING, ""),
    (["-j", "17", "-u", "", "-q", "job-id"], 0, "", "job-id=17\n"),
    (["-j", "17", "-u", HUGE, "-q", "job-id"], 0, "", "job-id=17\n"),
    (["-j", "17", "-q"], 2, MISSING, ""),
    (["-j", "17", "-q", ""], 0, NOT_IN_ANSWER % "", ""),
    (["-j", "17", "-q", HUGE], 0, NOT_IN_ANSWER % HUGE, ""),
    (["-j", "17", "-s"], 2, MISSING, ""),
    # No option, or none the library encodes: nothing is sent, and it says so.
    (["-j", "17", "-s", ""], 2, "No job attribute to set; nothing was sent\n", ""),
    (["-j", "17", "-s", "="], 2, "No job attribute to set; nothing was sent\n", ""),
    (["-j", "17", "-s", "copies=\"3"], 0, "", ""),
    (["-j", "17", "-s", "{"], 2, re.escape(BARE % "{" + HINT), ""),
    (["-j", "17", "-s", "job-name=my report"], 2, re.escape(BARE % "report" + HINT), ""),
    (["-j", "17", "-s", "job-name='my report'"], 0, "", ""),
    (["-j", "17", "-s", "job-name=" + HUGE[:30000]], 0, "", ""),
    (["-j", "17", "--pass-file"], 2, MISSING, ""),
    (["-j", "17", "--pass-file", ""], 2, r"File '' does not exists: .+\n", ""),
    (["-j", "17", "--pass-file", HUGE], 2, r"File 'h+' does not exists: .+\n", ""),
]


@pytest.mark.parametrize("args,status,stderr,stdout", QUILLSET,
                         ids=["%d:%s" % (i, " ".join(a[0])[:40]) for i, a in enumerate(QUILLSET)])
def test_quillset_option_values(simserver, args, status, stderr, stdout):
    server = simserver({"jobs": [{"id": 17, "name": "report.odt", "owner": "alice"}]})
    result = quillset(server, *args)
    assert re.fullmatch(stderr, result.err), result.err[:300]
    assert result.out == stdout
    assert result.status == status
    # Whatever the command line, the one job is never changed by a read.
    assert server.job(17)["job-name"] == ["report.odt"] or "-s" in args
    record("quillset", "command line", " ".join(a[:20] for a in args), result.status,
           result.stderr, server.operations())


# (typed job number for -r, standard error, status, whether 18 was released)
TYPED_NUMBERS = [
    (b"18\n", "", 0, True),
    (b"18\r\n", "", 0, True),  # surrounding blanks are no part of a number
    (b" +18 \n", "", 0, True),
    (b"018\n", "", 0, True),
    (b"", "Invalid job ID\n", 1, False),
    (b"\n", "Invalid job ID\n", 1, False),
    (b"\xff18\n", "Invalid job ID\n", 1, False),
    (b"0x12\n", "Invalid job ID\n", 1, False),
    (b"18.0\n", "Invalid job ID\n", 1, False),
    (b"4294967314\n", "Invalid job ID\n", 1, False),  # would be 18 cut to 32 bits
    (b"9" * 10000 + b"\n", "Invalid job ID\n", 1, False),
    (b"-18\n", "Job -18 does not exist\n", 1, False),
    (b"17\n", "Job 17 waits to be marked first\n", 1, False),  # listed to mark, not to print
]


@pytest.mark.parametrize("typed,stderr,status,released", TYPED_NUMBERS,
                         ids=[repr(t[0][:12]) for t in TYPED_NUMBERS])
def test_sealprint_typed_job_number(simserver, typed, stderr, status, released):
    server = simserver({"jobs": JOBS})
    out, err, got = sealprint(server, "-r", stdin=typed)
    assert out.endswith("Choose job ID to print: " + ("Job 18 was released with success\n"
                                                      if released else ""))
    assert (err, got) == (stderr, status)
    assert (server.job(18)["job-state"] == [3]) == released
    record("sealprint", "typed job number", repr(typed[:20]), got, err, server.operations())


@pytest.mark.parametrize("args,stderr", [
    (["2147483648"], "Invalid job ID\n"),
    (["4294967313"], "Invalid job ID\n"),  # would be 17 cut to 32 bits
    (["9" * 100000], "Invalid job ID\n"),
    (["0x11"], "Invalid job ID\n"),
    (["1e1"], "Invalid job ID\n"),
    (["-d", "--", "-17"], "Job -17 does not exist\n"),
    (["--" + "x" * 100000], None),
])
def test_sealprint_malformed_job_number(simserver, args, stderr):
    server = simserver({"jobs": JOBS})
    out, err, status = sealprint(server, *args)
    assert (out, status) == ("", 1)
    if stderr is None:  # the parser's own complaint
        assert err.count("\n") >= 1 and "x" * 100 in err
    else:
        assert err == stderr
    assert set(server.operations()) <= {"Get-Jobs"}
    assert server.job(17)["mac-job-marked"] == [False]
    record("sealprint", "command line", " ".join(a[:20] for a in args), status, err,
           server.operations())


QUESTIONS = ["Enter MAC inventory number:", "Enter job owner phone:", "Enter workplace ID:",
             "Enter distribution list, addresses separated by '^':"]
EMPTY = ["MAC inventory number is empty", "Job owner phone is empty", "Workplace ID is empty"]


@pytest.mark.parametrize("answered", range(4))
def test_sealprint_end_of_input_at_each_question(simserver, answered):
    server = simserver({"jobs": JOBS})
    typed = b"17\n" + b"".join(b"A%d\n" % i for i in range(answered))
    out, err, status = sealprint(server, stdin=typed)
    assert out.count("Enter") == answered + 1
    if answered < 3:
        assert (err, status) == (EMPTY[answered] + "\n", 1)
        assert server.operations() == ["Get-Jobs"]
        assert "mac-inv-num" not in server.job(17)
    else:
        # An empty distribution list is allowed and stands for "Not specified".
        assert (err, status) == ("", 0)
        assert server.job(17)["mac-distribution"] == ["Not specified"]
        assert server.job(17)["mac-job-marked"] == [True]
    record("sealprint", "typed answers", "end of input after %d answers" % answered, status, err,
           server.operations())


def test_sealprint_answers_drop_the_cr_of_cr_lf_and_refuse_invalid_utf8(simserver):
    server = simserver({"jobs": JOBS})
    out, err, status = sealprint(server, stdin=b"17\r\nI\r\nP\r\nW\nD\n", LC_ALL="C.UTF-8")
    assert (err, status) == ("", 0)
    job = server.job(17)
    assert job["mac-inv-num"] == ["I"]  # a CR LF line end is no part of the answer
    assert job["mac-job-marked"] == [True]

    # Bytes that are no text of the locale are refused, as quillset refuses
    # them, and nothing is sent.
    server = simserver({"jobs": JOBS})
    out, err, status = sealprint(server, stdin=b"17\r\nI\r\n\xff\xfeP\nW\nD\n",
                                 LC_ALL="C.UTF-8")
    assert (err, status) == ("The answer to 'Enter job owner phone:' is not valid text in the "
                             "locale's character set UTF-8; set LC_ALL or LANG to the locale it "
                             "is written in. Nothing was sent.\n", 1)
    assert server.operations() == ["Get-Jobs"]
    record("sealprint", "typed answers", "carriage return, invalid UTF-8", status, err,
           server.operations())

    # An escape sequence typed into an answer is refused, and nothing is sent.
    server = simserver({"jobs": JOBS})
    out, err, status = sealprint(server, stdin=b"17\nI\nP\nW\x1b[2J\nD\n", LC_ALL="C.UTF-8")
    assert (err, status) == ("Answer holds a control character (U+001B): nothing was sent\n", 1)
    assert server.operations() == ["Get-Jobs"]
    record("sealprint", "typed answers", "escape", status, err, server.operations())
