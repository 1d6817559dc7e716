"""Several job numbers for release and deletion, one for marking, and one
mode at a time: what is said for each job, the status, and what reached
the server and what it holds afterwards."""

import pytest

from sealprint import JOBS, sealprint

HELD = [j["id"] for j in JOBS]

# (command line, standard output, standard error, status, requests after
# the listing, the jobs the server holds afterwards, the jobs released)
SEVERAL = [
    (["-r", "18", "19"],
     "Job 18 was released with success\nJob 19 was released with success\n", "", 0,
     ["Release-Job", "Release-Job"], HELD, [18, 19]),
    (["-d", "18", "17"],
     "Job 18 was deleted with success\nJob 17 was deleted with success\n", "", 0,
     ["Cancel-Job", "Cancel-Job"], [19, 20], []),
    # Each job on its own: one that is not offered does not stop the others.
    (["-r", "17", "18", "99"], "Job 18 was released with success\n",
     "Job 17 waits to be marked first\nJob 99 does not exist\n", 1,
     ["Release-Job", "Get-Job-Attributes"], HELD, [18]),
    (["-d", "20", "19"], "Job 19 was deleted with success\n", "Job 20 is not held\n", 1,
     ["Get-Job-Attributes", "Cancel-Job"], [17, 18, 20], []),
    # Done once, a job is told as the server then holds it.
    (["-d", "18", "18"], "Job 18 was deleted with success\n", "Job 18 does not exist\n", 1,
     ["Cancel-Job", "Get-Job-Attributes"], [17, 19, 20], []),
    (["-r", "18", "18"], "Job 18 was released with success\n", "Job 18 is not held\n", 1,
     ["Release-Job", "Get-Job-Attributes"], HELD, [18]),
]


@pytest.mark.parametrize("args,out,err,status,requests,held,released", SEVERAL,
                         ids=[" ".join(c[0]) for c in SEVERAL])
def test_several_job_numbers(simserver, args, out, err, status, requests, held, released):
    server = simserver({"jobs": JOBS})
    assert sealprint(server, *args) == (out, err, status)
    assert server.operations() == ["Get-Jobs"] + requests
    assert server.job_ids() == held
    assert [j for j in (18, 19) if server.job(j) and server.job(j)["job-state"] == [3]] == released


# Refused before the server is asked anything.
REFUSED = [
    (["-m", "17", "18"], "Only one job can be marked at a time\n"),
    (["17", "18"], "Only one job can be marked at a time\n"),
    (["-r", "-d", "18"], "Options -r and -d cannot be used together\n"),
    (["-l", "-m"], "Options -l and -m cannot be used together\n"),
    (["--mark", "-r", "17"], "Options --mark and -r cannot be used together\n"),
    (["-d", "--list", "-r"], "Options -d and --list cannot be used together\n"),
    (["-rd", "18"], "Options -r and -d cannot be used together\n"),
    (["-d", "17", "--resume"], "Options -d and --resume cannot be used together\n"),
    (["-w", "-d", "17"], "Options -w and -d cannot be used together\n"),
    (["-l", "--watch"], "Options -l and --watch cannot be used together\n"),
    (["-r", "18", "x"], "Invalid job ID\n"),
    (["-d", "17", "1.5"], "Invalid job ID\n"),
]


@pytest.mark.parametrize("args,err", REFUSED, ids=[" ".join(c[0]) for c in REFUSED])
def test_refused_command_line_sends_nothing(simserver, args, err):
    server = simserver({"jobs": JOBS})
    assert sealprint(server, *args) == ("", err, 1)
    assert server.requests() == []


def test_one_mode_given_twice_is_one_mode(simserver):
    server = simserver({"jobs": JOBS})
    result = sealprint(server, "-r", "--resume", "18")
    assert result == ("Job 18 was released with success\n", "", 0)
    assert server.job(18)["job-state"] == [3]
