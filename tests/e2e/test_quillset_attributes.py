"""quillset's attribute actions: the requests that reach the server, the
"name=value" lines, updates of jobs and printers, and refusals."""

import re

import pytest

from quillset import assert_result, own_attributes, quillset

USER = ("operation", "requesting-user-name", "nameWithoutLanguage", ["operator"])
JOB_URI = ("operation", "job-uri", "uri", ["ipp://localhost/jobs/17"])


def scenario(**extra):
    base = {
        "printers": [{"name": "office", "attributes": [
            {"name": "printer-info", "tag": "textWithoutLanguage", "values": ["Office"]},
            {"name": "printer-supply", "tag": "octetString",
             "values": ["index=1;class=supplyThatIsConsumed;level=80;"]},
            {"name": "marker-levels", "tag": "integer", "values": [80, 15]},
            {"name": "media-ready", "tag": "keyword", "values": ["", "a4", "", "letter"]},
            {"name": "copies-supported", "tag": "rangeOfInteger", "values": [[1, 999], [5, 7]]},
            {"name": "printer-is-accepting-jobs", "tag": "boolean", "values": [True]},
            {"name": "printer-state-change-date-time", "tag": "dateTime",
             "values": [1704164645]},
            {"name": "printer-alert", "tag": "octetString", "values": [{"hex": "1b5b326a00ff"}]},
            {"name": "printer-geo-location", "tag": "unknown"},
        ]}],
        "jobs": [{"id": 17, "printer": "office", "name": "report.odt", "owner": "alice",
                  "job-k-octets": 10, "state": 4, "copies": 1, "mac-job-mac": "SECRET:1",
                  "mac-job-marked": False, "mac-job-origin": 0}],
    }
    base.update(extra)
    return base


@pytest.fixture
def server(simserver):
    return simserver(scenario())


def test_job_attributes_request_and_output(server):
    result = quillset(server, "-j", "17")
    assert result.status == 0
    assert result.stderr == b""
    lines = result.out.splitlines()
    # Everything with a value, in the server's order, operation attributes first.
    assert lines[0] == "attributes-charset=utf-8"
    assert lines[1].startswith("attributes-natural-language=")
    for line in ["job-id=17", "job-name=report.odt", "job-originating-user-name=alice",
                 "job-state=4", "job-k-octets=10", "copies=1", "mac-job-mac=SECRET:1",
                 "mac-job-marked=false", "mac-job-origin=0",
                 "job-uri=ipp://localhost:%d/jobs/17" % server.port]:
        assert line in lines

    [request] = server.requests()
    assert request["operation"] == "Get-Job-Attributes"
    assert request["resource"] == "/jobs"
    assert own_attributes(request) == [JOB_URI, USER]


def test_query_names_filter_in_the_servers_order(server):
    result = quillset(server, "-j", "17", "-q", "mac-job-marked", "-q", "job-name",
                      "-q", "job-name", "-q", "no-such-attribute", "-q", "job-id")
    all_lines = quillset(server, "-j", "17").out.splitlines()
    expected = [l for l in all_lines
                if l.split("=")[0] in ("mac-job-marked", "job-name", "job-id")]
    assert len(expected) == 3
    # The name the answer lacks is said on standard error only.
    assert_result(result, 0, stdout="".join(l + "\n" for l in expected),
                  stderr='Attribute "no-such-attribute" is not in the server\'s answer: misspelt, '
                         'not held, or not shown to this user\n')


def test_query_for_a_missing_name_prints_nothing_and_names_it(server):
    assert_result(quillset(server, "-j", "17", "-q", "nothing-like-it"), 0,
                  stderr='Attribute "nothing-like-it" is not in the server\'s answer: misspelt, '
                         'not held, or not shown to this user\n')


