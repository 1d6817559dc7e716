"""Running the programs under test, and the job table both of them print."""

import os
import re
import select
import subprocess
import time

import pytest


class Result:
    """What one run of a program gave: standard output and error as bytes
    (stdout, stderr) and the exit status. out and err are the same as text,
    decoded as UTF-8 strictly (any other byte fails the test). It unpacks and
    compares as (out, err, status)."""

    def __init__(self, stdout, stderr, status):
        self.stdout, self.stderr, self.status = stdout, stderr, status

    @property
    def out(self):
        return self.stdout.decode()

    @property
    def err(self):
        return self.stderr.decode()

    def __iter__(self):
        return iter((self.out, self.err, self.status))

    def __eq__(self, other):
        return tuple(self) == tuple(other)

    __hash__ = None

    @classmethod
    def of(cls, completed):
        """The Result of a subprocess.run that needed options of its own."""
        return cls(completed.stdout, completed.stderr, completed.returncode)

    def __repr__(self):
        return "Result(stdout=%r, stderr=%r, status=%r)" % (self.stdout, self.stderr, self.status)


def run(args, env, stdin=b"", timeout=90):
    """Runs a program with bytes on standard input, in a session of its own
    (no controlling terminal where libcups could ask for a password)."""
    return Result.of(subprocess.run(args, input=stdin, env=env, capture_output=True,
                                    timeout=timeout, start_new_session=True))


def english(locale):
    """The environment of a locale whose character set is the point of a
    test, its messages kept English: the programs run from the build tree
    read the catalogues built beside them."""
    return {"LC_ALL": "", "LANG": "", "LC_CTYPE": locale, "LC_MESSAGES": "C"}


def run_program(name, server, *args, stdin=b"", env=None, timeout=90, **extra_env):
    """Runs a built program against server (a SimServer or a Cupsd) in the
    server's client environment, or in env, with extra_env on top."""
    if env is None:
        env = server.env(**extra_env)
    return run([binary(name)] + list(args), env, stdin=stdin, timeout=timeout)


class Background:
    """A program running in a session of its own while the test acts: its
    standard input given at the start, or at the end (finish), and its
    output read as it comes."""

    def __init__(self, args, env, stdin=None):
        self.process = subprocess.Popen(args, env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        start_new_session=True)
        self.stdout = b""
        if stdin is not None:
            self.process.stdin.write(stdin)
            self.process.stdin.close()
            self.process.stdin = None

    def wait_for(self, text, timeout=30):
        """Reads the output until what came so far ends with text (bytes or str)."""
        if isinstance(text, str):
            text = text.encode()
        deadline = time.monotonic() + timeout
        while not self.stdout.endswith(text):
            ready, _, _ = select.select([self.process.stdout], [], [],
                                        max(0, deadline - time.monotonic()))
            data = os.read(self.process.stdout.fileno(), 65536) if ready else b""
            if not data:
                raise AssertionError("no %r; the program wrote %r" % (text, self.stdout))
            self.stdout += data

    def finish(self, stdin=None, timeout=60):
        """Gives stdin, if any, and waits for the end; the whole run's Result."""
        out, err = self.process.communicate(stdin, timeout=timeout)
        return Result(self.stdout + out, err, self.process.returncode)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def binary(name):
    """The path of a built program, from the variable CTest sets."""
    path = os.environ.get(name.upper())
    if not path or not os.path.exists(path):
        pytest.skip("%s is not built (set %s)" % (name, name.upper()))
    return path


# The job table: its columns' widths, a row of cells that fit (a cell is a
# blank and its text, filled with blanks to the column's width), and the
# whole table as text.
WIDTHS = (10, 30, 42, 13)
BORDER = "+" + "+".join("-" * width for width in WIDTHS) + "+"


def row(*cells):
    return "|" + "|".join((" " + str(cell)).ljust(width)
                          for cell, width in zip(cells, WIDTHS)) + "|"


HEADER = row("Job ID", "Owner", "Name", "Total Size")


def table(*rows):
    return "".join(line + "\n" for line in (BORDER, HEADER, BORDER) + rows + (BORDER,))


def listed(out):
    """The job numbers of the tables in a program's output, in order."""
    return [int(m.group(1)) for m in re.finditer(r"^\| (\d+) *\|", out, re.M)]
