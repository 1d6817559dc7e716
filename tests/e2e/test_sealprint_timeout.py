"""A server that stops answering halfway through a response cannot freeze
sealprint: the request fails after the client's wait for a silent server
(lowered here from 30 seconds) with a line that says why."""

from sealprint import JOBS, sealprint


def test_stalled_response_times_out(simserver):
    server = simserver({"jobs": JOBS, "faults": [{"operation": "Get-Jobs", "action": "stall",
                                                  "seconds": 600}]})
    out, err, status = sealprint(server, "-l", timeout=60, PRINTSERVER_TEST_WAIT_SECONDS="2")
    assert (out, status) == ("", 1)
    assert err == "Can not do request: Connection timed out\nCould not get job list\n"
