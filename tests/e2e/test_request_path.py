"""Both programs send every request through one path that reads the answer
in blocks and bounds it: an HTTP answer other than 100 Continue, 200, 401
and 426 ends the request after one try with the library's text for it; a
trickling, endless or never-ending answer ends at the bounds (lowered here
through the variables that only the tests set); an answer cut short fails
cleanly; a chunked answer reads as one with a length."""

import time

import pytest

from programs import binary
from quillset import quillset
from robustness import record
from sealprint import JOBS, sealprint
from terminal import Terminal

# (bare HTTP status, the text libcups gives it)
BARE_STATUSES = [
    (102, "Unknown"), (103, "Unknown"), (204, "No Content"), (206, "Unknown"),
    (301, "Moved Permanently"), (302, "Found"), (303, "See Other"), (307, "Unknown"),
    (308, "Unknown"), (400, "Bad Request"), (403, "Forbidden"), (404, "Not Found"),
    (413, "Request Entity Too Large"), (500, "Internal Server Error"),
    (503, "Service Unavailable"),
]



def received(server, operation):
    return [r for r in server.requests(include_challenges=True)
            if r["operation"] == operation]


def both_list(server, timeout=60, **env):
    """(quillset's stderr and status, sealprint's stderr and status) of -l."""
    q = quillset(server, "-l", timeout=timeout, **env)
    _, s_err, s_status = sealprint(server, "-l", timeout=timeout, **env)
    return (q.err, q.status), (s_err, s_status)


@pytest.mark.parametrize("status,reason", BARE_STATUSES)
def test_a_bare_http_answer_ends_the_listing_after_one_request(simserver, status, reason):
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "Get-Jobs", "action": "http-status", "http-status": status}]})
    quillset_result, sealprint_result = both_list(server)
    assert quillset_result == ("Error while requesting: %s\n" % reason, 2)
    assert sealprint_result == ("Can not do request: %s\nCould not get job list\n" % reason, 1)
    # One request from each program, never a second.
    assert len(received(server, "Get-Jobs")) == 2
    record("quillset", "bare HTTP answer", str(status), quillset_result[1],
           quillset_result[0], ["Get-Jobs"], [])


def test_upgrade_required_is_followed_once(simserver):
    # The client upgrades the connection as asked (an OPTIONS request with
    # Upgrade: TLS), which this server refuses: the request ends there.
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "Get-Jobs", "action": "http-status", "http-status": 426}]})
    quillset_result, sealprint_result = both_list(server)
    assert quillset_result == ("Error while requesting: Bad Request\n", 2)
    assert sealprint_result == ("Can not do request: Bad Request\nCould not get job list\n", 1)
    seen = [(r["http_status"], r["operation"], r["resource"])
            for r in server.requests(include_challenges=True)]
    assert seen == [(426, "Get-Jobs", "/jobs"), (400, None, "*")] * 2


def test_a_redirected_marking_command_is_sent_once(simserver):
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "MAC-Mark-Job", "action": "http-status", "http-status": 308}]})
    out, err, status = sealprint(server, "-m", "17", stdin=b"I\nP\nW\nD\n")
    assert (err, status) == (
        "Can not do request: Unknown\nCould not send marking command to CUPS.\n", 1)
    assert len(received(server, "MAC-Mark-Job")) == 1
    assert server.job(17)["mac-job-marked"] == [False]
    result = quillset(server, "-m", "-j", "17")
    assert (result.err, result.status) == ("Error while requesting: Unknown\n", 2)
    assert len(received(server, "MAC-Mark-Job")) == 2


# (fault, the environment that lowers a bound, the reason both programs give)
ENDLESS = [
    ({"action": "trickle", "seconds": 0.5}, {"PRINTSERVER_TEST_REQUEST_SECONDS": "3"},
     "Connection timed out"),
    ({"action": "continue-forever", "seconds": 0.2}, {"PRINTSERVER_TEST_REQUEST_SECONDS": "3"},
     "Connection timed out"),
    ({"action": "endless"}, {"PRINTSERVER_TEST_ANSWER_BYTES": str(4 << 20)},
     "The server's answer is too large"),
]


@pytest.mark.parametrize("fault,env,reason", ENDLESS, ids=lambda v: str(v)[:40])
def test_an_answer_that_never_ends_is_ended_by_the_bounds(simserver, fault, env, reason):
    server = simserver({"jobs": JOBS, "faults": [dict(fault, operation="Get-Jobs")]})
    quillset_result, sealprint_result = both_list(server, **env)
    assert quillset_result == ("Error while requesting: %s\n" % reason, 2)
    assert sealprint_result == ("Can not do request: %s\nCould not get job list\n" % reason, 1)
    assert len(received(server, "Get-Jobs")) == 2
    record("sealprint", "endless answer", fault["action"], sealprint_result[1],
           sealprint_result[0], ["Get-Jobs"], [])


# A 401 whose body trickles or never ends: libcups reads that body, asks for
# the password, connects again and sends again, all inside one call. The
# bound holds for all of it, and nothing is sent after it. (libcups gives a
# body that comes as fast as it reads up by itself, and the second try is
# answered.)
CHALLENGES = [
    ("trickle", ("", "Error while requesting: Connection timed out\n", 2),
     "Can not do request: Connection timed out\n", [401, 401]),
    ("endless", ("job-name=report.odt\n", "", 0), "Can not do request: Unauthorized\n",
     [401, 200, 401]),
]


