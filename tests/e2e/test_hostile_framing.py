"""Answers that libcups would read wrongly, from a scripted server: nested
collections past the depth limit (libcups reads each level by calling
itself, and 10,000 levels overflow the stack), a name with a NUL byte, the
extension tag. Each ends the program with the message of a malformed
answer and its failure status, never a crash; an answer nested up to the
limit is read, and its JSON is read by the common JSON readers."""

import json
import shutil
import subprocess

import pytest

from programs import run_program
from scripted import (GET_JOB_ATTRIBUTES, GET_JOBS, TAG_EXTENSION, TAG_KEYWORD, TAG_RANGE,
                      TAG_RESOLUTION, ScriptedServer, answer, attribute, job_group, nested)

LIMIT = 64  # the deepest nesting of collections an answer may have

QUILLSET_MALFORMED = ("Error while requesting: The server's answer is not a valid IPP message\n", 2)
ANSWERS = b"I\nP\nW\nD\n"

# What the answers hold besides a job that waits to be marked.
HOSTILE = [
    ("10,000 levels", nested(b"media-col", 10000)),
    ("one level past the limit", nested(b"media-col", LIMIT + 1)),
    ("a NUL in a name", attribute(TAG_KEYWORD, b"job-\0name", b"x")),
    ("the extension tag", attribute(TAG_EXTENSION, b"x", b"abc")),
]

# The program's run, the operation whose answer is hostile, and how it ends.
RUNS = [
    ("quillset", ["-j", "17"], GET_JOB_ATTRIBUTES, b"", QUILLSET_MALFORMED),
    ("quillset", ["--json", "-j", "17"], GET_JOB_ATTRIBUTES, b"", QUILLSET_MALFORMED),
    ("quillset", ["-l"], GET_JOBS, b"", QUILLSET_MALFORMED),
    ("sealprint", ["-l"], GET_JOBS, b"",
     ("Can not do request: The server's answer is not a valid IPP message\nCould not get job list\n", 1)),
    ("sealprint", ["-m", "17"], GET_JOBS, ANSWERS,
     ("Can not do request: The server's answer is not a valid IPP message\nCould not get job list\n", 1)),
    # The job listed, its re-read in the marking hostile.
    ("sealprint", ["-m", "17"], GET_JOB_ATTRIBUTES, ANSWERS,
     ("Can not do request: The server's answer is not a valid IPP message\nUnable to get job attribues\n", 1)),
]


@pytest.fixture
def scripted():
    servers = []

    def start(answers):
        servers.append(ScriptedServer(answers))
        return servers[-1]

    yield start
    for server in servers:
        server.stop()
        shutil.rmtree(server.home, ignore_errors=True)


@pytest.mark.parametrize("what,hostile", HOSTILE, ids=[h[0] for h in HOSTILE])
@pytest.mark.parametrize("program,args,operation,stdin,expected", RUNS,
                         ids=["%s %s %d" % (r[0], " ".join(r[1]), r[2]) for r in RUNS])
def test_an_answer_libcups_would_misread_is_malformed(scripted, what, hostile, program, args,
                                                     operation, stdin, expected):
    plain = answer(job_group())
    server = scripted({GET_JOBS: plain, GET_JOB_ATTRIBUTES: plain,
                       operation: answer(job_group(extra=hostile))})
    result = run_program(program, server, *args, stdin=stdin)
    assert (result.err, result.status) == expected
    assert not result.out.endswith(("Derived Job ID's", "}\n"))


def test_nesting_at_the_limit_is_read_and_its_json_read_back(scripted):
    server = scripted({GET_JOB_ATTRIBUTES: answer(job_group(extra=nested(b"media-col", LIMIT)))})
    result = run_program("quillset", server, "--json", "-j", "17", "-q", "media-col")
    assert (result.err, result.status) == ("", 0)
    document = json.loads(result.out)
    depth = 0
    level = document["media-col"]
    while level is not None:
        depth, level = depth + 1, level.get("c")
    assert depth == LIMIT
    if shutil.which("jq"):
        jq = subprocess.run(["jq", "-c", "."], input=result.stdout, capture_output=True,
                            timeout=60)
        assert (jq.returncode, jq.stderr) == (0, b"")


def test_resolution_units_and_ranges_shown_as_sent(scripted):
    def resolution(units):
        return b"\0\0\1\x2c\0\0\0\x96" + bytes([units])

    def bounds(lower, upper):
        return lower.to_bytes(4, "big", signed=True) + upper.to_bytes(4, "big", signed=True)

    extra = (attribute(TAG_RESOLUTION, b"x-res", resolution(3))
             + attribute(TAG_RESOLUTION, b"", resolution(4))
             + attribute(TAG_RESOLUTION, b"", resolution(5))
             + attribute(TAG_RESOLUTION, b"", resolution(255))
             + attribute(TAG_RANGE, b"x-range", bounds(-2147483648, 2147483647))
             + attribute(TAG_RANGE, b"", bounds(1, 999))
             + attribute(TAG_RANGE, b"", bounds(-7, -3)))
    server = scripted({GET_JOB_ATTRIBUTES: answer(job_group(extra=extra))})
    text = run_program("quillset", server, "-j", "17", "-q", "x-range", "-q", "x-res")
    # A resolution has no text form: it is named, with where to see it.
    assert tuple(text) == ("x-range=-2147483648..2147483647,1-999,-7..-3\n",
                           'Attribute "x-res" has no text form (resolution); --json shows it\n', 0)
    result = run_program("quillset", server, "--json", "-j", "17", "-q", "x-res")
    assert (result.err, result.status) == ("", 0)
    assert [r["units"] for r in json.loads(result.out)["x-res"]] == ["dpi", "dpcm", 5, 255]
