"""The mark-job dialogue of sealprint: the questions typed on a terminal and
fed through a pipe, the requests that reach the server, each failing request
and what stays done on the server."""

import subprocess

import pytest

from programs import binary, english, row, table
from simserver import attribute
from sealprint import JOBS, sealprint
from quillset import quillset
from ipptool import ipptool, passed
from terminal import Terminal

QUESTIONS = ["Enter MAC inventory number:", "Enter job owner phone:", "Enter workplace ID:",
             "Enter distribution list, addresses separated by '^':"]
PROMPTS = "".join(q + " " for q in QUESTIONS)
DONE = ("Number of copies: 2\nSetting job attributes...\nSetting job MAC attributes...\n"
        "Markering job #17...\n")


def scenario(**extra):
    s = {"jobs": JOBS, "marking": {"17": [{"id": 30, "name": "report.odt (1)", "owner": "alice",
                                           "mac-job-mac": "SECRET:1"},
                                          {"id": 31, "name": "report.odt (2)", "owner": "alice",
                                           "mac-job-mac": "SECRET:1"}]}}
    s.update(extra)
    return s


def mac_values(server, job_id):
    job = server.job(job_id)
    return [job.get(n) for n in ("mac-inv-num", "mac-owner-phone", "mac-workplace-id",
                                 "mac-distribution")]


def test_whole_dialogue_on_a_terminal(simserver):
    server = simserver(scenario())
    # Wide enough for the whole table, and for each question with its answer.
    term = Terminal([binary("sealprint")], server.env(), size=(132, 24))
    try:
        term.expect("Select job ID to mark: ")
        term.type_line("17")
        answers = ["INV-0042", "+49 30 1234", "WP-7", "a@example.org^b@example.org"]
        for question, answer in zip(QUESTIONS, answers):
            term.expect(question + " ")
            term.type_line(answer)
        term.expect("Send? [y/N] ")
        term.type_line("y")
        screen, err, status = term.finish()
    finally:
        term.close()

    expected = (table(row(17, "alice", "report.odt", 10240))
                + "Select job ID to mark: 17\n"
                + "".join(q + " " + a + "\n" for q, a in zip(QUESTIONS, answers))
                + "Job 17, owner alice: report.odt\n"
                + "MAC inventory number: INV-0042\nJob owner phone: +49 30 1234\n"
                + "Workplace ID: WP-7\nDistribution list: a@example.org^b@example.org\n"
                + "Send? [y/N] y\n"
                + DONE + "Derived Job ID's: 30,31.\n")
    assert screen.decode() == expected
    assert (err, status) == (b"", 0)
    assert mac_values(server, 17) == [[a] for a in answers]
    assert server.job(17)["mac-job-marked"] == [True]
    assert server.job(30)["mac-job-origin"] == [17]


def test_dialogue_through_a_pipe_sends_exactly_these_requests(simserver):
    server = simserver(scenario())
    out, err, status = sealprint(server, stdin=b"17\n \n+7 495\nWP 1\n\n")
    assert out.endswith("Select job ID to mark: " + PROMPTS + DONE + "Derived Job ID's: 30,31.\n")
    assert (err, status) == ("", 0)

    requests = server.requests()
    # Before each write a check that the job still waits; after the marking
    # command a read-back of what it holds.
    assert [r["operation"] for r in requests] == [
        "Get-Jobs", "Get-Job-Attributes", "Set-Job-Attributes",
        "Get-Job-Attributes", "MAC-Set-Job-Attributes", "Get-Job-Attributes", "MAC-Mark-Job",
        "Get-Job-Attributes", "Get-Jobs"]
    job_uri = "ipp://localhost:%d/jobs/17" % server.port
    requested = ["copies", "job-id", "job-k-octets", "job-name", "job-originating-user-name",
                 "job-printer-uri", "job-priority", "job-state", "mac-job-mac",
                 "mac-job-marked", "mac-job-origin"]
    marking_values = ["mac-inv-num", "mac-owner-phone", "mac-workplace-id", "mac-distribution"]
    user = ("operation", "requesting-user-name", "nameWithoutLanguage", ["operator"])
    # The server's default list (the jobs not completed), a page from its
    # first place.
    page = [user, ("operation", "printer-uri", "uri", ["ipp://localhost:%d/" % server.port]),
            ("operation", "requested-attributes", "keyword", requested),
            ("operation", "first-index", "integer", [1]),
            ("operation", "limit", "integer", [500])]
    get_job = [user, ("operation", "job-uri", "uri", [job_uri]),
               ("operation", "requested-attributes", "keyword", requested + marking_values)]
    expected = [
        page, get_job,
        [user, ("operation", "job-uri", "uri", [job_uri]),
         ("job", "job-name", "nameWithoutLanguage", ["report.odt"]),
         ("job", "copies", "integer", [2])],
        get_job,
        [user, ("operation", "job-uri", "uri", [job_uri]),
         ("job", "mac-inv-num", "textWithoutLanguage", [" "]),
         ("job", "mac-owner-phone", "textWithoutLanguage", ["+7 495"]),
         ("job", "mac-workplace-id", "textWithoutLanguage", ["WP 1"]),
         ("job", "mac-distribution", "textWithoutLanguage", ["Not specified"])],
        get_job,
        [user, ("operation", "job-uri", "uri", [job_uri])],
        get_job, page,
    ]
    assert len(requests) == len(expected)
    for request, attributes in zip(requests, expected):
        assert request["resource"] == "/jobs"
        names = [a["name"] for a in request["attributes"]]
        assert names[:2] == ["attributes-charset", "attributes-natural-language"]
        got = [(a["group"], a["name"], a["tag"], a.get("values")) for a in request["attributes"][2:]]
        assert got == attributes, request["operation"]


