"""What the server sends is outside input, for both programs: huge lists,
huge and many-valued texts, wrong value tags, missing and out-of-band
values, odd job numbers, invalid UTF-8, terminal escapes and line breaks.
The output is a table or "name=value" lines of the usual shape with every
control character shown as "?", never a crash or an error status."""

import re

import pytest

from programs import run_program
from quillset import quillset
from robustness import record
from sealprint import sealprint
from simserver import SimServer

WIDTH = 100  # characters of every table line


def held(job_id, **fields):
    job = {"id": job_id, "owner": "alice", "name": "job%d" % job_id, "job-k-octets": 1,
           "mac-job-mac": "SECRET:1"}
    job.update(fields)
    return job


def override(job, name, tag, values):
    job.setdefault("attributes", []).append({"name": name, "tag": tag, "values": values})
    return job


def table_rows(out):
    """The rows of every table in the output (lines between the header's
    border and the closing one), checking the shape of every line."""
    rows = []
    for line in out.splitlines():
        if line.startswith("+") or line.startswith("| Job ID"):
            assert len(line) == WIDTH, line[:120]
        elif line.startswith("|"):
            # A job number or a size wider than its column is shown whole
            # and may move its own row's separators; the name column keeps
            # its width.
            cells = line.split("|")
            assert len(cells[3]) == 42 and len(cells[4]) >= 13 and cells[5] == "", line[:120]
            if len(cells[1].strip()) <= 8 and len(cells[4].strip()) <= 11:
                assert len(line) == WIDTH, line[:120]
        if line.startswith("|") and not line.startswith("| Job ID"):
            rows.append([cell.strip() for cell in line[1:-1].split("|")])
    assert not re.search("[\x00-\x1f\x7f-\x9f]", out.replace("\n", ""))
    return rows


def quillset_cut(cells):
    """quillset's row cut keeps one character less of a text that fills its
    cell: the line is cut to two characters before the column's end. The job
    number and the size are never cut."""
    return cells[:1] + [c[:w - 3] if len(c) >= w - 2 else c
                        for c, w in zip(cells[1:3], (30, 42))] + cells[3:]


# A job whose number is below 1 is no job: it is not shown.
NOT_SHOWN = "not shown"

# (what is tried, the job, the row sealprint shows for it)
HOSTILE_JOBS = [
    ("negative job number", override(held(1), "job-id", "integer", [-5]), NOT_SHOWN),
    ("job number zero", override(held(2), "job-id", "integer", [0]), NOT_SHOWN),
    ("largest job-k-octets", held(3, **{"job-k-octets": 2147483647}),
     ["3", "alice", "job3", "2199023254528"]),  # never cut
    ("negative job-k-octets", held(4, **{"job-k-octets": -2147483648}),
     ["4", "alice", "job4", "-2199023255552"]),
    ("10,000-byte name and owner", held(5, name="n" * 10000, owner="я" * 5000),
     ["5", "я" * 28, "n" * 40, "1024"]),
    ("invalid UTF-8", override(held(6), "job-name", "nameWithoutLanguage",
                               [{"hex": "6f6bff9bc3"}]), None),
    ("escapes and line breaks", held(7, name="a\x1b[2J\r\nb\x07", owner="e\u009b1m"),
     ["7", "e?1m", "a?[2J??b?", "1024"]),
    ("1,000 names", override(held(8), "job-name", "nameWithoutLanguage",
                             ["v%d" % i for i in range(1000)]),
     ["8", "alice", "v0", "1024"]),
    ("out-of-band name and owner",
     override(override(held(9), "job-name", "no-value", []),
              "job-originating-user-name", "unknown", []),
     ["9", "<hidden>", "<hidden>", "1024"]),
    ("wrong tags for name, owner and size",
     override(override(override(held(10), "job-name", "keyword", ["kw"]),
                       "job-originating-user-name", "textWithoutLanguage", ["txt"]),
              "job-k-octets", "textWithoutLanguage", ["5"]),
     ["10", "<hidden>", "<hidden>", "0"]),
    ("out-of-band size and marked flag",
     override(override(held(11), "job-k-octets", "no-value", []),
              "mac-job-marked", "no-value", []),
     ["11", "alice", "job11", "0"]),
    # Last: the jobs are listed in job-number order.
    ("ten-digit job number", held(2147483647),
     ["2147483647", "alice", "job2147483647", "1024"]),
]


