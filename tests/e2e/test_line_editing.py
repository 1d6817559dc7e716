"""Line editing at a terminal, through a pseudo-terminal: a small program
that reads lines with the line editor writes each back as "line: [TEXT]",
"end" at the end of input, and announces a text on SIGUSR1."""

import os
import signal
import time

import pytest

from programs import binary
from terminal import Terminal

PROMPT = "> "
ANNOUNCEMENT = "Job 42 joined the jobs waiting to be marked"

LEFT, RIGHT, UP, DOWN = "\x1b[D", "\x1b[C", "\x1b[A", "\x1b[B"
HOME, END = "\x1b[H", "\x1b[F"
BACKSPACE, CTRL_U, CTRL_W, CTRL_D = "\x7f", "\x15", "\x17", "\x04"


class Driver(Terminal):
    """The program on an 80-column terminal, its output read in order."""

    def __init__(self, prompt, announcement, lang, encoding):
        env = dict(os.environ, LC_ALL=lang, TERM="xterm")
        super().__init__([binary("line_editor_driver"), prompt.encode(encoding),
                          announcement.encode(encoding)], env, timeout=15, size=(80, 24))
        self.seen = 0

    def drain(self):
        """Reads until the program has written nothing for a while: every
        key typed before has been read; it is all seen from then on."""
        while self._read(time.monotonic() + 0.3):
            pass
        self.seen = len(self.screen())

    def until(self, text):
        """Waits for text after what was seen before; gives the output from
        there to the end of text, which is seen from then on."""
        text = text.encode() if isinstance(text, str) else text
        deadline = time.monotonic() + self.timeout
        while text not in self.screen()[self.seen:]:
            if not self._read(deadline):
                raise AssertionError("no %r after %r" % (text, self.screen()[:self.seen]))
        start = self.seen
        self.seen = self.screen().index(text, start) + len(text)
        return self.screen()[start:self.seen]


def driver(prompt=PROMPT, announcement=ANNOUNCEMENT, lang="C.UTF-8", encoding="utf-8"):
    return Driver(prompt, announcement, lang, encoding)


def typed(terminal, keys):
    """Types keys (text) without waiting; the line editor reads them in turn."""
    os.write(terminal.master, keys.encode() if isinstance(keys, str) else keys)


def line_of(terminal, text):
    terminal.until("line: [%s]\n" % text)


def end_input(terminal, prompt=PROMPT):
    """Ctrl-D at the next prompt. Typed before the prompt, it would reach the
    terminal while it reads whole lines itself, which takes it as its own."""
    terminal.until(prompt)
    typed(terminal, CTRL_D)


# (what is typed, one key sequence per line, and the lines read back)
EDITS = [
    ("left arrow inserts before the cursor", ["abc" + LEFT + "x"], ["abxc"]),
    ("right arrow walks back", ["abc" + LEFT + LEFT + RIGHT + "x"], ["abxc"]),
    ("home and end", ["bc" + HOME + "a" + END + "d"], ["abcd"]),
    ("backspace", ["abx" + BACKSPACE + "c"], ["abc"]),
    ("ctrl-u drops the line", ["junk" + CTRL_U + "42"], ["42"]),
    ("ctrl-w drops a word", ["mark 17" + CTRL_W + "18"], ["mark 18"]),
    ("up brings the line before", ["r 17", UP + BACKSPACE + "8"], ["r 17", "r 18"]),
    ("up twice, then down", ["one", "two", UP + UP + DOWN], ["one", "two", "two"]),
    ("ctrl-d within a line deletes", ["ab" + LEFT + CTRL_D + "c"], ["ac"]),
]


@pytest.mark.parametrize("what,lines,expected", EDITS, ids=[e[0] for e in EDITS])
def test_keys_edit_the_line(what, lines, expected):
    terminal = driver()
    try:
        terminal.until(PROMPT)
        for keys, text in zip(lines, expected):
            typed(terminal, keys + "\r")
            line_of(terminal, text)
            terminal.until(PROMPT)
        typed(terminal, CTRL_D)
        screen, stderr, status = terminal.finish()
    finally:
        terminal.close()
    assert (stderr, status) == (b"", 0)
    assert screen.endswith(b"end\n")


