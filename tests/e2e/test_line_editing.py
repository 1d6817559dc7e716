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


def driver(prompt=PROMPT, announcement=ANNOUNCEMENT, lang="C.UTF-8", encoding="utf-8"):
    env = dict(os.environ, LC_ALL=lang, TERM="xterm")
    return Terminal([binary("line_editor_driver"), prompt.encode(encoding),
                     announcement.encode(encoding)], env, timeout=15, size=(80, 24))


def typed(terminal, keys):
    """Types keys (text) without waiting; the line editor reads them in turn."""
    os.write(terminal.master, keys.encode() if isinstance(keys, str) else keys)


def line_of(terminal, text):
    terminal.expect("line: [%s]\n" % text)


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
        terminal.expect(PROMPT)
        for keys, text in zip(lines, expected):
            typed(terminal, keys + "\r")
            line_of(terminal, text)
            terminal.expect(PROMPT)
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
        terminal.expect(PROMPT)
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


def shows_after(terminal, mark, text, timeout=15):
    """Waits until the output after mark holds text; gives that output."""
    text = text.encode() if isinstance(text, str) else text
    deadline = time.monotonic() + timeout
    while text not in terminal.screen()[mark:]:
        if not terminal._read(deadline):
            raise AssertionError("no %r after the announcement; it shows %r"
                                 % (text, terminal.screen()[mark:]))
    return terminal.screen()[mark:]


def announce(terminal):
    terminal.process.send_signal(signal.SIGUSR1)
    terminal.expect(ANNOUNCEMENT)


@pytest.mark.parametrize("before,cursor_keys,after,expected", [
    ("hal", "", "lo", "hallo"),
    ("hlo", LEFT + LEFT, "al", "hallo"),
])
def test_announcement_leaves_the_typed_text_and_cursor(before, cursor_keys, after, expected):
    terminal = driver()
    try:
        terminal.expect(PROMPT)
        typed(terminal, before + cursor_keys)
        shows_after(terminal, 0, PROMPT + before)
        time.sleep(0.3)  # every key read before the announcement
        mark = len(terminal.screen())
        announce(terminal)
        # The announcement starts on a cleared row, and the prompt and the
        # typed text are drawn again below it; what is typed next goes
        # where the cursor was.
        shown = shows_after(terminal, mark, ANNOUNCEMENT + "\n" + PROMPT + before)
        assert shown.startswith(b"\r\x1b[J" + ANNOUNCEMENT.encode() + b"\n")
        typed(terminal, after + "\r")
        line_of(terminal, expected)
        typed(terminal, CTRL_D)
        terminal.finish()
    finally:
        terminal.close()


def test_announcement_between_lines_is_written_as_it_is():
    terminal = driver()
    try:
        terminal.expect(PROMPT)
        typed(terminal, "first\r")
        line_of(terminal, "first")
        terminal.expect(PROMPT)
        announce(terminal)
        typed(terminal, "second\r")
        line_of(terminal, "second")
        typed(terminal, CTRL_D)
        screen, _, status = terminal.finish()
    finally:
        terminal.close()
    assert status == 0
    assert screen.count(ANNOUNCEMENT.encode()) == 1


def test_a_line_longer_than_the_terminal_is_kept_above_an_announcement():
    terminal = driver()
    try:
        terminal.expect(PROMPT)
        # 80 columns: the prompt and the line fill two rows and a half.
        long = "x" * 200
        typed(terminal, long)
        time.sleep(0.3)
        mark = len(terminal.screen())
        announce(terminal)
        shown = shows_after(terminal, mark, long[-10:])
        # Up to the prompt's row (two rows up) before the screen is cleared.
        assert shown.startswith(b"\r\x1b[2A\x1b[J" + ANNOUNCEMENT.encode() + b"\n")
        typed(terminal, "\r")
        line_of(terminal, long)
        typed(terminal, CTRL_D)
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
        terminal.expect(prompt.encode("koi8-r"))
        typed(terminal, "да".encode("koi8-r") + b"\x7f" + "ё\r".encode("koi8-r"))
        terminal.expect(b"line: [" + "дё".encode("koi8-r") + b"]\n")
        typed(terminal, CTRL_D)
        _, stderr, status = terminal.finish()
    finally:
        terminal.close()
    assert (stderr, status) == (b"", 0)
