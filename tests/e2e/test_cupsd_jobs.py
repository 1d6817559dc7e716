"""Release, deletion, marking and job updates by both programs against a
real CUPS scheduler. Each test changes jobs, so each gets its own scheduler."""

import re
import subprocess

import pytest

from programs import Background, binary, row, table
from quillset import quillset
from sealprint import sealprint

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
    return [row(job_id, owner, name, (size + 1023) // 1024 * 1024)
            for job_id, (owner, name, size) in zip(server.ids, JOBS)]


def held_but(server, chosen, state):
    """Every job held (4) but the chosen one, which is in state, or gone
    with its history when state is None."""
    states = {i: 4 for i in server.ids if i != chosen}
    if state is not None:
        states[chosen] = state
    return states


# (option, which job, what a typed choice shows before the table and after
# it, what was done, the chosen job's state afterwards). The queue is
# stopped, so a released job waits as pending (3); a deleted one is gone
# with its history.
CHOICES = [
    ("-r", 1, "", "Choose job ID to print: ", "released", 3),
    ("-d", 0, "Jobs waiting to be printed:\n", "Choose job ID to delete: ", "deleted", None),
]


@pytest.mark.parametrize("typed", [False, True])
@pytest.mark.parametrize("option,index,heading,prompt,verb,state", CHOICES)
def test_release_or_deletion_touches_exactly_the_chosen_job(server, typed, option, index,
                                                            heading, prompt, verb, state):
    chosen = server.ids[index]
    if typed:
        done = sealprint(server, option, stdin=b"%d\n" % chosen)
        expected = heading + table(*rows(server)) + prompt
    else:
        done = sealprint(server, option, str(chosen))
        expected = ""
    assert done.out == expected + "Job %d was %s with success\n" % (chosen, verb)
    assert (done.stderr, done.status) == (b"", 0)
    assert states(server) == held_but(server, chosen, state)
    assert (server.job(chosen) is None) == (state is None)


@pytest.mark.parametrize("mode", ["-r", "-d"])
def test_unknown_job_number_sends_nothing(server, mode):
    done = sealprint(server, mode, "9999")
    assert (done.stdout, done.stderr, done.status) == (b"", b"Job 9999 does not exist\n", 1)
    assert states(server) == {i: 4 for i in server.ids}
    assert "Release-Job" not in server.access_log()
    assert "Cancel-Job" not in server.access_log()


def test_ended_job_is_not_held(server):
    # Canceled without purge-job, the job stays in the scheduler's history,
    # outside the list of jobs not yet ended.
    chosen = server.ids[0]
    server.cancel(chosen)
    for mode in ("-r", "-d"):
        done = sealprint(server, mode, str(chosen))
        assert (done.stdout, done.stderr, done.status) == (
            b"", b"Job %d is not held\n" % chosen, 1)


def release_elsewhere(server, chosen):
    other = subprocess.run(["lp", "-h", server.address, "-U", server.operator.name,
                            "-i", str(chosen), "-H", "resume"],
                           env=server.env(), capture_output=True, timeout=30)
    assert other.returncode == 0, other.stderr


def purge_elsewhere(server, chosen):
    """Removes the job, history and all."""
    server.cancel(chosen, purge=True)
    assert server.job(chosen) is None


# (option, its prompt, what someone else does to the job while the operator
# reads the table, the scheduler's refusal and sealprint's last word, the
# job's state afterwards)
REFUSALS = [
    ("-r", "Choose job ID to print: ", release_elsewhere,
     b"Error while requesting: Job #%d is not held.\nUnable to release job\n", 3),
    ("-d", "Choose job ID to delete: ", purge_elsewhere,
     b"Error while requesting: Job #%d does not exist.\nUnable to delete job\n", None),
]


@pytest.mark.parametrize("option,prompt,meanwhile,refusal,state", REFUSALS)
def test_refusal_reports_the_schedulers_error(server, option, prompt, meanwhile, refusal, state):
    chosen = server.ids[2]
    run = Background([binary("sealprint"), option], server.env())
    try:
        run.wait_for(prompt)
        meanwhile(server, chosen)
        result = run.finish(b"%d\n" % chosen)
    finally:
        run.kill()
    assert result.out.endswith(prompt)
    assert result.stderr == refusal % chosen
    assert result.status == 1
    assert states(server) == held_but(server, chosen, state)


def test_deletion_by_a_stranger_is_refused(server):
    # Cancel-Job is for the owner and the SystemGroup; mallory is neither
    # and has no password to give.
    chosen = server.ids[0]
    done = sealprint(server, "-d", str(chosen), CUPS_USER="mallory")
    # libcups gives up on the challenge and returns no response at all.
    assert (done.stdout, done.stderr, done.status) == (
        b"", b"Can not do request: Unauthorized\nUnable to delete job\n", 1)
    assert states(server) == {i: 4 for i in server.ids}


# quillset's requests of the labelled server's own operations (the MAC
# values), which a standard scheduler does not know.
UNKNOWN_OPERATIONS = [
    (["-j", "{job}", "-s", "mac-inv-num=77"], 1, "0x5000"),
]


@pytest.mark.parametrize("args,index,operation", UNKNOWN_OPERATIONS)
def test_quillset_unknown_operation_is_refused_and_changes_nothing(server, args, index,
                                                                    operation):
    chosen = server.ids[index]
    before = stable(server.job(chosen))
    done = quillset(server, *[arg.format(job=chosen) for arg in args])
    assert (done.stdout, done.stderr, done.status) == (
        b"", b"Error while requesting: %s not supported.\n" % operation.encode(), 2)
    assert server.logged(re.escape("%s server-error-operation-not-supported" % operation))
    assert stable(server.job(chosen)) == before


def test_quillset_marks_nothing_on_a_standard_scheduler(server):
    # A standard scheduler gives no label: the job needs no marking, and the
    # marking command is never sent.
    chosen = server.ids[0]
    done = quillset(server, "-m", "-j", str(chosen))
    assert (done.stdout, done.stderr, done.status) == (
        b"", b"Job %d needs no marking\n" % chosen, 2)
    assert server.logged("Get-Job-Attributes")
    assert "0x5001" not in server.access_log()


def test_sealprint_finds_nothing_to_mark_on_a_standard_scheduler(server):
    # A standard scheduler hands back no label (it even returns a client's
    # textWithLanguage job attributes empty), so no job waits for marking
    # and sealprint asks nothing and sends no marking request. It was asked
    # to mark this job and did not: status 1.
    chosen = server.ids[0]
    before = stable(server.job(chosen))
    done = sealprint(server, "-m", str(chosen), stdin=b"INV-1\n555\nWP-7\n\n")
    assert (done.stdout, done.stderr, done.status) == (b"No jobs for marking\n", b"", 1)
    assert stable(server.job(chosen)) == before
    assert server.logged("Get-Jobs")
    for operation in ("Set-Job-Attributes", "0x5000", "0x5001"):
        assert operation not in server.access_log()


def test_quillset_sets_job_attributes(server):
    chosen = server.ids[1]
    done = quillset(server, "-j", str(chosen), "-s", "job-name=renamed-invoice job-priority=80")
    assert (done.stdout, done.stderr, done.status) == (b"", b"", 0)
    job = server.job(chosen)
    assert (job["job-name"], job["job-priority"], job["job-state"]) == ("renamed-invoice", 80, 4)
    others = {j["job-id"]: j for j in server.get_jobs()}
    for job_id, (owner, name, size) in zip(server.ids, JOBS):
        if job_id != chosen:
            assert (others[job_id]["job-name"], others[job_id]["job-priority"]) == (name, 50)


def test_quillset_job_update_refused_for_a_stranger(server):
    chosen = server.ids[1]
    done = quillset(server, "-u", "mallory", "-j", str(chosen), "-s", "job-priority=90")
    # The scheduler asks for a password that quillset has no file for.
    assert (done.stdout, done.stderr, done.status) == (
        b"", b"Need password file for authentication: without a terminal to type the "
        b"password at, give it with --pass-file\n", 1)
    assert server.job(chosen)["job-priority"] == 50
