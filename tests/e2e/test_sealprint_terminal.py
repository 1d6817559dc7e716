"""sealprint at a terminal of a given size: typed lines are edited, a slip
at the job prompt asks again, the answers and a deletion are shown and
confirmed first, and the tables fit the terminal's width. Through a pipe
none of this applies (the other sealprint tests run that way)."""

import os
import signal
import tempfile
import termios
import time

import pytest

from overlay import overlaid
from programs import binary
from sealprint import JOBS, catalogue_dir
from terminal import Terminal

LEFT, HOME, END, CTRL_U, CTRL_D, CTRL_C = "\x1b[D", "\x1b[H", "\x1b[F", "\x15", "\x04", "\x03"
QUESTIONS = ["Enter MAC inventory number:", "Enter job owner phone:", "Enter workplace ID:",
             "Enter distribution list, addresses separated by '^':"]
MAC_NAMES = ("mac-inv-num", "mac-owner-phone", "mac-workplace-id", "mac-distribution")


class Console(Terminal):
    """sealprint on a terminal of 80 columns (or size), its output read in order."""

    def __init__(self, server, *args, size=(80, 24), argv=None, controlling=False, **env):
        super().__init__(argv or [binary("sealprint")] + list(args),
                         server.env(TERM="xterm", **env), timeout=20, size=size,
                         controlling=controlling)
        self.seen = 0

    def until(self, text):
        """Waits for text after what was seen before; gives the output from
        there to the end of text, which is seen from then on."""
        text = text.encode() if isinstance(text, str) else text
        deadline = time.monotonic() + self.timeout
        while text not in self.screen()[self.seen:]:
            if not self._read(deadline):
                raise AssertionError("no %r after %r" % (text, self.screen()[self.seen:]))
        start = self.seen
        self.seen = self.screen().index(text, start) + len(text)
        return self.screen()[start:self.seen].decode(errors="replace")

    def answer(self, prompt, keys):
        """Waits for the prompt, then types the keys and Enter."""
        self.until(prompt + " ")
        os.write(self.master, keys.encode() + b"\r")


def run_console(server, args, steps, **options):
    """Runs sealprint with args, answering each (prompt, keys) in turn;
    gives (screen, stderr, status)."""
    console = Console(server, *args, **options)
    try:
        for prompt, keys in steps:
            console.answer(prompt, keys)
        screen, err, status = console.finish()
    finally:
        console.close()
    return screen.decode(errors="replace"), err.decode(), status


def mac_values(server, job_id=17):
    job = server.job(job_id)
    return [(job.get(name) or [None])[0] for name in MAC_NAMES]


def test_keys_edit_an_answer(simserver):
    server = simserver({"jobs": JOBS})
    # INV7, Left, "-": INV-7. junk, Ctrl-U, P: P. W, Home, "A", End, "Z": AWZ.
    steps = [(QUESTIONS[0], "INV7" + LEFT + "-"), (QUESTIONS[1], "junk" + CTRL_U + "P"),
             (QUESTIONS[2], "W" + HOME + "A" + END + "Z"), (QUESTIONS[3], "D"),
             ("Send? [y/N]", "y")]
    screen, err, status = run_console(server, ["-m", "17"], steps)
    assert (err, status) == ("", 0)
    assert ("Job 17, owner alice: report.odt\nMAC inventory number: INV-7\n"
            "Job owner phone: P\nWorkplace ID: AWZ\nDistribution list: D\n") in screen
    assert screen.endswith("Markering job #17...\nDerived Job ID's: .\n")
    assert mac_values(server) == ["INV-7", "P", "AWZ", "D"]
    assert server.job(17)["mac-job-marked"] == [True]


def test_a_bad_job_number_asks_again(simserver):
    server = simserver({"jobs": JOBS})
    prompt = "Choose job ID to print:"
    # Each slip is named on standard error, and the prompt comes again.
    steps = [(prompt, "eighteen"), (prompt, "17"), (prompt, "99"), (prompt, " 18 ")]
    screen, err, status = run_console(server, ["-r"], steps)
    assert err == ("Invalid job ID: eighteen\nJob 17 waits to be marked first\n"
                   "Job 99 does not exist\n")
    assert screen.count(prompt + " ") == 4
    assert screen.endswith("Job 18 was released with success\n")
    assert status == 0
    assert server.job(18)["job-state"] == [3]
    assert server.job(17)["job-state"] == [4]
    assert "Release-Job" not in server.operations()[:-1]


