"""Keeps an account of the faults and hostile inputs the tests tried and
what each left behind, for scripts/robustness-report.py. One JSON line per
case in <build>/robustness/cases.jsonl; nothing when not run by CTest."""

import json
import os


def record(program, kind, case, status, stderr, operations=None, effects=None):
    """program: "sealprint" or "quillset"; kind: the family of the case
    (a fault, a hostile response, a command line, ...); case: what exactly
    was tried; effects: what the server shows as done afterwards."""
    build = os.environ.get("E2E_BUILD_DIR")
    if not build:
        return
    if isinstance(stderr, bytes):
        stderr = stderr.decode("utf-8", errors="replace")
    told = stderr.strip().splitlines()
    entry = {"program": program, "kind": kind, "case": case, "status": status,
             "told": told[0][:120] if told else "", "operations": operations,
             "effects": effects}
    path = os.path.join(build, "robustness")
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, "cases.jsonl"), "a", encoding="utf-8") as f:
        f.write(json.dumps(entry, ensure_ascii=False) + "\n")
