"""sealprint's command line: help, version, modes, the job number, the
empty lists and a server that is not there."""

import socket

import pytest

from programs import binary, row, run, table
from sealprint import JOBS, sealprint


def test_help_lists_the_options():
    result = run([binary("sealprint"), "--help"], {"LC_ALL": "C"})
    out = result.out
    assert result.status == 0
    assert result.stderr == b""
    for line in ("-m, --mark", "Mark job.", "-r, --resume", "Resume job.",
                 "-l, --list", "Print waiting jobs on screen.",
                 "-d, --delete", "Delete held job.", "-y, --yes", "-v, --version", "-h, --help"):
        assert line in out
    assert "[jobid...]" in out
    # Registered in this order.
    assert out.index("--mark") < out.index("--resume") < out.index("--list") < out.index("--delete")


@pytest.mark.parametrize("option", ["-v", "--version"])
def test_version(option):
    result = run([binary("sealprint"), option], {"LC_ALL": "C"})
    assert (result.stdout, result.stderr, result.status) == (b"sealprint 27.28\n", b"", 0)


def test_unknown_option_is_refused(simserver):
    server = simserver({"jobs": JOBS})
    out, err, status = sealprint(server, "--frobnicate")
    assert (out, status) == ("", 1)
    assert "frobnicate" in err
    assert server.requests() == []


@pytest.mark.parametrize("args", [["-l", "abc"], ["12x"], ["-r", "1.5"], ["-d", ""]])
def test_invalid_job_number_on_the_command_line(simserver, args):
    server = simserver({"jobs": JOBS})
    out, err, status = sealprint(server, *args)
    assert (out, err, status) == ("", "Invalid job ID\n", 1)
    assert server.requests() == []  # refused before any contact


# (options, what the run shows before it waits for the job number)
PROMPTS = [
    ([], table(row(17, "alice", "report.odt", 10240)), "Select job ID to mark:"),
    (["-m"], table(row(17, "alice", "report.odt", 10240)), "Select job ID to mark:"),
    (["-m", "--", "-1"], table(row(17, "alice", "report.odt", 10240)), "Select job ID to mark:"),
    (["-r"], table(row(18, "bob", "notes.txt", 1024), row(19, "carol", "done.pdf", 2048)),
     "Choose job ID to print:"),
    (["--delete"], "Jobs waiting to be printed:\n"
     + table(row(18, "bob", "notes.txt", 1024), row(19, "carol", "done.pdf", 2048))
     + "Jobs waiting to be marked:\n" + table(row(17, "alice", "report.odt", 10240)),
     "Choose job ID to delete:"),
]


@pytest.mark.parametrize("args,shown,prompt", PROMPTS)
def test_mode_shows_its_table_and_prompt(simserver, args, shown, prompt):
    server = simserver({"jobs": JOBS})
    # End of input instead of a number: no second try.
    out, err, status = sealprint(server, *args, stdin=b"")
    assert out == shown + prompt + " "
    assert (err, status) == ("Invalid job ID\n", 1)
    assert server.operations() == ["Get-Jobs"]


@pytest.mark.parametrize("args", [["-l"], ["--list", "17"]])
def test_list_shows_both_groups_printed_first(simserver, args):
    server = simserver({"jobs": JOBS})
    out, err, status = sealprint(server, *args)
    expected = ("Jobs waiting to be printed:\n"
                + table(row(18, "bob", "notes.txt", 1024), row(19, "carol", "done.pdf", 2048))
                + "Jobs waiting to be marked:\n"
                + table(row(17, "alice", "report.odt", 10240)))
    assert (out, err, status) == (expected, "", 0)


def test_list_with_only_jobs_to_mark(simserver):
    server = simserver({"jobs": [JOBS[0], JOBS[3]]})
    out, err, status = sealprint(server, "-l")
    expected = "Jobs waiting to be marked:\n" + table(row(17, "alice", "report.odt", 10240))
    assert (out, err, status) == (expected, "", 0)


# With a job number nothing was done that was asked for: status 1. Without
# one there was only nothing to offer.
EMPTY = [
    ([], "No jobs for marking", 0),
    (["-r"], "No jobs for printing", 0),
    (["-r", "18"], "No jobs for printing", 1),
    (["-m", "17"], "No jobs for marking", 1),
    (["17"], "No jobs for marking", 1),
    (["-m", "--", "-1"], "No jobs for marking", 0),
    (["-d"], "No waiting jobs.", 0),
    (["-d", "20"], "No waiting jobs.", 1),
    (["-l"], "No waiting jobs.", 0),
    (["-l", "20"], "No waiting jobs.", 0),
]


@pytest.mark.parametrize("args,message,expected_status", EMPTY)
def test_empty_lists(simserver, args, message, expected_status):
    # Only a job that is not held: nothing to offer in any mode.
    server = simserver({"jobs": [JOBS[3]]})
    out, err, status = sealprint(server, *args)
    assert (out, err, status) == (message + "\n", "", expected_status)
    assert server.operations() == ["Get-Jobs"]


def test_mark_mode_with_only_jobs_to_print(simserver):
    server = simserver({"jobs": [JOBS[1]]})
    assert sealprint(server) == ("No jobs for marking\n", "", 0)


def test_typed_job_number_that_is_not_a_number(simserver):
    server = simserver({"jobs": JOBS})
    out, err, status = sealprint(server, "-r", stdin=b"eighteen\n18\n")
    assert out.endswith("Choose job ID to print: ")
    assert (err, status) == ("Invalid job ID\n", 1)
    assert server.operations() == ["Get-Jobs"]
    assert server.job(18)["job-state"] == [4]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@pytest.mark.parametrize("args", [[], ["-l"], ["-d", "17"]])
def test_server_that_is_not_there(simserver, args):
    server = simserver({"jobs": JOBS})
    port = free_port()
    out, err, status = sealprint(server, *args, CUPS_SERVER="127.0.0.1:%d" % port)
    assert (out, status) == ("", 1)
    # The server and port tried, and the true reason, not the library's
    # "Host is down".
    assert err == "Unable to connect to server: 127.0.0.1 on port %d: Connection refused\n" % port


def test_local_socket_that_is_not_there(simserver, tmp_path):
    server = simserver({"jobs": JOBS})
    path = str(tmp_path / "cups.sock")
    out, err, status = sealprint(server, "-l", CUPS_SERVER=path)
    assert (out, err, status) == (
        "", "Unable to connect to server: %s: No such file or directory\n" % path, 1)
