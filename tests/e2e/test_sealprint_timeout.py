"""A server that stops answering halfway through a response cannot freeze
sealprint: the request fails after the client's time-out with a line that
says why. (This test waits out the time-out: libcups waits twice for the
stalled body, so the request gives up after about a minute.)"""

from sealprint_support import JOBS, sealprint


def test_stalled_response_times_out(simserver):
    server = simserver({"jobs": JOBS, "faults": [{"operation": "Get-Jobs", "action": "stall",
                                                  "seconds": 600}]})
    out, err, status = sealprint(server, "-l", timeout=120)
    lines = err.splitlines()
    assert (out, status) == ("", 1)
    assert len(lines) == 2, err
    assert lines[0].startswith(("Can not do request: ", "Error while requesting: "))
    reason = lines[0].split(": ", 1)[1]
    assert reason and reason != "Success"
    assert lines[1] == "Could not get job list"
