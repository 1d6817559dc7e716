"""The simulated server answers the corpus of standard requests as Debian's
cupsd 2.4 did when the golden records were taken (differential/); a live
cupsd, where one is installed, still answers it so."""

import copy
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "differential"))

from compare import compare, load  # noqa: E402
from corpus import run_corpus  # noqa: E402

SIM_ADMIN = "operator"
# What a live cupsd does by the clock: it keeps a finished job's attributes
# in memory only for a while and answers from what it holds then.
LIVE_ONLY = [{"request": "jobs-*", "difference": "job: * missing",
              "reason": "cupsd unloads a finished job's attributes a while after their last use"}]


def _report(label, unlisted, stale, counts, allowlist):
    reasons = sorted({entry["reason"] for entry in allowlist if entry not in stale})
    print("\n%s: %d requests compared, %d records equal, %d differences allowlisted "
          "(%d reasons), %d not listed, %d listed but gone"
          % (label, counts["requests"], counts["equal"], counts["allowlisted"], len(reasons),
             len(unlisted), len(stale)))
    for line in unlisted:
        print("  not listed:", line)
    for entry in stale:
        print("  no longer occurs:", json.dumps(entry))


def test_simulated_server_answers_as_cupsd(simserver):
    goldens = load("goldens.json")["records"]
    allowlist = load("allowlist.json")
    scenario = load("scenario.json")

    def start(preserve=False):
        given = copy.deepcopy(scenario)
        if preserve:
            given["preserve-job-files"] = True
        return simserver(given)

    records = run_corpus(start, SIM_ADMIN)
    unlisted, stale, counts = compare(goldens, records, allowlist, load("cupsd_varies.json"))
    _report("simserver", unlisted, stale, counts, allowlist)
    assert not unlisted and not stale
    assert counts["requests"] == len(records)


def test_live_cupsd_still_answers_as_the_goldens(cupsd_operator, tmp_path):
    from take_goldens import start_with_jobs
    goldens = load("goldens.json")["records"]
    records = run_corpus(lambda **options: start_with_jobs(str(tmp_path), cupsd_operator, **options),
                         cupsd_operator.name, cupsd_operator.password)
    unlisted, stale, counts = compare(goldens, records, LIVE_ONLY, load("cupsd_varies.json"))
    _report("cupsd", unlisted, stale, counts, LIVE_ONLY)
    assert not unlisted
