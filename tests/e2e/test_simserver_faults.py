"""Authentication, the scenario's faults, malformed requests and stopping."""

import http.client
import os
import signal
import socket
import struct
import subprocess
import time

import pytest

from ipptool import ipptool, passed
from simserver import encode_request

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
    release = encode_request(0x000D, [(0x45, "printer-uri", "ipp://localhost/"), (0x21, "job-id", 17),
                                      (0x42, "requesting-user-name", "operator")])
    with pytest.raises((http.client.RemoteDisconnected, ConnectionError)):
        post(server, release)
    [request] = server.requests()
    assert (request["fault"], request["status"]) == ("close", None)
    assert server.job(17)["job-state"] == [4]


def test_garbage_is_not_answered_and_the_server_goes_on(simserver):
    # As cupsd: an IPP body that cannot be read closes the connection.
    server = simserver({"jobs": JOBS})
    for body in (b"\x02\x00garbage that is not IPP", b""):
        with pytest.raises((http.client.RemoteDisconnected, ConnectionError)):
            post(server, body)
    assert [(r["http_status"], r["status"]) for r in server.requests()] == [(200, None)] * 2
    assert passed(ipptool(server, "get-jobs"))


@pytest.mark.parametrize("method,content_type,status,page", [
    ("POST", "text/plain", 200, True),
    ("POST", "application/ipp; charset=utf-8", 200, True),  # not IPP to cupsd either
    ("GET", None, 200, True),
    ("HEAD", None, 200, False),
    ("OPTIONS", None, 200, False),
])
def test_a_request_that_is_not_ipp_gets_what_cupsd_gives(simserver, method, content_type, status,
                                                         page):
    server = simserver({"jobs": JOBS})
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    try:
        headers = {"Content-Type": content_type} if content_type else {}
        body = encode_request(0x000A, [(0x45, "printer-uri", "ipp://localhost/")]) \
            if method == "POST" else None
        connection.request(method, "/jobs", body, headers)
        response = connection.getresponse()
        text = response.read()
        assert response.status == status
        assert (response.getheader("Content-Type") == "text/html; charset=utf-8") == page
        assert bool(text) == page
    finally:
        connection.close()
    [request] = server.requests(include_challenges=True)
    assert (request["http_status"], request["operation"], request["status"]) == (200, None, None)


def test_without_host_http_1_1_gets_400(simserver):
    server = simserver({"jobs": JOBS})
    body = encode_request(0x000A, [(0x45, "printer-uri", "ipp://localhost/")])
    head = ("POST /jobs HTTP/1.1\r\nContent-Type: application/ipp\r\nContent-Length: %d\r\n\r\n"
            % len(body)).encode()
    with socket.create_connection(("127.0.0.1", server.port), timeout=30) as sock:
        sock.sendall(head + body)
        answer = b""
        while chunk := sock.recv(4096):
            answer += chunk
    assert answer.startswith(b"HTTP/1.1 400 ")
    assert b"Content-Type: text/html; charset=utf-8" in answer
    assert [r["http_status"] for r in server.requests(include_challenges=True)] == [400]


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


# -- faults that shape the HTTP answer, seen byte by byte ------------------

# As the operator, an administrator: cupsd refuses an anonymous Release-Job.
RELEASE_17 = encode_request(0x000D, [(0x45, "printer-uri", "ipp://localhost/"), (0x21, "job-id", 17),
                                     (0x42, "requesting-user-name", "operator")])
GET_JOBS = encode_request(0x000A, [(0x45, "printer-uri", "ipp://localhost/")], request_id=7)


class RawHttp:
    """One client connection that sends IPP requests and reads the answer
    exactly as the server wrote it."""

    def __init__(self, server, timeout=20):
        self.sock = socket.create_connection(("127.0.0.1", server.port), timeout=timeout)
        self.buffer = b""

    def close(self):
        self.sock.close()

    def post(self, body, resource="/jobs"):
        head = ("POST %s HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/ipp\r\n"
                "Content-Length: %d\r\n\r\n" % (resource, len(body)))
        self.sock.sendall(head.encode("ascii") + body)

    def _fill(self):
        data = self.sock.recv(65536)
        if not data:
            raise EOFError("the server closed the connection")
        self.buffer += data

    def take(self, count):
        while len(self.buffer) < count:
            self._fill()
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def line(self):
        while b"\r\n" not in self.buffer:
            self._fill()
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line.decode("latin-1")

    def head(self):
        """The status line and the header fields (lower-case names)."""
        status = self.line()
        fields = {}
        while True:
            line = self.line()
            if not line:
                return status, fields
            name, value = line.split(":", 1)
            fields[name.strip().lower()] = value.strip()

    def chunk(self):
        """One chunk of a chunked body; b"" for the last one."""
        size = int(self.line(), 16)
        data = self.take(size)
        assert self.line() == ""
        return data

    def rest(self):
        """Whatever comes until the server closes."""
        try:
            while True:
                self._fill()
        except EOFError:
            pass
        data, self.buffer = self.buffer, b""
        return data

    def answer(self):
        """A whole answer with a Content-Length: (status line, fields, body)."""
        status, fields = self.head()
        return status, fields, self.take(int(fields["content-length"]))


