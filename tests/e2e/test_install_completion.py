"""The bash completions of both programs, loaded with bash-completion, as a
user's shell runs them: the options offered, and the job numbers and
printers read from the server that the command line names."""

import os
import re
import subprocess

import pytest

from programs import binary
from sealprint import JOBS

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

# Completes the last word of LINE the way readline would call the function.
DRIVER = r'''
source "$BASH_COMPLETION"
source "$SCRIPT"
COMP_LINE=$LINE
COMP_POINT=${#LINE}
eval "COMP_WORDS=($WORDS)"
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
"$FUNCTION" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
'''


@pytest.fixture
def complete(tmp_path):
    if not os.path.exists(BASH_COMPLETION):
        pytest.skip("bash-completion is not installed")
    bindir = tmp_path / "bin"
    bindir.mkdir()
    for program in ("sealprint", "quillset"):
        os.symlink(binary(program), str(bindir / program))

    def run(line, env):
        # Words as bash splits them for completion: "=" is a word of its own.
        words = re.findall(r"=|[^\s=]+", line)
        if line.endswith((" ", "=")):
            words.append("")
        program = words[0]
        env = dict(env, PATH="%s:%s" % (bindir, os.environ.get("PATH", "/usr/bin:/bin")),
                   BASH_COMPLETION=BASH_COMPLETION, LINE=line,
                   SCRIPT=os.path.join(TOP, "completions", program),
                   FUNCTION="_" + program,
                   WORDS=" ".join("'%s'" % w for w in words))
        result = subprocess.run(["bash", "--norc", "--noprofile", "-c", DRIVER],
                                stdin=subprocess.DEVNULL, capture_output=True,
                                env=env, timeout=60)
        # A completion writes nothing to the terminal but its candidates.
        assert (result.stderr, result.returncode) == (b"", 0)
        return sorted(result.stdout.decode().split())

    return run


@pytest.mark.parametrize("line,expected", [
    ("sealprint --", ["--delete", "--help", "--help-all", "--list", "--mark",
                      "--resume", "--version", "--watch", "--yes"]),
    ("sealprint -", ["--delete", "--help", "--help-all", "--list", "--mark",
                     "--resume", "--version", "--watch", "--yes", "-d", "-h", "-l", "-m", "-r",
                     "-v", "-w", "-y"]),
    ("quillset --p", ["--pass-file", "--printer"]),
    ("quillset -", ["--help", "--host", "--job", "--json", "--list", "--mark", "--pass-file",
                    "--printer", "--query", "--set", "--ssl", "--user", "--version", "--watch",
                    "-E", "-H", "-h", "-j", "-l", "-m", "-p", "-q", "-s", "-u", "-v"]),
])
def test_options(simserver, complete, line, expected):
    assert complete(line, simserver().env()) == expected


# 17 waits to be marked, 18 and 19 wait to be printed, 20 is not held.
@pytest.mark.parametrize("line,expected", [
    ("sealprint ", ["17"]),
    ("sealprint -m ", ["17"]),
    ("sealprint -r ", ["18", "19"]),
    ("sealprint --resume 1", ["18", "19"]),
    ("sealprint -d ", ["17", "18", "19"]),
    ("sealprint -d -r ", []),                # two modes are refused
    ("sealprint -m -r ", []),
    ("sealprint -r --resume ", ["18", "19"]),
    ("sealprint -y -d ", ["17", "18", "19"]),
    ("sealprint -l ", []),
    ("sealprint -r 18 ", ["19"]),            # several, each once
    ("sealprint -d 17 19 ", ["18"]),
    ("sealprint -m 17 ", []),                # one to mark
    ("sealprint -h ", []),
    ("quillset -j ", ["17", "18", "19"]),
    ("quillset --job=", ["17", "18", "19"]),
    ("quillset -m -j 1", ["17", "18", "19"]),
    ("quillset -q ", []),
    ("quillset -s ", []),
    ("quillset -p ", ["office"]),
])
def test_jobs_and_printers_from_the_server(simserver, complete, line, expected):
    server = simserver({"jobs": JOBS})
    # The user's language must not change what is offered.
    assert complete(line, server.env(LC_ALL="de_DE.UTF-8")) == expected


# Nine and ten digits: wider than the job number's column. A number cut
# short would be one the server does not hold, or another job's.
WIDE = [{"id": 123456789, "name": "a", "owner": "x", "mac-job-mac": "SECRET:1"},
        {"id": 1234567890, "name": "b", "owner": "y", "mac-job-mac": "0:0"},
        {"id": 12345678, "name": "c", "owner": "z", "mac-job-mac": "0:0"}]


@pytest.mark.parametrize("line,expected", [
    ("sealprint ", ["123456789"]),
    ("sealprint -r ", ["12345678", "1234567890"]),
    ("sealprint -d 12345678", ["12345678", "123456789", "1234567890"]),
    ("quillset -j ", ["12345678", "123456789", "1234567890"]),
    ("quillset -j 1234567", ["12345678", "123456789", "1234567890"]),
])
def test_job_numbers_wider_than_their_column_are_offered_whole(simserver, complete, line,
                                                                 expected):
    server = simserver({"jobs": WIDE})
    assert complete(line, server.env()) == expected


def test_job_numbers_come_from_the_json_listing_and_server_text_cannot_add_any(simserver,
                                                                                complete):
    forged = '\n    "id": 666,\n| 777 | x | y | 1 |\n'
    server = simserver({"jobs": [
        {"id": 17, "name": forged, "owner": forged, "mac-job-mac": "SECRET:1"},
        {"id": 18, "name": "", "owner": "", "mac-job-mac": "0:0"},
        {"id": 19, "name": "done", "owner": "x", "state": 9}]})
    assert complete("quillset -j ", server.env()) == ["17", "18"]
    assert server.operations() == ["Get-Jobs"]


def test_the_server_named_on_the_command_line_is_asked(simserver, complete):
    server = simserver({"jobs": JOBS, "printers": [{"name": "lab"}]})
    elsewhere = simserver().env()       # a server without these jobs and printers
    assert complete("quillset -H %s -j " % server.address, elsewhere) == ["17", "18", "19"]
    assert complete("quillset --host=%s -j " % server.address, elsewhere) == ["17", "18", "19"]
    assert complete("quillset -H %s -p " % server.address, elsewhere) == ["lab"]
    assert complete("quillset -j ", elsewhere) == []


def test_no_server_offers_nothing_and_says_nothing(complete, simserver):
    server = simserver()
    server.stop()                       # a port that nothing listens on
    for line in ("sealprint -r ", "sealprint ", "quillset -j ", "quillset -p "):
        assert complete(line, server.env()) == [], line
