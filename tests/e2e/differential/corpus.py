"""The corpus of standard requests that the simulated server must answer
as Debian's cupsd 2.4 does, as tables.

Every server is given the queue `office` and the five jobs of JOBS (see
scenario.json and take_goldens.py). READ_ONLY runs on one server in order;
each of SEQUENCES runs its steps in order on a fresh server; HTTP holds the
requests that are wrong at the HTTP level or not IPP at all.

A user is a name, None (no requesting-user-name) or ADMIN, which stands
for the server's administrator (the scheduler's SystemGroup member). A
request with auth=True also authenticates as the administrator (HTTP
Basic), as printer administration needs. A sequence with the option
"preserve" runs on a server that keeps the documents of finished jobs
(cupsd's PreserveJobFiles Yes; job-preserved true on the simulated one).
"""

import base64

from records import encode_ipp, exchange, http_request, record

ADMIN = "$ADMIN"
QUEUE = "office"

# (number, owner, job-name, state after setting up)
JOBS = [
    (1, "alice", "report.odt", 4),
    (2, "bob", "budget.ods", 4),
    (3, "alice", "notes.txt", 3),
    (4, "carol", "old.pdf", 7),
    (5, ADMIN, "admin.txt", 4),
]

OP = {
    "Validate-Job": 0x0004, "Cancel-Job": 0x0008, "Get-Job-Attributes": 0x0009,
    "Get-Jobs": 0x000A, "Get-Printer-Attributes": 0x000B, "Hold-Job": 0x000C,
    "Release-Job": 0x000D, "Restart-Job": 0x000E, "Purge-Jobs": 0x0012,
    "Print-Job": 0x0002, "Create-Job": 0x0005, "Send-Document": 0x0006,
    "Set-Job-Attributes": 0x0014, "Create-Printer-Subscriptions": 0x0016,
    "Create-Job-Subscriptions": 0x0017, "Get-Subscription-Attributes": 0x0018,
    "Get-Subscriptions": 0x0019, "Renew-Subscription": 0x001A, "Cancel-Subscription": 0x001B,
    "Get-Notifications": 0x001C, "Cancel-My-Jobs": 0x0039, "Cancel-Jobs": 0x0038,
    "CUPS-Get-Default": 0x4001, "CUPS-Get-Printers": 0x4002,
    "CUPS-Add-Modify-Printer": 0x4003, "CUPS-Get-Classes": 0x4005,
    "Unknown-0x4FFF": 0x4FFF, "MAC-Set-Job-Attributes": 0x5000, "MAC-Mark-Job": 0x5001,
}

CHARSET, LANGUAGE, URI, NAME, KEYWORD, INTEGER, BOOLEAN, ENUM, TEXT, MIME = (
    0x47, 0x48, 0x45, 0x42, 0x44, 0x21, 0x22, 0x23, 0x41, 0x49)


def ipp(op, target="printer", user="alice", attrs=(), job_attrs=(), request_id=1,
        version=(2, 0), head=None, printer_attrs=None, auth=False, subscriptions=(),
        document=None):
    """One request as its table row has it. target: "printer", a job number
    (job-uri), ("printer", N) (printer-uri and job-id), a resource such as
    "/printers/nosuch" (printer-uri), or None (no target)."""
    operation = []
    if head is None:
        head = [(CHARSET, "attributes-charset", ["utf-8"]),
                (LANGUAGE, "attributes-natural-language", ["en"])]
    operation += head
    if target == "printer":
        operation.append((URI, "printer-uri", ["ipp://localhost/printers/" + QUEUE]))
    elif isinstance(target, int):
        operation.append((URI, "job-uri", ["ipp://localhost/jobs/%d" % target]))
    elif isinstance(target, tuple):
        operation.append((URI, "printer-uri", ["ipp://localhost/printers/" + QUEUE]))
        operation.append((INTEGER, "job-id", [target[1]]))
    elif isinstance(target, str):
        operation.append((URI, "printer-uri", ["ipp://localhost" + target]))
    if user is not None:
        operation.append((NAME, "requesting-user-name", [user]))
    operation += list(attrs)
    groups = [(0x01, operation)]
    if job_attrs:
        groups.append((0x02, list(job_attrs)))
    if printer_attrs is not None:
        groups.append((0x04, list(printer_attrs)))
    for subscription in subscriptions:
        groups.append((0x06, list(subscription)))
    return {"op": OP[op], "groups": groups, "request_id": request_id, "version": version,
            "auth": auth, "document": document}


