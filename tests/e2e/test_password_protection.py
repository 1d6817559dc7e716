"""While either program may hold a password it leaves no core file, and no
other process of the same (unprivileged) user can attach to it or read its
memory. A plain sleep under the same conditions shows that the checks can
see a dumpable process."""

import glob
import os
import pwd
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pytest

from programs import binary

# Runs as the same user as the victim: tries PTRACE_SEIZE, then reads one
# byte of its memory. Prints the two errno values (0: it worked).
ATTACKER = r"""
import ctypes, errno, os, sys
pid = int(sys.argv[1])
libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
attach = 0 if libc.ptrace(0x4206, pid, None, None) == 0 else ctypes.get_errno()
try:
    with open("/proc/%d/maps" % pid) as maps:
        start = next(int(l.split("-")[0], 16) for l in maps if l.split()[1].startswith("r"))
    with open("/proc/%d/mem" % pid, "rb", buffering=0) as mem:
        mem.seek(start)
        mem.read(1)
    read = 0
except OSError as e:
    read = e.errno
print(attach, read)
"""


def unprivileged():
    """uid and gid of an unprivileged account, or a skip where none can be
    taken (the tests must drop root, whose ptrace always succeeds)."""
    if os.geteuid() != 0:
        pytest.skip("needs root to run the programs as an unprivileged user")
    try:
        entry = pwd.getpwnam("nobody")
    except KeyError:
        pytest.skip("no account 'nobody' to run the programs as")
    return entry.pw_uid, entry.pw_gid


def as_user(uid, gid, cores=False):
    def drop():
        if cores:
            resource.setrlimit(resource.RLIMIT_CORE,
                               (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        os.setgroups([])
        os.setgid(gid)
        os.setuid(uid)
    return drop


def wait_for_socket(pid, deadline):
    """Until the process holds a socket: its request is on its way."""
    while time.monotonic() < deadline:
        try:
            for fd in os.listdir("/proc/%d/fd" % pid):
                if os.readlink("/proc/%d/fd/%s" % (pid, fd)).startswith("socket:"):
                    return True
        except OSError:
            pass
        time.sleep(0.05)
    return False


def quillset_case(simserver, workdir):
    server = simserver({"jobs": [], "auth": {"user": "admin", "password": "s3cret-pw",
                                             "operations": ["Get-Jobs"]},
                        "faults": [{"operation": "Get-Jobs", "action": "silent",
                                    "seconds": 600}]})
    password = os.path.join(workdir, "pw")
    with open(password, "w") as f:
        f.write("s3cret-pw\n")
    os.chmod(password, 0o644)
    argv = [os.path.abspath(binary("quillset")), "-u", "admin", "--pass-file", password, "-l"]

    def holds_the_password():
        return any(e.get("http_status") == 401 for e in server.requests(include_challenges=True))
    return argv, server.env(), holds_the_password


def sealprint_case(simserver, workdir):
    server = simserver({"jobs": [], "faults": [{"operation": "Get-Jobs", "action": "silent",
                                                "seconds": 600}]})
    return [os.path.abspath(binary("sealprint")), "-l"], server.env(), lambda: True


def sleep_case(simserver, workdir):
    return ["/bin/sleep", "600"], dict(os.environ), lambda: True


@pytest.mark.parametrize("case, protected", [
    (quillset_case, True),
    (sealprint_case, True),
    (sleep_case, False),  # the control: the same checks find a dumpable process
])
def test_no_core_no_attach_no_memory_read(simserver, case, protected):
    uid, gid = unprivileged()
    workdir = tempfile.mkdtemp(prefix="protection-")
    try:
        os.chmod(workdir, 0o777)
        argv, env, ready = case(simserver, workdir)
        env["HOME"] = workdir
        victim = subprocess.Popen(argv, env=env, cwd=workdir, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  preexec_fn=as_user(uid, gid, cores=True))
        try:
            deadline = time.monotonic() + 30
            if argv[0] != "/bin/sleep":
                assert wait_for_socket(victim.pid, deadline), "the program never connected"
            while not ready() and time.monotonic() < deadline:
                time.sleep(0.05)
            assert ready(), "the password was never asked for"
            assert victim.poll() is None, "the program ended before the checks"

            attacker = subprocess.run([sys.executable, "-c", ATTACKER, str(victim.pid)],
                                      capture_output=True, timeout=30,
                                      preexec_fn=as_user(uid, gid))
            assert attacker.returncode == 0, attacker.stderr
            attach, read = map(int, attacker.stdout.split())
            if protected:
                assert attach != 0 and read != 0, (attach, read)
            else:
                assert (attach, read) == (0, 0)

            os.kill(victim.pid, signal.SIGABRT)
            victim.wait(timeout=30)
        finally:
            if victim.poll() is None:
                victim.kill()
                victim.wait(timeout=30)
        assert victim.returncode == -signal.SIGABRT

        with open("/proc/sys/kernel/core_pattern") as f:
            pattern = f.read().strip()
        if pattern.startswith("|") or "/" in pattern:
            # Cores go to a helper or elsewhere: the attach and read checks
            # above stand for the dump setting.
            return
        # The kernel writes the core before the parent learns of the death.
        cores = glob.glob(os.path.join(workdir, pattern.split("%")[0] + "*"))
        if protected:
            assert cores == []
        else:
            assert cores, "the control left no core: core files are not allowed here"
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
