#!/usr/bin/python3
"""Takes the golden records: runs the corpus against Debian's cupsd 2.4
(sandboxed as tests/e2e/cupsd.py starts it, holding the jobs of
corpus.JOBS) and writes goldens.json beside this file.

    sudo /usr/bin/python3 tests/e2e/differential/take_goldens.py

Run it as root on a machine with cups-daemon, cups-client and cups-ipp-utils.
"""

import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

from corpus import ADMIN, JOBS, QUEUE, run_corpus  # noqa: E402
import cupsd  # noqa: E402

GOLDENS = os.path.join(HERE, "goldens.json")


def _lp(server, *args):
    done = subprocess.run(list(args), env=server.env(), capture_output=True, timeout=30)
    if done.returncode != 0:
        raise RuntimeError("%s failed: %r %r" % (args[0], done.stdout, done.stderr))
    return done.stdout


def start_with_jobs(directory, operator, preserve=False):
    """A fresh sandboxed cupsd whose queue holds the jobs of corpus.JOBS;
    with preserve, it keeps the documents of finished jobs."""
    server = cupsd.start_cupsd(directory, operator,
                               preserve_job_files="Yes" if preserve else "No")
    try:
        for number, owner, name, state in JOBS:
            owner = operator.name if owner == ADMIN else owner
            path = os.path.join(server.files, name)
            with open(path, "wb") as f:
                f.write(b"x" * 1024)
            hold = [] if state == 3 else ["-H", "indefinite"]
            out = _lp(server, "lp", "-h", server.address, "-d", QUEUE, "-U", owner, "-t", name,
                      *hold, path)
            if ("%s-%d" % (QUEUE, number)).encode() not in out:
                raise RuntimeError("job %d came out as %r" % (number, out))
            if state == 7:
                _lp(server, "cancel", "-h", server.address, "-U", owner, str(number))
    except BaseException:
        server.stop()
        raise
    return server


def take(directory, operator):
    return run_corpus(lambda **options: start_with_jobs(directory, operator, **options),
                      operator.name, operator.password)


def write(path, version, records):
    """One record a line, so that a change of cupsd shows line by line."""
    lines = ["  %s: %s" % (json.dumps(name), json.dumps(records[name], sort_keys=True))
             for name in sorted(records)]
    with open(path, "w", encoding="utf-8") as f:
        f.write('{"cupsd": %s, "records": {\n%s\n}}\n' % (json.dumps(version), ",\n".join(lines)))


def main():
    cupsd.require_cupsd = lambda: None  # a script says what is missing by failing
    operator = cupsd.Operator()
    operator.create()
    try:
        with tempfile.TemporaryDirectory(prefix="goldens-") as directory:
            records = take(directory, operator)
    finally:
        operator.remove()
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "cups-daemon"],
                             capture_output=True, text=True).stdout
    write(GOLDENS, version, records)
    print("%d records from cupsd %s in %s" % (len(records), version, GOLDENS))


if __name__ == "__main__":
    main()
