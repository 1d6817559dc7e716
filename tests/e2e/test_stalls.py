"""A server that stays silent, or stalls after the response headers, cannot
freeze either program, also halfway through a marking: the request fails
after one wait for the silent server with a line that names the time-out,
and the server shows only the steps that took effect. The wait (30 seconds)
is lowered here through the variable that only the tests set; the request's
bound is not, so it is the wait that ends each case."""

from quillset import quillset
from robustness import record
from sealprint import sealprint

JOBS = [{"id": 17, "name": "report.odt", "owner": "alice", "mac-job-mac": "SECRET:1",
         "mac-job-marked": False}]
PROMPTS = ("Enter MAC inventory number: Enter job owner phone: Enter workplace ID: "
           "Enter distribution list, addresses separated by '^': ")
TIMED_OUT = "Can not do request: Connection timed out"
WAIT = {"PRINTSERVER_TEST_WAIT_SECONDS": "2"}


def test_sealprint_silent_server_in_the_dialogue(simserver):
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "Get-Job-Attributes", "action": "silent", "seconds": 600}]})
    out, err, status = sealprint(server, stdin=b"17\nI\nP\nW\nD\n", timeout=60, **WAIT)
    assert out.endswith("Select job ID to mark: " + PROMPTS)
    assert (err, status) == (TIMED_OUT + "\nUnable to get job attribues\n", 1)
    assert "mac-inv-num" not in server.job(17)
    record("sealprint", "silent server", "Get-Job-Attributes in the dialogue", status, err,
           server.operations(), [])


def test_sealprint_stall_halfway_through_the_marking(simserver):
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "MAC-Set-Job-Attributes", "action": "stall", "seconds": 600}]})
    out, err, status = sealprint(server, stdin=b"17\nI\nP\nW\nD\n", timeout=60, **WAIT)
    assert out.endswith(PROMPTS + "Number of copies: 1\nSetting job attributes...\n"
                        "Setting job MAC attributes...\n")
    assert (err, status) == (TIMED_OUT + "\nUnable to set job MAC attributes.\n", 1)
    # The server carried the update out before it stalled; the marking never came.
    job = server.job(17)
    assert job["mac-inv-num"] == ["I"] and job["mac-job-marked"] == [False]
    record("sealprint", "stalled response", "MAC-Set-Job-Attributes in the dialogue", status,
           err, server.operations(), ["Set-Job-Attributes", "MAC-Set-Job-Attributes"])


def test_quillset_silent_server(simserver):
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "Get-Jobs", "action": "silent", "seconds": 600}]})
    result = quillset(server, "-l", timeout=60, **WAIT)
    assert (result.stdout, result.status) == (b"", 2)
    assert result.err == "Error while requesting: Connection timed out\n"
    record("quillset", "silent server", "Get-Jobs", result.status, result.stderr,
           server.operations(), [])
