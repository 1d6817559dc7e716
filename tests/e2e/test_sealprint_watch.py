"""sealprint -w, the console that stays open: the jobs that start or stop
waiting announced without a key pressed, the commands, the subscription
cancelled at every end, and the same driven through a pipe. Against a real
CUPS scheduler (which keeps ippget subscriptions) and the simulated server
(which keeps them too, or is made to refuse them)."""

import os
import re
import select
import signal
import subprocess
import time

import pytest

from programs import binary, row, table
from sealprint import JOBS
from simserver import attribute
from terminal import Terminal
from test_quillset_watch import lp_job, submit_held

PROMPT = "Command (? lists them): "
REFUSED_EVERY_SECOND = ("The server refuses subscriptions: the held jobs are read again "
                        "every second")
QUESTIONS = ["Enter MAC inventory number:", "Enter job owner phone:", "Enter workplace ID:",
             "Enter distribution list, addresses separated by '^':"]
CTRL_D, LEFT = "\x04", "\x1b[D"
TABLES = ("Jobs waiting to be printed:\n"
          + table(row(18, "bob", "notes.txt", 1024), row(19, "carol", "done.pdf", 2048))
          + "Jobs waiting to be marked:\n" + table(row(17, "alice", "report.odt", 10240)))
COMMANDS = ("Commands:\n"
            "  m N     mark job N\n"
            "  r N...  release the jobs for printing\n"
            "  d N...  delete the jobs\n"
            "  l       show the held jobs again\n"
            "  ?       show this list\n"
            "  q       end (as Ctrl-D does)\n")


class Console(Terminal):
    """sealprint -w on a pseudo-terminal of 100 columns, its screen read in
    order: until() waits for a text after what was seen before."""

    def __init__(self, server, **env):
        super().__init__([binary("sealprint"), "-w"], server.env(TERM="xterm", **env),
                         timeout=30, size=(100, 30))
        self.seen = 0

    def until(self, text, timeout=None):
        text = text.encode() if isinstance(text, str) else text
        deadline = time.monotonic() + (timeout or self.timeout)
        while text not in self.screen()[self.seen:]:
            if not self._read(deadline):
                raise AssertionError("no %r after %r" % (text, self.screen()[:self.seen]))
        start = self.seen
        self.seen = self.screen().index(text, start) + len(text)
        return self.screen()[start:self.seen].decode()

    def type(self, keys):
        os.write(self.master, keys.encode())


def announced(job_id, owner, name, what):
    return "Job %d (%s, %s) %s" % (job_id, owner, name, what)


# -- a real scheduler --------------------------------------------------------

@pytest.fixture
def cupsd(fresh_cupsd):
    server = fresh_cupsd()
    server.plain = server.submit("alice", "report.odt", 3000)
    return server


def test_a_job_submitted_appears_without_a_key_and_is_released_from_the_console(cupsd):
    console = Console(cupsd)
    try:
        console.until(PROMPT)
        assert len(cupsd.subscriptions()) == 1
        started = time.monotonic()
        job_id = submit_held(cupsd, "carol", "minutes")
        console.until(announced(job_id, "carol", "minutes",
                                "joined the jobs waiting to be printed") + "\n", timeout=5)
        assert time.monotonic() - started < 5
        console.until(PROMPT)
        console.type("r %d\r" % job_id)
        console.until("Job %d was released with success\n" % job_id)
        console.until(announced(job_id, "carol", "minutes", "left the jobs waiting to be printed"))
        console.until(PROMPT)
        log_before = cupsd.access_log()
        time.sleep(2)  # the release's own event finds nothing new
        console.type("q\r")
        screen, err, status = console.finish()
    finally:
        console.close()
    assert (err, status) == (b"", 0)
    assert screen.count(b"left the jobs waiting") == 1
    assert cupsd.job(job_id)["job-state"] != 4
    log = cupsd.access_log()
    # The listing was read once (one page); each job an event named, once.
    assert log.count("Get-Jobs ") == 1
    assert "Get-Jobs " not in log[len(log_before):]
    assert cupsd.logged(r"Cancel-Subscription successful-ok")
    assert cupsd.subscriptions() == []