def requested(*names):
    return (KEYWORD, "requested-attributes", list(names))


def which(value):
    return (KEYWORD, "which-jobs", [value])


def text_with_language(name, text, language="en"):
    """A textWithLanguage attribute, its value encoded as RFC 8010 has it."""
    value = (len(language).to_bytes(2, "big") + language.encode()
             + len(text.encode()).to_bytes(2, "big") + text.encode())
    return (0x35, name, [value])


# What a console subscribes to: the job events, pulled by ippget.
JOB_EVENTS = [(KEYWORD, "notify-pull-method", ["ippget"]),
              (KEYWORD, "notify-events", ["job-created", "job-state-changed",
                                          "job-config-changed", "job-completed"])]
DOCUMENT = b"%!PS\n" + b"x" * 3000


def notifications(user, sequence=1, subscription=1):
    return ipp("Get-Notifications", target="/", user=user, attrs=[
        (INTEGER, "notify-subscription-ids", [subscription]),
        (INTEGER, "notify-sequence-numbers", [sequence])])


def subscription_op(op, user, subscription=1, attrs=()):
    return ipp(op, target="/", user=user,
               attrs=[(INTEGER, "notify-subscription-id", [subscription])] + list(attrs))


STATE = requested("job-id", "job-state", "job-state-reasons", "job-hold-until")
PRINTER_STATE = requested("printer-state", "printer-state-reasons", "printer-state-message",
                          "printer-is-accepting-jobs")

