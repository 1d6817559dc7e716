"""quillset -l --watch: the jobs already waiting, then one line for each job
that starts or stops waiting, against a real CUPS scheduler (which keeps
ippget subscriptions itself) and the simulated server (which refuses
them)."""

import json
import os
import re
import select
import signal
import subprocess
import time

import pytest

from overlay import overlaid
from programs import binary, row
from quillset import HINT, assert_result, catalogue_dir, job, quillset
from simserver import attribute

JOINED_PRINT = " joined: waiting to be printed"
LEFT_PRINT = " left: waiting to be printed"
JOINED_MARK = " joined: waiting to be marked"
LEFT_MARK = " left: waiting to be marked"


class Watch:
    """quillset -l --watch running against a server while the test acts."""

    def __init__(self, server, *options, wrap=None, **env):
        argv = [binary("quillset"), "-l", "--watch"] + list(options)
        self.process = subprocess.Popen(
            wrap(argv) if wrap else argv, env=server.env(**env),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            start_new_session=True)
        self.pending = b""

    def lines(self, count, timeout=20):
        """The next count lines of standard output, as they come."""
        deadline = time.monotonic() + timeout
        while self.pending.count(b"\n") < count:
            remaining = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(0, remaining))
            data = os.read(self.process.stdout.fileno(), 65536) if ready else b""
            if not data:
                raise AssertionError("%d lines expected, got %r; stderr %r"
                                     % (count, self.pending, self.stderr_so_far()))
            self.pending += data
        lines = self.pending.split(b"\n")
        self.pending = b"\n".join(lines[count:])
        return [line.decode() for line in lines[:count]]

    def nothing_more(self, seconds=2.5):
        """No further line within seconds."""
        ready, _, _ = select.select([self.process.stdout], [], [], seconds)
        if ready:
            self.pending += os.read(self.process.stdout.fileno(), 65536)
        assert self.pending == b""

    def stderr_so_far(self):
        if self.process.poll() is None:
            return b"(running)"
        return self.process.stderr.read()

    def end(self, number=signal.SIGTERM, timeout=30):
        """Sends the signal (None: none) and waits: (rest of stdout, stderr, status)."""
        if number is not None:
            self.process.send_signal(number)
        out, err = self.process.communicate(timeout=timeout)
        return self.pending + out, err, self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def size(nbytes):
    return (nbytes + 1023) // 1024 * 1024


# -- a real scheduler -------------------------------------------------------

# A standard scheduler keeps no label (the simulated server's test below
# has jobs to mark): its held jobs wait to be printed.
@pytest.fixture
def cupsd(fresh_cupsd):
    server = fresh_cupsd()
    server.plain = server.submit("alice", "report.odt", 3000)
    server.other = server.submit("bob", "secret", 10)
    return server


def submit_held(server, owner, name):
    """A held job as a user submits it with lp -H hold; its number."""
    path = os.path.join(server.files, "%s-%d" % (name, time.monotonic_ns()))
    with open(path, "wb") as f:
        f.write(b"y" * 2048)
    done = subprocess.run(["lp", "-h", server.address, "-d", "office", "-H", "hold",
                           "-U", owner, "-t", name, path],
                          env=server.env(), capture_output=True, timeout=30)
    assert done.returncode == 0, done.stderr
    return int(re.search(rb"office-(\d+)", done.stdout).group(1))


def lp_job(server, job_id, *options):
    done = subprocess.run(["lp", "-h", server.address, "-U", server.operator.name,
                           "-i", str(job_id)] + list(options),
                          env=server.env(), capture_output=True, timeout=30)
    assert done.returncode == 0, done.stderr


def first_lines(server):
    return [row(server.plain, "alice", "report.odt", size(3000)) + JOINED_PRINT,
            row(server.other, "bob", "secret", size(10)) + JOINED_PRINT]


def log_after_the_listing(server):
    """The access log once the listing's line is in it: cupsd writes that
    line after its answer has gone out, so the rows may come first."""
    assert server.logged(r"Get-Jobs successful-ok$")
    return server.access_log()


def new_job(server):
    job_id = submit_held(server, "carol", "minutes")
    return [row(job_id, "carol", "minutes", 2048) + JOINED_PRINT]


def released(server):
    lp_job(server, server.plain, "-H", "resume")
    return [row(server.plain, "alice", "report.odt", size(3000)) + LEFT_PRINT]


def cancelled(server):
    server.cancel(server.plain)
    return [row(server.plain, "alice", "report.odt", size(3000)) + LEFT_PRINT]


def purged(server):
    server.cancel(server.other, purge=True)
    return [row(server.other, "bob", "secret", size(10)) + LEFT_PRINT]


def renamed(server):
    # A change that moves the job from neither list says nothing.
    lp_job(server, server.plain, "-t", "renamed")
    return []