@pytest.mark.parametrize("keys", [CTRL_D, None], ids=["ctrl-d", "closed"])
def test_end_of_input_ends_the_line(keys):
    terminal = driver()
    try:
        terminal.until(PROMPT)
        if keys:
            typed(terminal, keys)
        else:
            # The other end of the terminal goes away: read() gives 0 or EIO.
            os.close(terminal.master)
            terminal.master = os.open("/dev/null", os.O_RDONLY)
        status = terminal.process.wait(15)
    finally:
        terminal.close()
    assert status == 0


def announce(terminal):
    """Has the program announce; gives what it wrote up to the end of the
    announcement."""
    terminal.drain()
    terminal.process.send_signal(signal.SIGUSR1)
    return terminal.until(ANNOUNCEMENT + "\n")


@pytest.mark.parametrize("before,cursor_keys,after,expected", [
    ("hal", "", "lo", "hallo"),
    ("hlo", LEFT + LEFT, "al", "hallo"),
])
def test_announcement_leaves_the_typed_text_and_cursor(before, cursor_keys, after, expected):
    terminal = driver()
    try:
        terminal.until(PROMPT)
        typed(terminal, before + cursor_keys)
        # The announcement starts on a cleared row, and the prompt and the
        # typed text are drawn again below it; what is typed next goes
        # where the cursor was.
        assert announce(terminal) == b"\r\x1b[J" + ANNOUNCEMENT.encode() + b"\n"
        terminal.until(PROMPT + before)
        typed(terminal, after + "\r")
        line_of(terminal, expected)
        end_input(terminal)
        terminal.finish()
    finally:
        terminal.close()


def test_announcement_between_lines_is_written_as_it_is():
    terminal = driver()
    try:
        terminal.until(PROMPT)
        typed(terminal, "first\r")
        line_of(terminal, "first")
        terminal.until(PROMPT)
        announce(terminal)
        typed(terminal, "second\r")
        line_of(terminal, "second")
        end_input(terminal)
        screen, _, status = terminal.finish()
    finally:
        terminal.close()
    assert status == 0
    assert screen.count(ANNOUNCEMENT.encode()) == 1


def test_a_line_longer_than_the_terminal_is_kept_above_an_announcement():
    terminal = driver()
    try:
        terminal.until(PROMPT)
        # 80 columns: the prompt and the line fill two rows and a half.
        long = "x" * 200
        typed(terminal, long)
        # Up to the prompt's row (two rows up) before the screen is cleared.
        assert announce(terminal) == b"\r\x1b[2A\x1b[J" + ANNOUNCEMENT.encode() + b"\n"
        terminal.until(PROMPT + "x" * 78)
        typed(terminal, "\r")
        line_of(terminal, long)
        end_input(terminal)
        terminal.finish()
    finally:
        terminal.close()


def test_prompt_and_text_in_an_eight_bit_locale():
    # KOI8-R: the prompt reaches the terminal as its bytes, and a typed
    # Cyrillic letter is one character to the editor (Backspace removes it
    # whole).
    prompt = "Номер задания: "
    terminal = driver(prompt=prompt, lang="ru_RU.KOI8-R", encoding="koi8-r")
    try:
        terminal.until(prompt.encode("koi8-r"))
        typed(terminal, "да".encode("koi8-r") + b"\x7f" + "ё\r".encode("koi8-r"))
        terminal.until(b"line: [" + "дё".encode("koi8-r") + b"]\n")
        end_input(terminal, prompt.encode("koi8-r"))
        _, stderr, status = terminal.finish()
    finally:
        terminal.close()
    assert (stderr, status) == (b"", 0)