@pytest.mark.parametrize("keys", ["", "q", " q ", CTRL_D], ids=["empty", "q", "q blanks", "ctrl-d"])
@pytest.mark.parametrize("args,prompt", [([], "Select job ID to mark:"),
                                         (["-d"], "Choose job ID to delete:")])
def test_nothing_typed_at_the_job_prompt_does_nothing(simserver, args, prompt, keys):
    server = simserver({"jobs": JOBS})
    console = Console(server, *args)
    try:
        console.until(prompt + " ")
        os.write(console.master, keys.encode() + (b"" if keys == CTRL_D else b"\r"))
        screen, err, status = console.finish()
    finally:
        console.close()
    assert (err, status) == (b"", 0)
    assert screen.endswith(b"Nothing was done\n")
    assert server.operations() == ["Get-Jobs"]


ANSWERS = [(QUESTIONS[0], "INV"), (QUESTIONS[1], "PHONE"), (QUESTIONS[2], "WP"),
           (QUESTIONS[3], "")]


@pytest.mark.parametrize("keys", ["n", "", "no", "ye", "yes please", "j"])
def test_anything_but_yes_sends_nothing(simserver, keys):
    server = simserver({"jobs": JOBS})
    screen, err, status = run_console(server, ["17"], ANSWERS + [("Send? [y/N]", keys)])
    assert (err, status) == ("", 0)
    # What would have been sent is shown, the empty list as sent.
    assert ("Job 17, owner alice: report.odt\nMAC inventory number: INV\nJob owner phone: PHONE\n"
            "Workplace ID: WP\nDistribution list: Not specified\nSend? [y/N] ") in screen
    assert screen.endswith("Nothing was sent\n")
    assert "Set-Job-Attributes" not in server.operations()
    assert server.operations() == ["Get-Jobs"]
    assert mac_values(server) == [None] * 4


@pytest.mark.parametrize("keys", ["y", "Y", "yes", " YES "])
def test_yes_sends(simserver, keys):
    server = simserver({"jobs": JOBS})
    screen, err, status = run_console(server, ["17"], ANSWERS + [("Send? [y/N]", keys)])
    assert (err, status) == ("", 0)
    assert mac_values(server) == ["INV", "PHONE", "WP", "Not specified"]


# (locale, the question, the answer, whether it is yes)
ANSWERS_IN_LANGUAGES = [
    ("de_DE.UTF-8", "Senden? [j/N]", "j", True),
    ("de_DE.UTF-8", "Senden? [j/N]", "ja", True),
    ("de_DE.UTF-8", "Senden? [j/N]", "y", True),  # English is understood too
    ("de_DE.UTF-8", "Senden? [j/N]", "nein", False),
    ("ru_RU.UTF-8", "Отправить? [д/Н]", "да", True),
    ("ru_RU.UTF-8", "Отправить? [д/Н]", "Д", True),
    ("ru_RU.UTF-8", "Отправить? [д/Н]", "нет", False),
]


@pytest.mark.parametrize("locale,question,keys,sent", ANSWERS_IN_LANGUAGES)
def test_yes_in_the_operators_language(simserver, tmp_path, locale, question, keys, sent):
    server = simserver({"jobs": JOBS})
    argv = overlaid([binary("sealprint"), "17"],
                    {"/usr/share/tevra/translations": catalogue_dir()},
                    workdir=tempfile.mkdtemp(dir=str(tmp_path)))
    console = Console(server, argv=argv, LC_ALL=locale)
    try:
        for keys_now in ["INV", "PHONE", "WP", "D"]:
            console.until(": ")
            os.write(console.master, keys_now.encode() + b"\r")
        console.answer(question, keys)
        _, err, status = console.finish()
    finally:
        console.close()
    assert (err, status) == (b"", 0)
    assert mac_values(server) == (["INV", "PHONE", "WP", "D"] if sent else [None] * 4)


