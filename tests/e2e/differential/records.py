"""Sends one request of the corpus over HTTP and reduces the answer to a
canonical record, and compares two records.

The answer is read from the wire as the client receives it, so this reader
is independent of the library that encoded it: what it sees is what a
client of either server would see.
"""

import re
import socket

# IPP value tags by number, as RFC 8010 names them.
VALUE_TAGS = {
    0x10: "unsupported", 0x12: "unknown", 0x13: "no-value", 0x15: "not-settable",
    0x16: "delete-attribute", 0x17: "admin-define", 0x21: "integer", 0x22: "boolean",
    0x23: "enum", 0x30: "octetString", 0x31: "dateTime", 0x32: "resolution",
    0x33: "rangeOfInteger", 0x34: "collection", 0x35: "textWithLanguage",
    0x36: "nameWithLanguage", 0x41: "textWithoutLanguage", 0x42: "nameWithoutLanguage",
    0x44: "keyword", 0x45: "uri", 0x46: "uriScheme", 0x47: "charset",
    0x48: "naturalLanguage", 0x49: "mimeMediaType",
}
GROUP_TAGS = {0x01: "operation", 0x02: "job", 0x04: "printer", 0x05: "unsupported",
              0x06: "subscription", 0x07: "event-notification", 0x08: "resource",
              0x09: "document", 0x0A: "system"}
STATUS_NAMES = {
    0x0000: "successful-ok", 0x0001: "successful-ok-ignored-or-substituted-attributes",
    0x0002: "successful-ok-conflicting-attributes", 0x0400: "client-error-bad-request",
    0x0401: "client-error-forbidden", 0x0402: "client-error-not-authenticated",
    0x0403: "client-error-not-authorized", 0x0404: "client-error-not-possible",
    0x0405: "client-error-timeout", 0x0406: "client-error-not-found",
    0x0407: "client-error-gone", 0x0408: "client-error-request-entity-too-large",
    0x040A: "client-error-document-format-not-supported",
    0x040B: "client-error-attributes-or-values-not-supported",
    0x040C: "client-error-uri-scheme-not-supported",
    0x040D: "client-error-charset-not-supported", 0x040E: "client-error-conflicting-attributes",
    0x0410: "client-error-attributes-not-settable",
    0x0500: "server-error-internal-error", 0x0501: "server-error-operation-not-supported",
    0x0502: "server-error-service-unavailable", 0x0503: "server-error-version-not-supported",
}
INTEGER_TAGS = (0x21, 0x23)

# Attributes whose values carry meaning for a client; of every other
# attribute only the name, value tag and number of values are compared.
MEANINGFUL = {
    "job-id", "job-state", "job-state-reasons", "job-hold-until", "job-name",
    "job-originating-user-name", "job-uri", "job-printer-uri", "job-more-info",
    "queued-job-count", "printer-name", "printer-state", "printer-state-reasons",
    "printer-is-accepting-jobs", "printer-is-shared", "printer-uri-supported",
    "uri-authentication-supported", "uri-security-supported", "ipp-versions-supported",
    "operations-supported", "which-jobs-supported", "job-settable-attributes-supported",
    "job-hold-until-supported", "job-hold-until-default", "printer-type", "job-priority",
    "copies", "job-k-octets", "number-of-documents", "document-format",
    "attributes-charset", "attributes-natural-language", "requested-attributes",
    "which-jobs", "my-jobs", "job-ids", "charset-supported", "charset-configured",
    "generated-natural-language-supported", "natural-language-configured",
    "printer-state-message", "printer-info", "printer-location", "job-sheets",
    "multiple-operation-time-out", "job-ids-supported", "limit", "first-index",
    "notify-subscription-id", "notify-sequence-number", "notify-job-id", "notify-events",
    "notify-lease-duration", "notify-status-code",
}


# -- HTTP -------------------------------------------------------------------

