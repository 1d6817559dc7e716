"""Who may act on a job, and what a job looks like, as the CUPS 2.4
scheduler has it: owners and administrators only once the scenario names
its administrators, and the full set of job attributes in cupsd's order."""

import http.client
import os
import re
import subprocess

import pytest

from ipptool import IPP_DIR
from simserver import encode_request

JOBS = [{"id": 17, "name": "report.odt", "owner": "alice"},
        {"id": 18, "name": "memo.odt", "owner": "bob", "state": 3}]

NAME, INTEGER, URI = 0x42, 0x21, 0x45
CANCEL_JOB, RELEASE_JOB, SET_JOB_ATTRIBUTES, PURGE_JOBS = 0x0008, 0x000D, 0x0014, 0x0012


def post(server, operation, user, attributes):
    """One raw request as requesting-user-name user; gives (status, headers)."""
    body = encode_request(operation, [(URI, "printer-uri", "ipp://localhost/printers/office")]
                          + attributes + [(NAME, "requesting-user-name", user)])
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    try:
        connection.request("POST", "/jobs", body, {"Content-Type": "application/ipp"})
        response = connection.getresponse()
        response.read()
        return response.status, dict(response.getheaders())
    finally:
        connection.close()


@pytest.mark.parametrize("operation", [CANCEL_JOB, RELEASE_JOB, SET_JOB_ATTRIBUTES])
def test_a_stranger_is_refused_a_job_operation_its_owner_and_an_admin_may_do(simserver, operation):
    server = simserver({"jobs": JOBS, "admins": ["root"]})
    job17 = [(INTEGER, "job-id", 17)]
    status, headers = post(server, operation, "mallory", job17)
    assert (status, headers.get("WWW-Authenticate")) == (401, 'Basic realm="CUPS"')
    assert server.job(17)["job-state"] == [4]
    [refused] = server.requests(include_challenges=True)
    assert (refused["http_status"], refused["status"]) == (401, None)
    assert server.requests() == []
    for user in ("alice", "root"):
        assert post(server, operation, user, job17)[0] == 200
        assert server.requests()[-1]["status"] in ("successful-ok", "client-error-not-possible")
    if operation != SET_JOB_ATTRIBUTES:
        assert server.job(17)["job-state"] != [4]


def test_purge_jobs_is_for_admins_only_and_without_admins_anyone_may(simserver):
    server = simserver({"jobs": JOBS, "admins": ["root"]})
    for user in ("alice", "bob"):
        assert post(server, PURGE_JOBS, user, [])[0] == 401
    assert server.job_ids() == [17, 18]
    assert post(server, PURGE_JOBS, "root", [])[0] == 200
    assert server.job_ids() == []

    open_server = simserver({"jobs": JOBS, "admins": None})
    assert post(open_server, CANCEL_JOB, "mallory", [(INTEGER, "job-id", 18)])[0] == 200
    assert post(open_server, PURGE_JOBS, "mallory", [])[0] == 200
    assert open_server.job_ids() == []


def test_a_malformed_admins_list_stops_the_server(simserver, tmp_path):
    scenario = tmp_path / "bad.json"
    scenario.write_text('{"admins": "root"}')
    done = subprocess.run([os.environ["SIMSERVER"], "--scenario", str(scenario)], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=30)
    assert done.returncode == 1
    assert "admins" in done.stderr and "array of user names" in done.stderr


def job_attributes(server, job_id):
    """(name, syntax, value) of each attribute Get-Job-Attributes gives, in order."""
    done = subprocess.run(["ipptool", "-tv", "-T", "20", "ipp://%s/jobs/%d" % (server.address, job_id),
                           os.path.join(IPP_DIR, "get-job-attributes.test")], env=server.env(), stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stdout + done.stderr
    received = done.stdout.split("RECEIVED:", 1)[1]
    return [m.groups() for m in re.finditer(r"^\s+(\S+) \(([^)]*)\) = (.*)$", received, re.M)]


def test_a_held_job_carries_the_attributes_cupsd_gives_it_in_cupsd_order(simserver):
    server = simserver({"jobs": [dict(JOBS[0], attributes=[
        {"name": "document-format", "tag": "mimeMediaType", "values": ["application/pdf"]}])]})
    attrs = job_attributes(server, 17)
    values = {name: value for name, _, value in attrs}
    names = [name for name, _, _ in attrs]
    assert names.index("job-uri") < names.index("job-id")
    assert names.index("job-more-info") < names.index("job-printer-uri") < names.index("job-uri")
    assert values["job-uuid"] == "urn:uuid:00000000-0000-3000-8000-000000000011"
    assert values["job-hold-until"] == "indefinite"
    assert values["job-state-reasons"] == "job-hold-until-specified"
    assert values["document-format"] == "application/pdf"  # the scenario's own wins
    assert values["job-sheets"] == "none,none"
    assert values["number-of-documents"] == "1"
    assert values["job-more-info"] == "http://localhost:%d/jobs/17" % server.port
    for name in ("time-at-creation", "date-time-at-creation", "job-printer-up-time", "time-at-processing",
                 "date-time-at-completed", "job-originating-user-name", "job-name"):
        assert name in values


def test_a_released_job_keeps_its_attribute_order_and_is_no_longer_held(simserver):
    server = simserver({"jobs": JOBS[:1]})
    before = [name for name, _, _ in job_attributes(server, 17)]
    assert post(server, RELEASE_JOB, "alice", [(INTEGER, "job-id", 17)])[0] == 200
    after = job_attributes(server, 17)
    assert [name for name, _, _ in after] == before
    values = {name: value for name, _, value in after}
    assert (values["job-state"], values["job-state-reasons"], values["job-hold-until"]) == (
        "pending", "none", "no-hold")
