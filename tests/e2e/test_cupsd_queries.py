"""Listing and attribute queries of both programs against a real CUPS
scheduler. Nothing here changes the scheduler, so one serves the module."""

import datetime
import json
import subprocess

import pytest

from programs import binary, row, run, table
from cupsd import QUEUE, start_cupsd

# owner, name, bytes sent, job-k-octets times 1024 as the tables show it
HELD = [("alice", "quarterly report.odt", 3000, 3072),
        ("bob", "invoice 2026", 10240, 10240),
        ("carol", "minutes", 6, 1024),
        ("alice", "draft", 1500, 2048)]


@pytest.fixture(scope="module")
def server(cupsd_operator, tmp_path_factory):
    server = start_cupsd(str(tmp_path_factory.mktemp("cupsd")), cupsd_operator)
    server.held = [(server.submit(owner, name, size), owner, name, shown)
                   for owner, name, size, shown in HELD]
    # Neither a pending job nor a finished one waits for anything.
    pending = subprocess.run(["lp", "-h", server.address, "-d", QUEUE, "-U", "dave",
                              "-t", "not held", "/etc/hostname"],
                             env=server.env(), capture_output=True, timeout=30)
    assert pending.returncode == 0, pending.stderr
    server.canceled = server.submit("erin", "canceled", 100)
    server.cancel(server.canceled)
    yield server
    server.stop()


def held_rows(server, visible_to=None):
    """Table rows of the held jobs; other users' owners and names are
    private to them unless visible_to is None (the operator sees all)."""
    rows = []
    for job_id, owner, name, shown in server.held:
        if visible_to is None or owner == visible_to:
            rows.append(row(job_id, owner, name, shown))
        else:
            rows.append(row(job_id, "<hidden>", "<hidden>", shown))
    return rows


def test_the_scheduler_holds_what_the_fixture_submitted(server):
    jobs = {j["job-id"]: j for j in server.get_jobs()}
    for job_id, owner, name, shown in server.held:
        assert jobs[job_id]["job-state"] == 4
        assert (jobs[job_id]["job-originating-user-name"], jobs[job_id]["job-name"]) == (owner, name)
        assert jobs[job_id]["job-k-octets"] * 1024 == shown
    assert server.canceled not in jobs


@pytest.mark.parametrize("program", ["sealprint", "quillset"])
def test_list_shows_every_held_job_waiting_to_be_printed(server, program):
    done = run([binary(program), "-l"], server.env())
    assert done.stderr == b""
    assert done.out == "Jobs waiting to be printed:\n" + table(*held_rows(server))
    assert done.status == 0


@pytest.mark.parametrize("program, how", [("sealprint", "CUPS_USER"),
                                          ("quillset", "CUPS_USER"), ("quillset", "-u")])
def test_the_requesting_user_sees_only_their_own_names(server, program, how):
    # The scheduler keeps owners and names of jobs private to their owner
    # and its SystemGroup: what the table shows proves who asked.
    if how == "-u":
        args, env = [binary(program), "-u", "alice", "-l"], server.env()
    else:
        args, env = [binary(program), "-l"], server.env(CUPS_USER="alice")
    done = run(args, env)
    assert done.out == ("Jobs waiting to be printed:\n"
                                    + table(*held_rows(server, visible_to="alice")))
    assert (done.stderr, done.status) == (b"", 0)


def test_host_option_reaches_the_scheduler(server):
    # The environment points at a closed port; only -H leads to the scheduler.
    env = server.env(CUPS_SERVER="127.0.0.1:1")
    done = run([binary("quillset"), "-H", server.address, "-l"], env)
    assert done.out == "Jobs waiting to be printed:\n" + table(*held_rows(server))
    assert (done.stderr, done.status) == (b"", 0)
    closed = run([binary("quillset"), "-l"], env)
    assert closed.status == 2
    assert closed.stderr.startswith(b'Unable to connect to server "127.0.0.1" on port 1 - ')