READ_ONLY = [
    # printers
    ("printer-default-set", ipp("Get-Printer-Attributes")),
    ("printer-all", ipp("Get-Printer-Attributes", attrs=[requested("all")])),
    ("printer-description", ipp("Get-Printer-Attributes", attrs=[requested("printer-description")])),
    ("printer-job-template", ipp("Get-Printer-Attributes", attrs=[requested("job-template")])),
    ("printer-named", ipp("Get-Printer-Attributes", attrs=[requested(
        "printer-state", "queued-job-count", "printer-is-accepting-jobs", "printer-name")])),
    ("printer-as-lpstat", ipp("Get-Printer-Attributes", user=None, attrs=[requested(
        "printer-info", "printer-location", "printer-state", "printer-state-reasons",
        "printer-type", "printer-uri-supported")])),
    ("printer-defaults", ipp("Get-Printer-Attributes", attrs=[requested("printer-defaults")])),
    ("printer-unknown", ipp("Get-Printer-Attributes", target="/printers/nosuch")),
    ("printer-root", ipp("Get-Printer-Attributes", target="/")),
    ("default", ipp("CUPS-Get-Default", target=None)),
    ("printers", ipp("CUPS-Get-Printers", target=None, attrs=[requested(
        "printer-name", "printer-state", "printer-type", "queued-job-count")])),
    ("printers-all", ipp("CUPS-Get-Printers", target=None)),
    ("classes", ipp("CUPS-Get-Classes", target=None)),
    # jobs, listed
    ("jobs-default", ipp("Get-Jobs")),
    ("jobs-root-resource", ipp("Get-Jobs", target="/")),
    ("jobs-unknown-printer", ipp("Get-Jobs", target="/printers/nosuch")),
    ("jobs-completed", ipp("Get-Jobs", attrs=[which("completed"), STATE])),
    ("jobs-all", ipp("Get-Jobs", attrs=[which("all"), STATE])),
    ("jobs-pending", ipp("Get-Jobs", attrs=[which("pending"), STATE])),
    ("jobs-pending-held", ipp("Get-Jobs", attrs=[which("pending-held"), STATE])),
    ("jobs-processing", ipp("Get-Jobs", attrs=[which("processing"), STATE])),
    ("jobs-bogus-which", ipp("Get-Jobs", attrs=[which("bogus")])),
    ("jobs-all-attributes-admin", ipp("Get-Jobs", user=ADMIN, attrs=[which("all"), requested("all")])),
    ("jobs-template-admin", ipp("Get-Jobs", user=ADMIN, attrs=[requested("job-template")])),
    ("jobs-description-admin", ipp("Get-Jobs", user=ADMIN, attrs=[requested("job-description")])),
    ("jobs-names-owner", ipp("Get-Jobs", user="alice", attrs=[requested(
        "job-id", "job-name", "job-originating-user-name", "job-state", "job-k-octets")])),
    ("jobs-names-other", ipp("Get-Jobs", user="dave", attrs=[requested(
        "job-id", "job-name", "job-originating-user-name", "job-state")])),
    ("jobs-names-root", ipp("Get-Jobs", user="root", attrs=[requested(
        "job-id", "job-name", "job-originating-user-name")])),
    ("jobs-names-anonymous", ipp("Get-Jobs", user=None, attrs=[requested(
        "job-id", "job-name", "job-originating-user-name")])),
    ("jobs-all-other", ipp("Get-Jobs", user="dave", attrs=[requested("all")])),
    ("jobs-my-jobs", ipp("Get-Jobs", user="alice", attrs=[(BOOLEAN, "my-jobs", [True]), which("all"), STATE])),
    ("jobs-my-jobs-anonymous", ipp("Get-Jobs", user=None, attrs=[(BOOLEAN, "my-jobs", [True])])),
    ("jobs-limit", ipp("Get-Jobs", attrs=[(INTEGER, "limit", [2]), STATE])),
    ("jobs-first-index", ipp("Get-Jobs", attrs=[(INTEGER, "first-index", [2]), STATE])),
    ("jobs-limit-first-index", ipp("Get-Jobs", attrs=[which("all"), (INTEGER, "first-index", [2]),
                                                       (INTEGER, "limit", [2]), STATE])),
    ("jobs-job-uri", ipp("Get-Jobs", target=1)),
    ("jobs-all-cheap", ipp("Get-Jobs", attrs=[which("all"), requested("job-id", "job-state")])),
    ("jobs-all-unasked", ipp("Get-Jobs", attrs=[which("all")])),
    ("jobs-completed-limit-600", ipp("Get-Jobs", attrs=[which("completed"), (INTEGER, "limit", [600]),
                                                         STATE])),
    ("jobs-lpstat", ipp("Get-Jobs", user=ADMIN, target="/", attrs=[requested(
        "job-id", "job-k-octets", "job-name", "job-originating-user-name",
        "job-printer-state-message", "job-printer-uri", "job-state-reasons",
        "time-at-creation", "time-at-completed")])),
    # one job
    ("job-owner", ipp("Get-Job-Attributes", target=1, user="alice")),
    ("job-other", ipp("Get-Job-Attributes", target=1, user="bob")),
    ("job-admin", ipp("Get-Job-Attributes", target=1, user=ADMIN)),
    ("job-root", ipp("Get-Job-Attributes", target=1, user="root")),
    ("job-anonymous", ipp("Get-Job-Attributes", target=1, user=None)),
    ("job-canceled", ipp("Get-Job-Attributes", target=4, user="carol")),
    ("job-pending", ipp("Get-Job-Attributes", target=3, user="alice")),
    ("job-all", ipp("Get-Job-Attributes", target=2, user="bob", attrs=[requested("all")])),
    ("job-template", ipp("Get-Job-Attributes", target=2, user="bob", attrs=[requested("job-template")])),
    ("job-description", ipp("Get-Job-Attributes", target=2, user="bob", attrs=[requested("job-description")])),
    ("job-state-only", ipp("Get-Job-Attributes", target=2, user="bob", attrs=[requested("job-state")])),
    ("job-by-printer-uri", ipp("Get-Job-Attributes", target=("printer", 2), user="bob", attrs=[STATE])),
    ("job-printer-uri-without-id", ipp("Get-Job-Attributes", user="bob")),
    ("job-unknown", ipp("Get-Job-Attributes", target=99)),
    # other standard operations
    ("validate-job", ipp("Validate-Job", user="alice",
                         attrs=[(NAME, "job-name", ["check"]), (0x49, "document-format", ["application/octet-stream"])])),
    ("validate-job-unknown-format", ipp("Validate-Job", user="alice",
                                        attrs=[(MIME, "document-format", ["application/x-bogus"])])),
    ("validate-job-bad-format", ipp("Validate-Job", user="alice",
                                    attrs=[(MIME, "document-format", ["garbage"])])),
    ("validate-job-format-parameter", ipp("Validate-Job", user="alice", attrs=[
        (MIME, "document-format", ["text/plain;charset=utf-8"])])),
    ("subscriptions", ipp("Get-Subscriptions", user="alice")),
    ("unknown-operation", ipp("Unknown-0x4FFF")),
    ("hold-canceled-job", ipp("Hold-Job", target=4, user="carol")),
    ("hold-unknown-job", ipp("Hold-Job", target=99, user="alice")),
    ("release-not-held", ipp("Release-Job", target=3, user="alice")),
    ("release-unknown", ipp("Release-Job", target=99, user="alice")),
    ("restart-held", ipp("Restart-Job", target=1, user="alice")),
    ("set-finished", ipp("Set-Job-Attributes", target=4, user="carol",
                         job_attrs=[(NAME, "job-name", ["renamed"])])),
    ("cancel-canceled", ipp("Cancel-Job", target=4, user="carol")),
    ("modify-printer-anonymous", ipp("CUPS-Add-Modify-Printer", user="alice",
                                     job_attrs=[])),
    # malformed IPP
    ("bad-version", ipp("Get-Jobs", version=(0, 9))),
    ("bad-version-3", ipp("Get-Jobs", version=(3, 0))),
    ("request-id-0", ipp("Get-Jobs", request_id=0)),
    ("no-charset", ipp("Get-Jobs", head=[(LANGUAGE, "attributes-natural-language", ["en"])])),
    ("no-language", ipp("Get-Jobs", head=[(CHARSET, "attributes-charset", ["utf-8"])])),
    ("bad-charset", ipp("Get-Jobs", head=[(CHARSET, "attributes-charset", ["koi8-r"]),
                                         (LANGUAGE, "attributes-natural-language", ["en"])])),
    ("no-target", ipp("Get-Jobs", target=None)),
    ("job-no-target", ipp("Get-Job-Attributes", target=None)),
    ("ipp-1.1", ipp("Get-Jobs", version=(1, 1), attrs=[STATE])),
]

