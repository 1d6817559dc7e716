"""Marking while others act on the same job, and an operator who interrupts
the marking: the simulated server holds one of sealprint's requests (a
silent fault) while a second and a third operator act, or while the test
sends a signal. The first operator never carries on with a job that no
longer waits to be marked, tells when the job holds other accounting values
than it sent, and, when interrupted, says which steps were done before it
ends by the signal."""

import signal
import time

import pytest

from ipptool import ipptool, passed
from programs import Background, binary
from quillset import quillset
from sealprint import JOBS, sealprint
from simserver import hold

A_ANSWERS = b"A-INV\nA-PHONE\nA-WP\nA-LIST\n"
B_ANSWERS = b"B-INV\nB-PHONE\nB-WP\nB-LIST\n"
MAC_NAMES = ("mac-inv-num", "mac-owner-phone", "mac-workplace-id", "mac-distribution")
NAME_AND_COPIES = ("The name and copies of job 17 were written; its accounting values and the "
                   "marking command were not sent.\n")
MARKING_VALUES = ("The name, copies and accounting values of job 17 were written; the marking "
                  "command was not sent.\n")
MARKED = "Job 17 was marked; the marking was not checked and its derived jobs were not listed.\n"
NOTHING = "Nothing was written to job 17.\n"
# The line sealprint writes just before each request of the marking.
BEFORE = {"Get-Job-Attributes": "Enter distribution list, addresses separated by '^': ",
          "Set-Job-Attributes": "Setting job attributes...\n",
          "MAC-Set-Job-Attributes": "Setting job MAC attributes...\n",
          "MAC-Mark-Job": "Markering job #17...\n"}


def operator_a(server):
    """sealprint marking job 17 in the background as user alice-op, its
    answers given at once."""
    return Background([binary("sealprint"), "-m", "17"], server.env(CUPS_USER="alice-op"),
                      stdin=A_ANSWERS)


def scenario(operation):
    """The jobs, a hold of the first operator's first request of operation,
    and the operators as the server's administrators."""
    return {"jobs": JOBS, "faults": [hold(operation, "alice-op")],
            "admins": ["operator", "alice-op"]}


def interrupt(a, held_operation, signal_number):
    """Sends the signal to the first operator once its request of
    held_operation is on its way, and gives it time to act on it."""
    a.wait_for(BEFORE[held_operation])
    time.sleep(0.3)  # the request is on its way
    a.process.send_signal(signal_number)
    time.sleep(0.3)


def own_requests(server, user):
    return [r["operation"] for r in server.requests_of(user)]


def mac_values(server):
    job = server.job(17)
    return [(job.get(n) or [None])[0] for n in MAC_NAMES]


def b_marks(server):
    result = sealprint(server, "-m", "17", stdin=B_ANSWERS)
    assert (result.err, result.status) == ("", 0)


def c_releases(server):
    assert passed(ipptool(server, "release-job", job=17))


def b_sets_values(server):
    args = ["-j", "17"]
    for name in MAC_NAMES:
        args += ["-s", "%s=B-%s" % (name, name)]
    assert quillset(server, *args).status == 0


# The first operator's request that the server holds, what the others do
# meanwhile (then the hold ends), what the first says,
# its requests from the held one on, and the accounting values and marking
# that the job is left with.
CASES = [
    # Another operator marks the job while A's first write is held: A's
    # write lands, but A writes nothing more.
    ("Set-Job-Attributes", [b_marks],
     "Job 17 is no longer waiting to be marked\n" + NAME_AND_COPIES,
     ["Set-Job-Attributes", "Get-Job-Attributes"],
     ["B-INV", "B-PHONE", "B-WP", "B-LIST"], True),
    # ... and a third releases it: A does not write to a released job.
    ("Set-Job-Attributes", [b_marks, c_releases],
     "Job 17 is no longer waiting to be marked\n" + NAME_AND_COPIES,
     ["Set-Job-Attributes", "Get-Job-Attributes"],
     ["B-INV", "B-PHONE", "B-WP", "B-LIST"], True),
    # The window that remains: a write already on its way when the other
    # operator's marking ends lands on the marked job. A says what it did.
    ("MAC-Set-Job-Attributes", [b_marks],
     "Job 17 is no longer waiting to be marked\n" + MARKING_VALUES,
     ["MAC-Set-Job-Attributes", "Get-Job-Attributes"],
     ["A-INV", "A-PHONE", "A-WP", "A-LIST"], True),
    # Values written by another while A's marking command is on its way:
    # the read-back after the marking finds them.
    ("MAC-Mark-Job", [b_sets_values],
     "Another operator changed job 17 meanwhile: its accounting values are not those sent\n",
     ["MAC-Mark-Job", "Get-Job-Attributes"],
     ["B-" + n for n in MAC_NAMES], True),
]


@pytest.mark.parametrize("held_operation,others,message,requests,values,marked", CASES)
def test_others_act_while_a_request_is_held(simserver, held_operation, others, message,
                                            requests, values, marked):
    server = simserver(scenario(held_operation))
    a = operator_a(server)
    try:
        a.wait_for(BEFORE[held_operation])
        for act in others:
            act(server)
        server.end_hold("alice-op")
        result = a.finish()
    finally:
        a.kill()

    assert (result.err, result.status) == (message, 1)
    a_requests = own_requests(server, "alice-op")
    assert a_requests[a_requests.index(held_operation):] == requests
    assert mac_values(server) == values
    assert server.job(17)["mac-job-marked"] == [marked]


# The request held when the signal comes, the signal, what sealprint says
# before it ends by that signal, its requests from the held one on, and
# whether the job got A's accounting values and its marking.
SIGNALS = [
    ("Get-Job-Attributes", signal.SIGINT, NOTHING, ["Get-Job-Attributes"], False, False),
    ("Set-Job-Attributes", signal.SIGTERM, NAME_AND_COPIES,
     ["Set-Job-Attributes", "Get-Job-Attributes"], False, False),
    ("MAC-Set-Job-Attributes", signal.SIGINT, MARKING_VALUES,
     ["MAC-Set-Job-Attributes", "Get-Job-Attributes"], True, False),
    ("MAC-Mark-Job", signal.SIGTERM, MARKED, ["MAC-Mark-Job"], True, True),
]


@pytest.mark.parametrize("held_operation,signal_number,done,requests,values,marked", SIGNALS)
def test_signal_during_marking_says_what_was_done(simserver, held_operation, signal_number, done,
                                                  requests, values, marked):
    server = simserver(scenario(held_operation))
    a = operator_a(server)
    try:
        interrupt(a, held_operation, signal_number)
        assert a.process.poll() is None  # the request in flight is waited for
        server.end_hold("alice-op")
        result = a.finish()
    finally:
        a.kill()

    name = signal.Signals(signal_number).name
    assert (result.err, result.status) == ("Interrupted by %s\n" % name + done, -signal_number)
    a_requests = own_requests(server, "alice-op")
    assert a_requests[a_requests.index(held_operation):] == requests
    assert mac_values(server) == (["A-INV", "A-PHONE", "A-WP", "A-LIST"] if values
                                  else [None] * 4)
    assert server.job(17)["mac-job-marked"] == [marked]


def test_second_interrupt_ends_at_once(simserver):
    server = simserver(scenario("Set-Job-Attributes"))
    a = operator_a(server)
    try:
        interrupt(a, "Set-Job-Attributes", signal.SIGINT)
        a.process.send_signal(signal.SIGINT)
        result = a.finish(timeout=10)  # the held request is not waited for
    finally:
        a.kill()
    assert (result.err, result.status) == ("", -signal.SIGINT)
