"""Authentication, the scenario's faults, malformed requests and stopping."""

import http.client
import signal
import struct
import subprocess
import time

import pytest

from simserver_tools import encode_request, ipptool, passed

JOBS = [{"id": 17, "name": "report.odt", "owner": "alice"}, {"id": 18}]


def post(server, body, content_type="application/ipp", method="POST"):
    """One raw HTTP request; gives (HTTP status, body)."""
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    try:
        connection.request(method, "/jobs", body, {"Content-Type": content_type})
        response = connection.getresponse()
        return response.status, response.read()
    finally:
        connection.close()


def test_authentication_challenge_then_success(simserver):
    server = simserver({"jobs": JOBS, "auth": {"user": "admin", "password": "s3cret",
                                               "operations": ["Release-Job"]}})
    assert passed(ipptool(server, "release-job", credentials="admin:s3cret", job=17))
    challenge, request = server.requests(include_challenges=True)
    assert (challenge["http_status"], challenge["status"], challenge["user"]) == (401, None, None)
    assert (request["http_status"], request["status"], request["user"]) == (200, "successful-ok", "admin")
    assert server.job(17)["job-state"] == [3]
    with open(server.log_path, encoding="utf-8") as log:
        assert "s3cret" not in log.read()


def test_authentication_with_a_wrong_password_changes_nothing(simserver):
    server = simserver({"jobs": JOBS, "auth": {"user": "admin", "password": "s3cret"}})
    assert not passed(ipptool(server, "release-job", credentials="admin:wrong", job=17))
    assert server.requests() == []
    assert {r["http_status"] for r in server.requests(include_challenges=True)} == {401}
    assert server.job(17)["job-state"] == [4]


def test_status_fault_answers_instead_of_carrying_out(simserver):
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "Release-Job", "status": "client-error-not-possible", "count": 1}]})
    assert not passed(ipptool(server, "release-job", job=17))
    assert server.job(17)["job-state"] == [4]
    assert passed(ipptool(server, "release-job", job=17))  # count 1: the next one is served
    assert server.job(17)["job-state"] == [3]
    assert [(r["status"], r.get("fault")) for r in server.requests()] == [
        ("client-error-not-possible", "status"), ("successful-ok", None)]


def test_close_fault_leaves_the_client_without_an_answer(simserver):
    server = simserver({"jobs": JOBS, "faults": [{"operation": "Release-Job", "action": "close"}]})
    release = encode_request(0x000D, [(0x45, "printer-uri", "ipp://localhost/"), (0x21, "job-id", 17)])
    with pytest.raises((http.client.RemoteDisconnected, ConnectionError)):
        post(server, release)
    [request] = server.requests()
    assert (request["fault"], request["status"]) == ("close", None)
    assert server.job(17)["job-state"] == [4]


def test_garbage_gets_client_error_bad_request_and_the_server_goes_on(simserver):
    server = simserver({"jobs": JOBS})
    status, body = post(server, b"\x02\x00garbage that is not IPP")
    assert status == 200
    assert struct.unpack(">H", body[2:4])[0] == 0x0400  # client-error-bad-request
    [request] = server.requests()
    assert request["status"] == "client-error-bad-request"
    assert passed(ipptool(server, "get-jobs"))


def test_a_request_that_is_not_ipp_gets_http_400(simserver):
    server = simserver({"jobs": JOBS})
    assert post(server, b"hello", content_type="text/plain")[0] == 400
    assert post(server, None, method="GET")[0] == 400
    assert post(server, b"") == (400, b"")  # libcups cannot answer an empty body with one
    assert [r["http_status"] for r in server.requests(include_challenges=True)] == [400, 400, 400]


@pytest.mark.parametrize("signal_number", [signal.SIGTERM, signal.SIGINT])
def test_stops_at_once_while_a_reply_is_stalled(simserver, signal_number):
    server = simserver({"jobs": JOBS, "faults": [{"operation": "Get-Jobs", "action": "stall"}]})
    client = subprocess.Popen(["ipptool", "-t", "-T", "600", "ipp://%s/" % server.address,
                               "ipp/get-jobs.test"], env=server.env(),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 20
        while not server.requests() and time.monotonic() < deadline:
            time.sleep(0.05)
        assert server.requests()[0]["fault"] == "stall"
        started = time.monotonic()
        server.process.send_signal(signal_number)
        assert server.process.wait(10) == 0
        assert time.monotonic() - started < 5
    finally:
        client.kill()
        client.wait()
