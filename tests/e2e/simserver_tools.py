"""Runs CUPS's own clients (ipptool, lpstat) against a simulated server."""

import os
import subprocess

IPP_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ipp")


def ipptool(server, test, credentials=None, timeout=60, **defines):
    """Runs tests/e2e/ipp/<test>.test against the server; variables such as
    $job come from defines. credentials "user:password" go into the URI,
    from where ipptool answers libcups's password request."""
    host = server.address if credentials is None else "%s@%s" % (credentials, server.address)
    args = ["ipptool", "-t", "-T", "20"]
    for name, value in sorted(defines.items()):
        args += ["-d", "%s=%s" % (name, value)]
    args += ["ipp://%s/" % host, os.path.join(IPP_DIR, test + ".test")]
    return subprocess.run(args, env=server.env(), capture_output=True, text=True, errors="replace",
                          timeout=timeout)


def lpstat_jobs(server):
    """The job numbers that `lpstat -h ADDRESS -o` lists, as ints."""
    done = subprocess.run(["lpstat", "-h", server.address, "-o"], env=server.env(),
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return [int(line.split()[0].rsplit("-", 1)[1]) for line in done.stdout.splitlines()]


def passed(result):
    """True when every ipptool test passed; shows ipptool's report otherwise."""
    if result.returncode != 0:
        print(result.stdout, result.stderr)
    return result.returncode == 0


def encode_request(operation, attributes, request_id=1):
    """A minimal IPP/2.0 request for raw HTTP tests: the operation group with
    attributes-charset, attributes-natural-language and then attributes, a
    list of (value tag, name, str or int)."""
    def value(data):
        return data.to_bytes(4, "big") if isinstance(data, int) else data.encode()
    body = bytes([2, 0]) + operation.to_bytes(2, "big") + request_id.to_bytes(4, "big") + b"\x01"
    for tag, name, data in [(0x47, "attributes-charset", "utf-8"),
                            (0x48, "attributes-natural-language", "en")] + list(attributes):
        encoded = value(data)
        body += bytes([tag]) + len(name).to_bytes(2, "big") + name.encode()
        body += len(encoded).to_bytes(2, "big") + encoded
    return body + b"\x03"
