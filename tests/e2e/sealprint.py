"""What the sealprint tests share: the program, a server's usual jobs, and
where its catalogues are."""

import os

from programs import binary, run_program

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


def sealprint(server, *args, **options):
    """Runs sealprint against the server (see programs.run_program)."""
    return run_program("sealprint", server, *args, **options)


def catalogue_dir():
    """Where the build put the compiled catalogues."""
    path = os.path.join(os.path.dirname(binary("sealprint")), "translations")
    assert os.path.isfile(os.path.join(path, "sealprint_de.qm")), path
    return path