def test_printer_attributes_every_value_kind(server):
    result = quillset(server, "-p", "office", "-q", "printer-info", "-q", "printer-supply",
                      "-q", "marker-levels", "-q", "media-ready", "-q", "copies-supported",
                      "-q", "printer-is-accepting-jobs", "-q", "printer-state-change-date-time",
                      "-q", "printer-alert", "-q", "printer-geo-location")
    # In the server's order: cupsd's for the queue's own attributes (the
    # scenario's take their places), then the scenario's others.
    assert_result(result, 0, stdout=(
        "printer-is-accepting-jobs=true\n"
        "printer-info=Office\n"
        "copies-supported=1-999,5-7\n"
        "printer-supply=index=1;class=supplyThatIsConsumed;level=80;\n"
        "marker-levels=80,15\n"
        "media-ready=a4,,letter\n"
        "printer-alert=?[2j??\n"),
        # The values without a text form are named, with where to see them.
        stderr='Attribute "printer-geo-location" has no text form (unknown); --json shows it\n'
               'Attribute "printer-state-change-date-time" has no text form (dateTime); --json '
               'shows it\n')

    [request] = server.requests()
    assert request["operation"] == "Get-Printer-Attributes"
    assert request["resource"] == "/"
    assert own_attributes(request) == [
        ("operation", "printer-uri", "uri", ["ipp://localhost:%d/printers/office" % server.port]),
        USER]


def test_printer_attributes_without_query_start_with_the_operation_group(server):
    result = quillset(server, "-p", "office", "-j", "17", "-l")
    assert result.status == 0 and result.stderr == b""
    lines = result.out.splitlines()
    assert lines[0] == "attributes-charset=utf-8"
    assert "printer-info=Office" in lines
    assert server.operations() == ["Get-Printer-Attributes"]


def test_untrusted_values_cannot_forge_lines(simserver):
    forged = "report\njob-state=9\nmac-job-marked=true"
    server = simserver(scenario(jobs=[{
        "id": 17, "name": forged, "owner": "\x1b]0;pwned\x07eve", "state": 4,
        "attributes": [{"name": "job-description", "tag": "textWithoutLanguage",
                        "values": [{"hex": "41c29b3332c2a0ff42"}]}]}]))
    result = quillset(server, "-j", "17", "-q", "job-name", "-q", "job-originating-user-name",
                      "-q", "job-description", "-q", "job-state", LC_ALL="C.UTF-8")
    out = result.out
    assert_result(result, 0, stdout=out)
    lines = out.splitlines()
    assert "job-name=report?job-state=9?mac-job-marked=true" in lines
    assert "job-originating-user-name=?]0;pwned?eve" in lines
    assert "job-description=A?32\u00a0?B" in lines
    assert "job-state=4" in lines
    assert len(lines) == 4


def test_set_job_attributes(server):
    result = quillset(server, "-j", "17", "-s", "job-name=final copies=3")
    assert_result(result, 0)
    [request] = server.requests()
    assert request["operation"] == "Set-Job-Attributes"
    assert request["resource"] == "/jobs"
    attrs = own_attributes(request)
    assert attrs[:2] == [JOB_URI, USER]
    sent = {a[1]: a for a in attrs[2:]}
    assert sent["copies"][2:] == ("integer", [3])
    assert sent["job-name"][3] == ["final"]
    assert set(sent) == {"copies", "job-name"}
    job = server.job(17)
    assert job["job-name"] == ["final"]
    assert job["copies"] == [3]


def test_mac_options_go_into_the_job_group_as_text(server):
    result = quillset(server, "-j", "17", "-s", "mac-owner-phone='555 0100' mac-inv-num=77",
                      "-s", "mac-distribution=a,b")
    assert_result(result, 0)
    [request] = server.requests()
    assert request["operation"] == "MAC-Set-Job-Attributes"
    assert request["operation_id"] == 0x5000
    assert request["resource"] == "/jobs"
    # In the option list's order (cupsParseOptions keeps it sorted by name).
    assert own_attributes(request) == [
        JOB_URI, USER,
        ("job", "mac-distribution", "textWithoutLanguage", ["a,b"]),
        ("job", "mac-inv-num", "textWithoutLanguage", ["77"]),
        ("job", "mac-owner-phone", "textWithoutLanguage", ["555 0100"]),
    ]
    job = server.job(17)
    assert job["mac-inv-num"] == ["77"]
    assert job["mac-owner-phone"] == ["555 0100"]


def test_both_kinds_send_both_requests_general_first(server):
    result = quillset(server, "-s", "mac-inv-num=5", "-j", "17", "-s", "copies=2")
    assert_result(result, 0)
    general, mac = server.requests()
    assert general["operation"] == "Set-Job-Attributes"
    assert [a[1] for a in own_attributes(general)[2:]] == ["copies"]
    assert mac["operation"] == "MAC-Set-Job-Attributes"
    assert own_attributes(mac)[2:] == [("job", "mac-inv-num", "textWithoutLanguage", ["5"])]
    assert server.job(17)["copies"] == [2]
    assert server.job(17)["mac-inv-num"] == ["5"]


