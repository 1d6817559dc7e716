"""Release, deletion, marking and job updates by both programs against a
real CUPS scheduler. Each test changes jobs, so each gets its own scheduler."""

import os
import select
import subprocess
import time

import pytest

from conftest import binary
from cupsd import run_client, table

JOBS = [("alice", "report.odt", 3000), ("bob", "invoice", 10240), ("carol", "minutes", 6)]


@pytest.fixture
def server(fresh_cupsd):
    server = fresh_cupsd()
    server.ids = [server.submit(owner, name, size) for owner, name, size in JOBS]
    return server


def states(server):
    """{job: state} from the scheduler's own Get-Jobs over all jobs, checked
    against `lpstat -W all -o`, which must list the same jobs."""
    jobs = {j["job-id"]: j["job-state"] for j in server.get_jobs(which="all")}
    assert set(server.lpstat_jobs()) == set(jobs)
    return jobs


def stable(job):
    """A job's attributes without the clocks that move between two reads."""
    return {n: v for n, v in job.items() if "time" not in n}


def rows(server):
    return [(job_id, owner, name, (size + 1023) // 1024 * 1024)
            for job_id, (owner, name, size) in zip(server.ids, JOBS)]


class Interactive:
    """A program that prints a table and a prompt and waits for a line."""

    def __init__(self, args, env):
        self.process = subprocess.Popen(args, env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        start_new_session=True)
        self.stdout = b""

    def read_until(self, text, timeout=30):
        deadline = time.monotonic() + timeout
        while text not in self.stdout:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                self.process.kill()
                raise AssertionError("no %r in %r" % (text, self.stdout))
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                raise AssertionError("output ended before %r: %r" % (text, self.stdout))
            self.stdout += chunk

    def answer(self, line, timeout=30):
        out, err = self.process.communicate(line, timeout=timeout)
        return self.stdout + out, err, self.process.returncode


@pytest.mark.parametrize("typed", [False, True])
def test_release_frees_exactly_the_chosen_job(server, typed):
    chosen = server.ids[1]
    if typed:
        done = run_client([binary("sealprint"), "-r"], server.env(), stdin=b"%d\n" % chosen)
        expected = table(rows(server)) + "Choose job ID to print: "
    else:
        done = run_client([binary("sealprint"), "-r", str(chosen)], server.env())
        expected = ""
    assert done.stdout.decode() == expected + "Job %d was released with success\n" % chosen
    assert (done.stderr, done.returncode) == (b"", 0)
    # The queue is stopped, so the released job waits as pending (3).
    assert states(server) == {i: 3 if i == chosen else 4 for i in server.ids}


@pytest.mark.parametrize("typed", [False, True])
def test_delete_removes_exactly_the_chosen_job(server, typed):
    chosen = server.ids[0]
    if typed:
        done = run_client([binary("sealprint"), "-d"], server.env(), stdin=b"%d\n" % chosen)
        expected = ("Jobs waiting to be printed:\n" + table(rows(server))
                    + "Choose job ID to delete: ")
    else:
        done = run_client([binary("sealprint"), "-d", str(chosen)], server.env())
        expected = ""
    assert done.stdout.decode() == expected + "Job %d was deleted with success\n" % chosen
    assert (done.stderr, done.returncode) == (b"", 0)
    # Gone with its history; every other job is still held.
    assert states(server) == {i: 4 for i in server.ids if i != chosen}
    assert server.job(chosen) is None


@pytest.mark.parametrize("mode", ["-r", "-d"])
def test_unknown_job_number_sends_nothing(server, mode):
    done = run_client([binary("sealprint"), mode, "9999"], server.env())
    assert (done.stdout, done.stderr, done.returncode) == (b"", b"Job 9999 does not exist\n", 1)
    assert states(server) == {i: 4 for i in server.ids}
    assert "Release-Job" not in server.access_log()
    assert "Cancel-Job" not in server.access_log()


def test_refused_release_reports_the_schedulers_error(server):
    chosen = server.ids[2]
    run = Interactive([binary("sealprint"), "-r"], server.env())
    run.read_until(b"Choose job ID to print: ")
    # Someone else releases the job while the operator reads the table.
    other = subprocess.run(["lp", "-h", server.address, "-U", server.operator.name,
                            "-i", str(chosen), "-H", "resume"],
                           env=server.env(), capture_output=True, timeout=30)
    assert other.returncode == 0, other.stderr
    out, err, status = run.answer(b"%d\n" % chosen)
    assert out.decode().endswith("Choose job ID to print: ")
    assert err == b"Error while requesting: Job #%d is not held.\nUnable to release job\n" % chosen
    assert status == 1


def test_refused_deletion_reports_the_schedulers_error(server):
    chosen = server.ids[2]
    run = Interactive([binary("sealprint"), "-d"], server.env())
    run.read_until(b"Choose job ID to delete: ")
    # Someone else removes the job, history and all, meanwhile.
    purged = server.ipp("{\n OPERATION Cancel-Job\n GROUP operation-attributes-tag\n"
                        " ATTR charset attributes-charset utf-8\n"
                        " ATTR naturalLanguage attributes-natural-language en\n"
                        " ATTR uri job-uri ipp://localhost/jobs/%d\n"
                        " ATTR name requesting-user-name \"%s\"\n"
                        " ATTR boolean purge-job true\n}\n" % (chosen, server.operator.name))
    assert purged["_status"] == "successful-ok", purged
    assert server.job(chosen) is None
    out, err, status = run.answer(b"%d\n" % chosen)
    assert out.decode().endswith("Choose job ID to delete: ")
    assert err == b"Error while requesting: Job #%d does not exist.\nUnable to delete job\n" % chosen
    assert status == 1
    assert states(server) == {i: 4 for i in server.ids if i != chosen}


def test_deletion_by_a_stranger_is_refused(server):
    # Cancel-Job is for the owner and the SystemGroup; mallory is neither
    # and has no password to give.
    chosen = server.ids[0]
    done = run_client([binary("sealprint"), "-d", str(chosen)], server.env(CUPS_USER="mallory"))
    # libcups gives up on the challenge and returns no response at all.
    assert (done.stdout, done.stderr, done.returncode) == (
        b"", b"Can not do request: Unauthorized\nUnable to delete job\n", 1)
    assert states(server) == {i: 4 for i in server.ids}


def test_quillset_marking_is_refused_and_changes_nothing(server):
    chosen = server.ids[0]
    before = stable(server.job(chosen))
    done = run_client([binary("quillset"), "-m", "-j", str(chosen)], server.env())
    assert (done.stdout, done.stderr, done.returncode) == (
        b"", b"Error while requesting: 0x5001 not supported.\n", 2)
    assert "0x5001 server-error-operation-not-supported" in server.access_log()
    assert stable(server.job(chosen)) == before


def test_sealprint_finds_nothing_to_mark_on_a_standard_scheduler(server):
    # A standard scheduler hands back no label (it even returns a client's
    # textWithLanguage job attributes empty), so no job waits for marking
    # and sealprint asks nothing and sends no marking request. It was asked
    # to mark this job and did not: status 1.
    chosen = server.ids[0]
    before = stable(server.job(chosen))
    done = run_client([binary("sealprint"), "-m", str(chosen)], server.env(),
                      stdin=b"INV-1\n555\nWP-7\n\n")
    assert (done.stdout, done.stderr, done.returncode) == (b"No jobs for marking\n", b"", 1)
    assert stable(server.job(chosen)) == before
    assert "Get-Jobs" in server.access_log()
    for operation in ("Set-Job-Attributes", "0x5000", "0x5001"):
        assert operation not in server.access_log()


def test_quillset_mac_settings_are_refused(server):
    chosen = server.ids[1]
    before = stable(server.job(chosen))
    done = run_client([binary("quillset"), "-j", str(chosen), "-s", "mac-inv-num=77"],
                      server.env())
    assert (done.stdout, done.stderr, done.returncode) == (
        b"", b"Error while requesting: 0x5000 not supported.\n", 2)
    assert stable(server.job(chosen)) == before


def test_quillset_sets_job_attributes(server):
    chosen = server.ids[1]
    done = run_client([binary("quillset"), "-j", str(chosen),
                       "-s", "job-name=renamed-invoice job-priority=80"], server.env())
    assert (done.stdout, done.stderr, done.returncode) == (b"", b"", 0)
    job = server.job(chosen)
    assert (job["job-name"], job["job-priority"], job["job-state"]) == ("renamed-invoice", 80, 4)
    others = {j["job-id"]: j for j in server.get_jobs()}
    for job_id, (owner, name, size) in zip(server.ids, JOBS):
        if job_id != chosen:
            assert (others[job_id]["job-name"], others[job_id]["job-priority"]) == (name, 50)


def test_quillset_job_update_refused_for_a_stranger(server):
    chosen = server.ids[1]
    done = run_client([binary("quillset"), "-u", "mallory", "-j", str(chosen),
                       "-s", "job-priority=90"], server.env())
    # The scheduler asks for a password that quillset has no file for.
    assert (done.stdout, done.stderr, done.returncode) == (
        b"", b"Need password file for authentication\n", 1)
    assert server.job(chosen)["job-priority"] == 50