def test_job_number_on_the_command_line_completes_name_and_copies(simserver):
    jobs = [{"id": 57, "name": "   ", "owner": "eve", "mac-job-mac": "SECRET:3"}]
    server = simserver({"jobs": jobs})
    out, err, status = sealprint(server, "57", stdin=b"I\nP\nW\nD\n")
    assert out == (PROMPTS + "Attribute with name 'job-name' is not defined\n"
                   "Setting missing 'job-name' to 'job 57'\nNumber of copies: 1\n"
                   "Setting job attributes...\nSetting job MAC attributes...\n"
                   "Markering job #57...\nDerived Job ID's: .\n")
    assert (err, status) == ("", 0)
    assert server.job(57)["job-name"] == ["job 57"]
    assert server.job(57)["copies"] == [1]
    assert mac_values(server, 57) == [["I"], ["P"], ["W"], ["D"]]


@pytest.mark.parametrize("answers,prompts,message", [
    (b"17\n", 1, "MAC inventory number is empty"),  # end of input
    (b"17\n\nP\nW\nD\n", 1, "MAC inventory number is empty"),
    (b"17\nI\n\nW\nD\n", 2, "Job owner phone is empty"),
    (b"17\nI\nP\n\nD\n", 3, "Workplace ID is empty"),
])
def test_empty_answer_ends_the_dialogue_without_a_request(simserver, answers, prompts, message):
    server = simserver(scenario())
    out, err, status = sealprint(server, stdin=answers)
    assert out.endswith("Select job ID to mark: " + "".join(q + " " for q in QUESTIONS[:prompts]))
    assert (err, status) == (message + "\n", 1)
    assert server.operations() == ["Get-Jobs"]


# (arguments, standard input, the reason given, what reached the server)
NOT_TO_MARK = [
    ([], b"18\nI\nP\nW\nD\n", "Job 18 needs no marking", ["Get-Jobs"]),  # label 0:0
    (["-m", "19"], b"", "Job 19 is already marked", ["Get-Jobs"]),
    # Not held, so not kept from the listing: the server is asked about it.
    (["-m", "20"], b"", "Job 20 is not held", ["Get-Jobs", "Get-Job-Attributes"]),
    (["-m", "21"], b"", "Job 21 is not held", ["Get-Jobs", "Get-Job-Attributes"]),
    (["-m", "99"], b"", "Job 99 does not exist", ["Get-Jobs", "Get-Job-Attributes"]),
    (["-m", "--", "-5"], b"", "Job -5 does not exist", ["Get-Jobs"]),
]


@pytest.mark.parametrize("args,stdin,reason,sent", NOT_TO_MARK)
def test_job_that_does_not_wait_for_marking(simserver, args, stdin, reason, sent):
    completed = {"id": 21, "name": "old.pdf", "owner": "eve", "state": 9,
                 "mac-job-mac": "SECRET:1"}
    server = simserver(scenario(jobs=JOBS + [completed]))
    out, err, status = sealprint(server, *args, stdin=stdin)
    assert "Enter" not in out
    assert (err, status) == (reason + "\n", 1)
    assert server.operations() == sent