def test_an_argument_beginning_with_mac_carries_all_its_options(server):
    # The server stores only mac- attributes there and answers the others
    # as unsupported: named, and the status stays that of the request.
    assert_result(quillset(server, "-j", "17", "-s", "mac-inv-num=5 copies=4"), 0,
                  stderr='The server did not set attribute "copies": not supported\n')
    [request] = server.requests()
    assert request["operation"] == "MAC-Set-Job-Attributes"
    assert [a[1] for a in own_attributes(request)[2:]] == ["copies", "mac-inv-num"]
    assert (server.job(17)["copies"], server.job(17)["mac-inv-num"]) == ([1], ["5"])


def test_query_after_set_prints_and_set_after_query_sets(server):
    result = quillset(server, "-j", "17", "-s", "copies=2", "-q", "copies")
    assert_result(result, 0, stdout="copies=1\n")
    assert server.operations() == ["Get-Job-Attributes"]

    result = quillset(server, "-j", "17", "-q", "copies", "-s", "copies=2")
    assert_result(result, 0)
    assert server.operations()[1:] == ["Set-Job-Attributes"]


def test_first_update_failing_does_not_stop_the_second(simserver):
    server = simserver(scenario(faults=[{"operation": "Set-Job-Attributes",
                                         "status": "client-error-not-possible"}]))
    result = quillset(server, "-j", "17", "-s", "copies=2", "-s", "mac-inv-num=9")
    assert result.status == 2
    assert result.stdout == b""
    assert result.err.startswith("Error while requesting: ")
    assert result.err.count("\n") == 1
    assert server.operations() == ["Set-Job-Attributes", "MAC-Set-Job-Attributes"]
    assert server.job(17)["mac-inv-num"] == ["9"]


def test_printer_update(server):
    result = quillset(server, "-p", "office", "-s", "printer-location='Room 4'",
                      "-s", "printer-info=Front")
    assert_result(result, 0)
    # First the question whether the printer exists: an update never creates one.
    [question, request] = server.requests()
    assert question["operation"] == "Get-Printer-Attributes"
    assert own_attributes(question) == [
        ("operation", "printer-uri", "uri", ["ipp://localhost:%d/printers/office" % server.port]),
        USER,
        ("operation", "requested-attributes", "keyword", ["printer-name"]),
    ]
    assert request["operation"] == "CUPS-Add-Modify-Printer"
    assert request["resource"] == "/"
    assert own_attributes(request) == [
        ("operation", "printer-uri", "uri", ["ipp://localhost:%d/printers/office" % server.port]),
        USER,
        ("printer", "printer-info", "textWithoutLanguage", ["Front"]),
        ("printer", "printer-location", "textWithoutLanguage", ["Room 4"]),
    ]
    assert server.printer("office")["printer-info"] == ["Front"]


def test_printer_update_names_every_option_it_cannot_send(server):
    result = quillset(server, "-p", "office", "-s", "printer-info=Front copies=2 job-name=x",
                      "-s", "mac-inv-num=1 mac-x=2")
    assert_result(result, 2, stderr=(
        'Option "copies" is not a printer attribute and was not sent\n'
        'Option "job-name" is not a printer attribute and was not sent\n'
        'Option "mac-inv-num" is not a printer attribute and was not sent\n'
        'Option "mac-x" is not a printer attribute and was not sent\n'
        "No printer attribute to set; nothing was sent\n"))
    # The general list still went, with what it could carry; the mac- list
    # put nothing into its request and was not sent at all.
    [question, request] = server.requests()
    assert question["operation"] == "Get-Printer-Attributes"
    assert [a[1] for a in own_attributes(request)[2:]] == ["printer-info"]


def test_printer_update_with_only_mac_options_sends_nothing(server):
    result = quillset(server, "-p", "office", "-s", "mac-inv-num=1")
    assert_result(result, 2, stderr=(
        'Option "mac-inv-num" is not a printer attribute and was not sent\n'
        "No printer attribute to set; nothing was sent\n"))
    assert server.requests(include_challenges=True) == []


