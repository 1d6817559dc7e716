"""Marking while others act on the same job, and an operator who interrupts
the marking: the simulated server holds one of sealprint's requests (a
silent fault) while a second and a third operator act, or while the test
sends a signal, hangs up the terminal or closes the pipe of standard
output. The first operator never carries on with a job that no longer waits
to be marked, tells when the job holds other accounting values than it
sent, and, when interrupted, says which steps were done before it ends by
the signal; where nobody can read that, the system log has it."""

import http.client
import os
import select
import shutil
import signal
import socket
import tempfile
import time

import pytest

from ipptool import ipptool, passed
from programs import Background, binary
from quillset import quillset
from sealprint import JOBS, sealprint
from simserver import hold
from terminal import Terminal

A_ANSWERS = b"A-INV\nA-PHONE\nA-WP\nA-LIST\n"
B_ANSWERS = b"B-INV\nB-PHONE\nB-WP\nB-LIST\n"
MAC_NAMES = ("mac-inv-num", "mac-owner-phone", "mac-workplace-id", "mac-distribution")
NAME_AND_COPIES = ("The name and copies of job 17 were written; its accounting values and the "
                   "marking command were not sent.\n")
MARKING_VALUES = ("The name, copies and accounting values of job 17 were written; the marking "
                  "command was not sent.\n")
MARKED = "Job 17 was marked; the marking was not checked and its derived jobs were not listed.\n"
CHECKED = "Job 17 was marked and its marking checked; its derived jobs were not listed.\n"
LISTED = "Job 17 was marked and its marking checked.\n"
NOTHING = "Nothing was written to job 17.\n"
# The questions, as the terminal shows them.
BEFORE_ANSWERS = ["Enter MAC inventory number: ", "Enter job owner phone: ",
                  "Enter workplace ID: ", "Enter distribution list, addresses separated by '^': "]
# The line sealprint writes just before each request of the marking.
BEFORE = {"Get-Job-Attributes": "Enter distribution list, addresses separated by '^': ",
          "Set-Job-Attributes": "Setting job attributes...\n",
          "MAC-Set-Job-Attributes": "Setting job MAC attributes...\n",
          "MAC-Mark-Job": "Markering job #17...\n"}


class SystemLog:
    """A datagram socket that takes the place of the system log's for the
    programs given env(): the records they send there, as text."""

    def __init__(self):
        # A socket's path is short: not in pytest's deep temporary folders.
        self.folder = tempfile.mkdtemp(prefix="log", dir="/tmp")
        self.path = os.path.join(self.folder, "log")
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(self.path)

    def env(self):
        return {"PRINTSERVER_TEST_SYSLOG_SOCKET": self.path}

    def records(self):
        """Every record sent so far (the program has ended)."""
        records = []
        while select.select([self.socket], [], [], 0)[0]:
            records.append(self.socket.recv(65536).decode())
        return records

    def close(self):
        self.socket.close()
        shutil.rmtree(self.folder, ignore_errors=True)


@pytest.fixture
def system_log():
    log = SystemLog()
    yield log
    log.close()


def logged(pid, signal_name, done):
    """The record of a marking of job 17 by alice-op stopped by the signal."""
    return ("<12>sealprint[%d]: marking of job 17 by user alice-op stopped by %s: %s"
            % (pid, signal_name, done.rstrip("\n")))


def operator_a(server, **env):
    """sealprint marking job 17 in the background as user alice-op, its
    answers given at once."""
    return Background([binary("sealprint"), "-m", "17"],
                      server.env(CUPS_USER="alice-op", **env), stdin=A_ANSWERS)


def scenario(operation, nth=1):
    """The jobs, a hold of the first operator's nth request of operation,
    and the operators as the server's administrators."""
    # The requests before the held one pass, answered as usual.
    passing = [{"operation": operation, "action": "chunked", "count": nth - 1,
                "user": "alice-op"}] if nth > 1 else []
    return {"jobs": JOBS, "faults": passing + [hold(operation, "alice-op")],
            "admins": ["operator", "alice-op"], "marking": {"17": [{"id": 30}]}}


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
# whether the job got A's accounting values and its marking. A hang-up and a
# quit are an interrupt; a hang-up also leaves its record in the system log,
# as the terminal that would show the lines has gone.
SIGNALS = [
    ("Get-Job-Attributes", signal.SIGINT, NOTHING, ["Get-Job-Attributes"], False, False),
    ("Set-Job-Attributes", signal.SIGTERM, NAME_AND_COPIES,
     ["Set-Job-Attributes", "Get-Job-Attributes"], False, False),
    ("MAC-Set-Job-Attributes", signal.SIGINT, MARKING_VALUES,
     ["MAC-Set-Job-Attributes", "Get-Job-Attributes"], True, False),
    ("MAC-Mark-Job", signal.SIGTERM, MARKED, ["MAC-Mark-Job"], True, True),
    ("Get-Job-Attributes", signal.SIGHUP, NOTHING, ["Get-Job-Attributes"], False, False),
    ("Set-Job-Attributes", signal.SIGQUIT, NAME_AND_COPIES,
     ["Set-Job-Attributes", "Get-Job-Attributes"], False, False),
    ("MAC-Set-Job-Attributes", signal.SIGHUP, MARKING_VALUES,
     ["MAC-Set-Job-Attributes", "Get-Job-Attributes"], True, False),
    ("MAC-Mark-Job", signal.SIGHUP, MARKED, ["MAC-Mark-Job"], True, True),
    ("MAC-Mark-Job", signal.SIGQUIT, MARKED, ["MAC-Mark-Job"], True, True),
]


