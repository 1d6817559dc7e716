"""quillset's password file, and the password typed at a terminal, against a
real CUPS scheduler that checks HTTP Basic credentials through PAM before it
changes a queue."""

import re

import pytest

from programs import binary, run
from cupsd import QUEUE
from terminal import Terminal


@pytest.fixture
def server(fresh_cupsd):
    return fresh_cupsd()


def modify_args(server, info):
    return [binary("quillset"), "-u", server.operator.name, "-p", QUEUE,
            "-s", "printer-info=%s" % info.replace(" ", "\\ ")]


def modify(server, tmp_path, password=None, info="Front desk"):
    args = modify_args(server, info)
    if password is not None:
        path = tmp_path / "password"
        path.write_text(password + "\n")
        path.chmod(0o600)
        args += ["--pass-file", str(path)]
    return run(args, server.env(), timeout=120)


def test_right_password_changes_the_queue(server, tmp_path):
    done = modify(server, tmp_path, server.operator.password)
    assert (done.stdout, done.stderr, done.status) == (b"", b"", 0)
    assert server.printer()["printer-info"] == "Front desk"
    # The scheduler challenged first, then accepted the operator.
    assert server.logged(r'" 200 \d+ CUPS-Add-Modify-Printer successful-ok')
    assert server.logged(r'^localhost - %s \[' % server.operator.name)
    assert server.operator.password.encode() not in done.stdout + done.stderr


def test_wrong_password_is_tried_three_times(server, tmp_path):
    done = modify(server, tmp_path, "not-" + server.operator.password)
    assert (done.stdout, done.stderr, done.status) == (b"", b"Incorrect password\n", 1)
    assert server.printer()["printer-info"] == "Office printer"
    # Every password handed out reached PAM once and was refused: each try
    # goes on a new link, where libcups has no password of its own to offer
    # again before it asks the callback.
    failures = server.error_log().count("pam_authenticate() returned 7")
    assert failures == 3, server.error_log()[-4000:]


NO_TERMINAL = (b"Need password file for authentication: without a terminal to type the password "
               b"at, give it with --pass-file\n")


def test_without_password_file_nothing_is_sent_twice(server, tmp_path):
    done = modify(server, tmp_path, None)
    assert (done.stdout, done.stderr, done.status) == (b"", NO_TERMINAL, 1)
    assert server.printer()["printer-info"] == "Office printer"
    assert not re.search(r'" 200 \d+ CUPS-Add-Modify-Printer', server.access_log())


def test_the_password_is_in_no_output(server, tmp_path):
    secret = server.operator.password.encode()
    runs = [modify(server, tmp_path, server.operator.password, info="One"),
            modify(server, tmp_path, "x" + server.operator.password, info="Two")]
    for done in runs:
        assert secret not in done.stdout and secret not in done.stderr
    for log in (server.access_log(), server.error_log()):
        assert server.operator.password not in log
    assert server.printer()["printer-info"] == "One"


def type_password(server, info, passwords):
    """quillset on a terminal without --pass-file; each password is typed
    once its prompt shows. Gives (terminal output, stderr, status)."""
    term = Terminal(modify_args(server, info), server.env(), timeout=120, controlling=True)
    try:
        for asked, password in enumerate(passwords, 1):
            term.expect_again("Password for %s on 127.0.0.1? " % server.operator.name, asked)
            term.type_line(password)
        return term.finish()
    finally:
        term.close()


def test_a_password_typed_at_the_terminal_is_asked_for_and_never_shown(server):
    secret = server.operator.password
    screen, err, status = type_password(server, "Typed", [secret])
    assert (err, status) == (b"", 0)
    # The library's prompt, the typed line not echoed.
    assert screen == ("Password for %s on 127.0.0.1? \n" % server.operator.name).encode()
    assert server.printer()["printer-info"] == "Typed"
    for log in (server.access_log(), server.error_log()):
        assert secret not in log


def test_a_wrong_typed_password_is_asked_again_three_times_at_most(server):
    wrong = "not-" + server.operator.password
    screen, err, status = type_password(server, "Typed", [wrong] * 3)
    assert (err, status) == (b"Incorrect password\n", 1)
    assert screen.count(b"Password for ") == 3 and wrong.encode() not in screen
    assert server.printer()["printer-info"] == "Office printer"


def test_a_wrong_then_right_typed_password(server):
    screen, err, status = type_password(server, "Second", ["wrong", server.operator.password])
    assert (err, status) == (b"", 0)
    assert server.printer()["printer-info"] == "Second"
