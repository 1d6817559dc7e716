"""Release and deletion of held jobs with sealprint."""

import pytest

from sealprint_support import JOBS, sealprint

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


def test_refused_release_leaves_the_job_held(simserver):
    server = simserver({"jobs": JOBS, "faults": [{"operation": "Release-Job",
                                                  "status": "client-error-not-possible"}]})
    out, err, status = sealprint(server, "-r", "18")
    lines = err.splitlines()
    assert out == "" and status == 1
    assert len(lines) == 2 and lines[0].startswith("Error while requesting: ")
    assert lines[1] == "Unable to release job"
    assert server.job(18)["job-state"] == [4]


@pytest.mark.parametrize("args,job_id", [(["-r", "17"], 17), (["-r", "20"], 20),
                                         (["-d", "20"], 20), (["-d", "--", "-3"], -3)])
def test_job_not_offered_is_not_touched(simserver, args, job_id):
    server = simserver({"jobs": JOBS})
    out, err, status = sealprint(server, *args)
    assert (out, err, status) == ("", "Job %d does not exist\n" % job_id, 1)
    assert server.operations() == ["Get-Jobs"]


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


def test_refused_deletion_keeps_the_job(simserver):
    server = simserver({"jobs": JOBS, "faults": [{"operation": "Cancel-Job",
                                                  "status": "client-error-forbidden"}]})
    out, err, status = sealprint(server, "-d", "18")
    lines = err.splitlines()
    assert out == "" and status == 1
    assert len(lines) == 2 and lines[0].startswith("Error while requesting: ")
    assert lines[1] == "Unable to delete job"
    assert server.job_ids() == [j["id"] for j in JOBS]
