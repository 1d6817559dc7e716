"""Runs CUPS's ipptool against a simulated server."""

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


def passed(result):
    """True when every ipptool test passed; shows ipptool's report otherwise."""
    if result.returncode != 0:
        print(result.stdout, result.stderr)
    return result.returncode == 0
