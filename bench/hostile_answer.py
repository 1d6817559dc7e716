#!/usr/bin/env python3
"""A hostile IPP server for the memory benchmark: it answers every request
with HTTP 200 and a body that never ends (a Content-Length it never
reaches): after the operation group, attributes as small as IPP allows (a
keyword named "a" with an empty value, 6 bytes each), which cost a client
the most memory per byte. Loopback only; stops on SIGTERM.

    hostile_answer.py --tiny PORT-FILE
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

# What follows it, sent again and again.
BLOCK = attribute(0x44, b"a", b"") * (1 << 17)


def serve(conn):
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
                     b"Content-Length: 1000000000000\r\n\r\n" + BODY_START)
        try:
            while True:
                conn.sendall(BLOCK)
        except OSError:
            pass


def main():
    if sys.argv[1:2] != ["--tiny"] or len(sys.argv) != 3:
        sys.exit(__doc__)
    port_file = sys.argv[2]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    with open(port_file, "w") as f:
        f.write("%d\n" % listener.getsockname()[1])
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