def threads(server):
    return len(os.listdir("/proc/%d/task" % server.process.pid))


def eventually(predicate, timeout=10):
    deadline = time.monotonic() + timeout
    while not predicate() and time.monotonic() < deadline:
        time.sleep(0.05)
    return predicate()


def logged(server):
    return server.requests(include_challenges=True)


def ipp_status(body):
    return struct.unpack(">H", body[2:4])[0]


@pytest.mark.parametrize("status, expected", [
    # (HTTP status, header fields beyond the framing: name -> value)
    (200, {}),
    (206, {}),
    (301, {"location": "https://localhost:{port}/jobs"}),
    (302, {"location": "https://localhost:{port}/jobs"}),
    (307, {"location": "https://localhost:{port}/jobs"}),
    (308, {"location": "https://localhost:{port}/jobs"}),
    (400, {}), (401, {}), (403, {}), (404, {}), (413, {}), (500, {}), (503, {}),
    (426, {"upgrade": "TLS/1.2,TLS/1.1,TLS/1.0", "connection": "Upgrade"}),
    (204, {}),
    (304, {}),
])
def test_http_status_fault_answers_bare_and_keeps_the_connection(simserver, status, expected):
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "Release-Job", "action": "http-status", "http-status": status, "count": 1}]})
    client = RawHttp(server)
    client.post(RELEASE_17)
    line, fields = client.head()
    assert line.startswith("HTTP/1.1 %d " % status)
    for name, value in expected.items():
        assert fields[name] == value.format(port=server.port)
    if status in (204, 304):
        assert "content-length" not in fields
    else:
        assert fields["content-length"] == "0"
    assert "transfer-encoding" not in fields
    if status // 100 != 3:
        assert "location" not in fields
    if status == 401:
        assert "www-authenticate" not in fields
    if status != 426:
        assert fields["connection"] == "Keep-Alive"
    assert server.job(17)["job-state"] == [4]  # not carried out
    [request] = logged(server)
    assert (request["http_status"], request["status"], request["fault"]) == (status, None, "http-status")

    # Nothing else was sent: the next answer on the same connection follows at once.
    client.post(RELEASE_17)
    line, fields, body = client.answer()
    assert line == "HTTP/1.1 200 OK"
    assert ipp_status(body) == 0
    assert server.job(17)["job-state"] == [3]
    client.close()


def test_http_status_fault_closes_when_the_client_asks(simserver):
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "Release-Job", "action": "http-status", "http-status": 503}]})
    client = RawHttp(server)
    head = ("POST /jobs HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
            "Content-Type: application/ipp\r\nContent-Length: %d\r\n\r\n" % len(RELEASE_17))
    client.sock.sendall(head.encode("ascii") + RELEASE_17)
    line, fields = client.head()
    assert (line.split()[1], fields["connection"], fields["content-length"]) == ("503", "close", "0")
    assert client.rest() == b""
    client.close()


@pytest.mark.parametrize("status, line", [
    (100, b"HTTP/1.1 100 Continue\r\n\r\n"),
    (102, b"HTTP/1.1 102 Processing\r\n\r\n"),
    (103, b"HTTP/1.1 103 Early Hints\r\n\r\n"),
])
def test_an_interim_status_is_all_that_comes(simserver, status, line):
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "Release-Job", "action": "http-status", "http-status": status}]})
    client = RawHttp(server, timeout=1.5)
    client.post(RELEASE_17)
    assert client.take(len(line)) == line
    with pytest.raises(socket.timeout):
        client.take(1)
    [request] = logged(server)
    assert (request["http_status"], request["status"], request["fault"]) == (status, None, "http-status")
    assert server.job(17)["job-state"] == [4]
    client.close()


