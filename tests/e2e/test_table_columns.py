"""The job tables of both programs on the terminal: aligned in the columns a
terminal gives each character (a wide one two, a combining mark none), in
UTF-8 and in the multi-byte character sets of East Asia, whose bytes
0x80-0x9F inside a character are part of it."""

import unicodedata

import pytest

from programs import BORDER, WIDTHS, run_program

PROGRAMS = ["sealprint", "quillset"]


def columns(text):
    """Columns on a terminal: two for East Asian wide and fullwidth
    characters, none for combining marks."""
    return sum(0 if unicodedata.combining(c) else
               2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def cell(text, width):
    return " " + text + " " * (width - 1 - columns(text))


def row(*cells):
    return "|" + "|".join(cell(str(c), w) for c, w in zip(cells, WIDTHS)) + "|"


def held(job_id, owner, name):
    return {"id": job_id, "owner": owner, "name": name, "job-k-octets": 1, "mac-job-mac": "0:0"}


def rows_of(out):
    lines = out.splitlines()
    assert lines[0] == "Jobs waiting to be printed:" and lines[1] == lines[3] == BORDER, out
    assert lines[-1] == BORDER
    return lines[4:-1]


# (locale, Python's name of its charset, owner, name, the name as shown)
SHOWN = [
    ("C.UTF-8", "utf-8", "José", "日本語の文書.txt", "日本語の文書.txt"),
    # A combining accent takes no column.
    ("C.UTF-8", "utf-8", "Jose\u0301", "Cafe\u0301 crème", "Cafe\u0301 crème"),
    # The line and paragraph separators would break the line.
    ("C.UTF-8", "utf-8", "alice", "a\u2028b\u2029c", "a?b?c"),
    # EUC-JP writes the half-width katakana after the byte 0x8E.
    ("ja_JP.EUC-JP", "euc_jp", "山田", "日本語ｶﾀｶﾅ.txt", "日本語ｶﾀｶﾅ.txt"),
    # GB18030 writes 丂 as 0x81 0x40 and 灣 as 0x9E 0xB3; a C1 control is
    # still a control.
    ("zh_CN.GB18030", "gb18030", "王", "丂灣报告\u009b.txt", "丂灣报告?.txt"),
    ("zh_TW.BIG5", "big5", "陳", "臺灣報告.txt", "臺灣報告.txt"),
]


@pytest.mark.parametrize("program", PROGRAMS)
@pytest.mark.parametrize("locale,charset,owner,name,shown", SHOWN,
                         ids=[c[0] + ":" + c[3] for c in SHOWN])
def test_rows_keep_their_columns(simserver, program, locale, charset, owner, name, shown):
    server = simserver({"jobs": [held(17, owner, name)]})
    result = run_program(program, server, "-l", LC_ALL=locale)
    assert (result.stderr, result.status) == (b"", 0)
    [line] = rows_of(result.stdout.decode(charset))
    assert line == row(17, owner, shown, 1024)
    assert columns(line) == 100


# A name of 21 wide characters (42 columns) in the 42-wide column: sealprint
# keeps 40 columns, quillset 39; neither keeps half of a character.
CUT = {"sealprint": ("文" * 20, 1), "quillset": ("文" * 19, 3)}


@pytest.mark.parametrize("program", PROGRAMS)
def test_a_cut_never_splits_a_wide_character(simserver, program):
    server = simserver({"jobs": [held(17, "o", "文" * 21)]})
    result = run_program(program, server, "-l", LC_ALL="C.UTF-8")
    [line] = rows_of(result.out)
    kept, blanks = CUT[program]
    assert line.split("|")[3] == " " + kept + " " * blanks
    assert columns(line) == 100


@pytest.mark.parametrize("program", PROGRAMS)
def test_sizes_of_100_gib_are_shown_whole(simserver, program):
    job = dict(held(17, "o", "disk.img"), **{"job-k-octets": 104857600})
    server = simserver({"jobs": [job]})
    result = run_program(program, server, "-l", LC_ALL="C.UTF-8")
    [line] = rows_of(result.out)
    assert line.split("|")[4].strip() == "107374182400"
