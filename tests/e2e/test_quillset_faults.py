"""Faults of the server during each request of quillset: refusals of every
error class, a connection closed before the request was carried out, during
its answer and after it was carried out. Each gives one "Error while
requesting" line with a real reason, nothing on standard output, status 2,
and the server shows exactly what took effect."""

import re

import pytest

from quillset import quillset
from robustness import record
from simserver import accounting

SCENARIO = {
    "printers": [{"name": "office", "attributes": [
        {"name": "printer-info", "tag": "textWithoutLanguage", "values": ["Office"]}]}],
    "jobs": [accounting({"id": 17, "name": "report.odt", "owner": "alice", "copies": 1,
                         "mac-job-mac": "SECRET:1", "mac-job-marked": False})],
    "marking": {"17": [{"id": 30, "mac-job-mac": "SECRET:1"}]},
}

# (arguments, request, what the server shows when the request took effect)
ACTIONS = [
    (["-j", "17"], "Get-Job-Attributes", None),
    (["-p", "office"], "Get-Printer-Attributes", None),
    (["-l"], "Get-Jobs", None),
    (["-j", "17", "-s", "copies=3"], "Set-Job-Attributes",
     lambda server: server.job(17)["copies"] == [3]),
    (["-j", "17", "-s", "mac-inv-num=7"], "MAC-Set-Job-Attributes",
     lambda server: server.job(17).get("mac-inv-num") == ["7"]),
    (["-p", "office", "-s", "printer-info=Hall"], "CUPS-Add-Modify-Printer",
     lambda server: server.printer("office")["printer-info"] == ["Hall"]),
    (["-j", "17", "-m"], "MAC-Mark-Job",
     lambda server: server.job(17)["mac-job-marked"] == [True] and 30 in server.job_ids()),
]

# (fault, whether the request took effect)
FAULTS = [
    ({"status": "client-error-forbidden"}, False),
    ({"status": "server-error-internal-error"}, False),
    ({"status": "redirection-other-site"}, False),
    ({"action": "close"}, False),
    ({"action": "truncate"}, True),
    ({"action": "close-after"}, True),
]
FAULT_IDS = [f[0].get("status") or f[0]["action"] for f in FAULTS]


def check_failure_line(result):
    err = result.err
    match = re.fullmatch(r"Error while requesting: (.+)\n", err)
    assert match, err
    assert match.group(1) != "Success"
    assert result.stdout == b""
    assert result.status == 2


@pytest.mark.parametrize("fault,took_effect", FAULTS, ids=FAULT_IDS)
@pytest.mark.parametrize("args,operation,effect", ACTIONS, ids=[a[1] for a in ACTIONS])
def test_fault_in_each_request(simserver, args, operation, effect, fault, took_effect):
    server = simserver(dict(SCENARIO, faults=[dict(fault, operation=operation)]))
    result = quillset(server, *args)
    check_failure_line(result)
    # A printer update first asks whether the printer exists, a marking
    # whether the job waits for it.
    earlier = {"CUPS-Add-Modify-Printer": ["Get-Printer-Attributes"],
               "MAC-Mark-Job": ["Get-Job-Attributes"]}.get(operation, [])
    assert server.operations() == earlier + [operation]
    if effect is not None:
        assert effect(server) == took_effect
    record("quillset", "fault in a request",
           "%s: %s" % (operation, FAULT_IDS[FAULTS.index((fault, took_effect))]),
           result.status, result.stderr, server.operations(),
           None if effect is None else ["took effect"] if effect(server) else [])


@pytest.mark.parametrize("action", ["close", "close-after"])
def test_lost_first_update_does_not_stop_the_second(simserver, action):
    server = simserver(dict(SCENARIO, faults=[{"operation": "Set-Job-Attributes",
                                               "action": action}]))
    result = quillset(server, "-j", "17", "-s", "copies=3", "-s", "mac-inv-num=7")
    check_failure_line(result)
    assert server.operations() == ["Set-Job-Attributes", "MAC-Set-Job-Attributes"]
    job = server.job(17)
    assert job["copies"] == ([3] if action == "close-after" else [1])
    assert job["mac-inv-num"] == ["7"]


def test_server_message_cannot_forge_output(simserver):
    server = simserver(dict(SCENARIO, faults=[
        {"operation": "Get-Job-Attributes", "status": "client-error-not-possible",
         "message": "nope\x1b[2J\nmac-job-marked=true"}]))
    result = quillset(server, "-j", "17")
    assert result.stdout == b""
    assert result.err == "Error while requesting: nope?[2J?mac-job-marked=true\n"
    assert result.status == 2


def test_password_file_without_a_newline(simserver, tmp_path):
    password = "no-newline-Pw"
    server = simserver(dict(SCENARIO, auth={"user": "admin", "password": password,
                                            "operations": ["*"]}))
    pw = tmp_path / "pw"
    pw.write_bytes(password.encode())
    pw.chmod(0o600)
    result = quillset(server, "-u", "admin", "--pass-file", str(pw), "-j", "17", "-q", "job-id")
    assert (result.stdout, result.stderr, result.status) == (b"job-id=17\n", b"", 0)
    assert password.encode() not in open(server.log_path, "rb").read()