@pytest.mark.parametrize("held_operation,signal_number,done,requests,values,marked", SIGNALS)
def test_signal_during_marking_says_what_was_done(simserver, system_log, held_operation,
                                                  signal_number, done, requests, values, marked):
    server = simserver(scenario(held_operation))
    a = operator_a(server, **system_log.env())
    try:
        interrupt(a, held_operation, signal_number)
        assert a.process.poll() is None  # the request in flight is waited for
        server.end_hold("alice-op")
        result = a.finish()
    finally:
        a.kill()

    name = signal.Signals(signal_number).name
    assert (result.err, result.status) == ("Interrupted by %s\n" % name + done, -signal_number)
    assert system_log.records() == ([logged(a.process.pid, name, done)]
                                    if signal_number == signal.SIGHUP else [])
    a_requests = own_requests(server, "alice-op")
    assert a_requests[a_requests.index(held_operation):] == requests
    assert mac_values(server) == (["A-INV", "A-PHONE", "A-WP", "A-LIST"] if values
                                  else [None] * 4)
    assert server.job(17)["mac-job-marked"] == [marked]


# After a complete marking: the request held (and which of its kind), the
# signal, and the request after which it is held. The marking is done and
# said to be; the derived jobs are not listed.
AFTER_MARKING = [
    ("read-back", "Get-Job-Attributes", 4, signal.SIGINT, "MAC-Mark-Job"),
    # The second Get-Jobs: the listing before the marking is one page.
    ("derived listing", "Get-Jobs", 2, signal.SIGTERM, "MAC-Mark-Job"),
]


@pytest.mark.parametrize("what,held_operation,nth,signal_number,after", AFTER_MARKING,
                         ids=[c[0] for c in AFTER_MARKING])
def test_signal_after_a_complete_marking_says_it_is_done(simserver, what, held_operation, nth,
                                                         signal_number, after):
    server = simserver(scenario(held_operation, nth))
    a = operator_a(server)
    try:
        server.wait_for_request(after, "alice-op")
        time.sleep(0.3)  # the held request is on its way
        a.process.send_signal(signal_number)
        time.sleep(0.3)
        assert a.process.poll() is None
        server.end_hold("alice-op")
        result = a.finish()
    finally:
        a.kill()

    name = signal.Signals(signal_number).name
    assert (result.err, result.status) == ("Interrupted by %s\n" % name + CHECKED,
                                           -signal_number)
    assert "Derived Job ID's" not in result.out
    a_requests = own_requests(server, "alice-op")
    assert (a_requests[-1], a_requests.count(held_operation)) == (held_operation, nth)
    assert mac_values(server) == ["A-INV", "A-PHONE", "A-WP", "A-LIST"]
    assert server.job(17)["mac-job-marked"] == [True]


# Standard output's reader goes away while a request is held: sealprint
# stops before the next request, says what was done and ends by SIGPIPE;
# the same with the request it held, as for an interrupt. Nothing is said
# after the last step of all but that the marking was done.
CLOSED_OUTPUT = [
    ("Set-Job-Attributes", NAME_AND_COPIES, ["Set-Job-Attributes", "Get-Job-Attributes"],
     False, False),
    ("MAC-Set-Job-Attributes", MARKING_VALUES, ["MAC-Set-Job-Attributes", "Get-Job-Attributes"],
     True, False),
    ("MAC-Mark-Job", LISTED, ["MAC-Mark-Job", "Get-Job-Attributes", "Get-Jobs"],
     True, True),
]


@pytest.mark.parametrize("stderr_too", [False, True], ids=["standard output", "both"])
@pytest.mark.parametrize("held_operation,done,requests,values,marked", CLOSED_OUTPUT)
def test_standard_output_closed_during_marking(simserver, system_log, held_operation, done,
                                               requests, values, marked, stderr_too):
    server = simserver(scenario(held_operation))
    a = operator_a(server, **system_log.env())
    try:
        a.wait_for(BEFORE[held_operation])
        a.process.stdout.close()
        if stderr_too:
            a.process.stderr.close()
        server.end_hold("alice-op")
        status = a.process.wait(timeout=60)
        err = b"" if stderr_too else a.process.stderr.read()
    finally:
        a.kill()

    # With standard error gone as well, only the system log has the account.
    assert (err.decode(), status) == ("" if stderr_too else "Interrupted by SIGPIPE\n" + done,
                                      -signal.SIGPIPE)
    assert system_log.records() == ([logged(a.process.pid, "SIGPIPE", done)] if stderr_too
                                    else [])
    a_requests = own_requests(server, "alice-op")
    assert a_requests[a_requests.index(held_operation):] == requests
    assert mac_values(server) == (["A-INV", "A-PHONE", "A-WP", "A-LIST"] if values
                                  else [None] * 4)
    assert server.job(17)["mac-job-marked"] == [marked]


