#!/usr/bin/env python3
"""Writes docs/robustness.md (to standard output) from the results of the
last scripts/test.sh run: stage times, the sanitizer run, valgrind, the
fuzzing summary, and the account of every fault and hostile input the
end-to-end tests tried (cases.jsonl, written by tests/e2e/robustness.py).

Usage: scripts/robustness-report.py PLAIN_BUILD SANITIZER_BUILD FUZZ_BUILD
"""

import collections
import datetime
import json
import os
import sys
import xml.etree.ElementTree as ET

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# What the runs above found so far; the figures themselves come from the run.
FINDINGS = [
    "sealprint and quillset reported success when standard output could not be written "
    "(a full device, a closed pipe). Now a full device is said on standard error, in English, "
    "German and Russian, with status 1 or 2; a pipe whose reader has gone ends them as it ends "
    "a pipeline's writer, quietly by SIGPIPE (`tests/e2e/test_unwritable_output.py`).",
    "quillset wrote a server's status-message to the terminal as sent, escapes and line "
    "breaks included (`test_quillset_faults.py::test_server_message_cannot_forge_output`).",
    "LeakSanitizer: quillset's unit tests leaked the request behind a test response "
    "(`quillset.EntrySplit.*` in the sanitizer run).",
    "UndefinedBehaviorSanitizer: the simulated server overflows a signed int when a scenario "
    "names job 2147483647 (`simserver/job_store.cpp`, next free number); the tests give such "
    "numbers through a job-id attribute instead. Open, for the server's owner.",
]


