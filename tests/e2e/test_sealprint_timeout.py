"""A server that stops answering halfway through a response cannot freeze
sealprint: the request fails after the client's time-out with a line that
says why. (This test waits out the time-out: one 30-second wait for the
stalled body.)"""

from sealprint import JOBS, sealprint


def test_stalled_response_times_out(simserver):
    server = simserver({"jobs": JOBS, "faults": [{"operation": "Get-Jobs", "action": "stall",
                                                  "seconds": 600}]})
    out, err, status = sealprint(server, "-l", timeout=120)
    assert (out, status) == ("", 1)
    assert err == "Can not do request: Connection timed out\nCould not get job list\n"
