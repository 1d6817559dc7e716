"""Faults of the server during each request of sealprint: refusals of every
error class, a connection closed before the request was carried out, during
its answer and after it was carried out. Each gives the request's failure
line and the step's own, status 1, and the server shows exactly the steps
that took effect, as stdout told the operator."""

import pytest

from robustness import record
from sealprint import sealprint

QUESTIONS = ["Enter MAC inventory number:", "Enter job owner phone:", "Enter workplace ID:",
             "Enter distribution list, addresses separated by '^':"]
PROMPTS = "".join(q + " " for q in QUESTIONS)
ANSWERS = b"17\nI\nP\nW\nD\n"

# 17 waits to be marked and has no copies, so the name-and-copies update
# shows on the server as copies 1; 18 waits to be printed.
JOBS = [{"id": 17, "name": "report.odt", "owner": "alice", "job-k-octets": 10,
         "mac-job-mac": "SECRET:1", "mac-job-marked": False},
        {"id": 18, "name": "notes.txt", "owner": "bob", "mac-job-mac": "0:0"}]
MARKING = {"17": [{"id": 30, "mac-job-mac": "SECRET:1"}]}

# The dialogue's requests after the listing, what each prints before it is
# sent, and the line that follows its failure.
DIALOGUE = [
    ("Get-Job-Attributes", "", "Unable to get job attribues"),
    ("Set-Job-Attributes", "Number of copies: 1\nSetting job attributes...\n",
     "Unable to update job attributes."),
    ("MAC-Set-Job-Attributes", "Setting job MAC attributes...\n",
     "Unable to set job MAC attributes."),
    ("MAC-Mark-Job", "Markering job #17...\n", "Could not send marking command to CUPS."),
]
STEPS = [name for name, _, _ in DIALOGUE[1:]]

# (fault, whether the request took effect, the start of the first error line)
FAULTS = [
    ({"status": "client-error-forbidden"}, False, "Error while requesting: "),
    ({"status": "server-error-internal-error"}, False, "Error while requesting: "),
    ({"status": "redirection-other-site"}, False, "Error while requesting: "),
    ({"action": "close"}, False, "Can not do request: "),
    ({"action": "truncate"}, True, "Can not do request: "),
    ({"action": "close-after"}, True, "Can not do request: "),
]


def fault_name(fault):
    return fault.get("status") or fault["action"]


FAULT_IDS = [fault_name(f[0]) for f in FAULTS]


def effects(server):
    """The steps of the marking that the server shows as done."""
    job = server.job(17)
    done = {"Set-Job-Attributes": job.get("copies") == [1],
            "MAC-Set-Job-Attributes": job.get("mac-inv-num") == ["I"],
            "MAC-Mark-Job": job.get("mac-job-marked") == [True] and 30 in server.job_ids()}
    return [step for step in STEPS if done[step]]


def check_failure_lines(err, first, second):
    lines = err.splitlines()
    assert len(lines) == 2, err
    assert lines[0].startswith(first), err
    reason = lines[0][len(first):]
    assert reason and reason != "Success", err
    assert lines[1] == second


@pytest.mark.parametrize("fault,took_effect,first", FAULTS, ids=FAULT_IDS)
@pytest.mark.parametrize("step", range(len(DIALOGUE)), ids=[d[0] for d in DIALOGUE])
def test_fault_in_the_marking_dialogue(simserver, step, fault, took_effect, first):
    operation, _, message = DIALOGUE[step]
    server = simserver({"jobs": JOBS, "marking": MARKING,
                        "faults": [dict(fault, operation=operation)]})
    out, err, status = sealprint(server, stdin=ANSWERS)

    told = "".join(printed for _, printed, _ in DIALOGUE[:step + 1])
    assert out.endswith("Select job ID to mark: " + PROMPTS + told)
    check_failure_lines(err, first, message)
    assert status == 1
    # Each write after the first follows a check that the job still waits.
    sent = [d[0] for d in DIALOGUE[:step + 1]]
    for write in ("MAC-Mark-Job", "MAC-Set-Job-Attributes"):
        if write in sent:
            sent.insert(sent.index(write), "Get-Job-Attributes")
    assert server.operations() == ["Get-Jobs"] + sent
    done = [d[0] for d in DIALOGUE[1:step + (1 if took_effect else 0)]]
    assert effects(server) == done
    record("sealprint", "fault in the marking dialogue", "%s: %s" % (operation, fault_name(fault)),
           status, err, server.operations(), effects(server))


# (arguments, request, its failure line, what the server shows when it took effect)
SINGLE = [
    (["-l"], "Get-Jobs", "Could not get job list", None),
    (["-r", "18"], "Release-Job", "Unable to release job",
     lambda server: server.job(18)["job-state"] == [3]),
    (["-d", "18"], "Cancel-Job", "Unable to delete job",
     lambda server: server.job(18) is None),
]


@pytest.mark.parametrize("fault,took_effect,first", FAULTS, ids=FAULT_IDS)
@pytest.mark.parametrize("args,operation,message,effect", SINGLE, ids=[s[1] for s in SINGLE])
def test_fault_in_a_single_request(simserver, args, operation, message, effect, fault,
                                   took_effect, first):
    server = simserver({"jobs": JOBS, "faults": [dict(fault, operation=operation)]})
    out, err, status = sealprint(server, *args)
    assert out == ""
    check_failure_lines(err, first, message)
    assert status == 1
    expected = [operation] if operation == "Get-Jobs" else ["Get-Jobs", operation]
    assert server.operations() == expected
    if effect is not None:
        assert effect(server) == took_effect
        # Nothing else changed: the other job is still held as it was.
        assert server.job(17)["job-state"] == [4]
    record("sealprint", "fault in a single request", "%s: %s" % (operation, fault_name(fault)),
           status, err, server.operations(),
           None if effect is None else ["took effect"] if effect(server) else [])


def test_server_message_cannot_drive_the_terminal(simserver):
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "Release-Job", "status": "client-error-not-possible",
         "message": "nope\x1b[2J\r\nforged line\u009b"}]})
    out, err, status = sealprint(server, "-r", "18", LC_ALL="C.UTF-8")
    assert (out, status) == ("", 1)
    assert err == "Error while requesting: nope?[2J??forged line?\nUnable to release job\n"
