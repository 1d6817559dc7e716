// The built-in demo scenario (--demo): a few held jobs as an operator would
// see them, labelled and unlabelled, one of which derives two jobs when it
// is marked. The operator is an administrator, who sees every job's name
// and owner.
#include "scenario.h"

namespace simserver {

namespace {

const char kDemoScenario[] = R"json({
  "admins": ["operator"],
  "printers": [
    {"name": "office",
     "attributes": [
       {"name": "printer-info", "tag": "textWithoutLanguage", "values": ["Office printer, 3rd floor"]},
       {"name": "printer-location", "tag": "textWithoutLanguage", "values": ["Room 312"]}]}
  ],
  "jobs": [
    {"id": 101, "name": "quarterly-report.odt", "owner": "ivanova", "job-k-octets": 245,
     "copies": 1, "mac-job-mac": "2:0", "mac-job-marked": false, "mac-job-origin": 0},
    {"id": 102, "name": "contract-draft.pdf", "owner": "petrov", "job-k-octets": 88,
     "copies": 2, "mac-job-mac": "1:0", "mac-job-marked": false, "mac-job-origin": 0},
    {"id": 103, "name": "lunch-menu.txt", "owner": "sidorov", "job-k-octets": 3,
     "copies": 1, "mac-job-mac": "0:0", "mac-job-marked": false, "mac-job-origin": 0},
    {"id": 104, "name": "network-diagram.png", "owner": "kuznetsova", "job-k-octets": 1530,
     "copies": 1, "mac-job-mac": "0:0:0x0:0x0!:", "mac-job-marked": false, "mac-job-origin": 0},
    {"id": 105, "name": "budget-2025.xlsx", "owner": "ivanova", "job-k-octets": 412,
     "copies": 1, "mac-job-mac": "2:0", "mac-job-marked": true, "mac-job-origin": 0},
    {"id": 106, "name": "invoice-8841.pdf", "owner": "smirnov", "job-k-octets": 57,
     "copies": 1, "mac-job-mac": "1:0", "mac-job-marked": false, "mac-job-origin": 0}
  ],
  "marking": {
    "102": [
      {"name": "contract-draft.pdf (copy 1)", "owner": "petrov", "job-k-octets": 88,
       "copies": 1, "mac-job-mac": "1:0", "mac-job-marked": true},
      {"name": "contract-draft.pdf (copy 2)", "owner": "petrov", "job-k-octets": 88,
       "copies": 1, "mac-job-mac": "1:0", "mac-job-marked": true}
    ]
  }
})json";

} // namespace

Scenario demoScenario()
{
    return parseScenario(kDemoScenario, "the built-in demo scenario");
}

} // namespace simserver