# A step that is an IPP request, and the Get-Job-Attributes that shows what it did.
def show(job, user=ADMIN):
    return ipp("Get-Job-Attributes", target=job, user=user, attrs=[STATE])


SEQUENCES = [
    ("hold", [
        ipp("Hold-Job", target=3, user="alice"), show(3),
        ipp("Hold-Job", target=1, user="alice"), show(1),
        ipp("Hold-Job", target=2, user="alice"), show(2),
    ]),
    ("set-hold-until", [
        ipp("Set-Job-Attributes", target=3, user="alice",
            job_attrs=[(KEYWORD, "job-hold-until", ["indefinite"])]), show(3),
        ipp("Set-Job-Attributes", target=1, user="alice",
            job_attrs=[(KEYWORD, "job-hold-until", ["no-hold"])]), show(1),
    ]),
    ("set-attributes", [
        ipp("Set-Job-Attributes", target=2, user="bob",
            job_attrs=[(INTEGER, "job-priority", [80]), (NAME, "job-name", ["final.ods"])]),
        ipp("Get-Job-Attributes", target=2, user="bob",
            attrs=[requested("job-priority", "job-name")]),
        ipp("Set-Job-Attributes", target=2, user="bob", job_attrs=[(INTEGER, "job-id", [7])]),
        ipp("Set-Job-Attributes", target=2, user="bob", job_attrs=[(INTEGER, "job-priority", [0])]),
        ipp("Get-Job-Attributes", target=2, user="bob", attrs=[requested("job-priority")]),
        ipp("Set-Job-Attributes", target=2, user="alice", job_attrs=[(INTEGER, "job-priority", [9])]),
        ipp("Set-Job-Attributes", target=2, user=ADMIN, job_attrs=[(INTEGER, "job-priority", [9])]),
    ]),
    ("release", [
        ipp("Release-Job", target=1, user="bob"),
        ipp("Release-Job", target=1, user="alice"), show(1),
        ipp("Release-Job", target=1, user="alice"),
        ipp("Release-Job", target=("printer", 2), user=ADMIN), show(2),
        ipp("Get-Printer-Attributes", attrs=[requested("queued-job-count")]),
    ]),
    ("cancel", [
        ipp("Cancel-Job", target=1, user="bob"),
        ipp("Cancel-Job", target=1, user="alice"),
        ipp("Get-Job-Attributes", target=1, user="alice"),
        ipp("Cancel-Job", target=1, user="alice"),
        ipp("Get-Jobs", user=ADMIN, attrs=[which("completed"), STATE]),
        ipp("Cancel-Job", target=2, user="bob", attrs=[(BOOLEAN, "purge-job", [True])]),
        ipp("Get-Job-Attributes", target=2, user="bob"),
        ipp("Cancel-Job", target=("printer", 0), user=ADMIN), show(3),
        ipp("Get-Printer-Attributes", attrs=[requested("queued-job-count")]),
    ]),
    ("restart", [
        ipp("Restart-Job", target=4, user="carol"), show(4),
        ipp("Restart-Job", target=4, user="carol"),
    ]),
    ("restart-preserved", {"preserve": True}, [
        ipp("Cancel-Job", target=2, user="bob"),
        ipp("Restart-Job", target=2, user="alice"),
        ipp("Restart-Job", target=2, user="bob"), show(2),
        ipp("Restart-Job", target=4, user="carol", attrs=[(KEYWORD, "job-hold-until", ["indefinite"])]),
        show(4),
        ipp("Get-Job-Attributes", target=4, user="carol"),
        ipp("Restart-Job", target=4, user="carol"),
    ]),
    ("hold-until-values", [
        ipp("Hold-Job", target=1, user="alice", attrs=[(KEYWORD, "job-hold-until", ["23:59"])]),
        ipp("Hold-Job", target=1, user="alice", attrs=[(NAME, "job-hold-until", ["23:59"])]), show(1),
        ipp("Set-Job-Attributes", target=2, user="bob",
            job_attrs=[(KEYWORD, "job-hold-until", ["23:59"])]), show(2),
        ipp("Set-Job-Attributes", target=2, user="bob",
            job_attrs=[(KEYWORD, "job-hold-until", ["weekend"])]), show(2),
        ipp("Hold-Job", target=3, user="alice", attrs=[(KEYWORD, "job-hold-until", ["bogus"])]), show(3),
    ]),
    ("set-job-state", [
        ipp("Set-Job-Attributes", target=1, user="alice", job_attrs=[(ENUM, "job-state", [5])]),
        ipp("Set-Job-Attributes", target=1, user="alice", job_attrs=[(ENUM, "job-state", [3])]), show(1),
        ipp("Set-Job-Attributes", target=3, user="alice", job_attrs=[(ENUM, "job-state", [6])]),
        ipp("Set-Job-Attributes", target=3, user="alice", job_attrs=[(INTEGER, "job-state", [4])]),
        ipp("Set-Job-Attributes", target=3, user="alice", job_attrs=[(ENUM, "job-state", [4])]), show(3),
        ipp("Set-Job-Attributes", target=2, user="bob", job_attrs=[(ENUM, "job-state", [9])]), show(2),
        ipp("Set-Job-Attributes", target=2, user="bob", job_attrs=[(ENUM, "job-state", [3])]),
    ]),
    ("subscriptions", [
        ipp("Create-Printer-Subscriptions", target="/", user="alice", subscriptions=[
            JOB_EVENTS + [(INTEGER, "notify-lease-duration", [300])]]),
        ipp("Get-Subscriptions", target="/", user="alice"),
        ipp("Get-Subscriptions", target="/", user="bob"),
        notifications("alice"),
        ipp("Release-Job", target=1, user="alice"),
        ipp("Hold-Job", target=3, user="alice"),
        ipp("Set-Job-Attributes", target=2, user="bob", job_attrs=[(INTEGER, "job-priority", [70])]),
        ipp("Set-Job-Attributes", target=5, user=ADMIN,
            job_attrs=[(KEYWORD, "job-hold-until", ["no-hold"])]),
        ipp("Cancel-Job", target=2, user="bob"),
        notifications("alice"),
        notifications("alice", sequence=4),
        notifications("bob"),
        subscription_op("Get-Subscription-Attributes", "alice"),
        subscription_op("Renew-Subscription", "alice", attrs=[(INTEGER, "notify-lease-duration", [600])]),
        subscription_op("Renew-Subscription", "alice", subscription=9),
        subscription_op("Cancel-Subscription", "bob"),
        subscription_op("Cancel-Subscription", "alice"),
        notifications("alice"),
        ipp("Get-Subscriptions", target="/", user="alice"),
    ]),
    ("subscription-errors", [
        ipp("Create-Printer-Subscriptions", target="/printers/nosuch", user="alice",
            subscriptions=[JOB_EVENTS]),
        ipp("Create-Printer-Subscriptions", user="alice", subscriptions=[
            [(KEYWORD, "notify-pull-method", ["ippget"])]]),
        ipp("Get-Subscriptions", user="alice"),
        ipp("Get-Notifications", target="/", user="alice"),
        notifications("alice", subscription=7),
        ipp("Create-Job-Subscriptions", user="alice", subscriptions=[
            JOB_EVENTS[:1] + [(INTEGER, "notify-job-id", [1])]]),
        ipp("Get-Subscriptions", user="alice", attrs=[(INTEGER, "notify-job-id", [1])]),
        subscription_op("Renew-Subscription", "alice", subscription=2),
        ipp("Cancel-Job", target=1, user="alice"),
        notifications("alice", subscription=2),
    ]),
    ("print", [
        ipp("Create-Printer-Subscriptions", target="/printers/office", user=ADMIN,
            subscriptions=[JOB_EVENTS]),
        ipp("Print-Job", user="alice", attrs=[(NAME, "job-name", ["printed.ps"]),
                                              (MIME, "document-format", ["application/postscript"])],
            job_attrs=[(KEYWORD, "job-hold-until", ["indefinite"]),
                       text_with_language("mac-job-mac", "SECRET:1")], document=DOCUMENT),
        ipp("Get-Job-Attributes", target=6, user="alice"),
        ipp("Create-Job", user="bob", attrs=[(NAME, "job-name", ["created.ps"])]),
        ipp("Get-Job-Attributes", target=7, user="bob", attrs=[STATE]),
        ipp("Send-Document", target=("printer", 7), user="bob",
            attrs=[(BOOLEAN, "last-document", [True]),
                   (MIME, "document-format", ["application/postscript"])], document=DOCUMENT),
        ipp("Get-Job-Attributes", target=7, user="bob"),
        ipp("Print-Job", user="carol", attrs=[(MIME, "document-format", ["application/x-bogus"])],
            document=DOCUMENT),
        ipp("Print-Job", user="carol", attrs=[(MIME, "document-format", ["application/postscript"])],
            job_attrs=[(KEYWORD, "job-hold-until", ["23:59"])], document=DOCUMENT),
        notifications(ADMIN),
        ipp("Get-Jobs", user=ADMIN, attrs=[STATE]),
    ]),
    ("printer-idle", [
        ipp("Hold-Job", target=3, user="alice"),
        ipp("CUPS-Add-Modify-Printer", user=ADMIN, auth=True, printer_attrs=[(ENUM, "printer-state", [3])]),
        ipp("Get-Printer-Attributes", attrs=[PRINTER_STATE]),
        ipp("CUPS-Add-Modify-Printer", user=ADMIN, auth=True, printer_attrs=[(ENUM, "printer-state", [4])]),
        ipp("CUPS-Add-Modify-Printer", user=ADMIN, auth=True, printer_attrs=[(ENUM, "printer-state", [5])]),
        ipp("Get-Printer-Attributes", attrs=[PRINTER_STATE]),
        ipp("CUPS-Add-Modify-Printer", user=ADMIN, auth=True, printer_attrs=[
            (KEYWORD, "sides-default", ["two-sided-long-edge"])]),
        ipp("Get-Printer-Attributes", attrs=[requested("printer-defaults")]),
    ]),
    ("marking", [
        ipp("MAC-Set-Job-Attributes", target=1, user=ADMIN,
            job_attrs=[(TEXT, "mac-inv-num", ["77"])]),
        ipp("MAC-Mark-Job", target=1, user=ADMIN), show(1),
    ]),
    ("purge", [
        ipp("Purge-Jobs", user="alice"),
        ipp("Purge-Jobs", user=ADMIN, attrs=[(BOOLEAN, "purge-jobs", [False])]),
        ipp("Get-Jobs", user=ADMIN, attrs=[which("all"), STATE]),
        ipp("Purge-Jobs", user=ADMIN),
        ipp("Get-Jobs", user=ADMIN, attrs=[which("all"), STATE]),
    ]),
]