@pytest.mark.parametrize("program", ["sealprint", "quillset"])
def test_hostile_jobs_in_the_table(simserver, program):
    server = simserver({"jobs": [job for _, job, _ in HOSTILE_JOBS]})
    out, err, status = run_program(program, server, "-l", LC_ALL="C.UTF-8", timeout=120)
    assert (err, status) == ("", 0)
    rows = table_rows(out)
    shown = [case for case in HOSTILE_JOBS if case[2] != NOT_SHOWN]
    assert len(rows) == len(shown)
    for case, _, _ in HOSTILE_JOBS:
        record(program, "hostile job in a listing", case, status, err)
    for (case, _, expected), got in zip(shown, rows):
        if expected is None:  # how undecodable bytes show is the program's own
            assert got[0] == "6" and got[2].startswith("ok"), got
        else:
            assert got == (quillset_cut(expected) if program == "quillset" else expected), case


@pytest.fixture(scope="module")
def hundred_thousand(tmp_path_factory):
    # One server for both programs: loading the jobs takes a while,
    # much longer in a sanitizer build than the fixture waits.
    scenario = {"jobs": [{"id": i, "name": "j%d" % i, "owner": "o", "job-k-octets": 1,
                          "mac-job-mac": "0:0"} for i in range(1, 100001)]}
    server = SimServer(scenario, workdir=str(tmp_path_factory.mktemp("big")))
    server.start(timeout=180)
    yield server
    server.stop()


@pytest.mark.parametrize("program", ["sealprint", "quillset"])
def test_hundred_thousand_jobs(hundred_thousand, program):
    count = 100000
    out, err, status = run_program(program, hundred_thousand, "-l", LC_ALL="C.UTF-8",
                                   timeout=300)
    assert (err, status) == ("", 0)
    lines = out.splitlines()
    assert len(lines) == count + 5  # heading, border, header, border, rows, border
    assert lines[4].split("|")[1].strip() == "1"
    assert lines[-2].split("|")[1].strip() == str(count)
    record(program, "huge response", "100,000 jobs", status, err)


def test_sealprint_writes_back_a_huge_name_as_read(simserver):
    name = "N" * 9000 + "\x1b[31m" + "я" * 500
    job = override(held(20, name=name), "copies", "integer", [-7])
    server = simserver({"jobs": [job]})
    out, err, status = sealprint(server, "20", stdin=b"I\nP\nW\nD\n")
    assert (err, status) == ("", 0)
    assert "Number of copies: 1\n" in out
    assert server.job(20)["job-name"] == [name]
    assert server.job(20)["copies"] == [1]
    record("sealprint", "huge response", "10,000-byte name written back", status, err)


KEYWORDS = ["k%04d" % i + "y" * 95 for i in range(1000)]


# Every value prints whole; bytes that are no text show as "?" one by one.
@pytest.mark.parametrize("tag,values,shown", [
    ("textWithoutLanguage", ["x" * 32767], "x" * 32767),
    ("keyword", KEYWORDS, ",".join(KEYWORDS)),
    ("octetString", [{"hex": "ff00" * 16000}], "?" * 32000),
    ("integer", list(range(-500, 500)), ",".join(str(i) for i in range(-500, 500))),
], ids=["one-32767-byte-value", "1000-values-100-KiB", "octets", "1000-integers"])
def test_quillset_huge_attributes(simserver, tag, values, shown):
    job = override(held(17), "job-huge", tag, values)
    server = simserver({"jobs": [job]})
    result = quillset(server, "-j", "17", "-q", "job-huge", LC_ALL="C.UTF-8", timeout=60)
    assert (result.stderr, result.status) == (b"", 0)
    assert result.out == "job-huge=%s\n" % shown
    record("quillset", "huge attribute", "%s, %d values" % (tag, len(values)),
           result.status, result.stderr)


def test_quillset_values_without_text(simserver):
    job = held(17)
    for name, tag in [("a-no-value", "no-value"), ("a-unknown", "unknown"),
                      ("a-unsupported", "unsupported")]:
        override(job, name, tag, [])
    server = simserver({"jobs": [job]})
    result = quillset(server, "-j", "17", "-q", "a-no-value", "-q", "a-unknown",
                      "-q", "a-unsupported", "-q", "job-id", timeout=60)
    # Out-of-band values have no text, so they give no line; each is named
    # on standard error, with where to see it.
    assert (result.stdout, result.stderr, result.status) == (b"job-id=17\n", b"".join(
        b'Attribute "%s" has no text form (%s); --json shows it\n' % (name, tag)
        for name, tag in [(b"a-no-value", b"no-value"), (b"a-unknown", b"unknown"),
                          (b"a-unsupported", b"unsupported")]), 0)
