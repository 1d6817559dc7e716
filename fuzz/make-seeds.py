#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: the simulated server's real
responses to the requests the programs send, for the demo jobs and for
hostile ones, and a few command lines of quillset.

Usage: SIMSERVER=build/simserver/simserver fuzz/make-seeds.py
The seeds are committed; run this again only when the server's answers change.
"""

import http.client
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from simserver import SimServer  # noqa: E402
from scripted import answer, job_group, nested  # noqa: E402

# The deepest nesting of collections an answer may have.
DEPTH_LIMIT = 64

REQUESTED = ["copies", "job-id", "job-k-octets", "job-name", "job-originating-user-name",
             "job-printer-uri", "job-priority", "job-state", "mac-job-mac", "mac-job-marked",
             "mac-job-origin"]

HOSTILE = {
    "printers": [{"name": "office", "attributes": [
        {"name": "printer-supply", "tag": "octetString",
         "values": [{"hex": "696e6465783d313b0a1b5b326a"}]},
        {"name": "printer-alert", "tag": "octetString", "values": ["code=other"]},
        {"name": "media-col-ready", "tag": "no-value", "values": []},
        {"name": "printer-resolution-range", "tag": "rangeOfInteger", "values": [[-1, 2147483647]]},
        {"name": "printer-many", "tag": "keyword", "values": ["k%d" % i for i in range(40)]},
        {"name": "printer-info", "tag": "textWithoutLanguage",
         "values": [{"hex": "ff6261640a6a6f622d73746174653d39c2"}]},
    ]}],
    "jobs": [
        {"id": 1, "name": "\x1b[2J\x1b]0;owned\x07evil\r\nline\u009b31m", "owner": "mallory",
         "job-k-octets": 4194304, "mac-job-mac": "SECRET:1"},
        {"id": 2, "name": "x" * 300, "owner": "y" * 120, "job-k-octets": 2147483647,
         "mac-job-mac": "0:0"},
        {"id": 1050221076, "name": "Отчёт за квартал №3", "owner": "Иван",
         "mac-job-mac": "0:0:0x0:0x0!:", "mac-job-marked": True},
        {"id": 4, "owner": "", "job-k-octets": -1, "mac-job-mac": "1:0", "copies": 0,
         "attributes": [{"name": "job-id", "tag": "integer", "values": [-5]},
                        {"name": "job-name", "tag": "nameWithoutLanguage",
                         "values": [{"hex": "ff6261640a"}]},
                        {"name": "mac-job-marked", "tag": "integer", "values": [1]},
                        {"name": "job-priority", "tag": "unknown", "values": []}]},
        {"id": 6, "state": 4, "mac-job-origin": 1,
         "attributes": [{"name": "job-id", "tag": "integer", "values": [0]},
                        {"name": "job-originating-user-name", "tag": "no-value", "values": []},
                        {"name": "mac-job-mac", "tag": "keyword", "values": ["a", "b"]}]},
    ],
}


def attr(tag, name, values):
    out = b""
    for i, value in enumerate(values):
        n = name.encode() if i == 0 else b""
        out += struct.pack(">BH", tag, len(n)) + n + struct.pack(">H", len(value)) + value
    return out


def request(operation, uri_name, uri, requested):
    body = struct.pack(">BBHI", 2, 0, operation, 1) + b"\x01"
    body += attr(0x47, "attributes-charset", [b"utf-8"])
    body += attr(0x48, "attributes-natural-language", [b"en"])
    body += attr(0x45, uri_name, [uri.encode()])
    body += attr(0x42, "requesting-user-name", [b"operator"])
    if requested:
        body += attr(0x44, "requested-attributes", [r.encode() for r in requested])
    return body + b"\x03"


def post(server, resource, body):
    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
    conn.request("POST", resource, body, {"Content-Type": "application/ipp"})
    reply = conn.getresponse().read()
    conn.close()
    return reply


def write(target, name, data):
    path = os.path.join(HERE, "corpus", target)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def responses(server, tag, job_ids):
    port = server.port
    get_jobs = post(server, "/jobs", request(0x000A, "printer-uri",
                                             "ipp://localhost:%d/" % port, REQUESTED))
    for target in ("sealprint_response", "quillset_response"):
        write(target, tag + "-get-jobs", get_jobs)
    write("quillset_response", tag + "-get-jobs-all",
          post(server, "/jobs", request(0x000A, "printer-uri", "ipp://localhost:%d/" % port,
                                        ["all"])))
    for job_id in job_ids:
        reply = post(server, "/jobs", request(0x0009, "job-uri",
                                              "ipp://localhost:%d/jobs/%d" % (port, job_id),
                                              REQUESTED))
        write("sealprint_response", "%s-job-%d" % (tag, job_id), reply)
        write("quillset_response", "%s-job-%d" % (tag, job_id), reply)
    write("quillset_response", tag + "-printer",
          post(server, "/", request(0x000B, "printer-uri",
                                    "ipp://localhost:%d/printers/office" % port, None)))


def nested_answers():
    """Answers whose collections nest up to the limit, one level past it,
    and 10,000 levels deep (about 160 KB): libcups reads each level by
    calling itself. libcups writes no such answer, so they are written
    here as the wire has them."""
    for tag, depth in (("nested-at-limit", DEPTH_LIMIT), ("nested-past-limit", DEPTH_LIMIT + 1),
                       ("nested-10000", 10000)):
        reply = answer(job_group(extra=nested(b"media-col", depth)))
        for target in ("sealprint_response", "quillset_response"):
            write(target, tag, reply)


COMMAND_LINES = {
    "list": ["-l"],
    "job": ["-j", "17", "-q", "job-name", "-q", "mac-job-mac"],
    "set": ["--job=17", "-s", "job-priority=10 mac-inv-num=7", "-s", "mac-owner-phone='1 2'"],
    "printer": ["-p", "office", "-s", "printer-info=\"a b\"", "-E", "-u", "admin"],
    "mark": ["-mj", "4294967313", "-H", "127.0.0.1:631", "--pass-file", "/nonexistent"],
    "abbrev": ["--pri", "x", "--he", "--vers", "-x", "--", "rest"],
}


def main():
    with SimServer(demo=True) as server:
        responses(server, "demo", [101, 102, 999])
    with SimServer(HOSTILE) as server:
        responses(server, "hostile", [1, 2, 1050221076, 4])
    nested_answers()
    for name, args in COMMAND_LINES.items():
        write("quillset_cli", name, b"\0".join(a.encode() for a in args))


if __name__ == "__main__":
    main()