def test_job_the_server_cannot_tell_about(simserver):
    server = simserver(scenario(faults=[{"operation": "Get-Job-Attributes",
                                         "status": "server-error-internal-error"}]))
    out, err, status = sealprint(server, "-m", "99")
    lines = err.splitlines()
    assert len(lines) == 2 and lines[0].startswith("Error while requesting: ")
    assert (lines[1], out, status) == ("Unable to get job attribues", "", 1)


ANSWERS = b"17\nI\nP\nW\nD\n"


@pytest.mark.parametrize("operation,message,sent,stdout_tail", [
    ("Get-Job-Attributes", "Unable to get job attribues",
     ["Get-Jobs", "Get-Job-Attributes"], PROMPTS),
    ("Set-Job-Attributes", "Unable to update job attributes.",
     ["Get-Jobs", "Get-Job-Attributes", "Set-Job-Attributes"],
     PROMPTS + "Number of copies: 2\nSetting job attributes...\n"),
    ("MAC-Set-Job-Attributes", "Unable to set job MAC attributes.",
     ["Get-Jobs", "Get-Job-Attributes", "Set-Job-Attributes", "Get-Job-Attributes",
      "MAC-Set-Job-Attributes"],
     PROMPTS + "Number of copies: 2\nSetting job attributes...\nSetting job MAC attributes...\n"),
    ("MAC-Mark-Job", "Could not send marking command to CUPS.",
     ["Get-Jobs", "Get-Job-Attributes", "Set-Job-Attributes", "Get-Job-Attributes",
      "MAC-Set-Job-Attributes", "Get-Job-Attributes", "MAC-Mark-Job"], PROMPTS + DONE),
])
def test_refused_request_stops_the_dialogue(simserver, operation, message, sent, stdout_tail):
    server = simserver(scenario(faults=[{"operation": operation,
                                         "status": "client-error-not-possible"}]))
    out, err, status = sealprint(server, stdin=ANSWERS)
    assert out.endswith("Select job ID to mark: " + stdout_tail)
    lines = err.splitlines()
    assert len(lines) == 2 and lines[0].startswith("Error while requesting: ")
    assert (lines[1], status) == (message, 1)
    assert server.operations() == sent
    # What succeeded before the refusal stays done; nothing after it happened.
    job = server.job(17)
    assert job.get("mac-job-marked") == [False]
    assert (job.get("mac-inv-num") == ["I"]) == (operation == "MAC-Mark-Job")
    assert 30 not in server.job_ids()


def test_dropped_connection_is_reported(simserver):
    server = simserver(scenario(faults=[{"operation": "MAC-Mark-Job", "action": "close"}]))
    out, err, status = sealprint(server, stdin=ANSWERS)
    lines = err.splitlines()
    assert len(lines) == 2 and lines[0].startswith("Can not do request: ")
    assert lines[0] != "Can not do request: Success"
    assert (lines[1], status) == ("Could not send marking command to CUPS.", 1)
    assert server.job(17)["mac-job-marked"] == [False]


def test_acts_only_on_the_job_it_re_read(simserver):
    # The server describes /jobs/17 as job 99, and job 99 as job 17: the
    # dialogue must not go on to rename or mark anything.
    jobs = [{"id": 17, "name": "a", "owner": "x", "mac-job-mac": "0:0",
             "attributes": [{"name": "job-id", "tag": "integer", "values": [99]}]},
            {"id": 99, "name": "b", "owner": "y", "mac-job-mac": "SECRET:1",
             "attributes": [{"name": "job-id", "tag": "integer", "values": [17]}]}]
    server = simserver({"jobs": jobs})
    out, err, status = sealprint(server, stdin=ANSWERS)
    assert out.endswith("Select job ID to mark: " + PROMPTS)
    assert (err, status) == ("Unable to get job attribues\n", 1)
    assert server.operations() == ["Get-Jobs", "Get-Job-Attributes"]


def test_answers_in_cyrillic_reach_the_server_as_utf8(simserver):
    server = simserver(scenario())
    answers = ["Инв-1", "телефон", "Место", "Отдел^Бухгалтерия"]
    stdin = ("17\n" + "\n".join(answers) + "\n").encode("koi8_r")
    out, err, status = sealprint(server, stdin=stdin, **english("ru_RU.KOI8-R"))
    assert (err, status) == ("", 0)
    assert mac_values(server, 17) == [[a] for a in answers]


