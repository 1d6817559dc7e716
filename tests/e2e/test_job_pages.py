"""Both programs read the held jobs a page at a time from the server's
default list (the jobs not completed), by place (first-index, limit), in
the server's order: by priority, then number. The server finds them without
walking or loading its finished jobs; whatever the jobs' priorities and
whatever is released or removed between two pages, no job held throughout
is missed and none is shown twice. The whole listing is held to the bound
of one request, and a hostile server (the made-up-jobs fault) can neither
make it endless, nor fill the memory, nor show a job twice. The page size
and the bound are lowered here through the variables that only the tests
set."""

import json
import resource
import signal
import subprocess
import time

import pytest

from programs import Background, Result, binary, listed, run
from simserver import accounting, hold

# Held in this order, with these priorities; odd numbers wait to be marked.
IDS = [9, 2, 14, 5, 11, 1, 7, 13, 3, 12, 6, 10, 4, 8]
JOBS = [{"id": i, "name": "job%d" % i, "owner": "o%d" % (i % 3),
         "mac-job-mac": "SECRET:1" if i % 2 else "0:0",
         "attributes": [{"name": "job-priority", "tag": "integer", "values": [(i * 37) % 100 + 1]}]}
        for i in IDS]
JOBS[IDS.index(3)] = accounting(JOBS[IDS.index(3)])  # marked by quillset below
PAGE = {"PRINTSERVER_TEST_PAGE_JOBS": "4"}
# The server's order: by priority, then number.
ORDER = sorted(IDS, key=lambda i: (-((i * 37) % 100 + 1), i))
# The three forms of a listing.
FORMS = [("quillset", "-l"), ("quillset", "--json", "-l"), ("sealprint", "-l")]


def shown(form, out):
    """The job numbers a listing shows, in order."""
    if "--json" in form:
        lists = json.loads(out)
        return [j["id"] for j in lists["waiting-to-be-printed"] + lists["waiting-to-be-marked"]]
    return listed(out)


def get_jobs(server, user="operator"):
    return [r for r in server.requests_of(user) if r["operation"] == "Get-Jobs"]


def value(request, name):
    return next((a["values"] for a in request["attributes"] if a["name"] == name), None)


def tables(ids):
    """The order of the two tables: the jobs waiting to be printed, then
    those waiting to be marked (odd numbers here), each in ids' order."""
    return [i for i in ids if i % 2 == 0] + [i for i in ids if i % 2]


@pytest.mark.parametrize("form", FORMS)
def test_pages_in_the_servers_order(simserver, form):
    server = simserver({"jobs": JOBS})
    result = run([binary(form[0])] + list(form[1:]), server.env(**PAGE))
    assert (result.stderr, result.status) == (b"", 0)
    assert shown(form, result.out) == tables(ORDER)
    pages = get_jobs(server)
    assert all(value(p, "which-jobs") is None and value(p, "job-ids") is None for p in pages)
    # Each page begins at the last job of the page before.
    assert [(value(p, "first-index"), value(p, "limit")) for p in pages] == [
        ([1], [4]), ([4], [4]), ([7], [4]), ([10], [4]), ([13], [4])]