def test_terminal_hung_up_during_marking(simserver, system_log):
    # The operator's connection drops: the terminal hangs up, and the
    # kernel sends its controlling process SIGHUP. The request in flight
    # is waited for; the account goes to standard error (here a pipe) and
    # the system log.
    server = simserver(scenario("MAC-Set-Job-Attributes"))
    terminal = Terminal([binary("sealprint"), "-m", "17"],
                        server.env(CUPS_USER="alice-op", **system_log.env()), controlling=True)
    try:
        for question, answer in zip(BEFORE_ANSWERS, A_ANSWERS.splitlines()):
            terminal.expect(question)
            terminal.type_line(answer)
        # At a terminal the answers are shown and sent only when confirmed.
        terminal.expect("Send? [y/N] ")
        terminal.type_line("y")
        terminal.expect(BEFORE["MAC-Set-Job-Attributes"])
        time.sleep(0.3)  # the request is on its way
        os.close(terminal.master)
        time.sleep(0.3)
        assert terminal.process.poll() is None
        server.end_hold("alice-op")
        status = terminal.process.wait(timeout=60)
        err = terminal.process.stderr.read().decode()
    finally:
        terminal.close()

    assert (err, status) == ("Interrupted by SIGHUP\n" + MARKING_VALUES, -signal.SIGHUP)
    assert system_log.records() == [logged(terminal.process.pid, "SIGHUP", MARKING_VALUES)]
    assert own_requests(server, "alice-op")[-2:] == ["MAC-Set-Job-Attributes",
                                                     "Get-Job-Attributes"]
    assert mac_values(server) == ["A-INV", "A-PHONE", "A-WP", "A-LIST"]
    assert server.job(17)["mac-job-marked"] == [False]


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


def test_a_job_deleted_meanwhile_no_longer_waits(simserver):
    server = simserver(scenario("Get-Job-Attributes"))
    a = operator_a(server)
    try:
        a.wait_for(BEFORE["Get-Job-Attributes"])
        assert sealprint(server, "-d", "17").status == 0
        server.end_hold("alice-op")
        result = a.finish()
    finally:
        a.kill()
    assert (result.err, result.status) == ("Job 17 is no longer waiting to be marked\n", 1)
    assert own_requests(server, "alice-op")[-1] == "Get-Job-Attributes"
    assert 17 not in server.job_ids()


def set_values_as_names(server, values):
    """MAC-Set-Job-Attributes as another client sends it: the accounting
    values under the name tag, which the console does not take for them."""
    body = bytes([2, 0, 0x50, 0x00, 0, 0, 0, 1, 1])
    for tag, name, value in [(0x47, "attributes-charset", "utf-8"),
                             (0x48, "attributes-natural-language", "en"),
                             (0x45, "job-uri", "ipp://localhost/jobs/17"),
                             (0x42, "requesting-user-name", "operator")]:
        body += bytes([tag]) + len(name).to_bytes(2, "big") + name.encode()
        body += len(value.encode()).to_bytes(2, "big") + value.encode()
    body += b"\x02"
    for name, value in zip(MAC_NAMES, values):
        body += bytes([0x42]) + len(name).to_bytes(2, "big") + name.encode()
        body += len(value.encode()).to_bytes(2, "big") + value.encode()
    body += b"\x03"
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    try:
        connection.request("POST", "/jobs", body, {"Content-Type": "application/ipp"})
        assert connection.getresponse().status == 200
    finally:
        connection.close()


def test_values_the_server_does_not_show_are_said_to_be_unchecked(simserver):
    # While A's marking command is on its way, the job's values come to be
    # held under another tag: A cannot read them back, and nobody changed
    # what it sent.
    server = simserver(scenario("MAC-Mark-Job"))
    a = operator_a(server)
    try:
        a.wait_for(BEFORE["MAC-Mark-Job"])
        set_values_as_names(server, ["A-INV", "A-PHONE", "A-WP", "A-LIST"])
        server.end_hold("alice-op")
        result = a.finish()
    finally:
        a.kill()
    assert (result.err, result.status) == (
        "Job 17 was marked; its accounting values could not be checked, as the server did not "
        "show them\n", 0)
    # The marking went on to list the derived jobs.
    assert "\nDerived Job ID's: " in result.out
    assert server.job(17)["mac-job-marked"] == [True]
