"""quillset -l (the held jobs in two tables) and -m (the marking command)."""

import re

import pytest

from programs import english, listed

from quillset import REQUESTED, assert_result, job, own_attributes, quillset
from simserver import accounting

BORDER = ("+----------+------------------------------+"
          "------------------------------------------+-------------+")
HEADER = ("| Job ID   | Owner                        | Name                        "
          "             | Total Size  |")


def table(*rows):
    return "".join(line + "\n" for line in (BORDER, HEADER, BORDER) + rows + (BORDER,))


def row(job_id, owner, name, size):
    def cell(value, width):
        return (" " + value).ljust(width)
    return "|%s|%s|%s|%s|" % (cell(job_id, 10), cell(owner, 30), cell(name, 42), cell(size, 13))


def test_the_requests(simserver):
    # Job 3 is held, then job 2 with a higher priority; job 1 is finished,
    # job 4 pending.
    server = simserver({"jobs": [job(3), job(2, attributes=[
        {"name": "job-priority", "tag": "integer", "values": [90]}]), job(1, state=9),
        job(4, state=3)]})
    result = quillset(server, "-l")
    assert result.status == 0, result
    # One page: the server's default list (the jobs not completed) from
    # its first place, at most 500 jobs.
    [page] = server.requests()
    assert (page["operation"], page["resource"]) == ("Get-Jobs", "/jobs")
    assert own_attributes(page) == [
        ("operation", "requested-attributes", "keyword", REQUESTED),
        ("operation", "printer-uri", "uri", ["ipp://localhost/"]),
        ("operation", "requesting-user-name", "nameWithoutLanguage", ["operator"]),
        ("operation", "first-index", "integer", [1]),
        ("operation", "limit", "integer", [500])]
    # In the server's order: the higher priority first.
    assert listed(result.out) == [2, 3]


def test_no_held_job_one_request(simserver):
    server = simserver({"jobs": [job(1, state=3)]})
    assert_result(quillset(server, "-l"), 0)
    assert server.operations() == ["Get-Jobs"]


def test_both_groups(simserver):
    server = simserver({"jobs": [
        job(17, **{"mac-job-mac": "SECRET:1", "mac-job-marked": False}),
        job(18, **{"mac-job-mac": "SECRET:1", "mac-job-marked": True, "job-k-octets": 4194304}),
        job(19),
        job(20, **{"mac-job-mac": "0:0"}),
        job(21, **{"mac-job-mac": "0:0:0x0:0x0!:", "mac-job-marked": False}),
        job(22, **{"mac-job-mac": "TOP:2", "owner": "", "name": None}),
        job(23, state=3, **{"mac-job-mac": "SECRET:1"}),
        job(24, state=5),
        # job-state under the wrong tag counts as no state at all
        job(25, attributes=[{"name": "job-state", "tag": "integer", "values": [4]}]),
    ]})
    assert_result(quillset(server, "-l"), 0, stdout=(
        "Jobs waiting to be printed:\n" + table(
            row("18", "alice", "job18", "4294967296"),
            row("19", "alice", "job19", "1024"),
            row("20", "alice", "job20", "1024"),
            row("21", "alice", "job21", "1024")) +
        "Jobs waiting to be marked:\n" + table(
            row("17", "alice", "job17", "1024"),
            row("22", "<hidden>", "<hidden>", "1024"))))


@pytest.mark.parametrize("jobs", [[], [job(1, state=3), job(2, state=5), job(3, state=9)]])
def test_nothing_held_prints_nothing(simserver, jobs):
    server = simserver({"jobs": jobs})
    assert_result(quillset(server, "-l"), 0)


def test_only_unlabelled_jobs(simserver):
    server = simserver({"jobs": [job(5, **{"job-k-octets": 0})]})
    assert_result(quillset(server, "--list"), 0,
                  stdout="Jobs waiting to be printed:\n" + table(row("5", "alice", "job5", "0")))


def test_long_multibyte_and_hostile_texts(simserver):
    server = simserver({"jobs": [
        job(123456789, owner="Иванов Иван Иванович из отдела", name="x" * 1000,
            **{"mac-job-mac": "SECRET:1"}),
        job(7, owner="eve\x1b[2J", name="a\nb\r\u009bc\u0007",
            **{"mac-job-mac": "SECRET:1"}),
        job(8, name={"hex": "6f6bff9b"}, **{"mac-job-mac": "SECRET:1"}),
    ]})
    result = quillset(server, "-l", LC_ALL="C.UTF-8")
    assert_result(result, 0, stdout=(
        "Jobs waiting to be marked:\n" + table(
            row("7", "eve?[2J", "a?b??c?", "1024"),
            row("8", "alice", "ok??", "1024"),
            row("123456789", "Иванов Иван Иванович из отд", "x" * 39, "1024"))))
    assert "\x1b" not in result.out


def test_job_numbers_are_never_cut(simserver):
    """Two jobs must never show one number: a number wider than its column
    moves its own separator, and every other row keeps its widths."""
    server = simserver({"jobs": [job(1234567890, owner="o" * 40), job(1234567891), job(5)]})
    result = quillset(server, "-l")
    assert_result(result, 0, stdout="Jobs waiting to be printed:\n" + table(
        row("5", "alice", "job5", "1024"),
        "| 1234567890| " + "o" * 26 + "  " + row("", "", "job1234567890", "1024")[42:],
        "| 1234567891| alice" + " " * 23 + row("", "", "job1234567891", "1024")[42:]))