@pytest.mark.parametrize("act", [new_job, released, cancelled, purged, renamed])
def test_each_change_is_one_line_read_with_one_request(cupsd, act):
    watch = Watch(cupsd)
    try:
        assert watch.lines(2) == first_lines(cupsd)
        log_before = log_after_the_listing(cupsd)
        expected = act(cupsd)
        assert watch.lines(len(expected)) == expected
        watch.nothing_more()
        out, err, status = watch.end(signal.SIGTERM)
    finally:
        watch.kill()
    assert (out, err, status) == (b"", b"", -signal.SIGTERM)
    # The listing was read once (one page); each event, one job read.
    log = cupsd.access_log()
    assert log.count("Get-Jobs ") == 1
    since = log[len(log_before):]
    assert "Get-Jobs " not in since
    # One event or two (a cancellation changes the state and completes
    # the job), each naming the one job.
    assert (1 if expected else 0) <= since.count("Get-Job-Attributes") <= 2
    # Logged after its answer, which the console may outlive.
    assert cupsd.logged(r"Cancel-Subscription successful-ok")
    assert cupsd.subscriptions() == []


def test_json_lines_for_a_script(cupsd):
    watch = Watch(cupsd, "--json")
    try:
        first = [json.loads(line) for line in watch.lines(2)]
        assert first == [
            {"event": "joined", "list": "waiting-to-be-printed",
             "job": {"id": cupsd.plain, "owner": "alice", "name": "report.odt",
                     "size": size(3000)}},
            {"event": "joined", "list": "waiting-to-be-printed",
             "job": {"id": cupsd.other, "owner": "bob", "name": "secret", "size": size(10)}},
        ]
        lp_job(cupsd, cupsd.plain, "-H", "resume")
        [line] = watch.lines(1)
        assert json.loads(line) == dict(first[0], event="left")
        watch.end(signal.SIGINT)
    finally:
        watch.kill()


def test_a_shell_loop_reads_each_event_as_it_comes(cupsd):
    script = ('%s -l --watch --json | while read -r event; do echo "got $event"; done'
              % binary("quillset"))
    loop = subprocess.Popen(["bash", "-c", script], env=cupsd.env(), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)
    try:
        deadline = time.monotonic() + 20
        seen = b""
        submitted = False
        while seen.count(b"\n") < 3 and time.monotonic() < deadline:
            if seen.count(b"\n") == 2 and not submitted:
                submit_held(cupsd, "carol", "minutes")
                submitted = True
            ready, _, _ = select.select([loop.stdout], [], [], 1)
            if ready:
                seen += os.read(loop.stdout.fileno(), 65536)
        lines = seen.decode().splitlines()
        assert len(lines) == 3, lines
        assert all(line.startswith("got {") for line in lines)
        assert json.loads(lines[2][4:])["job"]["name"] == "minutes"
    finally:
        os.killpg(loop.pid, signal.SIGTERM)
        loop.wait(30)


def test_idle_it_asks_once_a_second_and_renews_its_lease(cupsd):
    watch = Watch(cupsd, PRINTSERVER_TEST_LEASE_SECONDS="4")
    try:
        watch.lines(2)
        log_before = log_after_the_listing(cupsd)
        started = time.monotonic()
        time.sleep(5)
        asked = cupsd.access_log()[len(log_before):]
        elapsed = time.monotonic() - started
        assert len(cupsd.subscriptions()) == 1
        out, err, status = watch.end(signal.SIGTERM)
    finally:
        watch.kill()
    assert (out, err, status) == (b"", b"", -signal.SIGTERM)
    operations = re.findall(r'"POST (\S+) HTTP/1.1" \d+ \d+ (\S+) (\S+)', asked)
    # Get-Notifications at most once a second; the lease of 4 seconds
    # renewed every 2, each renewal in place of that second's question.
    assert {op for _, op, _ in operations} == {"Get-Notifications", "Renew-Subscription"}
    assert all(resource == "/" and status == "successful-ok" for resource, _, status in operations)
    assert len(operations) <= elapsed + 1
    assert 2 <= sum(op == "Renew-Subscription" for _, op, _ in operations) <= 3


def test_a_reader_gone_ends_it_by_sigpipe_without_a_subscription_left(cupsd):
    watch = Watch(cupsd)
    try:
        watch.lines(2)
        watch.process.stdout.close()
        submit_held(cupsd, "carol", "minutes")
        out, err, status = watch.end(None)
    finally:
        watch.kill()
    assert (err, status) == (b"", -signal.SIGPIPE)
    assert cupsd.subscriptions() == []


def test_lines_in_the_operators_language(cupsd):
    def german(argv):
        return overlaid(argv, {"/usr/share/locale/de/LC_MESSAGES": catalogue_dir("de")})

    watch = Watch(cupsd, wrap=german, LC_ALL="de_DE.UTF-8")
    try:
        assert watch.lines(2) == [
            row(cupsd.plain, "alice", "report.odt", size(3000)) + " hinzugekommen: wartet auf Druck",
            row(cupsd.other, "bob", "secret", size(10)) + " hinzugekommen: wartet auf Druck"]
        lp_job(cupsd, cupsd.plain, "-H", "resume")
        assert watch.lines(1) == [
            row(cupsd.plain, "alice", "report.odt", size(3000)) + " ausgeschieden: wartet auf Druck"]
        watch.end(signal.SIGTERM)
    finally:
        watch.kill()