def test_trickle_sends_one_byte_after_each_pause_then_keeps_the_connection(simserver):
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "Release-Job", "action": "trickle", "seconds": 0.02, "count": 1},
        {"operation": "Get-Jobs", "action": "trickle", "seconds": 1, "count": 1}]})
    client = RawHttp(server)
    client.post(RELEASE_17)
    line, fields, body = client.answer()  # a Content-Length, and all of it in the end
    assert line == "HTTP/1.1 200 OK"
    assert "transfer-encoding" not in fields
    assert (ipp_status(body), body[-1]) == (0, 3)
    assert server.job(17)["job-state"] == [3]
    [request] = logged(server)
    assert (request["status"], request["fault"]) == ("successful-ok", "trickle")

    # The same connection goes on; with a long pause each byte comes alone.
    client.post(GET_JOBS)
    line, fields = client.head()
    assert line == "HTTP/1.1 200 OK" and int(fields["content-length"]) > 2
    first = client.sock.recv(100)
    second = client.sock.recv(100)
    assert (first, second) == (b"\x02", b"\x00")  # IPP version 2.0, one byte each
    client.close()


def test_continue_forever_never_answers(simserver):
    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "Release-Job", "action": "continue-forever", "seconds": 0.1}]})
    client = RawHttp(server)
    client.post(RELEASE_17)
    line = b"HTTP/1.1 100 Continue\r\n\r\n"
    assert client.take(5 * len(line)) == 5 * line
    [request] = logged(server)
    assert (request["http_status"], request["status"], request["fault"]) == (200, None, "continue-forever")
    assert server.job(17)["job-state"] == [4]
    client.close()


def test_endless_streams_job_groups_in_chunks(simserver):
    server = simserver({"jobs": JOBS, "faults": [{"operation": "Get-Jobs", "action": "endless"}]})
    client = RawHttp(server)
    client.post(GET_JOBS)
    line, fields = client.head()
    assert line == "HTTP/1.1 200 OK"
    assert fields["transfer-encoding"] == "chunked" and "content-length" not in fields
    first = client.chunk()
    # version 2.0, successful-ok, the request's id, then the operation group
    assert first[:9] == b"\x02\x00\x00\x00\x00\x00\x00\x07\x01"
    body = first
    while len(body) < 4 * 1024 * 1024:
        chunk = client.chunk()
        assert len(chunk) >= 4096
        body += chunk

    # A valid IPP stream without an end: the real jobs, then numbered job groups.
    offset, group, job_ids = 8, None, []
    while offset + 3 <= len(body):
        tag = body[offset]
        assert tag != 0x03, "an end-of-attributes tag at %d" % offset
        if tag < 0x10:
            group = tag
            offset += 1
            continue
        name_length = struct.unpack(">H", body[offset + 1:offset + 3])[0]
        value_at = offset + 3 + name_length
        if value_at + 2 > len(body):
            break
        value_length = struct.unpack(">H", body[value_at:value_at + 2])[0]
        value = body[value_at + 2:value_at + 2 + value_length]
        if body[offset + 3:value_at] == b"job-id" and len(value) == 4:
            assert group == 0x02
            job_ids.append(struct.unpack(">i", value)[0])
        offset = value_at + 2 + value_length
    assert job_ids[:2] == [17, 18]
    assert job_ids[2:] == list(range(1, len(job_ids) - 1))
    assert len(job_ids) > 50000
    [request] = logged(server)
    assert (request["status"], request["fault"]) == ("successful-ok", "endless")
    client.close()


@pytest.mark.parametrize("chunks", [None, [5, 1], [100000]])
def test_chunked_answer_has_chunks_of_the_given_sizes(simserver, chunks):
    fault = {"operation": "Get-Jobs", "action": "chunked", "count": 1}
    if chunks:
        fault["chunks"] = chunks
    server = simserver({"jobs": JOBS, "faults": [fault]})
    client = RawHttp(server)
    client.post(GET_JOBS)
    line, fields = client.head()
    assert line == "HTTP/1.1 200 OK"
    assert fields["transfer-encoding"] == "chunked" and "content-length" not in fields
    received = []
    while True:
        chunk = client.chunk()
        if not chunk:
            break
        received.append(chunk)

    # The same request answered normally, on the same connection: a Content-Length.
    client.post(GET_JOBS)
    line, fields, body = client.answer()
    assert "transfer-encoding" not in fields
    assert b"".join(received) == body
    sizes, left, i = [], len(body), 0
    cycle = chunks or [1, 2, 3, 7, 4093]
    while left:
        sizes.append(min(cycle[i % len(cycle)], left))
        left -= sizes[-1]
        i += 1
    assert [len(c) for c in received] == sizes
    assert [r.get("fault") for r in logged(server)] == ["chunked", None]
    client.close()


