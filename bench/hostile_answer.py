#!/usr/bin/env python3
"""A hostile IPP server for the benchmarks. It answers every request with
HTTP 200 and, after the operation group:

  --tiny: a body that never ends (a Content-Length it never reaches) of
    attributes as small as IPP allows (a keyword named "a" with an empty
    value, 6 bytes each), which cost a client the most memory per byte;
  --names N: a job group of N attributes, each with a name of its own;
  --members N: a job group whose one attribute is a collection of N
    members, each with a name of its own.

Loopback only; stops on SIGTERM.

    hostile_answer.py --tiny | --names N | --members N  PORT-FILE
"""

import socket
import struct
import sys
import threading


def attribute(tag, name, value):
    return (struct.pack(">BH", tag, len(name)) + name + struct.pack(">H", len(value)) + value)


# The start of every answer: request id 1, since the request's does not matter here.
BODY_START = (struct.pack(">BBHI", 2, 0, 0, 1) + b"\x01"
              + attribute(0x47, b"attributes-charset", b"utf-8")
              + attribute(0x48, b"attributes-natural-language", b"en"))

# What follows it in the endless answer, sent again and again.
BLOCK = attribute(0x44, b"a", b"") * (1 << 17)


def names_answer(count):
    return (BODY_START + b"\x02"
            + b"".join(attribute(0x44, b"x-attribute-%d" % i, b"v") for i in range(count))
            + b"\x03")


def members_answer(count):
    members = b"".join(attribute(0x4A, b"", b"x-member-%d" % i) + attribute(0x44, b"", b"v")
                       for i in range(count))
    return (BODY_START + b"\x02" + attribute(0x34, b"x-collection", b"") + members
            + attribute(0x37, b"", b"") + b"\x03")


def serve(conn, body):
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
        if body is not None:
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                         b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
            return
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                     b"Content-Length: 1000000000000\r\n\r\n" + BODY_START)
        try:
            while True:
                conn.sendall(BLOCK)
        except OSError:
            pass


def main():
    args = sys.argv[1:]
    if args[:1] == ["--tiny"] and len(args) == 2:
        body = None
    elif args[:1] in (["--names"], ["--members"]) and len(args) == 3 and args[1].isdigit():
        body = (names_answer if args[0] == "--names" else members_answer)(int(args[1]))
    else:
        sys.exit(__doc__)
    port_file = args[-1]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    with open(port_file, "w") as f:
        f.write("%d\n" % listener.getsockname()[1])
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, body), daemon=True).start()


if __name__ == "__main__":
    main()