# Wrong at the HTTP level or not IPP: (name, function of the port -> bytes).
_GET_JOBS = ipp("Get-Jobs")


def _body(request):
    return (encode_ipp(request["op"], request["groups"], request["request_id"], request["version"])
            + (request.get("document") or b""))


HTTP = [
    ("http-garbage-body", lambda port: http_request(port, b"\x02\x00\x00\x0a\x00\x00\x00\x01\x01\x47\xff")),
    ("http-empty-body", lambda port: http_request(port, b"")),
    ("http-no-host", lambda port: http_request(port, _body(_GET_JOBS), host=False)),
    ("http-charset-parameter", lambda port: http_request(
        port, _body(_GET_JOBS), content_type="application/ipp; charset=utf-8")),
    ("http-text-plain", lambda port: http_request(port, _body(_GET_JOBS), content_type="text/plain")),
    ("http-no-content-type", lambda port: http_request(port, _body(_GET_JOBS), content_type=None)),
    ("http-get", lambda port: http_request(port, b"", method="GET", resource="/printers/office",
                                           content_type=None)),
    ("http-get-ppd", lambda port: http_request(port, b"", method="GET",
                                               resource="/printers/office.ppd", content_type=None)),
    ("http-get-root", lambda port: http_request(port, b"", method="GET", resource="/",
                                                content_type=None)),
    ("http-head", lambda port: http_request(port, b"", method="HEAD", resource="/",
                                            content_type=None)),
    ("http-options", lambda port: http_request(port, b"", method="OPTIONS", resource="*",
                                               content_type=None)),
    ("http-printers-resource", lambda port: http_request(port, _body(_GET_JOBS),
                                                         resource="/printers/office")),
    ("http-jobs-resource", lambda port: http_request(port, _body(_GET_JOBS), resource="/jobs")),
]


