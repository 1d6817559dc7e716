"""quillset's answers to a server that demands Basic authentication."""

import os
import select
import shutil
import subprocess
import tempfile
import threading

import pytest

from programs import Result, binary
from quillset import assert_result, quillset

PASSWORD = "s3cret-Pw"


def start(simserver, password=PASSWORD):
    return simserver({"jobs": [{"id": 17, "name": "report.odt", "state": 4}],
                      "auth": {"user": "admin", "password": password, "operations": ["*"]}})


def write(tmp_path, content, name="pw", mode=0o600):
    path = tmp_path / name
    path.write_bytes(content)
    path.chmod(mode)
    return str(path)


def assert_never_shown(server, result, password=PASSWORD):
    secret = password.encode()
    assert secret not in result.stdout and secret not in result.stderr
    # The scenario holds it by design; what the server saw and keeps must not.
    for path in (server.log_path, server.state_path, server.stderr_path):
        if os.path.exists(path):
            with open(path, "rb") as f:
                assert secret not in f.read(), path


def challenges(server):
    return [r for r in server.requests(include_challenges=True) if r["http_status"] == 401]


def test_correct_password(simserver, tmp_path):
    server = start(simserver)
    pw = write(tmp_path, (PASSWORD + "\nsecond line\n").encode())
    result = quillset(server, "-u", "admin", "--pass-file", pw, "-j", "17", "-q", "job-name")
    assert_result(result, 0, stdout="job-name=report.odt\n")
    [request] = server.requests()
    assert request["user"] == "admin"
    assert_never_shown(server, result)


NO_TERMINAL = ("Need password file for authentication: without a terminal to type the password "
               "at, give it with --pass-file\n")


def test_no_password_file(simserver):
    server = start(simserver)
    result = quillset(server, "-u", "admin", "-j", "17")
    assert_result(result, 1, stderr=NO_TERMINAL)
    assert server.requests() == []


def test_wrong_password_three_tries(simserver, tmp_path):
    server = start(simserver)
    pw = write(tmp_path, b"wrong\n")
    result = quillset(server, "-u", "admin", "--pass-file", pw, "-j", "17", "-s", "copies=2")
    assert_result(result, 1, stderr="Incorrect password\n")
    assert server.requests() == []
    assert len(challenges(server)) >= 4  # the first, then one for each password


@pytest.mark.parametrize("content, message", [
    (b"", "Could not read password from file\n"),
])
def test_unreadable_contents(simserver, tmp_path, content, message):
    server = start(simserver)
    result = quillset(server, "-u", "admin", "--pass-file", write(tmp_path, content), "-j", "17")
    assert result.status == 2
    assert result.stdout == b""
    err = result.err
    assert err.startswith(message + "Error while requesting: ")
    assert err.count("\n") == 2


def test_directory_as_password_file(simserver, tmp_path):
    server = start(simserver)
    result = quillset(server, "-u", "admin", "--pass-file", str(tmp_path), "-j", "17")
    assert result.status == 2
    assert result.err.startswith("Could not read password from file\n"
                                          "Error while requesting: ")


def test_file_that_cannot_be_opened(simserver):
    # Root reads any file, so the program runs as an unprivileged user, with
    # the file in a directory that user may search: it exists but cannot be
    # opened.
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        pytest.skip("needs root and setpriv to drop privileges")
    drop = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    server = start(simserver)
    env = server.env()
    probe = subprocess.run(drop + [binary("quillset"), "-v"], capture_output=True, env=env,
                           stdin=subprocess.DEVNULL, timeout=30)
    if probe.returncode != 0:
        pytest.skip("the build is not reachable for an unprivileged user")
    directory = tempfile.mkdtemp(prefix="quillset-pw-")
    try:
        os.chmod(directory, 0o755)
        pw = os.path.join(directory, "pw")
        with open(pw, "w") as f:
            f.write(PASSWORD + "\n")
        os.chmod(pw, 0)
        result = Result.of(subprocess.run(
            drop + [binary("quillset"), "-u", "admin", "--pass-file", pw, "-j", "17"],
            capture_output=True, env=env, stdin=subprocess.DEVNULL, timeout=90))
    finally:
        shutil.rmtree(directory)
    assert result.status == 2
    assert result.stdout == b""
    assert result.err.startswith("Could not open password file for reading\n"
                                          "Error while requesting: ")
    assert result.err.count("\n") == 2
    assert server.requests() == []