def name_values(stdout):
    lines = stdout.decode().splitlines()
    pairs = [line.split("=", 1) for line in lines]
    assert all(len(p) == 2 for p in pairs), lines
    return pairs


def text_of(value):
    """The text quillset prints for a value as ipptool's XML gives it."""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, list):
        return ",".join(text_of(v) for v in value)
    return str(value)


def printable(value):
    # Dates, collections and out-of-band values have no text in quillset.
    if isinstance(value, list):
        return all(printable(v) for v in value)
    # An attribute whose only value is empty has no text either.
    return isinstance(value, (bool, int, str)) and not (isinstance(value, str)
                                                         and (value == "" or value.startswith("<<")))


def test_job_attributes_are_what_the_scheduler_holds(server):
    job_id, owner, name, shown = server.held[1]
    done = run([binary("quillset"), "-j", str(job_id)], server.env())
    assert (done.stderr, done.status) == (b"", 0)
    pairs = name_values(done.stdout)
    assert pairs[:2] == [["attributes-charset", "utf-8"], ["attributes-natural-language", "en"]]
    printed = dict(pairs[2:])
    held = server.job(job_id)
    expected = {n: text_of(v) for n, v in held.items() if printable(v)}
    # The printer's up-time is read again by the second query; it may have
    # moved on by a second meanwhile.
    up_time = "job-printer-up-time"
    assert 0 <= int(expected.pop(up_time)) - int(printed.pop(up_time)) <= 2
    assert printed == expected
    assert (printed["job-id"], printed["job-state"], printed["job-name"],
            printed["job-originating-user-name"], printed["job-k-octets"]) == (
        str(job_id), "4", name, owner, str(shown // 1024))


NOT_IN_ANSWER = (b'Attribute "%s" is not in the server\'s answer: misspelt, not held, or not '
                 b'shown to this user\n')


def test_job_query_prints_the_named_attributes_in_the_schedulers_order(server):
    job_id = server.held[0][0]
    done = run([binary("quillset"), "-j", str(job_id), "-q", "job-state",
                       "-q", "job-name", "-q", "job-state", "-q", "no-such-attribute"],
                      server.env())
    order = [n for n in server.job(job_id) if n in ("job-state", "job-name")]
    values = {"job-state": "4", "job-name": "quarterly report.odt"}
    assert done.out == "".join("%s=%s\n" % (n, values[n]) for n in order)
    # The name the scheduler's answer lacks is said on standard error only.
    assert (done.stderr, done.status) == (NOT_IN_ANSWER % b"no-such-attribute", 0)


def test_printer_attributes_are_what_the_scheduler_holds(server):
    done = run([binary("quillset"), "-p", QUEUE], server.env())
    assert (done.stderr, done.status) == (b"", 0)
    printed = dict(name_values(done.stdout))
    held = server.printer()
    # Clocks move between the two requests; everything else must agree.
    moving = ("printer-current-time", "printer-up-time", "printer-state-change-time",
              "printer-config-change-time", "printer-state-change-date-time")
    expected = {n: text_of(v) for n, v in held.items() if printable(v) and n not in moving}
    assert {n: v for n, v in printed.items() if n in expected} == expected
    assert set(expected) - set(printed) == set()
    assert (printed["printer-name"], printed["printer-info"], printed["printer-location"],
            printed["printer-state"], printed["printer-is-accepting-jobs"]) == (
        QUEUE, "Office printer", "Second floor", "5", "true")


def test_printer_query_prints_only_the_named_attributes(server):
    done = run([binary("quillset"), "-p", QUEUE, "-q", "printer-state",
                       "-q", "printer-info", "-q", "printer-is-accepting-jobs"], server.env())
    order = [n for n in server.printer()
             if n in ("printer-state", "printer-info", "printer-is-accepting-jobs")]
    values = {"printer-state": "5", "printer-info": "Office printer",
              "printer-is-accepting-jobs": "true"}
    assert done.out == "".join("%s=%s\n" % (n, values[n]) for n in order)
    assert (done.stderr, done.status) == (b"", 0)


@pytest.mark.parametrize("args, message", [
    (["-j", "9999"], b"Error while requesting: Job #9999 does not exist.\n"),
    (["-p", "nowhere"], b"Error while requesting: The printer or class does not exist.\n"),
])
def test_unknown_targets_give_the_schedulers_error(server, args, message):
    done = run([binary("quillset")] + args, server.env())
    assert (done.stdout, done.stderr, done.status) == (b"", message, 2)


# quillset --json against the scheduler: the values as ipptool reads them.

def json_document(done):
    assert (done.stderr, done.status) == (b"", 0)
    return json.loads(done.stdout.decode("utf-8"))


def as_json(value):
    """A value of ipptool's XML as quillset --json writes it, or None when
    the XML does not say it plainly (collections, out-of-band values)."""
    if isinstance(value, list):
        values = [as_json(v) for v in value]
        return None if None in values else values
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%dT%H:%M:%SZ")
    if isinstance(value, str) and value.startswith("<<"):
        return None
    if isinstance(value, (bool, int, str)):
        return value
    return None


def assert_same_values(document, held, moving=()):
    compared = 0
    for name, value in held.items():
        if name in moving:
            continue
        expected = as_json(value)
        if expected is not None:
            assert document[name] == expected, name
            compared += 1
    return compared


def test_json_job_attributes_are_what_the_scheduler_holds(server):
    job_id, owner, name, shown = server.held[1]
    document = json_document(run([binary("quillset"), "--json", "-j", str(job_id)],
                                 server.env()))
    held = server.job(job_id)
    assert list(document) == list(held)
    assert assert_same_values(document, held, moving=("job-printer-up-time",)) > 10
    assert (document["job-id"], document["job-state"], document["job-name"],
            document["job-originating-user-name"], document["job-k-octets"]) == (
        job_id, 4, name, owner, shown // 1024)
    # Out-of-band values are null, dates RFC 3339.
    assert document["time-at-completed"] is None
    assert document["date-time-at-creation"].endswith("Z")


def test_json_printer_attributes_are_what_the_scheduler_holds(server):
    document = json_document(run([binary("quillset"), "--json", "-p", QUEUE], server.env()))
    held = server.printer()
    assert list(document) == list(held)
    moving = ("printer-current-time", "printer-up-time", "printer-state-change-time",
              "printer-config-change-time", "printer-state-change-date-time",
              "printer-config-change-date-time")
    assert assert_same_values(document, held, moving) > 20
    assert (document["printer-name"], document["printer-info"], document["printer-state"],
            document["printer-is-accepting-jobs"]) == (QUEUE, "Office printer", 5, True)


def test_json_query_keeps_the_schedulers_order(server):
    job_id = server.held[0][0]
    done = run([binary("quillset"), "--json", "-j", str(job_id),
                "-q", "job-state", "-q", "job-name", "-q", "no-such"], server.env())
    assert (done.stderr, done.status) == (NOT_IN_ANSWER % b"no-such", 0)
    document = json.loads(done.stdout.decode("utf-8"))
    order = [n for n in server.job(job_id) if n in ("job-state", "job-name")]
    assert list(document) == order
    assert document == {"job-state": 4, "job-name": "quarterly report.odt"}


@pytest.mark.parametrize("user", [None, "alice"])
def test_json_list_of_the_held_jobs(server, user):
    env = server.env() if user is None else server.env(CUPS_USER=user)
    document = json_document(run([binary("quillset"), "--json", "-l"], env))
    # Names private to another user come as empty texts: null here.
    printing = [{"id": job_id,
                 "owner": owner if user in (None, owner) else None,
                 "name": name if user in (None, owner) else None,
                 "size": shown}
                for job_id, owner, name, shown in server.held]
    assert document == {"waiting-to-be-printed": printing, "waiting-to-be-marked": []}