NOT_JOB = 'Option "%s" is not a job attribute and was not sent\n'
NOTHING = "No job attribute to set; nothing was sent\n"


@pytest.mark.parametrize("sets, stderr", [
    (["job-id=5"], NOT_JOB % "job-id" + NOTHING),
    (["printer-info=x job-state=3"], NOT_JOB % "job-state" + NOT_JOB % "printer-info" + NOTHING),
    # Not even the mac- list goes when the other carries nothing.
    (["printer-info=x", "mac-inv-num=1"], NOT_JOB % "printer-info" + NOTHING),
])
def test_job_update_that_would_carry_nothing_sends_nothing(server, sets, stderr):
    args = ["-j", "17"]
    for value in sets:
        args += ["-s", value]
    assert_result(quillset(server, *args), 2, stderr=stderr)
    assert server.requests(include_challenges=True) == []
    assert "mac-inv-num" not in server.job(17)


def test_job_update_names_what_it_leaves_out_and_sends_the_rest(server):
    result = quillset(server, "-j", "17", "-s", "job-name=final printer-info=x")
    assert_result(result, 0, stderr=NOT_JOB % "printer-info")
    [request] = server.requests()
    assert [a[1] for a in own_attributes(request)[2:]] == ["job-name"]
    assert server.job(17)["job-name"] == ["final"]


LIMIT = 32767  # the longest value libcups writes


@pytest.mark.parametrize("args, stderr", [
    (["-j", "17", "-s", "job-name=" + "x" * (LIMIT + 1)],
     'Value of option "job-name" is longer than 32767 bytes: nothing was sent\n'),
    # Checked before the first request, so the other list is not sent either.
    (["-j", "17", "-s", "copies=2", "-s", "mac-inv-num=" + "7" * (LIMIT + 1)],
     'Value of option "mac-inv-num" is longer than 32767 bytes: nothing was sent\n'),
    (["-j", "17", "-s", "mac-" + "n" * LIMIT + "=1"],
     "Option name longer than 32767 bytes: nothing was sent\n"),
    (["-p", "office", "-s", "printer-info=" + "i" * (LIMIT + 1)],
     'Value of option "printer-info" is longer than 32767 bytes: nothing was sent\n'),
])
def test_values_longer_than_ipp_allows_are_refused_before_sending(server, args, stderr):
    assert_result(quillset(server, *args), 2, stderr=stderr)
    assert server.requests(include_challenges=True) == []
    assert server.job(17)["copies"] == [1]


def test_a_value_of_the_longest_length_is_sent(server):
    assert_result(quillset(server, "-j", "17", "-s", "mac-inv-num=" + "7" * LIMIT), 0)
    assert server.job(17)["mac-inv-num"] == ["7" * LIMIT]


@pytest.mark.parametrize("args, operation", [
    (["-j", "17"], "Get-Job-Attributes"),
    (["-j", "17", "-s", "copies=2"], "Set-Job-Attributes"),
    (["-j", "17", "-s", "mac-inv-num=2"], "MAC-Set-Job-Attributes"),
    (["-p", "office"], "Get-Printer-Attributes"),
    (["-p", "office", "-s", "printer-info=x"], "CUPS-Add-Modify-Printer"),
])
def test_refusals(simserver, args, operation):
    server = simserver(scenario(faults=[{"operation": operation,
                                         "status": "client-error-forbidden"}]))
    result = quillset(server, *args)
    assert result.status == 2
    assert result.stdout == b""
    # The text is the library's, from the status the server gave.
    assert re.fullmatch(r"Error while requesting: .*forbidden.*\n", result.err, re.I)
    earlier = ["Get-Printer-Attributes"] if operation == "CUPS-Add-Modify-Printer" else []
    assert server.operations() == earlier + [operation]


def test_unknown_job_and_printer(server):
    result = quillset(server, "-j", "99")
    assert result.status == 2 and result.stdout == b""
    assert result.err.startswith("Error while requesting: ")
    result = quillset(server, "-p", "nowhere", "-q", "printer-info")
    assert result.status == 2 and result.stdout == b""
    assert result.err.startswith("Error while requesting: ")


