"""The simulated server's printing and event subscriptions: lp submits to
it, and a subscriber pulls the events of its changes and of the jobs that
arrive, in order, until its lease ends."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "differential"))

from corpus import JOB_EVENTS, ipp, notifications, subscription_op, encode  # noqa: E402
from records import decode_ipp, exchange, STATUS_NAMES  # noqa: E402


def send(server, request):
    status, _, body = exchange(server.port, encode(request, server.port, "admin", ""))
    assert status == 200
    _, code, _, groups = decode_ipp(body)
    return STATUS_NAMES.get(code, hex(code)), groups


def events(server, sequence=1):
    status, groups = send(server, notifications("alice", sequence=sequence))
    found = [{name: values for name, _, values in attrs} for group, attrs in groups
             if group == "event-notification"]
    return status, [(e["notify-sequence-number"][0], e["notify-subscribed-event"][0],
                     e["notify-job-id"][0]) for e in found]


def subscribe(server, lease=300):
    status, groups = send(server, ipp("Create-Printer-Subscriptions", target="/", user="alice",
                                      subscriptions=[JOB_EVENTS + [(0x21, "notify-lease-duration",
                                                                    [lease])]]))
    assert status == "successful-ok"
    [(_, attrs)] = [g for g in groups if g[0] == "subscription"]
    return dict((name, values) for name, _, values in attrs)["notify-subscription-id"][0]


def test_lp_submits_a_held_job_whose_document_is_counted(simserver, tmp_path):
    server = simserver({"printers": [{"name": "office"}]})
    document = tmp_path / "report.txt"
    document.write_bytes(b"x" * 3000)
    done = subprocess.run(["lp", "-h", server.address, "-d", "office", "-U", "alice", "-t",
                           "report", "-H", "indefinite", str(document)],
                          env=server.env(), capture_output=True, text=True, timeout=30)
    assert done.returncode == 0, done.stderr
    assert "office-1" in done.stdout
    assert server.operations()[-2:] == ["Create-Job", "Send-Document"]
    job = server.job(1)
    assert (job["job-name"], job["job-originating-user-name"], job["job-state"],
            job["job-k-octets"], job["job-hold-until"]) == (
        ["report"], ["alice"], [4], [3], ["indefinite"])


def test_a_subscriber_pulls_the_changes_and_arrivals_in_order_until_it_cancels(simserver):
    server = simserver({"jobs": [{"id": 17, "name": "a.pdf", "owner": "alice"}],
                        "arrivals": [{"after": 1.0, "id": 40, "name": "late.pdf",
                                      "owner": "carol", "mac-job-mac": "SECRET:1"}]})
    assert subscribe(server) == 1
    assert events(server) == ("successful-ok", [])
    assert send(server, ipp("Release-Job", target=17, user="alice"))[0] == "successful-ok"
    deadline = time.monotonic() + 10
    while 40 not in server.job_ids() and time.monotonic() < deadline:
        time.sleep(0.05)
    assert events(server) == ("successful-ok", [
        (1, "job-config-changed", 17), (2, "job-state-changed", 17),
        (3, "job-state-changed", 17), (4, "job-created", 40)])
    assert events(server, sequence=4) == ("successful-ok", [(4, "job-created", 40)])
    assert send(server, subscription_op("Cancel-Subscription", "alice"))[0] == "successful-ok"
    assert events(server)[0] == "client-error-not-found"


def test_a_subscription_ends_with_its_lease_unless_renewed(simserver):
    server = simserver({})
    kept, lapsing = subscribe(server, lease=2), subscribe(server, lease=2)
    status, groups = send(server, subscription_op("Renew-Subscription", "alice", subscription=kept,
                                                  attrs=[(0x21, "notify-lease-duration", [60])]))
    assert status == "successful-ok"
    time.sleep(2.5)
    assert send(server, notifications("alice", subscription=kept))[0] == "successful-ok"
    assert send(server, notifications("alice", subscription=lapsing))[0] == "client-error-not-found"
