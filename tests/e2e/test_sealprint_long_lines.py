"""A typed line is read in pieces and kept only up to 64 KiB: a longer one
is refused as its whole would be, without taking memory for all of it."""

import pytest

from sealprint import JOBS, sealprint

BOUND = 64 * 1024

# (the line typed at the job prompt of -r, standard error, status, released)
JOB_LINES = [
    (b"18" + b" " * 1000, "", 0, True),               # blanks within the bound
    (b"18" + b" " * BOUND, "Invalid job ID\n", 1, False),  # cut: never a valid number
    (b"1" * (BOUND + 1), "Invalid job ID\n", 1, False),
]


@pytest.mark.parametrize("line,err,status,released", JOB_LINES,
                         ids=["short", "blanks past the bound", "digits past the bound"])
def test_a_job_number_line(simserver, line, err, status, released):
    server = simserver({"jobs": JOBS})
    result = sealprint(server, "-r", stdin=line + b"\n")
    assert (result.err, result.status) == (err, status)
    assert (server.job(18)["job-state"] == [3]) == released


def test_a_marking_value_past_the_bound_is_too_long(simserver):
    server = simserver({"jobs": JOBS})
    result = sealprint(server, "-m", "17", stdin=b"x" * (10 * BOUND) + b"\nP\nW\nD\n")
    assert result.status == 1
    assert "Answer is too long: at most 32767 bytes are allowed\n" in result.err
    assert "mac-inv-num" not in server.job(17)