@pytest.mark.parametrize("ending,status", [
    ("q", 0), ("ctrl-d", 0),
    (signal.SIGTERM, -signal.SIGTERM), (signal.SIGINT, -signal.SIGINT),
    (signal.SIGHUP, -signal.SIGHUP),
])
def test_every_end_cancels_the_subscription(cupsd, ending, status):
    console = Console(cupsd)
    try:
        console.until(PROMPT)
        assert len(cupsd.subscriptions()) == 1
        console.type("r 1")  # typed, not sent: the terminal must come back as it was
        if ending == "q":
            console.type("\x15q\r")
        elif ending == "ctrl-d":
            console.type("\x15" + CTRL_D)
        else:
            time.sleep(0.3)
            console.process.send_signal(ending)
        _, err, got = console.finish()
    finally:
        console.close()
    assert (err, got) == (b"", status)
    assert cupsd.subscriptions() == []


@pytest.mark.parametrize("keeps_subscriptions,said", [
    (True, "The server answers again: the held jobs are read again"),
    (False, "The server had lost the subscription (it has restarted): subscribed again, "
            "the held jobs are read again"),
])
def test_a_server_that_stops_answering_is_said_once_and_followed_again(cupsd, keeps_subscriptions,
                                                                        said):
    console = Console(cupsd)
    try:
        console.until(PROMPT)
        # Submitted just before the stop: its event may be lost with the
        # scheduler's memory; the jobs read again find it.
        before = submit_held(cupsd, "dave", "before")
        cupsd.stop()
        console.until("The server does not answer (")
        console.until(PROMPT)
        time.sleep(3)  # asked again each second, said no more
        if not keeps_subscriptions:
            os.unlink(os.path.join(cupsd.etc, "subscriptions.conf"))
        cupsd.start(port=cupsd.port)
        console.until(said + "\n", timeout=15)
        after = submit_held(cupsd, "erin", "after")
        console.until(announced(after, "erin", "after", "joined the jobs waiting to be printed"),
                      timeout=10)
        console.type("q\r")
        screen, err, status = console.finish()
    finally:
        console.close()
    assert (err, status) == (b"", 0)
    assert screen.count(b"The server does not answer") == 1
    assert screen.count(announced(before, "dave", "before",
                                  "joined the jobs waiting to be printed").encode()) == 1
    assert cupsd.subscriptions() == []


# -- the simulated server, which refuses subscriptions ----------------------

# A server that refuses subscriptions: the console reads the held jobs again
# at an interval, which lets the tests below see every change by its timing.
REFUSING = [{"operation": "Create-Printer-Subscriptions",
             "status": "server-error-operation-not-supported"}]


def scenario(**keys):
    return {"jobs": JOBS, "faults": REFUSING,
            "marking": {"17": [{"id": 30, "name": "report.odt (1)",
                                "owner": "alice", "mac-job-mac": "SECRET:1"}]}, **keys}


def release_elsewhere(server, job_id):
    done = subprocess.run([binary("sealprint"), "-r", str(job_id)], env=server.env(),
                          capture_output=True, timeout=30)
    assert done.returncode == 0, done.stderr


@pytest.mark.parametrize("before,keys,after,line", [
    ("r 1", "", "9", "r 19"),
    ("r 9", LEFT, "1", "r 19"),
])
def test_an_announcement_mid_typing_leaves_the_typed_text(simserver, before, keys, after, line):
    server = simserver(scenario())
    console = Console(server, PRINTSERVER_TEST_REREAD_SECONDS="1")
    try:
        console.until(REFUSED_EVERY_SECOND + "\n")
        console.until(PROMPT)
        console.type(before + keys)
        console.until(before)
        release_elsewhere(server, 18)
        # Written above the line, which is drawn again as it was.
        console.until(announced(18, "bob", "notes.txt", "left the jobs waiting to be printed")
                      + "\n" + PROMPT + before)
        console.type(after + "\r")
        console.until("Job 19 was released with success\n")
        console.type("q\r")
        _, err, status = console.finish()
    finally:
        console.close()
    assert (err, status) == (b"", 0)
    assert server.operations().count("Release-Job") == 2
    assert server.job(19)["job-state"] != [4]