def charset_cuts(body):
    """Offsets inside the IPP header, the name and the value of the first
    attribute (attributes-charset) of an answer."""
    assert body[8] == 0x01  # operation group, then the attribute's tag
    name_length = struct.unpack(">H", body[10:12])[0]
    value_at = 12 + name_length + 2
    assert body[12:12 + name_length] == b"attributes-charset"
    return {"header": 5, "name": 12 + name_length // 2, "value": value_at + 2}


@pytest.mark.parametrize("where", ["nothing", "header", "name", "value"])
def test_truncate_sends_exactly_the_bytes_asked(simserver, where):
    reference = simserver({"jobs": JOBS})
    client = RawHttp(reference)
    client.post(GET_JOBS)
    full = client.answer()[2]
    client.close()
    cut = 0 if where == "nothing" else charset_cuts(full)[where]

    server = simserver({"jobs": JOBS, "faults": [
        {"operation": "Get-Jobs", "action": "truncate", "bytes": cut}]})
    client = RawHttp(server)
    client.post(GET_JOBS)
    line, fields = client.head()
    assert line == "HTTP/1.1 200 OK"
    assert int(fields["content-length"]) == len(full)
    assert client.rest() == full[:cut]
    [request] = logged(server)
    assert request["fault"] == "truncate"
    client.close()


def test_truncate_without_bytes_sends_half(simserver):
    server = simserver({"jobs": JOBS, "faults": [{"operation": "Get-Jobs", "action": "truncate", "count": 1}]})
    client = RawHttp(server)
    client.post(GET_JOBS)
    length = int(client.head()[1]["content-length"])
    assert len(client.rest()) == length // 2
    client.close()


HOLDING_FAULTS = [
    {"action": "http-status", "http-status": 102},
    {"action": "trickle", "seconds": 600},
    {"action": "continue-forever", "seconds": 600},
    {"action": "endless"},
    {"action": "stall", "seconds": 600},
]


def hold(server):
    """A connection held by the Get-Jobs fault, once the fault has begun."""
    client = RawHttp(server)
    client.post(GET_JOBS)
    client.take(12)  # the fault has begun
    assert eventually(lambda: len(logged(server)) == 1)
    return client


@pytest.mark.parametrize("fault", HOLDING_FAULTS, ids=lambda f: f["action"])
def test_a_held_connection_ends_with_its_client_and_others_are_served(simserver, fault):
    server = simserver({"jobs": JOBS, "faults": [dict(fault, operation="Get-Jobs")]})
    idle = threads(server)
    client = hold(server)
    assert threads(server) == idle + 1
    assert passed(ipptool(server, "release-job", job=17))  # another connection is served meanwhile
    client.close()
    assert eventually(lambda: threads(server) == idle), "the fault's thread lives on"


@pytest.mark.parametrize("fault", HOLDING_FAULTS, ids=lambda f: f["action"])
def test_stops_at_once_while_a_fault_holds_a_connection(simserver, fault):
    server = simserver({"jobs": JOBS, "faults": [dict(fault, operation="Get-Jobs")]})
    client = hold(server)
    try:
        started = time.monotonic()
        server.process.send_signal(signal.SIGTERM)
        assert server.process.wait(10) == 0
        assert time.monotonic() - started < 5
    finally:
        client.close()


@pytest.mark.parametrize("encoded, name", [("a%22b", b'a"b'), ("%FF%C0", b"\xff\xc0")])
def test_a_new_queue_of_any_name_is_served(simserver, encoded, name):
    """CUPS-Add-Modify-Printer creates the queue its URI names; a name that
    JSON would have to escape, or that is no UTF-8, is a name like any other."""
    server = simserver({"jobs": JOBS})
    uri = "ipp://localhost/printers/" + encoded
    add = encode_request(0x4003, [(0x45, "printer-uri", uri),
                                  (0x42, "requesting-user-name", "operator")])
    assert post(server, add)[0] == 200
    ask = encode_request(0x000B, [(0x45, "printer-uri", uri),
                                  (0x44, "requested-attributes", "printer-name")])
    status, body = post(server, ask)
    assert status == 200 and body[2:4] == b"\x00\x00"  # successful-ok
    assert b"printer-name" + len(name).to_bytes(2, "big") + name in body
    assert passed(ipptool(server, "get-jobs"))