@pytest.mark.parametrize("program", ["quillset", "sealprint"])
def test_jobs_added_released_and_removed_between_pages(simserver, program):
    # The lister's first two pages are answered at once, its third is held
    # while another operator deletes the first three jobs listed (which
    # moves the list back under the lister, though the marking below adds
    # two jobs before its place) and one not yet listed, releases one not
    # yet listed, and marks job 3, which adds two jobs.
    first, gone, released = ORDER[:3], ORDER[10], ORDER[11]
    lister_passes = {"operation": "Get-Jobs", "action": "chunked", "count": 2, "user": "lister"}
    server = simserver({"jobs": JOBS, "marking": {"3": [{"name": "d1", "mac-job-mac": "SECRET:1"},
                                                        {"name": "d2", "mac-job-mac": "0:0"}]},
                        "faults": [lister_passes, hold("Get-Jobs", "lister")],
                        "admins": ["operator", "lister"]})
    lister = Background([binary(program), "-l"], server.env(CUPS_USER="lister", **PAGE))
    try:
        deadline = time.monotonic() + 30
        while len(get_jobs(server, "lister")) < 2:
            assert time.monotonic() < deadline, "the lister's second page did not come"
            time.sleep(0.02)
        other = server.env()
        for job in first + [gone]:
            assert run([binary("sealprint"), "-d", str(job)], other).status == 0
        assert run([binary("sealprint"), "-r", str(released)], other).status == 0
        assert run([binary("quillset"), "-m", "-j", "3"], other).status == 0
        server.end_hold("lister")
        result = lister.finish()
    finally:
        lister.kill()
    assert (result.stderr, result.status) == (b"", 0)
    listing = listed(result.out)
    assert len(listing) == len(set(listing)), listing
    # Every job held throughout, and the first three, listed before they
    # went; the jobs the marking added may come or not.
    held_throughout = set(IDS) - set(first) - {gone, released}
    assert held_throughout | set(first) <= set(listing) <= set(IDS) | {15, 16}
    # In the server's order within each table (job 3 changes tables when
    # it is marked).
    assert [i for i in listing if i in IDS and i != 3] == [
        i for i in tables(ORDER) if i in listing and i != 3]
    # The list moved back under the lister: a page began further back.
    firsts = [value(p, "first-index")[0] for p in get_jobs(server, "lister")]
    assert any(b < a for a, b in zip(firsts, firsts[1:])), firsts


@pytest.mark.parametrize("form", FORMS + [("sealprint", "-m", "3013")])
def test_a_history_is_left_alone(simserver, form):
    # 3,000 finished jobs numbered below the held ones, as a server that
    # keeps its history holds them.
    jobs = [dict(job, id=job["id"] + 3000) for job in JOBS]
    server = simserver({"history": {"jobs": 3000}, "jobs": jobs,
                        "marking": {"3013": [{"id": 5000, "mac-job-mac": "SECRET:1"}]}})
    stdin = b"I\nP\nW\nD\n" if "-m" in form else b""
    result = run([binary(form[0])] + list(form[1:]), server.env(**PAGE), stdin=stdin)
    assert (result.stderr, result.status) == (b"", 0)
    if "-m" in form:
        assert result.out.endswith("Derived Job ID's: 5000.\n")
    else:
        assert sorted(shown(form, result.out)) == sorted(job["id"] for job in jobs)
    examined = [r["examined"] for r in get_jobs(server)]
    # Not one finished job was looked at; each held one once, and once more
    # the job each page begins at.
    assert sum(e["finished"] for e in examined) == 0, examined
    listings = 2 if "-m" in form else 1
    assert sum(e["jobs"] for e in examined) <= listings * (len(jobs) + 1) + len(examined), examined


def test_lpstat_and_a_listing_of_all_jobs_do_look_at_the_history(simserver):
    # What the server's log counts: what cupsd walks for a listing of all
    # jobs, page by page.
    server = simserver({"history": {"jobs": 3000}, "jobs": [dict(JOBS[0], id=3001)]})
    done = subprocess.run(["lpstat", "-h", server.address, "-W", "all", "-o"], env=server.env(),
                          capture_output=True, timeout=60)
    assert done.returncode == 0, done.stderr
    [request] = get_jobs(server)
    assert request["examined"]["finished"] >= 500