def test_connection_closed_without_answer(simserver):
    server = simserver(scenario(faults=[{"operation": "Get-Job-Attributes", "action": "close"}]))
    result = quillset(server, "-j", "17")
    assert result.status == 2
    assert result.stdout == b""
    err = result.err
    assert err.startswith("Error while requesting: ") and err.count("\n") == 1
    assert err != "Error while requesting: Success\n"


def test_printer_name_too_long_for_the_uri(server):
    result = quillset(server, "-p", "p" * 1100, "-q", "printer-info")
    assert_result(result, 2, stderr="Error while requesting: URI too large\n")
    assert server.requests(include_challenges=True) == []


def test_a_stalled_server_times_out(simserver):
    """The server answers the headers and then nothing: the request fails
    through the one message instead of blocking for ever."""
    server = simserver(scenario(faults=[{"operation": "Get-Job-Attributes", "action": "stall",
                                         "seconds": 600}]))
    result = quillset(server, "-j", "17", timeout=60, PRINTSERVER_TEST_WAIT_SECONDS="2")
    assert result.status == 2
    assert result.stdout == b""
    err = result.err
    assert err.startswith("Error while requesting: ") and err.count("\n") == 1
    # The system's text for what happened, never the stale "Success".
    assert err != "Error while requesting: Success\n"


def test_printer_update_never_creates_a_printer(server):
    result = quillset(server, "-p", "nosuch", "-s", "printer-info=x")
    assert_result(result, 2,
                  stderr='Printer "nosuch" does not exist on the server; no attribute was set\n')
    assert server.operations() == ["Get-Printer-Attributes"]
    assert quillset(server, "-p", "nosuch", "-q", "printer-info").status == 2


@pytest.mark.parametrize("length", [511, 512, 4095, LIMIT])
def test_every_value_prints_whole(simserver, length):
    value = "".join(chr(ord("a") + i % 26) for i in range(length))
    server = simserver(scenario(jobs=[{"id": 17, "attributes": [
        {"name": "mac-inv-num", "tag": "textWithoutLanguage", "values": [value]},
        {"name": "mac-list", "tag": "nameWithoutLanguage", "values": [value, "b" * LIMIT]}]}]))
    result = quillset(server, "-j", "17", "-q", "mac-inv-num", "-q", "mac-list")
    assert_result(result, 0, stdout="mac-inv-num=%s\nmac-list=%s,%s\n" % (value, value, "b" * LIMIT))


def test_printer_supply_alone_prints_whole(server):
    printer = quillset(server, "-p", "office", "-q", "printer-supply")
    assert_result(printer, 0, stdout="printer-supply=index=1;class=supplyThatIsConsumed;level=80;\n")


def test_each_unsupported_attribute_of_an_update_is_named(simserver):
    server = simserver(scenario())
    result = quillset(server, "-j", "17", "-s", "mac-inv-num=5 job-name=x job-priority=7")
    assert result.status == 0
    assert result.err == ('The server did not set attribute "job-name": not supported\n'
                          'The server did not set attribute "job-priority": not supported\n')
    assert server.job(17)["job-name"] == ["report.odt"]


def test_every_typed_text_goes_out_in_utf8(server):
    # In KOI8-R "Отчёт" is EF D4 DE A3 D4; each request declares utf-8.
    koi8 = "Отчёт".encode("koi8_r")
    result = quillset(server, "-u", koi8, "-j", "17", "-s", b"mac-inv-num=" + koi8,
                      LC_ALL="ru_RU.KOI8-R")
    assert (result.stdout, result.stderr, result.status) == (b"", b"", 0)
    result = quillset(server, "-u", koi8, "-p", koi8, "-q", koi8, LC_ALL="ru_RU.KOI8-R")
    assert result.status == 2  # no such printer
    update, query = server.requests()
    for request in (update, query):
        assert request["attributes"][0]["values"] == ["utf-8"]
        assert own_attributes(request)[1] == (
            "operation", "requesting-user-name", "nameWithoutLanguage", ["Отчёт"])
    assert own_attributes(update)[2][1:] == ("mac-inv-num", "textWithoutLanguage", ["Отчёт"])
    assert own_attributes(query)[0][3] == [
        "ipp://localhost:%d/printers/%%D0%%9E%%D1%%82%%D1%%87%%D1%%91%%D1%%82" % server.port]
    assert server.job(17)["mac-inv-num"] == ["Отчёт"]