def substitute(request, admin):
    """The request with ADMIN replaced by the administrator's name."""
    groups = [(tag, [(t, n, [admin if v == ADMIN else v for v in values])
                     for t, n, values in attrs]) for tag, attrs in request["groups"]]
    return dict(request, groups=groups)


def encode(request, port, admin, password):
    headers = []
    if request.get("auth"):
        credentials = base64.b64encode(("%s:%s" % (admin, password)).encode()).decode()
        headers.append("Authorization: Basic " + credentials)
    return http_request(port, _body(substitute(request, admin)), extra_headers=headers)


def sequences():
    """(name, options, steps) of each sequence."""
    for entry in SEQUENCES:
        if len(entry) == 2:
            yield entry[0], {}, entry[1]
        else:
            yield entry


def run_corpus(start_server, admin, password=""):
    """Runs the whole corpus; start_server(**options) gives a fresh server
    (with .port and .stop(), which ends it) with a sequence's options.
    password is the administrator's. Gives {name: record}."""
    records = {}
    server = start_server()
    try:
        for name, request in READ_ONLY:
            records[name] = record(*exchange(server.port,
                                             encode(request, server.port, admin, password)),
                                   server.port, admin)
        for name, raw in HTTP:
            try:
                answer = exchange(server.port, raw(server.port))
                records[name] = record(*answer, server.port, admin)
            except (EOFError, OSError) as error:
                records[name] = {"http": None, "closed": type(error).__name__}
    finally:
        server.stop()
    for name, options, steps in sequences():
        server = start_server(**options)
        try:
            for i, request in enumerate(steps, 1):
                key = "%s/%d" % (name, i)
                records[key] = record(*exchange(server.port,
                                                encode(request, server.port, admin, password)),
                                      server.port, admin)
        finally:
            server.stop()
    return records
