"""Both programs ask for the held jobs page by page (all jobs, in job-number
order, each page after the highest number of the one before): whatever the
jobs' priorities and the order the server holds them in, and whatever is
added or removed between two pages, no job held throughout is missed and
none is shown twice. The page size is lowered here through the variable
that only the tests set."""

import pytest

from programs import Background, binary, listed, run
from simserver import accounting, hold

# Held in this order, with these priorities; odd numbers wait to be marked.
IDS = [9, 2, 14, 5, 11, 1, 7, 13, 3, 12, 6, 10, 4, 8]
JOBS = [{"id": i, "name": "job%d" % i, "owner": "o%d" % (i % 3),
         "mac-job-mac": "SECRET:1" if i % 2 else "0:0",
         "attributes": [{"name": "job-priority", "tag": "integer", "values": [(i * 37) % 100 + 1]}]}
        for i in IDS]
JOBS[IDS.index(3)] = accounting(JOBS[IDS.index(3)])  # marked by quillset below
PAGE = {"PRINTSERVER_TEST_PAGE_JOBS": "4"}


@pytest.mark.parametrize("program", ["quillset", "sealprint"])
def test_pages_in_job_number_order(simserver, program):
    server = simserver({"jobs": JOBS})
    result = run([binary(program), "-l"], server.env(**PAGE))
    assert result.status == 0, result
    shown = listed(result.out)
    # First the table of jobs waiting to be printed, then the other.
    assert shown == sorted(i for i in IDS if i % 2 == 0) + sorted(i for i in IDS if i % 2)
    pages = [r for r in server.requests() if r["operation"] == "Get-Jobs"]
    firsts = [next(a["values"][0] for a in r["attributes"] if a["name"] == "first-job-id")
              for r in pages]
    assert firsts == [1, 5, 9, 13]  # 14 jobs, 4 a page: the last page is short


@pytest.mark.parametrize("program", ["quillset", "sealprint"])
def test_jobs_added_and_removed_between_pages(simserver, program):
    # The lister's first page is answered at once, its second is held while
    # another operator deletes a listed job (2) and one not yet listed (10)
    # and marks job 3, which adds two jobs.
    server = simserver({"jobs": JOBS, "marking": {"3": [{"name": "d1", "mac-job-mac": "SECRET:1"},
                                                        {"name": "d2", "mac-job-mac": "0:0"}]},
                        "faults": [{"operation": "Get-Jobs", "action": "chunked", "count": 1,
                                    "user": "lister"},
                                   hold("Get-Jobs", "lister")],
                        "admins": ["operator", "lister"]})
    lister = Background([binary(program), "-l"], server.env(CUPS_USER="lister", **PAGE))
    try:
        server.wait_for_request("Get-Jobs", "lister")
        other = server.env()
        for job in (2, 10):
            assert run([binary("sealprint"), "-d", str(job)], other).status == 0
        assert run([binary("quillset"), "-m", "-j", "3"], other).status == 0
        server.end_hold("lister")
        result = lister.finish()
    finally:
        lister.kill()
    assert (result.stderr, result.status) == (b"", 0)
    shown = listed(result.out)
    assert len(shown) == len(set(shown)), shown
    held_throughout = set(IDS) - {2, 10}
    assert held_throughout <= set(shown)
    assert 10 not in shown           # deleted before its page
    assert 2 in shown                # deleted after its page was read
    assert {15, 16} <= set(shown)    # added after the jobs listed so far