def read_tsv(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    return lines


def junit(path):
    """{test name: (status, seconds)} from ctest --output-junit."""
    if not os.path.exists(path):
        return {}
    tests = {}
    for case in ET.parse(path).getroot().iter("testcase"):
        status = case.get("status") or ("fail" if case.find("failure") is not None else "run")
        tests[case.get("name")] = (status, float(case.get("time") or 0))
    return tests


def count_files(path):
    if not os.path.isdir(path):
        return 0
    return sum(len(files) for _, _, files in os.walk(path))


def summary_of(tests):
    """(entries, failed names, skipped count); CTest marks a skipped entry notrun."""
    skipped = sum(1 for s, _ in tests.values() if s == "notrun")
    failed = [n for n, (s, _) in tests.items() if s not in ("run", "pass", "passed", "notrun")]
    return len(tests), failed, skipped


def main(plain, sanitizer, fuzz):
    out = []
    w = out.append
    w("# Robustness: hostile input and faults")
    w("")
    w("Written by `scripts/robustness-report.py` at the end of `scripts/test.sh`; "
      "every number below comes from that run (%s UTC). Do not edit by hand."
      % datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"))
    w("")

    w("## Stages of the test command")
    w("")
    w("| Stage | Seconds | Status |")
    w("|---|---:|---:|")
    total = 0
    for name, seconds, status in read_tsv(os.path.join(plain, "stage-times.tsv")):
        total += int(seconds)
        w("| %s | %s | %s |" % (name, seconds, status))
    w("| all | %d | |" % total)
    w("")

    w("## Sanitizers and valgrind")
    w("")
    plain_tests = junit(os.path.join(plain, "ctest.xml"))
    san_tests = junit(os.path.join(sanitizer, "ctest.xml"))
    reports = os.path.join(sanitizer, "sanitizer-reports")
    n, failed, skipped = summary_of(plain_tests)
    w("- Plain build: %d CTest entries, %d failed%s, %d skipped." % (n, len(failed),
      (" (" + ", ".join(failed) + ")") if failed else "", skipped))
    n, failed, skipped = summary_of(san_tests)
    w("- AddressSanitizer + UndefinedBehaviorSanitizer + LeakSanitizer build "
      "(`-DSANITIZE=address,undefined`, every report fatal): %d CTest entries, %d failed%s, "
      "%d skipped; sanitizer reports written: %d." % (n, len(failed),
      (" (" + ", ".join(failed) + ")") if failed else "", skipped, count_files(reports)))
    vg = plain_tests.get("e2e.test_valgrind")
    w("- Valgrind memcheck (`tests/e2e/test_valgrind.py`, `--leak-check=full`, definite and "
      "possible leaks are errors, suppressions in `tests/e2e/valgrind.supp`): %s."
      % ("not run" if vg is None else "skipped" if vg[0] == "notrun"
         else "%s in %.0f s" % ("clean" if vg[0] in ("run", "pass") else "FAILED", vg[1])))
    slow = sorted(((t, n) for n, (_, t) in plain_tests.items()), reverse=True)[:5]
    w("- Slowest entries of the plain run: %s." % ", ".join("%s %.0f s" % (n, t)
                                                           for t, n in slow))
    w("")

    w("## Fuzzing")
    w("")
    w("libFuzzer with ASan and UBSan (`scripts/fuzz.sh`), from the seed corpora in "
      "`fuzz/corpus/` (the simulated server's real responses). A crash input is copied to "
      "`fuzz/regressions/<target>/`, committed with its fix and from then on replayed by every "
      "CTest run (`fuzz.replay.*`); the last column counts them.")
    w("")
    w("| Target | Seconds | Executions | Executions/s | New inputs | Crashes | Seeds | "
      "Regression inputs |")
    w("|---|---:|---:|---:|---:|---:|---:|---:|")
    rows = read_tsv(os.path.join(fuzz, "fuzz-results", "summary.tsv"))[1:]
    for target, seconds, runs, added, crashes in rows:
        rate = int(runs) // max(int(seconds), 1)
        w("| %s | %s | %s | %d | %s | %s | %d | %d |" % (
            target, seconds, runs, rate, added, crashes,
            count_files(os.path.join(TOP, "fuzz", "corpus", target)),
            count_files(os.path.join(TOP, "fuzz", "regressions", target))))
    if not rows:
        w("| (no fuzzing results) | | | | | | | |")
    w("")

    w("## Found by this work (history; fixed unless marked open; the tests named keep them fixed)")
    w("")
    for line in FINDINGS:
        w("- " + line)
    w("")

    w("## Faults and hostile inputs tried end to end")
    w("")
    cases_path = os.path.join(plain, "robustness", "cases.jsonl")
    cases = []
    if os.path.exists(cases_path):
        with open(cases_path, encoding="utf-8") as f:
            cases = [json.loads(line) for line in f if line.strip()]
    groups = collections.OrderedDict()
    for case in sorted(cases, key=lambda c: (c["program"], c["kind"], c["case"])):
        groups.setdefault((case["program"], case["kind"]), []).append(case)
    w("| Program | Family | Cases | Statuses |")
    w("|---|---|---:|---|")
    for (program, kind), items in groups.items():
        statuses = collections.Counter(c["status"] for c in items)
        w("| %s | %s | %d | %s |" % (program, kind, len(items),
                                     ", ".join("%s×%d" % (s, n) for s, n in sorted(statuses.items()))))
    w("")
    w("Every case also runs in the sanitizer build. Below, each server fault with what "
      "the operator was told first (standard error) and what the server shows as done "
      "afterwards (`-` where the request changes nothing).")
    w("")
    w("| Program | Fault | Status | Told | Requests that reached the server | Done on the server |")
    w("|---|---|---:|---|---|---|")
    for (program, kind), items in groups.items():
        if "fault" not in kind and "server" not in kind and "stalled" not in kind \
                and "output" not in kind:
            continue
        for c in items:
            done = "-" if c["effects"] is None else (", ".join(c["effects"]) or "nothing")
            told = c["told"].replace("|", "\\|")
            w("| %s | %s | %s | %s | %s | %s |" % (program, c["case"], c["status"], told,
                                                   ", ".join(c["operations"] or []), done))
    w("")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.stdout.write(main(*sys.argv[1:]))
