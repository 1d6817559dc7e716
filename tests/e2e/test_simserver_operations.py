"""The simulated server's operations, driven by ipptool and lpstat, checked
through what they read and through the server's request log and state."""

import re
import subprocess

from simserver import attribute
from ipptool import ipptool, passed


def held(job_id, **fields):
    job = {"id": job_id, "name": "job%d.pdf" % job_id, "owner": "alice", "job-k-octets": 2,
           "copies": 1, "mac-job-mac": "SECRET:1", "mac-job-marked": False, "mac-job-origin": 0}
    job.update(fields)
    return job


def test_lpstat_lists_the_jobs_that_are_not_completed(simserver):
    server = simserver({"jobs": [held(17), held(18, state=3), held(19, state=9)]})
    assert list(server.lpstat_jobs()) == [17, 18]
    [request] = server.requests()
    assert request["operation"] == "Get-Jobs"
    assert attribute(request, "requested-attributes")["values"][:2] == ["job-id", "job-k-octets"]


def test_get_jobs_gives_one_group_per_job_and_the_asked_attributes(simserver):
    server = simserver({"jobs": [held(17), held(18)]})
    result = ipptool(server, "get-jobs")
    assert passed(result)
    assert [line.split()[-1] for line in result.stdout.splitlines() if "job-id" in line] == ["17", "18"]
    [request] = server.requests()
    assert (request["resource"], request["status"], request["user"]) == ("/jobs", "successful-ok", None)
    assert attribute(request, "printer-uri") == {
        "group": "operation", "name": "printer-uri", "tag": "uri", "values": ["ipp://localhost/"]}


def test_get_jobs_by_number_as_cupsd(simserver):
    server = simserver({"history": {"jobs": 5}, "jobs": [held(17), held(18)]})
    result = ipptool(server, "get-jobs-by-number", first=17, second=18, finished=3, gone=99)
    assert passed(result)
    assert re.findall(r"job-id \(integer\) = (\d+)", result.stdout) == ["18", "17", "3"]
    # Only the jobs named were looked at, one of them finished.
    assert server.requests()[0]["examined"] == {"jobs": 3, "finished": 1}


def test_the_jobs_not_finished_without_looking_at_the_history(simserver):
    server = simserver({"history": {"jobs": 5}, "jobs": [held(17), held(18, state=3)]})
    assert list(server.lpstat_jobs()) == [17, 18]
    assert server.requests()[0]["examined"] == {"jobs": 2, "finished": 0}
    assert len(server.lpstat_jobs("-W", "all")) == 7
    assert server.requests()[1]["examined"] == {"jobs": 7, "finished": 5}


def test_release_then_cancel_with_purge_removes_that_job_only(simserver):
    server = simserver({"jobs": [held(17), held(18), held(19)]})
    assert passed(ipptool(server, "job-operations", job=18))
    assert server.operations() == ["Release-Job", "Get-Job-Attributes", "Release-Job",
                                   "Cancel-Job", "Get-Job-Attributes"]
    assert [r["status"] for r in server.requests()] == [
        "successful-ok", "successful-ok", "client-error-not-possible", "successful-ok",
        "client-error-not-found"]
    assert server.job_ids() == [17, 19]
    assert list(server.lpstat_jobs()) == [17, 19]


def test_purge_jobs_naming_one_job_removes_every_job_as_cups_does(simserver):
    server = simserver({"jobs": [held(17), held(18), held(19, state=9)]})
    assert passed(ipptool(server, "purge-jobs", job=18))
    assert server.job_ids() == []
    assert attribute(server.requests()[0], "job-id")["values"] == [18]


def test_mac_operations_store_attributes_and_derive_jobs(simserver):
    server = simserver({"jobs": [held(17), held(18)],
                        "marking": {"17": [{"id": 30, "name": "job17.pdf (1)", "owner": "alice"},
                                           {"name": "job17.pdf (2)", "owner": "alice"}]}})
    assert passed(ipptool(server, "mac-operations", job=17))
    job = server.job(17)
    assert job["mac-inv-num"] == ["INV-42"]
    assert job["mac-distribution"] == ["a@example.org^b@example.org"]
    assert job["job-name"] == ["job17.pdf"]  # not a mac- attribute: not stored
    assert job["mac-job-marked"] == [True]
    assert server.job_ids() == [17, 18, 30, 31]
    for derived in (30, 31):
        assert server.job(derived)["mac-job-origin"] == [17]
        assert server.job(derived)["job-state"] == [4]
    assert list(server.lpstat_jobs()) == [17, 18, 30, 31]


def test_the_largest_job_number_derives_jobs_without_overflow(simserver):
    top = 2147483647
    server = simserver({"jobs": [held(top), held(5)],
                        "marking": {str(top): [{"name": "derived", "owner": "alice"}]}})
    assert passed(ipptool(server, "mac-operations", job=top))
    assert server.job_ids() == [top, 5, 6]
    assert server.job(6)["mac-job-origin"] == [top]


def test_statuses_of_a_cups_scheduler(simserver):
    server = simserver({"jobs": [held(17)]})
    assert passed(ipptool(server, "refusals"))
    assert [(r["operation"], r["status"]) for r in server.requests()] == [
        ("Get-Job-Attributes", "client-error-not-found"),
        ("0x5002", "server-error-operation-not-supported"),
        ("Get-Jobs", "client-error-bad-request"),
    ]


def test_scenario_attributes_travel_with_their_tags(simserver):
    odd = [{"name": "mac-job-mac", "tag": "nameWithoutLanguage", "values": ["TOP:1", "TOP:2"]},
           {"name": "job-name", "tag": "textWithoutLanguage", "values": [{"hex": "6f6bff1b"}]},
           {"name": "copies", "tag": "no-value"}]
    server = simserver({"jobs": [held(17, attributes=odd)]})
    assert passed(ipptool(server, "get-jobs")) is False  # mac-job-mac has the wrong tag
    job = server.state()["jobs"][0]["attributes"]
    assert job["mac-job-mac"] == {"tag": "nameWithoutLanguage", "values": ["TOP:1", "TOP:2"]}
    assert job["job-name"] == {"tag": "textWithoutLanguage", "values": [{"hex": "6f6bff1b"}]}
    assert job["copies"] == {"tag": "no-value", "values": []}


def test_demo_scenario_and_lpstat_t(simserver):
    server = simserver(demo=True)
    assert list(server.lpstat_jobs()) == [101, 102, 103, 104, 105, 106]
    done = subprocess.run(["lpstat", "-h", server.address, "-t"], env=server.env(),
                          capture_output=True, text=True, timeout=60)
    assert (done.returncode, done.stderr) == (0, "")
    # No default was set, and cupsd then names none.
    assert "no system default destination" in done.stdout
    assert "CUPS-Get-Printers" in server.operations()
