"""Runs a program on a pseudo-terminal, so that a test can answer its prompts
as a person types them: wait for the question, then type the line."""

import fcntl
import os
import select
import struct
import subprocess
import termios
import time


def _take_terminal():
    # In the child, after setsid: standard input, the terminal, becomes its
    # controlling terminal.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Terminal:
    """A program whose standard input and output are a pseudo-terminal.

    Standard error stays a pipe, so that it can be checked on its own. With
    controlling, the terminal is the program's controlling terminal too
    (/dev/tty), where libcups asks for a password. With size (columns,
    rows), the terminal has that size from the start.
    """

    def __init__(self, args, env, timeout=30.0, controlling=False, size=None):
        self.timeout = timeout
        self.master, slave = os.openpty()
        if size:
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", size[1], size[0], 0, 0))
        try:
            self.process = subprocess.Popen(args, stdin=slave, stdout=slave,
                                            stderr=subprocess.PIPE, env=env,
                                            close_fds=True, start_new_session=True,
                                            preexec_fn=_take_terminal if controlling else None)
        finally:
            os.close(slave)
        self.output = b""

    def _read(self, deadline):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            return False
        ready, _, _ = select.select([self.master], [], [], remaining)
        if not ready:
            return False
        try:
            data = os.read(self.master, 4096)
        except OSError:  # the program has closed the terminal
            return False
        if not data:
            return False
        self.output += data
        return True

    def expect(self, text):
        """Waits until the output so far ends with text (bytes or str)."""
        if isinstance(text, str):
            text = text.encode()
        deadline = time.monotonic() + self.timeout
        while not self.screen().endswith(text):
            if not self._read(deadline):
                raise AssertionError("no %r on the terminal; it shows:\n%s"
                                     % (text, self.screen().decode(errors="replace")))

    def expect_again(self, text, times):
        """Waits until the output ends with text shown the given number of
        times in all: a question asked again is told from its last asking."""
        if isinstance(text, str):
            text = text.encode()
        deadline = time.monotonic() + self.timeout
        while not (self.screen().endswith(text) and self.screen().count(text) >= times):
            if not self._read(deadline):
                raise AssertionError("no %r for the %d. time on the terminal; it shows:\n%s"
                                     % (text, times, self.screen().decode(errors="replace")))

    def type_line(self, text):
        if isinstance(text, str):
            text = text.encode()
        os.write(self.master, text + b"\n")

    def finish(self):
        """Waits for the end; returns (terminal output, stderr, exit status)."""
        deadline = time.monotonic() + self.timeout
        while self._read(deadline):
            pass
        try:
            status = self.process.wait(max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise
        stderr = self.process.stderr.read()
        self.process.stderr.close()
        os.close(self.master)
        return self.screen(), stderr, status

    def screen(self):
        """The output as the program wrote it (the terminal's CR LF made LF)."""
        return self.output.replace(b"\r\n", b"\n")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