def exchange(port, raw, timeout=10.0):
    """Sends raw bytes to 127.0.0.1:port, reads one HTTP response (after any
    interim 100 Continue); gives (status, headers {lower name: value}, body)."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as sock:
        sock.sendall(raw)
        data = b""

        def more():
            chunk = sock.recv(65536)
            if not chunk:
                raise EOFError("connection closed")
            return chunk

        while True:
            while b"\r\n\r\n" not in data:
                data += more()
            head, data = data.split(b"\r\n\r\n", 1)
            lines = head.decode("latin-1").split("\r\n")
            status = int(lines[0].split()[1])
            headers = {}
            for line in lines[1:]:
                name, _, value = line.partition(":")
                headers[name.strip().lower()] = value.strip()
            if status != 100:
                break
        if status in (204, 304) or headers.get("content-length") == "0":
            return status, headers, b""
        if "content-length" in headers:
            length = int(headers["content-length"])
            while len(data) < length:
                data += more()
            return status, headers, data[:length]
        if headers.get("transfer-encoding", "").lower() == "chunked":
            body = b""
            while True:
                while b"\r\n" not in data:
                    data += more()
                size_line, data = data.split(b"\r\n", 1)
                size = int(size_line.split(b";")[0], 16)
                while len(data) < size + 2:
                    data += more()
                body += data[:size]
                data = data[size + 2:]
                if size == 0:
                    return status, headers, body
        try:
            while True:
                data += more()
        except (EOFError, OSError):
            pass
        return status, headers, data


def http_request(port, body, method="POST", resource="/", content_type="application/ipp",
                 host=True, extra_headers=()):
    lines = ["%s %s HTTP/1.1" % (method, resource)]
    if host:
        lines.append("Host: localhost:%d" % port)
    if content_type:
        lines.append("Content-Type: %s" % content_type)
    if method in ("POST", "PUT") or body:
        lines.append("Content-Length: %d" % len(body))
    lines.append("Connection: close")
    lines += list(extra_headers)
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body


# -- IPP --------------------------------------------------------------------

def encode_ipp(operation, groups, request_id=1, version=(2, 0)):
    """An IPP request. groups: [(group tag, [(value tag, name, [values])])];
    values are str, bytes, int or bool."""
    out = bytes(version) + operation.to_bytes(2, "big") + request_id.to_bytes(4, "big")
    for group, attributes in groups:
        out += bytes([group])
        for tag, name, values in attributes:
            for i, value in enumerate(values or [None]):
                if value is None:
                    data = b""
                elif isinstance(value, bool):
                    data = b"\x01" if value else b"\x00"
                elif isinstance(value, int):
                    data = value.to_bytes(4, "big", signed=True)
                elif isinstance(value, bytes):
                    data = value
                else:
                    data = value.encode()
                label = name.encode() if i == 0 else b""
                out += bytes([tag]) + len(label).to_bytes(2, "big") + label
                out += len(data).to_bytes(2, "big") + data
    return out + b"\x03"


class Unreadable(ValueError):
    pass


def decode_ipp(data):
    """Reads an IPP response: (version, status, request id, [(group, [attribute])]),
    each attribute [name, tag, [values]]; collection members are skipped,
    each collection counting as one value."""
    if len(data) < 9:
        raise Unreadable("%d bytes" % len(data))
    version = "%d.%d" % (data[0], data[1])
    status = int.from_bytes(data[2:4], "big")
    request_id = int.from_bytes(data[4:8], "big")
    pos = 8
    groups = []
    current = None
    depth = 0
    while True:
        if pos >= len(data):
            raise Unreadable("no end-of-attributes tag")
        tag = data[pos]
        pos += 1
        if tag == 0x03:
            break
        if tag < 0x10:
            current = (GROUP_TAGS.get(tag, "0x%02x" % tag), [])
            groups.append(current)
            continue
        if pos + 2 > len(data):
            raise Unreadable("cut attribute")
        name_length = int.from_bytes(data[pos:pos + 2], "big")
        name = data[pos + 2:pos + 2 + name_length].decode("utf-8", "replace")
        pos += 2 + name_length
        value_length = int.from_bytes(data[pos:pos + 2], "big")
        value = data[pos + 2:pos + 2 + value_length]
        pos += 2 + value_length
        if tag == 0x34:
            depth += 1
            if depth > 1:
                continue
        elif tag == 0x37:
            depth -= 1
            continue
        elif depth > 0:
            continue
        if tag in INTEGER_TAGS:
            value = int.from_bytes(value, "big", signed=True)
        elif tag == 0x22:
            value = bool(value[0]) if value else None
        elif tag in (0x35, 0x36):
            length = int.from_bytes(value[0:2], "big")
            value = value[4 + length:].decode("utf-8", "replace")
        elif 0x40 <= tag <= 0x4F:
            value = value.decode("utf-8", "replace")
        elif tag in (0x10, 0x12, 0x13, 0x15, 0x16, 0x17):
            value = None
        else:
            value = value.hex()
        if current is None:
            raise Unreadable("attribute outside a group")
        if name_length == 0 and current[1]:
            current[1][-1][2].append(value)
        else:
            current[1].append([name, VALUE_TAGS.get(tag, "0x%02x" % tag),
                               [] if value is None else [value]])
    return version, status, request_id, groups


# -- canonical records ------------------------------------------------------

def _mask(value, port, admin):
    if isinstance(value, str):
        value = value.replace("localhost:%d" % port, "localhost:PORT")
        value = value.replace("127.0.0.1:%d" % port, "localhost:PORT")
        if admin:
            value = re.sub(r"\b%s\b" % re.escape(admin), "ADMIN", value)
    return value


def record(status, headers, body, port, admin=None):
    """The canonical record of one HTTP answer."""
    content_type = headers.get("content-type", "")
    rec = {"http": status, "content-type": content_type}
    if status != 200 or not content_type.lower().startswith("application/ipp"):
        return rec
    try:
        version, ipp_status, request_id, groups = decode_ipp(body)
    except Unreadable as error:
        rec["ipp"] = "unreadable: %s" % error
        return rec
    rec.update(version=version, **{"request-id": request_id},
               status=STATUS_NAMES.get(ipp_status, "0x%04x" % ipp_status))
    rec["groups"] = []
    for group, attributes in groups:
        out = []
        for name, tag, values in attributes:
            entry = [name, tag, len(values)]
            if name in MEANINGFUL:
                entry.append([_mask(v, port, admin) for v in values])
            out.append(entry)
        rec["groups"].append({"group": group, "attributes": out})
    return rec


def differences(expected, actual):
    """What differs between two records, one line each, in a fixed wording
    that the allowlist matches: "FIELD" or "GROUP: ATTRIBUTE WHAT"."""
    found = []
    for key in ("http", "content-type", "ipp", "version", "request-id", "status"):
        if expected.get(key) != actual.get(key):
            found.append("%s %r != %r" % (key, expected.get(key), actual.get(key)))
    want = expected.get("groups") or []
    have = actual.get("groups") or []
    if [g["group"] for g in want] != [g["group"] for g in have]:
        found.append("groups %s != %s" % (",".join(g["group"] for g in want),
                                          ",".join(g["group"] for g in have)))
    for a, b in zip(want, have):
        if a["group"] != b["group"]:
            continue
        where = a["group"]
        want_attrs = {e[0]: e for e in a["attributes"]}
        have_attrs = {e[0]: e for e in b["attributes"]}
        for name in want_attrs:
            if name not in have_attrs:
                found.append("%s: %s missing" % (where, name))
        for name in have_attrs:
            if name not in want_attrs:
                found.append("%s: %s extra" % (where, name))
        for name, e in want_attrs.items():
            h = have_attrs.get(name)
            if h is None:
                continue
            if e[1] != h[1]:
                found.append("%s: %s tag %s != %s" % (where, name, e[1], h[1]))
            elif e[2] != h[2]:
                found.append("%s: %s count %d != %d" % (where, name, e[2], h[2]))
            elif e[3:] != h[3:]:
                found.append("%s: %s values %s != %s" % (where, name, e[3:], h[3:]))
        common_want = [n for n in want_attrs if n in have_attrs]
        common_have = [n for n in have_attrs if n in want_attrs]
        if common_want != common_have:
            found.append("%s: order" % where)
    # One line per kind of difference: many job groups differ alike.
    return sorted(set(found))