def test_first_line_longer_than_127_bytes(simserver, tmp_path):
    password = "p" * 127
    server = start(simserver, password)
    pw = write(tmp_path, (password + "EXTRA\n").encode())
    result = quillset(server, "-u", "admin", "--pass-file", pw, "-j", "17", "-q", "job-id")
    assert_result(result, 0, stdout="job-id=17\n")

    server = start(simserver, "p" * 128)
    pw = write(tmp_path, ("p" * 128 + "\n").encode(), "pw128")
    result = quillset(server, "-u", "admin", "--pass-file", pw, "-j", "17")
    assert_result(result, 1, stderr="Incorrect password\n")


@pytest.mark.parametrize("line_end", [b"\r\n", b"\r\nsecond line\r\n", b"\n"])
def test_the_line_end_is_no_part_of_the_password(simserver, tmp_path, line_end):
    # A file written on another system ends its line in CR LF.
    server = start(simserver)
    pw = write(tmp_path, PASSWORD.encode() + line_end)
    result = quillset(server, "-u", "admin", "--pass-file", pw, "-j", "17", "-q", "job-id")
    assert_result(result, 0, stdout="job-id=17\n")
    assert [r["user"] for r in server.requests()] == ["admin"]
    assert len(challenges(server)) == 1


@pytest.mark.parametrize("mode, warned", [(0o600, False), (0o400, False), (0o640, True),
                                          (0o644, True), (0o606, True), (0o620, True)])
def test_a_password_file_open_to_others_serves_with_a_warning(simserver, tmp_path, mode, warned):
    server = start(simserver)
    pw = write(tmp_path, (PASSWORD + "\n").encode(), mode=mode)
    # Two requests that each need the password: one warning in the run.
    result = quillset(server, "-u", "admin", "--pass-file", pw, "-j", "17",
                      "-s", "copies=2", "-s", "mac-inv-num=4")
    warning = ("Warning: the password file '%s' is open to others (permissions %04o); make it "
               "readable by its owner only: chmod 600\n" % (pw, mode))
    assert_result(result, 0, stderr=warning if warned else "")
    assert server.operations() == ["Set-Job-Attributes", "MAC-Set-Job-Attributes"]
    assert_never_shown(server, result)


def test_password_from_a_pipe(simserver):
    server = start(simserver)
    read_end, write_end = os.pipe()
    os.write(write_end, (PASSWORD + "\n").encode())
    os.close(write_end)
    try:
        result = Result.of(subprocess.run(
            [binary("quillset"), "-u", "admin", "--pass-file", "/dev/fd/%d" % read_end,
             "-j", "17", "-q", "job-id"],
            env=server.env(), capture_output=True, stdin=subprocess.DEVNULL,
            pass_fds=(read_end,), timeout=90))
    finally:
        os.close(read_end)
    assert_result(result, 0, stdout="job-id=17\n")
    assert_never_shown(server, result)


def test_password_changed_between_requests(simserver, tmp_path):
    """The file is read afresh at every request: a FIFO hands out a wrong
    password first and the right one at the next read."""
    server = start(simserver)
    fifo = str(tmp_path / "fifo")
    os.mkfifo(fifo)
    answers = [b"wrong\n", (PASSWORD + "\n").encode()]
    served = []

    def feed():
        held = None
        for answer in answers:
            # Waits for the next reader. The end still held keeps the pipe
            # alive, so a reader that opens before this call finds a writer
            # and no end of file, and gets this answer, not an empty read.
            fd = os.open(fifo, os.O_WRONLY)
            os.write(fd, answer)
            if held is not None:
                os.close(held)
            # Hold this end until its reader has closed, so that the next
            # answer goes to the next reader.
            poller = select.poll()
            poller.register(fd, select.POLLERR)
            poller.poll(60000)
            held = fd
            served.append(answer)
        os.close(held)

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    result = quillset(server, "-u", "admin", "--pass-file", fifo, "-j", "17",
                      "-s", "copies=2", "-s", "mac-inv-num=4")
    feeder.join(10)
    assert_result(result, 0)
    assert len(served) == 2
    assert server.operations() == ["Set-Job-Attributes", "MAC-Set-Job-Attributes"]
    assert server.job(17)["mac-inv-num"] == ["4"]
    assert_never_shown(server, result)


def test_requests_without_authentication_need_no_password_file(simserver):
    server = simserver({"jobs": [{"id": 17, "state": 4}],
                        "auth": {"user": "admin", "password": PASSWORD,
                                 "operations": ["MAC-Mark-Job"]}})
    assert_result(quillset(server, "-j", "17", "-q", "job-id"), 0, stdout="job-id=17\n")
