"""Compares a server's records with the golden ones under the allowlist."""

import fnmatch
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return json.load(f)


def compare(goldens, records, allowlist, varies=None):
    """Gives (unlisted, stale, counts): the differences that no allowlist
    entry names, the entries that name none, and the figures. varies names,
    per request, the other answers that cupsd itself gives at times; the
    closest answer counts."""
    from records import differences
    used = [False] * len(allowlist)
    unlisted = []
    equal = allowed = 0
    for name, golden in sorted(goldens.items()):
        actual = records.get(name, {"missing": True})
        answers = [golden] + (varies or {}).get(name, {}).get("records", [])
        found = min((differences(answer, actual) for answer in answers), key=len)
        if not found:
            equal += 1
        for difference in found:
            hits = [i for i, entry in enumerate(allowlist)
                    if fnmatch.fnmatchcase(name, entry["request"])
                    and fnmatch.fnmatchcase(difference, entry["difference"])]
            for i in hits:
                used[i] = True
            if hits:
                allowed += 1
            else:
                unlisted.append("%s: %s" % (name, difference))
    stale = [entry for entry, hit in zip(allowlist, used) if not hit]
    return unlisted, stale, {"requests": len(goldens), "equal": equal, "allowlisted": allowed}