def test_deletion_shows_the_job_and_asks_for_each(simserver):
    server = simserver({"jobs": JOBS})
    console = Console(server, "-d", "17", "18")
    try:
        shown = console.until("Delete? [y/N] ")
        os.write(console.master, b"n\r")
        console.until("Job 17 was not deleted\n")
        shown_next = console.until("Delete? [y/N] ")
        os.write(console.master, b"y\r")
        screen, err, status = console.finish()
    finally:
        console.close()
    assert shown == ("Job 17, owner alice: report.odt, 10240 bytes\n"
                     "Deleting removes job 17 for good: it cannot be printed or brought back.\n"
                     "Delete? [y/N] ")
    assert shown_next.endswith("Job 18, owner bob: notes.txt, 1024 bytes\n"
                               "Deleting removes job 18 for good: it cannot be printed or "
                               "brought back.\nDelete? [y/N] ")
    assert screen.endswith(b"Job 18 was deleted with success\n")
    assert (err, status) == (b"", 0)
    assert server.job_ids() == [17, 19, 20]
    assert server.operations() == ["Get-Jobs", "Cancel-Job"]


@pytest.mark.parametrize("option", ["-y", "--yes"])
def test_yes_option_deletes_without_asking(simserver, option):
    server = simserver({"jobs": JOBS})
    screen, err, status = run_console(server, ["-d", option, "18", "19"], [])
    assert "Delete?" not in screen
    assert screen == "Job 18 was deleted with success\nJob 19 was deleted with success\n"
    assert (err, status) == ("", 0)
    assert server.job_ids() == [17, 20]


def test_deletion_chosen_at_the_prompt_asks_too(simserver):
    server = simserver({"jobs": JOBS})
    steps = [("Choose job ID to delete:", "19"), ("Delete? [y/N]", "")]
    screen, err, status = run_console(server, ["-d"], steps)
    assert screen.endswith("Job 19 was not deleted\n")
    assert (err, status) == ("", 0)
    assert server.job_ids() == [17, 18, 19, 20]


def table_lines(screen):
    return [line for line in screen.split("\n") if line[:1] in ("+", "|")]


# A name and an owner longer than their columns, and one in wide characters.
WIDE_JOBS = JOBS + [
    {"id": 21, "name": "quarterly-report-of-the-accounting-department.odt",
     "owner": "a-rather-long-owner-name-of-many-letters", "job-k-octets": 3,
     "mac-job-mac": "0:0"},
    {"id": 22, "name": "報告書" * 10, "owner": "山田太郎と花子", "job-k-octets": 4,
     "mac-job-mac": "0:0"},
]


# (terminal columns, columns of each table line)
@pytest.mark.parametrize("columns,width", [(80, 80), (72, 72), (64, 64), (63, 100), (100, 100),
                                           (132, 100)])
def test_tables_fit_the_terminal(simserver, columns, width):
    server = simserver({"jobs": WIDE_JOBS})
    screen, err, status = run_console(server, ["-l"], [], size=(columns, 24),
                                      LC_ALL="C.UTF-8")
    assert (err, status) == ("", 0)
    lines = table_lines(screen)
    assert len(lines) == 2 * 4 + 5
    for line in lines:
        # A wide character takes two columns.
        taken = sum(2 if "\u3000" <= c <= "\u9fff" else 1 for c in line)
        assert taken == width, line
    # The name gives up width before the owner.
    if columns == 80:
        assert "| a-rather-long-owner-name-of- | quarterly-report-of- |" in screen


def test_ctrl_c_at_a_prompt_gives_the_terminal_back(simserver):
    server = simserver({"jobs": JOBS})
    # The terminal is the program's controlling one, so that Ctrl-C
    # interrupts it.
    console = Console(server, "17", controlling=True)
    try:
        console.until(QUESTIONS[0] + " ")
        os.write(console.master, b"INV" + CTRL_C.encode())
        status = console.process.wait(20)
        # The terminal echoes and reads whole lines again.
        lflag = termios.tcgetattr(console.master)[3]
    finally:
        console.close()
    assert status == -signal.SIGINT
    assert lflag & termios.ECHO and lflag & termios.ICANON
    assert server.operations() == ["Get-Jobs"]