@pytest.mark.parametrize("body,quillset_result,sealprint_result,statuses", CHALLENGES,
                         ids=[c[0] for c in CHALLENGES])
def test_a_hostile_challenge_ends_within_the_bound(simserver, tmp_path, body, quillset_result,
                                                   sealprint_result, statuses):
    server = simserver({"jobs": JOBS, "auth": {"user": "admin", "password": "pw",
                                               "operations": ["Get-Job-Attributes"],
                                               "challenge-body": body,
                                               "challenge-seconds": 0.5}})
    password = tmp_path / "pw"
    password.write_text("pw\n")
    password.chmod(0o600)
    start = time.monotonic()
    result = quillset(server, "-u", "admin", "--pass-file", str(password), "-j", "17",
                      "-q", "job-name", PRINTSERVER_TEST_REQUEST_SECONDS="3")
    quillset_took = time.monotonic() - start
    assert (result.out, result.err, result.status) == quillset_result
    # sealprint has no terminal here: the library's prompt gives no password.
    start = time.monotonic()
    _, s_err, s_status = sealprint(server, "-m", "17", stdin=b"I\nP\nW\nD\n",
                                   PRINTSERVER_TEST_REQUEST_SECONDS="3")
    sealprint_took = time.monotonic() - start
    assert quillset_took < 3 + 2 and sealprint_took < 3 + 2, (quillset_took, sealprint_took)
    assert (s_err.startswith(sealprint_result), s_status) == (True, 1), s_err
    got = [r["http_status"] for r in server.requests(include_challenges=True)
           if r["operation"] == "Get-Job-Attributes"]
    assert got == statuses
    # Nothing was written after the bound.
    assert server.job(17)["job-name"] == ["report.odt"]


# sealprint on a terminal of its own, where the library asks for the password:
# nobody answers, or the question comes only after a challenge whose body
# held the request up to the bound. The prompt ends with the bound.
@pytest.mark.parametrize("body", ["text", "trickle"])
def test_the_password_prompt_ends_with_the_bound(simserver, body):
    server = simserver({"jobs": JOBS, "auth": {"user": "admin", "password": "pw",
                                               "challenge-body": body,
                                               "challenge-seconds": 0.5}})
    start = time.monotonic()
    terminal = Terminal([binary("sealprint"), "-l"],
                        server.env(PRINTSERVER_TEST_REQUEST_SECONDS="3"), timeout=20,
                        controlling=True)
    try:
        screen, err, status = terminal.finish()
        took = time.monotonic() - start
    finally:
        terminal.close()
    assert (err, status) == (
        b"Can not do request: Connection timed out\nCould not get job list\n", 1)
    assert took < 3 + 2, took
    assert b"Password for " in screen or body == "trickle", screen
    assert [r["http_status"] for r in server.requests(include_challenges=True)] == [401]


def test_garbled_bound_values_leave_the_bounds(simserver):
    # Only a whole number lowers a bound: "3x" read as 3 bytes, or "0" and
    # "-1" read as numbers, would make every answer too large. (That a
    # value can only lower a bound shows in no run of reasonable length.)
    server = simserver({"jobs": JOBS})
    for value in ("999999", "-1", "3x", "0"):
        result = quillset(server, "-l", PRINTSERVER_TEST_ANSWER_BYTES=value,
                          PRINTSERVER_TEST_REQUEST_SECONDS=value)
        assert (result.status, result.err) == (0, ""), value


def test_a_chunked_answer_with_odd_chunk_sizes_reads_as_one_with_a_length(simserver):
    plain = simserver({"jobs": JOBS})
    chunked = simserver({"jobs": JOBS, "faults": [
        {"operation": "*", "action": "chunked", "chunks": [1, 2, 3, 7, 4093]}]})
    for program_args in (["-l"], ["-j", "17", "-q", "job-name", "-q", "mac-job-mac"]):
        expected = quillset(plain, *program_args)
        got = quillset(chunked, *program_args)
        assert (got.stdout, got.stderr, got.status) == \
            (expected.stdout, expected.stderr, 0)
    assert sealprint(chunked, "-l") == sealprint(plain, "-l")
    assert sealprint(chunked, "-l").status == 0


# Where the answer to Get-Jobs is cut: in the IPP header, in the first
# attribute's name (attributes-charset) and in its value (utf-8).
CUTS = [("in the header", 5), ("in an attribute name", 17), ("in a value", 34)]


@pytest.mark.parametrize("where,size", CUTS, ids=[c[0] for c in CUTS])
def test_an_answer_cut_short_fails_cleanly(simserver, where, size):
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "Get-Jobs", "action": "truncate", "bytes": size}]})
    quillset_result, sealprint_result = both_list(server)
    assert quillset_result == ("Error while requesting: The server's answer ended early\n", 2)
    assert sealprint_result == ("Can not do request: The server's answer ended early\n"
                                "Could not get job list\n", 1)
    record("quillset", "answer cut short", where, quillset_result[1], quillset_result[0],
           ["Get-Jobs"], [])
