"""The listing against a real CUPS scheduler that keeps a history of
finished jobs: its default list (the jobs not completed, which cupsd answers
from its list of active jobs, ordered by priority) a page at a time, by
place. cupsd walks not one finished job for it (its debug log names every
job get_jobs walks), the jobs of different priorities come once each in
cupsd's order, and no job is missed or repeated when jobs are removed,
released or added between two pages. A proxy between the program and the
scheduler holds a page back while the jobs change."""

import json
import re
import subprocess

import pytest

from ipptool import ipptool, passed
from programs import binary, listed, run
from relay import Relay

PAGE = {"PRINTSERVER_TEST_PAGE_JOBS": "2"}
PRIORITIES = [10, 90, 50, 90, 1, 70, 30]
HISTORY = 30


class PausingProxy(Relay):
    """Forwards connections to the scheduler; before the request numbered
    pause_at (counted over all connections) goes on, runs hook."""

    def __init__(self, target, pause_at, hook):
        self.pause_at, self.hook = pause_at, hook
        self.requests = 0
        super().__init__(target)

    def passing(self, data, from_client):
        # libcups sends a request's header in one piece, and only after the
        # answer to the one before.
        if from_client and data.startswith(b"POST "):
            self.requests += 1
            if self.requests == self.pause_at:
                self.hook()


def set_priority(server, job_id, priority):
    done = subprocess.run(["lp", "-h", server.address, "-i", str(job_id), "-q", str(priority)],
                          env=server.env(), capture_output=True, timeout=30)
    assert done.returncode == 0, done.stderr


def release(server, job_id):
    done = subprocess.run(["lp", "-h", server.address, "-i", str(job_id), "-H", "resume"],
                          env=server.env(), capture_output=True, timeout=30)
    assert done.returncode == 0, done.stderr


def finished_walked(server, since):
    """The finished jobs that get_jobs walked since that much of the error
    log was written."""
    log = server.error_log()[since:]
    return [int(m.group(1)) for m in
            re.finditer(r"get_jobs: job->id=(\d+),.*state_value=([789]),", log)]


def server_with_history(fresh_cupsd):
    """A scheduler with HISTORY canceled jobs and, after them, held jobs of
    different priorities; their numbers."""
    server = fresh_cupsd(log_level="debug2")
    for i in range(HISTORY):
        server.cancel(server.submit("carol", "old%d" % i, 10))
    ids = [server.submit("alice", "job%d" % i, 10) for i in range(len(PRIORITIES))]
    for job_id, priority in zip(ids, PRIORITIES):
        set_priority(server, job_id, priority)
    # cupsd itself lists the jobs not completed by priority, not by number.
    by_priority = [j["job-id"] for j in server.get_jobs()]
    assert by_priority != sorted(by_priority)
    return server, by_priority


@pytest.mark.parametrize("form", [("quillset", "-l"), ("quillset", "--json", "-l"),
                                  ("sealprint", "-l")])
def test_pages_on_cupsd_with_a_history(fresh_cupsd, form):
    server, ids = server_with_history(fresh_cupsd)
    # The probe: a listing of all jobs makes cupsd walk its history.
    since = len(server.error_log())
    done = subprocess.run(["lpstat", "-h", server.address, "-W", "all", "-o"], env=server.env(),
                          capture_output=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert len(finished_walked(server, since)) >= HISTORY

    since = len(server.error_log())
    result = run([binary(form[0])] + list(form[1:]), server.env(**PAGE))
    assert (result.stderr, result.status) == (b"", 0)
    if "--json" in form:
        shown = [j["id"] for j in json.loads(result.out)["waiting-to-be-printed"]]
    else:
        shown = listed(result.out)
    assert shown == ids
    assert finished_walked(server, since) == []


@pytest.mark.parametrize("program", ["quillset", "sealprint"])
def test_jobs_changed_between_pages_on_cupsd(fresh_cupsd, program):
    server, ids = server_with_history(fresh_cupsd)
    # After the second page, before the third: the first job listed is
    # deleted (the list moves back under the listing), a job not yet listed
    # is deleted, another is released, and a job is added.
    first, gone, released = ids[0], ids[4], ids[5]
    added = []

    def change():
        server.cancel(first, purge=True)
        server.cancel(gone, purge=True)
        release(server, released)
        added.append(server.submit("bob", "late", 10))

    proxy = PausingProxy(("127.0.0.1", server.port), 3, change)
    try:
        env = server.env(**PAGE)
        env["CUPS_SERVER"] = proxy.address
        result = run([binary(program), "-l"], env)
    finally:
        proxy.close()
    assert (result.stderr, result.status) == (b"", 0)
    assert added
    shown = listed(result.out)
    # Each job held throughout is listed once, in cupsd's order; the one
    # listed before it went stays listed; the added one may come or not.
    held_throughout = [i for i in ids if i not in (first, gone, released)]
    assert [i for i in shown if i not in added] == [first] + held_throughout
    assert len(shown) == len(set(shown))


def test_get_jobs_by_number(fresh_cupsd):
    # What the simulated server's Get-Jobs by job-ids is held to.
    server = fresh_cupsd()
    finished = server.submit("carol", "old", 10)
    server.cancel(finished)
    first = server.submit("alice", "a", 10)
    second = server.submit("alice", "b", 10)
    result = ipptool(server, "get-jobs-by-number", first=first, second=second,
                     finished=finished, gone=second + 100)
    assert passed(result)
    assert re.findall(r"job-id \(integer\) = (\d+)", result.stdout) == [
        str(second), str(first), str(finished)]
