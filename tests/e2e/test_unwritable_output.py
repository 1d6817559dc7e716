"""Standard output that cannot be written. A full device: the program says so
on standard error and ends with its failure status instead of reporting
success; what it did on the server stays done, and the message tells the
operator that the account of it was lost. A pipe whose reader has gone: the
program ends as the writer of a pipeline does, quietly, by SIGPIPE."""

import os
import signal
import subprocess
import tempfile

import pytest

from programs import binary
from overlay import overlaid
from quillset import catalogue_dir as quillset_catalogues
from robustness import record
from sealprint import JOBS, catalogue_dir as sealprint_catalogues

FAILURE = {"sealprint": 1, "quillset": 2}
NO_SPACE = "No space left on device"


def run_into(argv, env, target, stdin=b""):
    """Runs argv with standard output on /dev/full or on a pipe without a reader."""
    if target == "full":
        out = os.open("/dev/full", os.O_WRONLY)
    else:
        reader, out = os.pipe()
        os.close(reader)
    try:
        result = subprocess.run(argv, input=stdin, stdout=out, stderr=subprocess.PIPE,
                                env=env, timeout=60)
    finally:
        os.close(out)
    return result.stderr.decode("utf-8", "replace"), result.returncode


# (program, arguments, what the server shows afterwards)
CASES = [
    ("sealprint", ["-l"], None),
    ("sealprint", ["--help"], None),
    ("sealprint", ["-v"], None),
    ("sealprint", ["-r", "18"], lambda server: server.job(18)["job-state"] == [3]),
    ("quillset", ["-l"], None),
    ("quillset", ["-j", "17"], None),
    ("quillset", ["--help"], None),
    ("quillset", ["-v"], None),
    ("quillset", ["-p", "office", "-q", "printer-name"], None),
]


@pytest.mark.parametrize("target", ["full", "closed-pipe"])
@pytest.mark.parametrize("program,args,effect", CASES,
                         ids=["%s %s" % (c[0], " ".join(c[1])) for c in CASES])
def test_unwritable_standard_output(simserver, program, args, effect, target):
    server = simserver({"jobs": JOBS})
    err, status = run_into([binary(program)] + args, server.env(), target)
    if target == "full":
        assert err == "Unable to write to standard output: %s\n" % NO_SPACE
        assert status == FAILURE[program]
    else:
        assert (err, status) == ("", -signal.SIGPIPE)
    if effect is not None:
        assert effect(server)
    record(program, "unwritable standard output", "%s, %s" % (" ".join(args), target), status,
           err, server.operations(), None if effect is None else ["took effect"])


def test_sealprint_dialogue_into_a_closed_pipe(simserver):
    # The table is the first thing written: the program ends there, before
    # it has asked or changed anything.
    server = simserver({"jobs": JOBS})
    err, status = run_into([binary("sealprint")], server.env(), "closed-pipe",
                           stdin=b"17\nI\nP\nW\nD\n")
    assert (err, status) == ("", -signal.SIGPIPE)
    assert server.operations() == ["Get-Jobs"]
    assert server.job(17)["mac-job-marked"] == [False]


@pytest.mark.parametrize("program", ["sealprint", "quillset"])
def test_long_list_into_head(simserver, program):
    jobs = [{"id": i, "name": "job%d" % i, "owner": "o", "job-k-octets": 1, "mac-job-mac": "0:0"}
            for i in range(1, 3001)]
    server = simserver({"jobs": jobs})
    writer = subprocess.Popen([binary(program), "-l"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=server.env())
    head = subprocess.run(["head", "-1"], stdin=writer.stdout, capture_output=True, timeout=60)
    writer.stdout.close()
    _, err = writer.communicate(timeout=60)
    assert head.stdout == b"Jobs waiting to be printed:\n"
    assert (err, writer.returncode) == (b"", -signal.SIGPIPE)


@pytest.mark.parametrize("program,lang,locale,expected", [
    ("sealprint", "de", "de_DE.UTF-8", "Standardausgabe kann nicht geschrieben werden: "),
    ("sealprint", "ru", "ru_RU.UTF-8", "Не удалось записать в стандартный вывод: "),
    ("quillset", "de", "de_DE.UTF-8", "Standardausgabe kann nicht geschrieben werden: "),
    ("quillset", "ru", "ru_RU.UTF-8", "Не удалось записать в стандартный вывод: "),
])
def test_translated_message(simserver, tmp_path, program, lang, locale, expected):
    server = simserver({"jobs": JOBS})
    if program == "sealprint":
        overlays = {"/usr/share/tevra/translations": sealprint_catalogues()}
    else:
        overlays = {"/usr/share/locale/%s/LC_MESSAGES" % lang: quillset_catalogues(lang)}
    argv = overlaid([binary(program), "-l"], overlays,
                    workdir=tempfile.mkdtemp(dir=str(tmp_path)))
    err, status = run_into(argv, server.env(LC_ALL=locale), "full")
    assert err.startswith(expected) and err.count("\n") == 1, err
    assert status == FAILURE[program]
