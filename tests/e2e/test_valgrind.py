"""Valgrind's memcheck over the main paths of both programs: no invalid
access, no use of uninitialised memory and no definite or possible leak.
Suppressions (valgrind.supp) cover only the libraries' own one-time
allocations. Skipped in a sanitizer build, whose binaries valgrind cannot run."""

import os
import shutil

import pytest

from programs import binary, run
from simserver import accounting

SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "valgrind.supp")
PASSWORD = "vg-Secret"

JOBS = [
    accounting({"id": 17, "name": "report.odt", "owner": "alice", "job-k-octets": 10,
                "copies": 2, "mac-job-mac": "SECRET:1", "mac-job-marked": False}),
    {"id": 18, "name": "notes.txt", "owner": "bob", "job-k-octets": 1, "mac-job-mac": "0:0"},
    {"id": 19, "name": "done.pdf", "owner": "carol", "mac-job-mac": "SECRET:2",
     "mac-job-marked": True},
]
SCENARIO = {"jobs": JOBS, "marking": {"17": [{"id": 30, "mac-job-mac": "SECRET:1"},
                                             {"id": 31, "mac-job-mac": "SECRET:1"}]}}


def memcheck(program, args, env, stdin=b""):
    path = binary(program)
    with open(path, "rb") as f:
        if b"__asan_init" in f.read():
            pytest.skip("a sanitizer build: valgrind cannot run it")
    if shutil.which("valgrind") is None:
        pytest.skip("valgrind is not installed")
    argv = ["valgrind", "-q", "--error-exitcode=99", "--leak-check=full",
            "--show-leak-kinds=definite,possible", "--errors-for-leak-kinds=definite,possible",
            "--suppressions=" + SUPPRESSIONS, path] + args
    return run(argv, env, stdin=stdin, timeout=240)


# (program, arguments, typed input, status, what the server shows afterwards)
PATHS = [
    ("sealprint", ["-l"], b"", 0, None),
    ("sealprint", [], b"17\nINV-1\n+7 495\nWP-7\n\n", 0,
     lambda s: s.job(17)["mac-job-marked"] == [True] and 31 in s.job_ids()),
    ("sealprint", ["-r"], b"18\n", 0, lambda s: s.job(18)["job-state"] == [3]),
    ("sealprint", ["-d", "19"], b"", 0, lambda s: s.job(19) is None),
    ("sealprint", ["-m", "99"], b"", 1, None),
    ("quillset", ["-l"], b"", 0, None),
    ("quillset", ["-j", "17"], b"", 0, None),
    ("quillset", ["-p", "office"], b"", 0, None),
    ("quillset", ["-j", "17", "-s", "copies=3", "-s", "mac-inv-num=7"], b"", 0,
     lambda s: s.job(17)["copies"] == [3] and s.job(17)["mac-inv-num"] == ["7"]),
    ("quillset", ["-p", "office", "-s", "printer-info=Hall mac-x=1"], b"", 0,
     lambda s: s.printer("office")["printer-info"] == ["Hall"]),
    ("quillset", ["-j", "17", "-m"], b"", 0, lambda s: s.job(17)["mac-job-marked"] == [True]),
    ("quillset", ["-j", "99"], b"", 2, None),
    ("quillset", ["--json", "-l"], b"", 0, None),
    ("quillset", ["--json", "-j", "17", "-q", "job-name", "-q", "copies"], b"", 0, None),
    ("quillset", ["--json", "-p", "office"], b"", 0, None),
    ("quillset", ["--json", "-j", "17", "-m"], b"", 0,
     lambda s: s.job(17)["mac-job-marked"] == [True]),
]


@pytest.mark.parametrize("program,args,stdin,status,effect", PATHS,
                         ids=["%s %s" % (p[0], " ".join(p[1])) for p in PATHS])
def test_main_paths(simserver, program, args, stdin, status, effect):
    server = simserver(SCENARIO)
    result = memcheck(program, args, server.env(), stdin)
    assert result.status == status, result.stderr.decode(errors="replace")[-3000:]
    assert b"==" not in result.stderr, result.stderr.decode(errors="replace")[-3000:]
    if effect is not None:
        assert effect(server)


@pytest.mark.parametrize("password", [PASSWORD, "wrong"])
def test_password_callback(simserver, tmp_path, password):
    server = simserver({"jobs": JOBS, "auth": {"user": "admin", "password": PASSWORD,
                                               "operations": ["*"]}})
    pw = tmp_path / "pw"
    pw.write_text(password + "\n")
    result = memcheck("quillset", ["-u", "admin", "--pass-file", str(pw), "-j", "17",
                                   "-q", "job-id"], server.env())
    assert result.status == (0 if password == PASSWORD else 1), result.stderr.decode()
    assert b"==" not in result.stderr, result.stderr.decode(errors="replace")[-3000:]
    assert PASSWORD.encode() not in result.stdout + result.stderr