@pytest.mark.parametrize("number", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP])
def test_a_signal_ends_it_as_the_signal_does_and_cancels_the_subscription(cupsd, number):
    watch = Watch(cupsd)
    try:
        watch.lines(2)
        assert len(cupsd.subscriptions()) == 1
        out, err, status = watch.end(number)
    finally:
        watch.kill()
    assert (out, err, status) == (b"", b"", -number)
    assert cupsd.subscriptions() == []


def test_a_server_gone_past_the_bound_ends_it_with_status_2(cupsd):
    watch = Watch(cupsd, PRINTSERVER_TEST_REQUEST_SECONDS="2")
    try:
        watch.lines(2)
        cupsd.stop()
        out, err, status = watch.end(None, timeout=60)
    finally:
        watch.kill()
    assert status == 2
    assert out == b""
    lines = err.decode().splitlines()
    assert lines[0].startswith("The server does not answer (")
    assert lines[-1] == "The server has not answered for 2 seconds; giving up"
    assert len(lines) == 2  # said once, however often asked


@pytest.mark.parametrize("keeps_subscriptions,said", [
    (True, "The server answers again: the held jobs are read again"),
    (False, "The server had lost the subscription (it has restarted): subscribed again, "
            "the held jobs are read again"),
])
def test_a_restarted_server_misses_nothing(cupsd, keeps_subscriptions, said):
    watch = Watch(cupsd)
    try:
        watch.lines(2)
        # Submitted just before the stop: its event may be lost with the
        # scheduler's memory; the jobs read again find it.
        before = submit_held(cupsd, "dave", "before")

        def forget():
            time.sleep(1.5)  # at least one request goes unanswered
            if not keeps_subscriptions:
                os.unlink(os.path.join(cupsd.etc, "subscriptions.conf"))

        cupsd.restart(between=forget)
        after = submit_held(cupsd, "erin", "after")
        lines = watch.lines(2, timeout=30)
        assert sorted(lines) == sorted([row(before, "dave", "before", 2048) + JOINED_PRINT,
                                        row(after, "erin", "after", 2048) + JOINED_PRINT])
        watch.nothing_more()
        out, err, status = watch.end(signal.SIGTERM)
    finally:
        watch.kill()
    assert status == -signal.SIGTERM
    assert said in err.decode().splitlines()
    assert cupsd.subscriptions() == []


# -- a server that refuses subscriptions ------------------------------------

def test_a_server_without_subscriptions_is_read_again_said_once(simserver):
    server = simserver({"jobs": [job(1), job(2, **{"mac-job-mac": "SECRET:1"})],
                        "faults": [{"operation": "Create-Printer-Subscriptions",
                                    "status": "server-error-operation-not-supported"}]})
    watch = Watch(server, PRINTSERVER_TEST_REREAD_SECONDS="1")
    try:
        assert watch.lines(2) == [row(1, "alice", "job1", 1024) + JOINED_PRINT,
                                  row(2, "alice", "job2", 1024) + JOINED_MARK]
        done = subprocess.run([binary("sealprint"), "-r", "1"], env=server.env(),
                              capture_output=True, timeout=30)
        assert done.returncode == 0, done.stderr
        assert watch.lines(1) == [row(1, "alice", "job1", 1024) + LEFT_PRINT]
        time.sleep(2.5)  # read again twice more, nothing new
        out, err, status = watch.end(signal.SIGTERM)
    finally:
        watch.kill()
    assert out == b""
    assert status == -signal.SIGTERM
    assert err.decode().splitlines() == [
        "The server refuses subscriptions: the held jobs are read again every 1 second"]
    operations = server.operations()
    assert operations[0] == "Create-Printer-Subscriptions"
    assert operations.count("Create-Printer-Subscriptions") == 1
    # Each listing begins at the first place of the server's list.
    listings = [r for r in server.requests()
                if r["operation"] == "Get-Jobs" and attribute(r, "first-index")["values"] == [1]]
    assert len(listings) >= 4


# -- the command line --------------------------------------------------------

@pytest.mark.parametrize("args", [
    ["--watch"],
    ["-l", "--watch", "-j", "3"],
    ["-l", "--watch", "-m", "-j", "3"],
    ["-l", "--watch", "-p", "office"],
    ["-l", "--watch", "-q", "job-name", "-j", "3"],
])
def test_watch_belongs_to_the_listing_alone(simserver, args):
    server = simserver({"jobs": []})
    assert_result(quillset(server, *args), 2, stderr=(
        "Option --watch follows the held jobs of -l; it cannot be combined with "
        "-j, -p, -s, -q or -m\n" + HINT))
    assert server.requests() == []
