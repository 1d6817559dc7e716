#!/usr/bin/env python3
"""A hostile IPP server for the memory benchmark: it answers every request
with HTTP 200 and a body that never ends (a Content-Length it never
reaches). --tiny: after the operation group, attributes as small as IPP
allows (a keyword named "a" with an empty value, 6 bytes each), which cost
a client the most memory per byte; --jobs: job groups as the simulated
server's endless fault sends them. Loopback only; stops on SIGTERM.

    hostile_answer.py --tiny|--jobs PORT-FILE
"""

import socket
import struct
import sys
import threading


def attribute(tag, name, value):
    return (struct.pack(">BH", tag, len(name)) + name + struct.pack(">H", len(value)) + value)


def body_start(request_id):
    return (struct.pack(">BBHI", 2, 0, 0, request_id) + b"\x01"
            + attribute(0x47, b"attributes-charset", b"utf-8")
            + attribute(0x48, b"attributes-natural-language", b"en"))


def block(kind):
    if kind == "--tiny":
        return attribute(0x44, b"a", b"") * (1 << 17)
    groups = []
    for job in range(1, 4097):
        groups.append(b"\x02" + attribute(0x21, b"job-id", struct.pack(">i", job))
                      + attribute(0x23, b"job-state", struct.pack(">i", 4))
                      + attribute(0x42, b"job-name", b"endless"))
    return b"".join(groups)


def serve(conn, kind):
    data = block(kind)
    with conn:
        request = b""
        while b"\r\n\r\n" not in request:
            chunk = conn.recv(65536)
            if not chunk:
                return
            request += chunk
        head, got = request.split(b"\r\n\r\n", 1)
        head = head.lower()
        if b"expect: 100-continue" in head:
            conn.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
        length = int(head.split(b"content-length:", 1)[1].split(b"\r\n", 1)[0])
        while len(got) < length:  # the IPP request; its id does not matter here
            chunk = conn.recv(65536)
            if not chunk:
                return
            got += chunk
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                     b"Content-Length: 1000000000000\r\n\r\n" + body_start(1))
        try:
            while True:
                conn.sendall(data)
        except OSError:
            pass


def main():
    kind, port_file = sys.argv[1], sys.argv[2]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    with open(port_file, "w") as f:
        f.write("%d\n" % listener.getsockname()[1])
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, kind), daemon=True).start()


if __name__ == "__main__":
    main()
