"""What the server sends is outside input: the table stays a table whatever
the names, owners and numbers hold."""

import pytest

from programs import english, row, table
from sealprint import sealprint


LONG_ID = 1050221076  # ten digits: wider than its cell, shown whole
LONG_NAME = "Отчёт за квартал №3, сводный, окончательный, для архива"


def listed(*jobs):
    return {"jobs": [dict({"mac-job-mac": "0:0"}, **job) for job in jobs]}


def test_hostile_text_and_numbers(simserver):
    server = simserver(listed(
        {"id": 1, "name": "\x1b[2J\x1b]0;owned\x07evil\r\nline\u009b31m", "owner": "mallory",
         "job-k-octets": 4194304},
        {"id": 2, "name": "x" * 32767, "owner": "y" * 5000, "job-k-octets": 2147483647},
        {"id": 3, "attributes": [{"name": "job-name", "tag": "nameWithoutLanguage",
                                  "values": [{"hex": "ff6261640a"}]}], "owner": "",
         "job-k-octets": -1},
        {"id": LONG_ID, "name": LONG_NAME},
    ))
    out, err, status = sealprint(server, "-l", LC_ALL="C.UTF-8")
    assert (err, status) == ("", 0)
    assert "\x1b" not in out and "\x07" not in out and "\r" not in out and "\u009b" not in out
    assert out == "Jobs waiting to be printed:\n" + table(
        row(1, "mallory", "?[2J?]0;owned?evil??line?31m", 4294967296),
        # A size wider than its cell is shown whole, as a job number is.
        "| 2        | %s | %s | 2199023254528 |" % ("y" * 28, "x" * 40),
        row(3, "<hidden>", "\ufffdbad", -1024),
        "| %d | %-28s | %-40s | %-11s |" % (LONG_ID, "<hidden>", LONG_NAME[:40], 0),
    )
    # Only the rows of the long size and the long job number are longer.
    assert [len(line) for line in out.split("\n")[1:-1]] == [100] * 4 + [102, 100, 102, 100]


def test_texts_the_locale_cannot_show(simserver):
    server = simserver(listed({"id": 5, "name": "Müller ☃", "owner": "Иван"}))
    out, err, status = sealprint(server, "-l", LC_ALL="C")
    assert (err, status) == ("", 0)
    assert row(5, "????", "M?ller ?", 0) in out.split("\n")


def test_job_without_state_is_never_listed(simserver):
    server = simserver(listed({"id": 6, "name": "a", "owner": "b",
                               "attributes": [{"name": "job-state", "tag": "integer",
                                               "values": [4]}]}))
    assert sealprint(server, "-l") == ("No waiting jobs.\n", "", 0)


# KOI8-R encodes U+2321 as 0x9B, CSI to an 8-bit terminal: "X⌡H⌡2J" would home
# the cursor and clear the screen. NBSP is 0x9A there. The bidirectional
# controls could reorder the line on any terminal that honours them.
@pytest.mark.parametrize("locale,encoding,owner,name", [
    ("ru_RU.KOI8-R", "koi8_r", "Пётр?Ё", "X?H?2J ?evil? Отчёт"),
    ("ru_RU.UTF-8", "utf-8", "Пётр\u00a0Ё", "X\u2321H\u23212J ?evil? Отчёт"),
])
def test_server_text_in_the_locales_charset(simserver, locale, encoding, owner, name):
    server = simserver(listed({"id": 7, "owner": "Пётр\u00a0Ё",
                               "name": "X\u2321H\u23212J \u202eevil\u2066 Отчёт"}))
    result = sealprint(server, "-l", **english(locale))
    assert (result.stderr, result.status) == (b"", 0)
    if encoding != "utf-8":
        assert not any(0x80 <= byte <= 0x9f for byte in result.stdout)
    _, shown = result.stdout.decode(encoding).split("\n", 1)
    assert shown == table(row(7, owner, name, 0))