def test_a_job_that_arrives_is_announced_and_marked_from_the_console(simserver):
    arriving = dict(JOBS[0], after=1.5)  # job 17, waiting to be marked
    server = simserver(scenario(faults=[], arrivals=[arriving],
                                jobs=[j for j in JOBS if j["id"] != 17]))
    console = Console(server)
    try:
        console.until(PROMPT)
        console.until(announced(17, "alice", "report.odt", "joined the jobs waiting to be marked"))
        console.type("m 17\r")
        for question, answer in zip(QUESTIONS, ["INV-1", "+7 495", "WP 1", ""]):
            console.until(question + " ")
            console.type(answer + "\r")
        # At a terminal the values are shown and sent only when confirmed.
        console.until("Send? [y/N] ")
        console.type("y\r")
        console.until("Derived Job ID's: 30.\n")
        console.until(announced(17, "alice", "report.odt", "left the jobs waiting to be marked"))
        console.until(PROMPT)
        console.type("q\r")
        _, err, status = console.finish()
    finally:
        console.close()
    assert (err, status) == (b"", 0)
    # The arrival came as an event: no listing was read again before the marking.
    operations = server.operations()
    assert operations[:operations.index("MAC-Mark-Job")].count("Get-Jobs") == 1
    assert server.job(17)["mac-job-marked"] == [True]
    assert server.job(17)["mac-inv-num"] == ["INV-1"]


# -- through a pipe ------------------------------------------------------------

def run_piped(server, stdin, **env):
    done = subprocess.run([binary("sealprint"), "-w"], input=stdin, env=server.env(**env),
                          capture_output=True, timeout=60, start_new_session=True)
    return done.stdout.decode(), done.stderr.decode(), done.returncode


REFUSED = "The server refuses subscriptions: the held jobs are read again every 10 seconds\n"


def test_through_a_pipe_commands_are_lines_and_so_are_announcements(simserver):
    server = simserver(scenario())
    out, err, status = run_piped(server, b"?\nl\nr 18\nd 19\nq\nr 17\n")
    assert out == (TABLES + COMMANDS + TABLES
                   + "Job 18 was released with success\n"
                   + announced(18, "bob", "notes.txt", "left the jobs waiting to be printed\n")
                   + "Job 19 was deleted with success\n"
                   + announced(19, "carol", "done.pdf", "left the jobs waiting to be printed\n"))
    assert (err, status) == (REFUSED, 0)
    # l reads the listing again (one page each time); the lines after q
    # are left unread.
    assert server.operations(pages=True) == ["Create-Printer-Subscriptions", "Get-Jobs",
                                             "Get-Jobs", "Release-Job",
                                             "Get-Job-Attributes", "Cancel-Job",
                                             "Get-Job-Attributes"]


def test_through_a_pipe_the_end_of_input_ends_it(simserver):
    server = simserver({"jobs": [], "faults": REFUSING})
    assert run_piped(server, b"") == ("No waiting jobs.\n", REFUSED, 0)


def test_marking_through_a_pipe_reads_the_answers_that_follow(simserver):
    server = simserver(scenario())
    out, err, status = run_piped(server, b"m 17\nINV-1\n+7 495\nWP 1\n\nl\n")
    assert out.startswith(TABLES + "".join(q + " " for q in QUESTIONS))
    assert out.endswith(
        "Derived Job ID's: 30.\n"
        + announced(17, "alice", "report.odt", "left the jobs waiting to be marked\n")
        + announced(17, "alice", "report.odt", "joined the jobs waiting to be printed\n")
        # l reads the listing again: the derived job, which the refusing
        # server told of nowhere else, is announced before the tables.
        + announced(30, "alice", "report.odt (1)", "joined the jobs waiting to be marked\n")
        + "Jobs waiting to be printed:\n"
        + table(row(17, "alice", "report.odt", 10240), row(18, "bob", "notes.txt", 1024),
                row(19, "carol", "done.pdf", 2048))
        + "Jobs waiting to be marked:\n" + table(row(30, "alice", "report.odt (1)", 0)))
    assert (err, status) == (REFUSED, 0)
    assert server.job(17)["mac-job-marked"] == [True]


