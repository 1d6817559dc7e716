"""An answer whose HTTP length does not match what was sent is judged by
what it holds, never as the answer to the next request: an answer whose IPP
message is whole counts though its body promised more, one that cannot be
read whole fails, and either way its connection is dropped, so that the
next request opens a new one and reads its own answer."""

import time

import pytest

from programs import run_program
from sealprint import JOBS

MARKING = {"17": [{"id": 30, "name": "report.odt (1)", "owner": "alice",
                   "mac-job-mac": "SECRET:1"}]}

# (what runs, its standard input, the operations it sends in order; a
# listing of these few jobs is one page)
RUNS = {
    "sealprint release": ("sealprint", ["-r", "18"], b"",
                          ["Get-Jobs", "Release-Job"]),
    "sealprint marking": ("sealprint", ["-m", "17"], b"I\nP\nW\nD\n",
                          ["Get-Jobs", "Get-Job-Attributes", "Set-Job-Attributes",
                           "Get-Job-Attributes", "MAC-Set-Job-Attributes",
                           "Get-Job-Attributes", "MAC-Mark-Job", "Get-Job-Attributes",
                           "Get-Jobs"]),
    "quillset two updates": ("quillset", ["-j", "17", "-s", "job-name=final",
                                          "-s", "mac-inv-num=77"], b"",
                             ["Set-Job-Attributes", "MAC-Set-Job-Attributes"]),
}

# quillset sends both updates whatever the first gave: after a failed one
# the other still goes out, on a new connection, and is judged by its own
# answer.
GOES_ON_AFTER_A_FAILURE = {"quillset two updates"}

# Every request of each run in turn answers with a body that promises more
# than it holds, or sends a little more than it promised.
CASES = [(run, operation, by)
         for run, (_, _, _, operations) in RUNS.items()
         for operation in dict.fromkeys(operations)
         for by in (100, -1)]


def run(server, name):
    program, args, stdin, _ = RUNS[name]
    start = time.monotonic()
    result = run_program(program, server, *args, stdin=stdin)
    return result, time.monotonic() - start


CHANGEABLE = ("job-name", "copies", "job-state", "mac-job-marked", "mac-inv-num",
              "mac-owner-phone", "mac-workplace-id", "mac-distribution")


def held(server):
    """What the runs change, for every job the server holds."""
    return [(job_id, [server.job(job_id).get(name) for name in CHANGEABLE])
            for job_id in server.job_ids()]


@pytest.mark.parametrize("name,operation,by", CASES,
                         ids=["%s-%s-%+d" % case for case in CASES])
def test_each_request_is_judged_by_its_own_answer(simserver, name, operation, by):
    honest = simserver({"jobs": JOBS, "marking": MARKING})
    lying = simserver({"jobs": JOBS, "marking": MARKING, "faults": [
        {"operation": operation, "action": "misstate-length", "by": by, "count": 1}]})
    expected, _ = run(honest, name)
    assert expected.status == 0, expected
    got, took = run(lying, name)
    sent = [r["operation"] for r in lying.requests()]
    operations = RUNS[name][3]
    if by > 0:
        # The message was whole: the run goes on as against an honest server.
        assert got == expected
        assert sent == operations
        assert held(lying) == held(honest)
    else:
        # The request whose answer could not be read fails, once; nothing
        # after it is sent.
        assert got.status != 0 and got.err != "", got
        if name in GOES_ON_AFTER_A_FAILURE:
            assert sent == operations
            assert held(lying) == held(honest)
        else:
            failed = operations.index(operation)
            assert sent == operations[:failed + 1]
    # Nobody waits for the bytes that never come.
    assert took < 10, took
