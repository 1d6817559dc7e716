"""Release and deletion of held jobs with sealprint."""

import pytest

from sealprint import JOBS, sealprint

USER = ("operation", "requesting-user-name", "nameWithoutLanguage", ["operator"])


def sent(request):
    return [(a["group"], a["name"], a["tag"], a.get("values")) for a in request["attributes"][2:]]


@pytest.mark.parametrize("args,stdin", [(["-r", "18"], b""), (["-r"], b"18\n")])
def test_release(simserver, args, stdin):
    server = simserver({"jobs": JOBS})
    out, err, status = sealprint(server, *args, stdin=stdin)
    assert out.endswith("Job 18 was released with success\n")
    assert (err, status) == ("", 0)
    release = server.requests()[-1]
    assert release["operation"] == "Release-Job" and release["resource"] == "/jobs"
    assert sent(release) == [USER, ("operation", "job-id", "integer", [18]),
                             ("operation", "printer-uri", "uri",
                              ["ipp://localhost:%d/" % server.port])]
    assert server.job(18)["job-state"] == [3]
    assert server.job(19)["job-state"] == [4]


# (option, the request the server refuses, its status, sealprint's last word)
REFUSALS = [
    ("-r", "Release-Job", "client-error-not-possible", "Unable to release job"),
    ("-d", "Cancel-Job", "client-error-forbidden", "Unable to delete job"),
]


@pytest.mark.parametrize("option,operation,refusal,failure", REFUSALS)
def test_refused_request_leaves_the_job_held(simserver, option, operation, refusal, failure):
    server = simserver({"jobs": JOBS, "faults": [{"operation": operation, "status": refusal}]})
    out, err, status = sealprint(server, option, "18")
    lines = err.splitlines()
    assert out == "" and status == 1
    assert len(lines) == 2 and lines[0].startswith("Error while requesting: ")
    assert lines[1] == failure
    assert server.job_ids() == [j["id"] for j in JOBS]
    assert server.job(18)["job-state"] == [4]


# A job that is not offered gets the true reason, and nothing is sent; a job
# that is not held was not kept from the listing, so the server is asked.
@pytest.mark.parametrize("args,reason,asked", [
    (["-r", "17"], "Job 17 waits to be marked first", []),
    (["-r", "20"], "Job 20 is not held", ["Get-Job-Attributes"]),
    (["-d", "20"], "Job 20 is not held", ["Get-Job-Attributes"]),
    (["-d", "--", "-3"], "Job -3 does not exist", []),
])
def test_job_not_offered_is_not_touched(simserver, args, reason, asked):
    server = simserver({"jobs": JOBS})
    out, err, status = sealprint(server, *args)
    assert (out, err, status) == ("", reason + "\n", 1)
    assert server.operations() == ["Get-Jobs"] + asked


@pytest.mark.parametrize("mode", ["-r", "-d"])
def test_job_the_server_does_not_hold(simserver, mode):
    server = simserver({"jobs": JOBS})
    out, err, status = sealprint(server, mode, "99")
    assert (out, err, status) == ("", "Job 99 does not exist\n", 1)
    assert server.operations() == ["Get-Jobs", "Get-Job-Attributes"]
    assert server.job_ids() == [j["id"] for j in JOBS]


@pytest.mark.parametrize("args,stdin,job_id", [(["-d", "18"], b"", 18), (["-d"], b"17\n", 17)])
def test_delete_removes_only_that_job(simserver, args, stdin, job_id):
    server = simserver({"jobs": JOBS})
    out, err, status = sealprint(server, *args, stdin=stdin)
    assert out.endswith("Job %d was deleted with success\n" % job_id)
    assert (err, status) == ("", 0)
    cancel = server.requests()[-1]
    assert cancel["operation"] == "Cancel-Job" and cancel["resource"] == "/jobs"
    assert sent(cancel) == [USER, ("operation", "job-uri", "uri",
                                   ["ipp://localhost:%d/jobs/%d" % (server.port, job_id)]),
                            ("operation", "purge-job", "boolean", [True])]
    assert server.job_ids() == [j["id"] for j in JOBS if j["id"] != job_id]


# Where the wrong "does not exist" was seen: the demo's 103 needs no marking,
# 101 waits to be marked.
@pytest.mark.parametrize("args,reason", [(["-m", "103"], "Job 103 needs no marking"),
                                         (["-r", "101"], "Job 101 waits to be marked first")])
def test_true_reason_on_the_demo(simserver, args, reason):
    server = simserver(demo=True)
    out, err, status = sealprint(server, *args)
    assert (out, err, status) == ("", reason + "\n", 1)
    assert server.operations() == ["Get-Jobs"]