# (command line, what standard error says); nothing is sent for any of them.
SLIPS = [
    ("bogus 1", "Unknown command: bogus 1 (? lists the commands)"),
    ("l 17", "Unknown command: l 17 (? lists the commands)"),
    ("m", "Command m needs a job number (? lists the commands)"),
    ("m 17 18", "Command m marks one job at a time"),
    ("r 18 x", "Invalid job ID: x"),
    ("r 17", "Job 17 waits to be marked first"),
    ("m 18", "Job 18 needs no marking"),
    ("m 19", "Job 19 is already marked"),
    ("d 20", "Job 20 is not held"),
    ("r 99", "Job 99 does not exist"),
]


@pytest.mark.parametrize("line,said", SLIPS, ids=[s[0] for s in SLIPS])
def test_a_slip_is_said_and_the_console_goes_on(simserver, line, said):
    server = simserver(scenario())
    out, err, status = run_piped(server, line.encode() + b"\nl\n")
    assert (out, err, status) == (TABLES + TABLES, REFUSED + said + "\n", 0)
    assert set(server.operations()) <= {"Create-Printer-Subscriptions", "Get-Jobs",
                                        "Get-Job-Attributes"}


def test_a_server_without_subscriptions_is_read_again(simserver):
    server = simserver(scenario())
    process = subprocess.Popen([binary("sealprint"), "-w"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=server.env(PRINTSERVER_TEST_REREAD_SECONDS="1"),
                               start_new_session=True)
    def read_until(out, text):
        deadline = time.monotonic() + 10
        while text not in out and time.monotonic() < deadline:
            ready, _, _ = select.select([process.stdout], [], [], 1)
            if ready:
                out += os.read(process.stdout.fileno(), 65536)
        assert text in out
        return out

    try:
        out = read_until(b"", TABLES.encode())
        release_elsewhere(server, 18)
        out = read_until(out, announced(18, "bob", "notes.txt",
                                        "left the jobs waiting to be printed\n").encode())
        time.sleep(2)
        rest, err = process.communicate(b"q\n", timeout=30)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    assert (out + rest).count(b"left the jobs") == 1
    assert err.decode() == REFUSED_EVERY_SECOND + "\n"
    assert process.returncode == 0
    operations = server.operations()
    assert operations.count("Create-Printer-Subscriptions") == 1
    # Each listing begins at the first place of the server's list.
    listings = [r for r in server.requests()
                if r["operation"] == "Get-Jobs" and attribute(r, "first-index")["values"] == [1]]
    assert len(listings) >= 3


def test_watch_takes_no_job_number(simserver):
    server = simserver(scenario())
    done = subprocess.run([binary("sealprint"), "-w", "17"], env=server.env(),
                          capture_output=True, timeout=30)
    assert (done.stdout, done.stderr, done.returncode) == (
        b"", b"Option -w takes no job number\n", 1)


def test_a_signal_during_the_marking_dialogue_ends_it_at_once(simserver):
    server = simserver(scenario())
    console = Console(server)
    try:
        console.until(PROMPT)
        console.type("m 17\r")
        console.until(QUESTIONS[0] + " ")
        console.process.send_signal(signal.SIGTERM)
        _, _, status = console.finish()
    finally:
        console.close()
    assert status == -signal.SIGTERM
    assert server.operations() == ["Create-Printer-Subscriptions", "Get-Jobs"]
    assert server.job(17)["mac-job-marked"] == [False]
