"""A scripted IPP server for answers that the simulated server cannot send
(libcups, on which it is built, would not write them): each request is
answered with the bytes the test gives for its operation, written here as
the wire has them."""

import socket
import struct
import tempfile
import threading

from servers import Server

GET_JOBS = 0x000A
GET_JOB_ATTRIBUTES = 0x0009

TAG_OPERATION_GROUP = 0x01
TAG_JOB_GROUP = 0x02
TAG_END = 0x03
TAG_INTEGER = 0x21
TAG_BOOLEAN = 0x22
TAG_ENUM = 0x23
TAG_RANGE = 0x33
TAG_BEGIN_COLLECTION = 0x34
TAG_TEXT_WITH_LANGUAGE = 0x35
TAG_END_COLLECTION = 0x37
TAG_RESOLUTION = 0x32
TAG_NAME = 0x42
TAG_KEYWORD = 0x44
TAG_CHARSET = 0x47
TAG_LANGUAGE = 0x48
TAG_MEMBER_NAME = 0x4A
TAG_EXTENSION = 0x7F


def attribute(tag, name, value=b""):
    """One attribute (or, with name b"", one more value of the one before)."""
    return struct.pack(">BH", tag, len(name)) + name + struct.pack(">H", len(value)) + value


def integer(tag, name, number):
    return attribute(tag, name, struct.pack(">i", number))


def nested(name, depth):
    """The attribute name: collections nested depth levels deep."""
    opened = attribute(TAG_BEGIN_COLLECTION, name)
    level = attribute(TAG_MEMBER_NAME, b"", b"c") + attribute(TAG_BEGIN_COLLECTION, b"")
    return opened + level * (depth - 1) + attribute(TAG_END_COLLECTION, b"") * depth


def job_group(job_id=17, extra=b""):
    """A held job that waits to be marked, and extra."""
    return (bytes([TAG_JOB_GROUP]) + integer(TAG_INTEGER, b"job-id", job_id)
            + integer(TAG_ENUM, b"job-state", 4)
            + attribute(TAG_NAME, b"job-name", b"report.odt")
            + attribute(TAG_NAME, b"job-originating-user-name", b"alice")
            + integer(TAG_INTEGER, b"job-k-octets", 1)
            + attribute(TAG_TEXT_WITH_LANGUAGE, b"mac-job-mac",
                        struct.pack(">H", 2) + b"en" + struct.pack(">H", 8) + b"SECRET:1")
            + attribute(TAG_BOOLEAN, b"mac-job-marked", b"\0") + extra)


def answer(*groups):
    """A successful answer (its request id is set when it is sent)."""
    return (struct.pack(">BBHI", 2, 0, 0, 0) + bytes([TAG_OPERATION_GROUP])
            + attribute(TAG_CHARSET, b"attributes-charset", b"utf-8")
            + attribute(TAG_LANGUAGE, b"attributes-natural-language", b"en")
            + b"".join(groups) + bytes([TAG_END]))


class ScriptedServer(Server):
    """Answers each request with answers[operation code]; an operation
    without one gets the end of the connection. Loopback only; serves each
    connection on a thread of the test process until stop()."""

    def __init__(self, answers):
        self.answers = answers
        self.home = tempfile.mkdtemp(prefix="scripted-")
        self.user = "operator"
        self.operations = []
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen()
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def stop(self, timeout=10.0):
        self.listener.close()

    def _accept(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            thread = threading.Thread(target=self._serve, args=(connection,), daemon=True)
            thread.start()

    def _serve(self, connection):
        with connection:
            buffered = b""
            while True:
                while b"\r\n\r\n" not in buffered:
                    data = connection.recv(65536)
                    if not data:
                        return
                    buffered += data
                head, buffered = buffered.split(b"\r\n\r\n", 1)
                fields = dict(line.split(b":", 1) for line in head.split(b"\r\n")[1:])
                fields = {k.strip().lower(): v.strip() for k, v in fields.items()}
                if fields.get(b"expect", b"").lower() == b"100-continue":
                    connection.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
                length = int(fields.get(b"content-length", b"0"))
                while len(buffered) < length:
                    data = connection.recv(65536)
                    if not data:
                        return
                    buffered += data
                body, buffered = buffered[:length], buffered[length:]
                operation, request_id = struct.unpack(">HI", body[2:8])
                self.operations.append(operation)
                reply = self.answers.get(operation)
                if reply is None:
                    return
                reply = reply[:4] + struct.pack(">I", request_id) + reply[8:]
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                                   b"Content-Length: %d\r\n\r\n" % len(reply) + reply)