# The same jobs in a UTF-8 and an 8-bit locale: the texts are in the
# locale's character set, and nothing reaches the terminal that acts as a
# control there (U+2321 is the byte 0x9B, CSI, in KOI8-R; "Û" has no KOI8-R
# byte; the bidirectional controls could reorder the line).
HOSTILE = [job(41, owner="Иванов", name="X\u2321H\u23212J Û"),
           job(42, owner="a\u202eb\u2066c", name="Отчёт ═")]


@pytest.mark.parametrize("locale,encoding,owner41,name41,owner42", [
    ("C.UTF-8", "utf-8", "Иванов", "X\u2321H\u23212J Û", "a?b?c"),
    ("ru_RU.UTF-8", "utf-8", "Иванов", "X\u2321H\u23212J Û", "a?b?c"),
    ("ru_RU.KOI8-R", "koi8_r", "Иванов", "X?H?2J ?", "a?b?c"),
    ("C", "ascii", "??????", "X?H?2J ?", "a?b?c"),
])
def test_texts_in_the_locales_character_set(simserver, locale, encoding, owner41, name41,
                                            owner42):
    server = simserver({"jobs": HOSTILE})
    result = quillset(server, "-l", **english(locale))
    name42 = "Отчёт ═" if encoding != "ascii" else "????? ?"
    expected = "Jobs waiting to be printed:\n" + table(
        row("41", owner41, name41, "1024"), row("42", owner42, name42, "1024"))
    assert (result.stderr, result.status) == (b"", 0)
    assert result.stdout == expected.encode(encoding)
    if encoding != "utf-8":
        assert not any(0x80 <= byte <= 0x9f for byte in result.stdout)

    result = quillset(server, "-j", "41", "-q", "job-name", "-q", "job-originating-user-name",
                      **english(locale))
    assert (result.stderr, result.status) == (b"", 0)
    # In the server's order, which is cupsd's: the user before the name.
    assert result.stdout == ("job-originating-user-name=%s\njob-name=%s\n"
                             % (owner41, name41)).encode(encoding)


def test_listing_refused(simserver):
    server = simserver({"jobs": [job(1)], "faults": [
        {"operation": "Get-Jobs", "status": "server-error-internal-error"}]})
    result = quillset(server, "-l")
    assert_result(result, 2, stderr=result.err)
    assert result.err.startswith("Error while requesting: ")


def test_mark(simserver):
    server = simserver({"jobs": [accounting(job(17, **{"mac-job-mac": "SECRET:1"}))],
                        "marking": {"17": [{"id": 30, "mac-job-mac": "SECRET:1"}]}})
    assert_result(quillset(server, "-m", "-j", "17"), 0)
    check, request = server.requests()
    assert check["operation"] == "Get-Job-Attributes"
    assert request["operation"] == "MAC-Mark-Job"
    assert request["operation_id"] == 0x5001
    assert request["resource"] == "/jobs"
    assert own_attributes(request) == [
        ("operation", "job-uri", "uri", ["ipp://localhost/jobs/17"]),
        ("operation", "requesting-user-name", "nameWithoutLanguage", ["operator"]),
    ]
    assert server.job(17)["mac-job-marked"] == [True]
    assert 30 in server.job_ids()


def test_mark_with_list_but_no_job_is_refused(simserver):
    # Once it marked job -1 (the action table puts marking before listing).
    server = simserver({"jobs": [job(17)]})
    result = quillset(server, "-l", "-m")
    assert result.status == 2
    assert result.stdout == b""
    assert result.err == ("Option -m needs the job to mark, given with -j\n"
                          "Try `quillset --help' for more information.\n")
    assert server.requests(include_challenges=True) == []


def test_mark_refused(simserver):
    server = simserver({"jobs": [accounting(job(17, **{"mac-job-mac": "SECRET:1"}))],
                        "faults": [{"operation": "MAC-Mark-Job",
                                    "status": "client-error-not-possible"}]})
    result = quillset(server, "-j", "17", "--mark")
    assert result.status == 2
    assert result.stdout == b""
    assert re.fullmatch(r"Error while requesting: .*not.possible.*\n", result.err, re.I)
    assert server.job(17).get("mac-job-marked", [False]) == [False]


@pytest.mark.parametrize("user,alice_sees_herself", [("alice", True), ("dave", False)])
def test_names_and_owners_of_others_jobs_are_hidden_by_the_server(simserver, user,
                                                                   alice_sees_herself):
    # As cupsd's default policy: the owner and the administrators (root and
    # those named) see a job's name and owner; anyone else gets neither.
    server = simserver({"admins": ["root"], "jobs": [job(17), job(18, owner="bob", name="memo")]})
    shown = row("17", "alice", "job17", "1024") if alice_sees_herself else \
        row("17", "<hidden>", "<hidden>", "1024")
    expected = "Jobs waiting to be printed:\n" + table(
        shown, row("18", "<hidden>", "<hidden>", "1024"))
    assert_result(quillset(server, "-l", CUPS_USER=user), 0, stdout=expected)
    assert_result(quillset(server, "-l", CUPS_USER="root"), 0, stdout=(
        "Jobs waiting to be printed:\n" + table(row("17", "alice", "job17", "1024"),
                                                 row("18", "bob", "memo", "1024"))))
