"""quillset --json: every read parsed back with a real JSON parser and
compared with what the server sent; requests, statuses and standard error
the same as without it."""

import datetime
import json

import pytest

from quillset import REQUESTED, assert_result, job, own_attributes, quillset
from simserver import accounting

OUT_OF_BAND = {"unsupported", "default", "unknown", "no-value", "not-settable",
               "delete-attribute", "admin-define"}

LONGEST = 32767  # the longest value IPP carries

# Attribute types and awkward values, each sent by the server as job 17's.
CASES = [
    ("x-comma", "textWithoutLanguage", ["a,b,c"]),
    ("x-list-with-comma", "nameWithoutLanguage", ["a,b", "c"]),
    ("x-newlines", "textWithoutLanguage", ["line\nnext\r\nlast\n"]),
    ("x-esc", "textWithoutLanguage", ["\x1b[31mred\x1b[0m\x1b]0;title\x07"]),
    ("x-quotes", "nameWithoutLanguage", ['say "hi" \'there\'']),
    ("x-backslashes", "textWithoutLanguage", ["C:\\path\\", "\\u0041"]),
    ("x-del-c1-separators", "textWithoutLanguage", ["\x7f\u009b2J\u0085\u2028\u2029"]),
    ("x-invalid-utf8", "textWithoutLanguage",
     [{"hex": "41ff42"}, {"hex": "c0af"}, {"hex": "e282"}, {"hex": "e2827a"},
      {"hex": "eda080"}, {"hex": "f4908080"}, {"hex": "80bf"}]),
    ("x-koi8r", "nameWithoutLanguage", [{"hex": "efd4dea3d4"}]),
    ("x-unicode", "nameWithLanguage", ["Отчёт 日本語の文書.txt \U0001f5a8"]),
    ("x-longest", "textWithoutLanguage", ["x" * LONGEST]),
    ("x-longest-multibyte", "textWithoutLanguage", ["я" * (LONGEST // 2)]),
    ("x-two-longest", "keyword", ["k" * LONGEST, "l" * LONGEST]),
    ("x-empty", "textWithoutLanguage", [""]),
    ("x-empties", "keyword", ["", "a4", ""]),
    ("x-language", "textWithLanguage", ["Bericht"]),
    ("x-octets", "octetString", [{"hex": "00ff41"}]),
    ("x-integer", "integer", [5]),
    ("x-integers", "integer", [-2147483648, 0, 2147483647]),
    ("x-enum", "enum", [5]),
    ("x-enums", "enum", [3, 4, 9]),
    ("x-boolean", "boolean", [False]),
    ("x-booleans", "boolean", [True, False]),
    ("x-range", "rangeOfInteger", [[1, 999]]),
    ("x-ranges", "rangeOfInteger", [[-5, 5], [7, 7]]),
    ("x-resolution", "resolution", [[600, 600, "dpi"]]),
    ("x-resolutions", "resolution", [[118, 236, "dpcm"], [300, 300, "dpcm"]]),
    ("x-date", "dateTime", [1704164645]),
    ("x-dates", "dateTime", [0, 2147483647]),
    ("x-collection", "collection", [[
        {"name": "media-size", "tag": "collection", "values": [[
            {"name": "x-dimension", "tag": "integer", "values": [21000]},
            {"name": "y-dimension", "tag": "integer", "values": [29700]}]]},
        {"name": "media-type", "tag": "keyword", "values": ["stationery"]},
        {"name": "media-color", "tag": "no-value"},
        {"name": "media-info", "tag": "textWithoutLanguage", "values": ["a,b\n\x1b", "c"]}]]),
    ("x-collections", "collection", [
        [{"name": "a", "tag": "integer", "values": [1]}],
        [{"name": "a", "tag": "integer", "values": [2, 3]}]]),
    ("x-no-value", "no-value", []),
    ("x-unknown", "unknown", []),
    ("x-unsupported", "unsupported", []),
    ("x-uri", "uri", ["ipp://localhost/jobs/17?a=1&b=%20"]),
    ("x-scheme", "uriScheme", ["ipps"]),
    ("x-charset", "charset", ["utf-8"]),
    ("x-language-tag", "naturalLanguage", ["de-de"]),
    ("x-mime", "mimeMediaType", ["application/pdf"]),
]


def scenario(jobs=None, **extra):
    attributes = [{"name": name, "tag": tag, "values": values} if values
                  else {"name": name, "tag": tag} for name, tag, values in CASES]
    base = {
        "printers": [{"name": "office", "attributes": attributes}],
        "jobs": jobs if jobs is not None else [{
            "id": 17, "printer": "office", "name": "report.odt", "owner": "alice",
            "job-k-octets": 10, "state": 4, "copies": 1, "mac-job-mac": "SECRET:1",
            "mac-job-marked": False, "mac-job-origin": 0, "attributes": attributes}],
    }
    base.update(extra)
    return base


def text_of(value):
    """A string value of the server as quillset writes it: its bytes as
    UTF-8, each invalid sequence as U+FFFD."""
    if isinstance(value, dict):
        return bytes.fromhex(value["hex"]).decode("utf-8", errors="replace")
    return value


def expected_value(tag, value):
    if tag in ("integer", "enum", "boolean"):
        return value
    if tag == "rangeOfInteger":
        return {"lower": value[0], "upper": value[1]}
    if tag == "resolution":
        return {"xres": value[0], "yres": value[1], "units": value[2]}
    if tag == "dateTime":
        moment = datetime.datetime.fromtimestamp(value, datetime.timezone.utc)
        return moment.strftime("%Y-%m-%dT%H:%M:%SZ")
    if tag == "collection":
        return {member["name"]: expected(member) for member in value}
    return text_of(value)


def expected(body):
    """What quillset writes for an attribute as the server's state holds it
    ({"tag", "values"}): the value, an array of several, null out of band."""
    if body["tag"] in OUT_OF_BAND:
        return None
    values = [expected_value(body["tag"], v) for v in body["values"]]
    return values[0] if len(values) == 1 else values


def held_attributes(server, kind):
    """The attributes of job 17 ("jobs") or printer office ("printers") as
    the server holds them, in order."""
    key, wanted = ("id", 17) if kind == "jobs" else ("name", "office")
    for item in server.state()[kind]:
        if item[key] == wanted:
            return item["attributes"]
    raise AssertionError("not held")


def parsed(result):
    # A strict decode: the document is valid UTF-8, whatever the locale.
    return json.loads(result.stdout.decode("utf-8"))


@pytest.fixture
def server(simserver):
    return simserver(scenario())


def test_every_job_attribute_reads_back_as_the_server_sent_it(server):
    result = quillset(server, "--json", "-j", "17")
    assert (result.stderr, result.status) == (b"", 0)
    document = parsed(result)
    held = held_attributes(server, "jobs")
    # The job's own attributes only, in the server's order: no charset or
    # language of the operation group.
    assert list(document) == list(held)
    for name, body in held.items():
        assert document[name] == expected(body), name
    assert {name for name, _, _ in CASES} <= set(document)


def test_every_printer_attribute_reads_back_as_the_server_sent_it(server):
    result = quillset(server, "--json", "-p", "office")
    assert (result.stderr, result.status) == (b"", 0)
    document = parsed(result)
    held = held_attributes(server, "printers")
    # The server adds counts and clocks of its own to what it holds, and
    # answers these held ones as they are at the time of asking.
    live = {"printer-current-time", "printer-up-time", "queued-job-count",
            "uri-authentication-supported"}
    assert [n for n in document if n in held] == list(held)
    for name, body in held.items():
        if name not in live:
            assert document[name] == expected(body), name
    assert "attributes-charset" not in document


@pytest.mark.parametrize("name, value", [
    ("x-list-with-comma", ["a,b", "c"]),
    ("x-comma", "a,b,c"),
    ("x-esc", "\x1b[31mred\x1b[0m\x1b]0;title\x07"),
    ("x-invalid-utf8", ["A\ufffdB", "\ufffd\ufffd", "\ufffd", "\ufffdz", "\ufffd" * 3,
                        "\ufffd" * 4, "\ufffd" * 2]),
    ("x-koi8r", "\ufffd\ufffd\u07a3\ufffd"),
    ("x-octets", "\x00\ufffdA"),
    ("x-enum", 5),
    ("x-date", "2024-01-02T03:04:05Z"),
    ("x-dates", ["1970-01-01T00:00:00Z", "2038-01-19T03:14:07Z"]),
    ("x-no-value", None),
    ("x-collections", [{"a": 1}, {"a": [2, 3]}]),
    ("x-longest", "x" * LONGEST),
])
def test_awkward_values_spelled_out(server, name, value):
    """The expectations above written by hand, so that the conversion of the
    test itself cannot hide a fault."""
    result = quillset(server, "--json", "-j", "17", "-q", name)
    assert (result.stderr, result.status) == (b"", 0)
    assert parsed(result) == {name: value}


def test_controls_are_escaped_never_written_raw(server):
    out = quillset(server, "--json", "-j", "17").stdout
    assert b"\x1b" not in out and b"\x07" not in out and b"\x7f" not in out
    assert b"\xc2\x9b" not in out and b"\xc2\x85" not in out
    assert b"\xe2\x80\xa8" not in out and b"\xe2\x80\xa9" not in out
    assert b'"\\u001b[31mred' in out
    # Every line of the document is a line of JSON, not of a server's value.
    assert all(line.strip() for line in out.split(b"\n")[:-1])


@pytest.mark.parametrize("locale", ["C", "de_DE.UTF-8", "ru_RU.KOI8-R", "ja_JP.EUC-JP"])
def test_the_same_utf8_document_in_every_locale(server, locale):
    reference = quillset(server, "--json", "-j", "17", LC_ALL="C.UTF-8")
    result = quillset(server, "--json", "-j", "17", LC_ALL=locale)
    assert (result.stderr, result.status) == (b"", 0)
    assert result.stdout == reference.stdout
    parsed(result)
    if not locale.endswith("UTF-8"):
        # The locale is in force: the text output of the same value differs.
        text = quillset(server, "-j", "17", "-q", "x-unicode", LC_ALL=locale)
        assert text.stdout != quillset(server, "-j", "17", "-q", "x-unicode",
                                       LC_ALL="C.UTF-8").stdout


NOT_IN_ANSWER = ('Attribute "%s" is not in the server\'s answer: misspelt, not held, or not '
                 'shown to this user\n')


def test_query_names_keep_the_servers_order_and_unsent_ones_are_left_out(server):
    result = quillset(server, "--json", "-j", "17", "-q", "x-enum", "-q", "job-name",
                      "-q", "no-such-attribute", "-q", "job-id", "-q", "attributes-charset")
    # The name the answer lacks is said on standard error, as without --json.
    assert (result.err, result.status) == (NOT_IN_ANSWER % "no-such-attribute", 0)
    document = parsed(result)
    order = [n for n in held_attributes(server, "jobs")
             if n in ("x-enum", "job-name", "job-id")]
    assert list(document) == order
    assert document == {"x-enum": 5, "job-name": "report.odt", "job-id": 17}
    assert_result(quillset(server, "--json", "-j", "17", "-q", "nothing"), 0, stdout="{}\n",
                  stderr=NOT_IN_ANSWER % "nothing")


def requests(server):
    return [(r["http_status"], r["operation"], r["resource"], own_attributes(r))
            for r in server.requests(include_challenges=True)]


@pytest.mark.parametrize("args, fault", [
    (["-j", "17"], None),
    (["-j", "17", "-q", "job-name"], None),
    (["-p", "office"], None),
    (["-l"], None),
    (["-j", "17", "-s", "job-name=final", "-s", "mac-inv-num=7"], None),
    (["-p", "office", "-s", "printer-info=Front"], None),
    (["-j", "99"], None),
    (["-p", "nowhere"], None),
    (["-j", "17"], "Get-Job-Attributes"),
    (["-l"], "Get-Jobs"),
    (["-j", "17", "-m"], "MAC-Mark-Job"),
])
def test_requests_statuses_and_errors_as_without_it(simserver, args, fault):
    faults = [{"operation": fault, "status": "client-error-forbidden"}] if fault else []
    server = simserver(scenario(faults=faults))
    text = quillset(server, *args)
    sent = requests(server)
    with_json = quillset(server, *args, "--json")
    assert with_json.stderr == text.stderr
    assert with_json.status == text.status
    assert requests(server)[len(sent):] == sent
    if text.stdout == b"":
        assert with_json.stdout == b""          # updates and failures write nothing
    else:
        parsed(with_json)


def listed(job_id, owner="alice", name=None, size=1024):
    return {"id": job_id, "owner": owner, "name": "job%d" % job_id if name is None else name,
            "size": size}


@pytest.mark.parametrize("jobs", [[], [job(20, state=3), job(21, state=9)]])
def test_list_with_no_held_job(simserver, jobs):
    server = simserver({"jobs": jobs})
    result = quillset(server, "--json", "-l")
    assert_result(result, 0, stdout=(
        '{\n  "waiting-to-be-printed": [],\n  "waiting-to-be-marked": []\n}\n'))
    # One page of the jobs not completed, none of them held.
    [request] = server.requests()
    assert own_attributes(request)[0] == ("operation", "requested-attributes", "keyword",
                                          REQUESTED)
    assert own_attributes(request)[3:] == [
        ("operation", "first-index", "integer", [1]),
        ("operation", "limit", "integer", [500])]


def test_list_with_one_job_whole_and_uncut(simserver):
    owner = "Владимир-" + "o" * 60
    name = "日本語の文書 " + "n" * 300 + "\n\x1b[2J"
    server = simserver({"jobs": [job(1234567890, owner=owner, name=name,
                                     **{"job-k-octets": 104857600,
                                        "mac-job-mac": "SECRET:1"})]})
    result = quillset(server, "--json", "-l")
    assert (result.stderr, result.status) == (b"", 0)
    assert parsed(result) == {
        "waiting-to-be-printed": [],
        "waiting-to-be-marked": [listed(1234567890, owner, name, 104857600 * 1024)]}


def test_list_both_groups_and_private_names_as_null(simserver):
    server = simserver({"jobs": [
        job(17, **{"mac-job-mac": "SECRET:1", "mac-job-marked": False}),
        job(18, **{"mac-job-mac": "SECRET:1", "mac-job-marked": True}),
        job(19, owner="", name=None),
        job(20, **{"mac-job-mac": "0:0:0x0:0x0!:", "mac-job-marked": False}),
        job(21, state=5),
        job(22, owner=None, name="", **{"mac-job-mac": "TOP:2"}),
    ]})
    result = quillset(server, "--json", "-l")
    assert (result.stderr, result.status) == (b"", 0)
    assert parsed(result) == {
        "waiting-to-be-printed": [listed(18), {"id": 19, "owner": None, "name": None,
                                               "size": 1024}, listed(20)],
        "waiting-to-be-marked": [listed(17),
                                 {"id": 22, "owner": None, "name": None, "size": 1024}]}


def test_list_of_ten_thousand_jobs(simserver):
    jobs = []
    for i in range(1, 10001):
        label = {0: "0:0", 1: "SECRET:1", 2: "SECRET:2"}[i % 3]
        jobs.append({"id": i, "owner": "user%d" % (i % 7), "name": "job, \"%d\"\n" % i,
                     "job-k-octets": i, "mac-job-mac": label, "mac-job-marked": i % 6 == 2})
    server = simserver({"jobs": jobs})
    result = quillset(server, "--json", "-l", timeout=300)
    assert (result.stderr, result.status) == (b"", 0)
    document = parsed(result)

    def entry(j):
        return {"id": j["id"], "owner": j["owner"], "name": j["name"],
                "size": j["job-k-octets"] * 1024}
    marking = [entry(j) for j in jobs if j["mac-job-mac"] != "0:0" and not j["mac-job-marked"]]
    printing = [entry(j) for j in jobs if j["mac-job-mac"] == "0:0" or j["mac-job-marked"]]
    assert document == {"waiting-to-be-printed": printing, "waiting-to-be-marked": marking}
    assert len(printing) + len(marking) == 10000


MARKING = {
    "jobs": [accounting(job(17, **{"mac-job-mac": "SECRET:1", "mac-job-marked": False})),
             accounting(job(18, **{"mac-job-mac": "SECRET:1", "mac-job-origin": 99})),
             job(19, state=9, **{"mac-job-origin": 17})],
    "marking": {"17": [{"id": 30, "name": "report (1)", "owner": "alice",
                        "job-k-octets": 2, "mac-job-mac": "SECRET:1"},
                       {"id": 31, "name": "report (2)", "owner": "",
                        "job-k-octets": 3, "mac-job-mac": "0:0"}]},
}


def test_mark_writes_the_marked_job_and_the_jobs_derived_from_it(simserver):
    server = simserver(MARKING)
    result = quillset(server, "--json", "-m", "-j", "17")
    assert (result.stderr, result.status) == (b"", 0)
    # Held jobs whose origin is the marked job; not job 18 (another origin)
    # nor job 19 (no longer held).
    assert parsed(result) == {"marked": 17, "derived": [
        listed(30, name="report (1)", size=2048),
        {"id": 31, "owner": None, "name": "report (2)", "size": 3072}]}
    # The held jobs as a listing reads them: a page.
    check, mark, page = server.requests()
    assert check["operation"] == "Get-Job-Attributes"
    assert mark["operation"] == "MAC-Mark-Job"
    assert page["operation"] == "Get-Jobs"
    assert own_attributes(page)[0] == ("operation", "requested-attributes", "keyword",
                                       REQUESTED)
    assert server.job(17)["mac-job-marked"] == [True]


def test_mark_that_derives_nothing(simserver):
    server = simserver(dict(MARKING, marking={}))
    result = quillset(server, "--json", "-m", "-j", "18")
    assert_result(result, 0, stdout='{\n  "marked": 18,\n  "derived": []\n}\n')


def test_mark_done_but_derived_jobs_unread(simserver):
    server = simserver(dict(MARKING, faults=[{"operation": "Get-Jobs",
                                              "status": "server-error-internal-error"}]))
    result = quillset(server, "--json", "-m", "-j", "17")
    assert result.status == 2
    assert result.err.startswith("Error while requesting: ") and result.err.count("\n") == 1
    # The marking is done; the list is unknown, not empty.
    assert parsed(result) == {"marked": 17, "derived": None}
    assert server.job(17)["mac-job-marked"] == [True]


def test_set_writes_nothing(server):
    assert_result(quillset(server, "--json", "-j", "17", "-s", "job-name=final"), 0)
    assert server.job(17)["job-name"] == ["final"]