def test_control_characters_are_only_hidden_from_the_terminal(simserver):
    name = "evil\x1b[2Jname\u009b"
    server = simserver({"jobs": [{"id": 40, "name": name, "owner": "x\x07",
                                  "mac-job-mac": "SECRET:1"}]})
    out, err, status = sealprint(server, stdin=b"40\nI\nP\nW\nD\n")
    assert "| 40       | x?                           | evil?[2Jname?" in out
    assert "\x1b" not in out and "\x07" not in out and "\u009b" not in out
    assert (err, status) == ("", 0)
    set_request = [r for r in server.requests() if r["operation"] == "Set-Job-Attributes"][0]
    assert attribute(set_request, "job-name")["values"] == [name]
    assert server.job(40)["job-name"] == [name]



def mark_with_sealprint(server):
    result = sealprint(server, "17", stdin=b"A-INV\nA-PHONE\nA-WP\nA\n")
    assert result.status == 0, result.stderr


def mark_with_quillset(server):
    # The accounting values first, as quillset marks no job without them.
    values = ["mac-inv-num=A-INV", "mac-owner-phone=A-PHONE", "mac-workplace-id=A-WP",
              "mac-distribution=A"]
    assert quillset(server, "-j", "17", "-s", " ".join(values)).status == 0
    result = quillset(server, "-m", "-j", "17")
    assert result.status == 0, result.stderr


def release(server):
    assert passed(ipptool(server, "release-job", job=17))


# Operator B has the table; then operator A marks or releases job 17, and
# only then does B choose it and answer.
@pytest.mark.parametrize("first_operator,marked", [
    (mark_with_sealprint, True),          # with values of its own
    (mark_with_quillset, True),           # its values, then the marking command
    (release, False),                     # no longer held
])
def test_second_operator_acts_only_on_a_job_that_still_waits(simserver, first_operator, marked):
    server = simserver(scenario())
    second = Terminal([binary("sealprint")], server.env())
    try:
        second.expect("Select job ID to mark: ")
        first_operator(server)
        before = server.job(17)
        operations = server.operations()
        for line in ["17", "B-INV", "B-PHONE", "B-WP", "B-LIST", "y"]:
            second.type_line(line)
        screen, err, status = second.finish()
    finally:
        second.close()

    assert (err, status) == (b"Job 17 is no longer waiting to be marked\n", 1)
    # All four questions were asked, and nothing was reported done.
    assert all(screen.decode().count(q + " ") == 1 for q in QUESTIONS)
    assert "Number of copies" not in screen.decode()
    # Only the re-read reached the server; what the first operator did stands.
    assert server.operations() == operations + ["Get-Job-Attributes"]
    assert server.job(17) == before
    assert server.job(17)["mac-job-marked"] == [marked]


IPP_MAX_LENGTH = 32767  # bytes of one value, the most libcups sends


@pytest.mark.parametrize("answers,prompts", [
    ([b"x" * (IPP_MAX_LENGTH + 1), b"P", b"W", b"D"], 1),
    ([b"I", b"P", b"W", "ж".encode() * 16384], 4),  # 32768 bytes in UTF-8
    ([b"I", b"P", b"W" * 40000, b"D"], 3),
])
def test_answer_longer_than_a_value_is_refused_before_any_change(simserver, answers, prompts):
    server = simserver(scenario())
    out, err, status = sealprint(server, stdin=b"17\n" + b"\n".join(answers) + b"\n",
                                 LC_ALL="C.UTF-8")
    assert out.endswith("Select job ID to mark: " + "".join(q + " " for q in QUESTIONS[:prompts]))
    assert (err, status) == ("Answer is too long: at most 32767 bytes are allowed\n", 1)
    assert server.operations() == ["Get-Jobs"]
    assert mac_values(server, 17) == [None] * 4


def test_answer_of_the_longest_value_is_sent(simserver):
    server = simserver(scenario())
    longest = "x" * IPP_MAX_LENGTH
    out, err, status = sealprint(server, stdin=("17\n%s\nP\nW\nD\n" % longest).encode())
    assert (err, status) == ("", 0)
    assert mac_values(server, 17) == [[longest], ["P"], ["W"], ["D"]]


def test_control_character_typed_into_an_answer_is_refused(simserver):
    # INV-7, Ctrl-V Escape: the line editor puts the Escape itself into the
    # line, as a terminal without line editing would.
    server = simserver(scenario())
    term = Terminal([binary("sealprint"), "17"], server.env(LC_ALL="C.UTF-8"))
    try:
        term.expect(QUESTIONS[0] + " ")
        term.type_line(b"INV-7\x16\x1b")
        screen, err, status = term.finish()
    finally:
        term.close()
    assert (err, status) == (b"Answer holds a control character (U+001B): nothing was sent\n", 1)
    assert QUESTIONS[1] not in screen.decode()
    assert server.operations() == ["Get-Jobs"]
    assert mac_values(server, 17) == [None] * 4


