"""What the sealprint tests share: the program, a server's usual jobs, and
the table lines they give."""

import os

from conftest import binary, run

# 17 waits to be marked, 18 and 19 wait to be printed, 20 is not held.
JOBS = [
    {"id": 17, "name": "report.odt", "owner": "alice", "job-k-octets": 10,
     "copies": 2, "mac-job-mac": "SECRET:1", "mac-job-marked": False},
    {"id": 18, "name": "notes.txt", "owner": "bob", "job-k-octets": 1,
     "mac-job-mac": "0:0"},
    {"id": 19, "name": "done.pdf", "owner": "carol", "job-k-octets": 2,
     "mac-job-mac": "SECRET:2", "mac-job-marked": True},
    {"id": 20, "name": "pending.pdf", "owner": "dave", "state": 3,
     "mac-job-mac": "SECRET:1"},
]

BORDER = "+" + "-" * 10 + "+" + "-" * 30 + "+" + "-" * 42 + "+" + "-" * 13 + "+"
HEADER = ("| Job ID   | Owner                        "
          "| Name                                     | Total Size  |")


def row(job_id, owner, name, size):
    return "| %-8s | %-28s | %-40s | %-11s |" % (job_id, owner, name, size)


def table(*rows):
    return [BORDER, HEADER, BORDER] + list(rows) + [BORDER]


def sealprint(server, *args, stdin=b"", timeout=60, **env):
    """Runs sealprint against the server; returns (stdout, stderr, status)."""
    result = run([binary("sealprint")] + list(args), server.env(**env),
                 stdin=stdin, timeout=timeout)
    return result.stdout.decode(), result.stderr.decode(), result.returncode


def catalogue_dir():
    """Where the build put the compiled catalogues."""
    path = os.path.join(os.path.dirname(binary("sealprint")), "translations")
    assert os.path.isfile(os.path.join(path, "sealprint_de.qm")), path
    return path