@pytest.mark.parametrize("form", FORMS)
def test_endless_pages_end_at_the_bound_of_the_listing(simserver, form):
    # Held jobs without end, pages of two: every request is answered at
    # once, the listing would never end.
    server = simserver({"faults": [{"operation": "Get-Jobs", "action": "made-up-jobs"}]})
    start = time.monotonic()
    result = run([binary(form[0])] + list(form[1:]),
                 server.env(PRINTSERVER_TEST_PAGE_JOBS="2", PRINTSERVER_TEST_REQUEST_SECONDS="3"))
    took = time.monotonic() - start
    assert len(get_jobs(server)) > 20  # many pages were read
    if form[0] == "sealprint":
        assert (result.err, result.status) == (
            "Can not do request: Connection timed out\nCould not get job list\n", 1)
    else:
        assert (result.err, result.status) == ("Error while requesting: Connection timed out\n", 2)
    assert result.out == ""
    assert took < 3 + 20, took  # the bound, and room for a busy machine


def sanitized(path):
    with open(path, "rb") as f:
        return b"__asan_init" in f.read()


def run_limited(args, env, megabytes):
    """Runs a program with its data (heap) limited: a program that needed
    more would fail to allocate and die. A sanitizer build maps terabytes of
    shadow memory as data, so there the limit is left to the plain build's
    run and only the outcome is checked."""
    def limit():
        size = megabytes << 20
        resource.setrlimit(resource.RLIMIT_DATA, (size, size))
    return Result.of(subprocess.run(args, env=env, capture_output=True, timeout=300,
                                    start_new_session=True,
                                    preexec_fn=None if sanitized(args[0]) else limit))


@pytest.mark.parametrize("form", FORMS)
def test_pages_of_huge_names(simserver, form):
    # 2,500 held jobs named with 32,000 bytes each, five pages of 16 MB:
    # 80 MB of names in all.
    server = simserver({"faults": [{"operation": "Get-Jobs", "action": "made-up-jobs",
                                    "jobs": 2500, "name-bytes": 32000}]})
    result = run_limited([binary(form[0])] + list(form[1:]), server.env(), 512)
    if "--json" in form:
        # Written whole, the names would pass the stated bound.
        assert (result.err, result.status) == (
            "The held jobs' owners and names pass 64 MiB: too large to write as JSON\n", 2)
        assert result.out == ""
    else:
        # The tables keep what they show.
        assert (result.err, result.status) == ("", 0)
        assert listed(result.out) == list(range(1, 2501))


@pytest.mark.parametrize("form", FORMS)
def test_a_page_that_repeats_its_jobs_lists_each_once(simserver, form):
    server = simserver({"faults": [{"operation": "Get-Jobs", "action": "made-up-jobs",
                                    "jobs": 3, "repeat": 500}]})
    result = run([binary(form[0])] + list(form[1:]), server.env())
    assert (result.stderr, result.status) == (b"", 0)
    assert shown(form, result.out) == [1, 2, 3]


def test_one_signal_ends_the_derived_jobs_look_up(simserver):
    # The listing before the marking is the server's own; the one after it
    # would go on for minutes.
    server = simserver({"jobs": [{"id": 17, "mac-job-mac": "SECRET:1", "name": "r", "owner": "a"}],
                        "faults": [{"operation": "Get-Jobs", "action": "chunked", "count": 1},
                                   {"operation": "Get-Jobs", "action": "made-up-jobs"}]})
    marker = Background([binary("sealprint"), "-m", "17"],
                        server.env(PRINTSERVER_TEST_PAGE_JOBS="2"), stdin=b"I\nP\nW\nD\n")
    try:
        deadline = time.monotonic() + 30
        while len(get_jobs(server)) < 5:
            assert time.monotonic() < deadline, "the derived jobs were not looked up"
            time.sleep(0.02)
        marker.process.send_signal(signal.SIGTERM)
        start = time.monotonic()
        result = marker.finish(timeout=60)
        took = time.monotonic() - start
    finally:
        marker.kill()
    assert (result.err, result.status) == (
        "Interrupted by SIGTERM\n"
        "Job 17 was marked and its marking checked; its derived jobs were not listed.\n",
        -signal.SIGTERM)
    assert "Derived Job ID's" not in result.out
    assert server.job(17)["mac-job-marked"] == [True]
    assert took < 10, took  # one request's time, on a busy machine