# (locale, answers after the job number, the character named, questions asked)
CONTROL_ANSWERS = [
    ("C.UTF-8", b"I\nP\tQ\nW\nD\n", "0009", 2),
    ("C.UTF-8", b"I\nP\nW\x7f\nD\n", "007F", 3),
    ("C.UTF-8", b"I\nP\nW\nD\xc2\x9b1\n", "009B", 4),  # C1 CSI, in UTF-8
    ("C", b"\x00I\nP\nW\nD\n", "0000", 1),
]


@pytest.mark.parametrize("locale,answers,code,prompts", CONTROL_ANSWERS)
def test_answer_with_a_control_character_sends_nothing(simserver, locale, answers, code,
                                                       prompts):
    server = simserver(scenario())
    out, err, status = sealprint(server, "17", stdin=answers, **english(locale))
    assert out == "".join(q + " " for q in QUESTIONS[:prompts])
    assert (err, status) == ("Answer holds a control character (U+%s): nothing was sent\n" % code,
                             1)
    assert server.operations() == ["Get-Jobs"]


def test_koi8r_letters_on_c1_bytes_are_no_control_characters(simserver):
    # KOI8-R puts box drawing and U+2321 on 0x80-0x9F: decoded, they are text.
    server = simserver(scenario())
    out, err, status = sealprint(server, "17", stdin=b"I\x9b\x80\nP\nW\nD\n",
                                 **english("ru_RU.KOI8-R"))
    assert (err, status) == ("", 0)
    assert mac_values(server, 17)[0] == ["I\u2321\u2500"]


def test_answers_with_cr_lf_line_ends(simserver):
    server = simserver(scenario())
    out, err, status = sealprint(server, stdin=b"17\r\nINV 1\r\n+7 495\r\nWP\r\na^b\r\n")
    assert (err, status) == ("", 0)
    assert mac_values(server, 17) == [["INV 1"], ["+7 495"], ["WP"], ["a^b"]]

    # A line of nothing but the CR is an empty answer.
    server = simserver(scenario())
    out, err, status = sealprint(server, stdin=b"17\r\nI\r\n\r\nW\r\n")
    assert (err, status) == ("Job owner phone is empty\n", 1)
    assert server.operations() == ["Get-Jobs"]


# (locale, the typed inventory number, the refusal's character set)
INVALID_ANSWERS = [
    ("C.UTF-8", b"\xc0\xaf", "UTF-8"),  # an overlong "/"
    ("ja_JP.EUC-JP", b"\xa4", "EUC-JP"),  # a lead byte alone
]


@pytest.mark.parametrize("locale,typed,charset", INVALID_ANSWERS, ids=["utf-8", "euc-jp"])
def test_an_answer_that_is_no_text_of_the_locale_is_refused(simserver, locale, typed, charset):
    server = simserver(scenario())
    out, err, status = sealprint(server, "17", stdin=typed + b"\nP\nW\nD\n", **english(locale))
    assert (err, status) == ("The answer to 'Enter MAC inventory number:' is not valid text in "
                             "the locale's character set %s; set LC_ALL or LANG to the locale it "
                             "is written in. Nothing was sent.\n" % charset, 1)
    assert "Enter job owner phone:" not in out
    assert server.operations() == ["Get-Jobs"]


def test_an_answer_in_tscii_keeps_its_characters_in_order(simserver, tmp_path):
    # TSCII writes the vowel sign E before its consonant KA; the answer is
    # KA, then the sign, as quillset sends the same bytes.
    subprocess.run(["localedef", "-i", "ta_IN", "-f", "TSCII", str(tmp_path / "ta_IN.TSCII")],
                   capture_output=True, timeout=120)
    if not (tmp_path / "ta_IN.TSCII" / "LC_CTYPE").exists():
        pytest.skip("the ta_IN.TSCII locale cannot be built here")
    server = simserver(scenario())
    result = sealprint(server, "17", stdin=b"\xa6\xb8\nP\nW\nD\n", LOCPATH=str(tmp_path),
                       **english("ta_IN.TSCII"))
    assert (result.stderr, result.status) == (b"", 0)
    assert mac_values(server, 17)[0] == ["\u0b95\u0bc6"]
