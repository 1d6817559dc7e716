// The job and printer store; see job_store.h.
#include "job_store.h"

#include "printserver.h"

#include <algorithm>
#include <utility>

namespace simserver {

namespace {

ipp_tag_t constant(ipp_tag_t tag) { return static_cast<ipp_tag_t>(tag | IPP_TAG_CUPS_CONST); }

bool has(ipp_t *attributes, const char *name) {
  return attributes && ippFindAttribute(attributes, name, IPP_TAG_ZERO) != nullptr;
}

const char *stateReason(int state) {
  switch (state) {
  case IPP_JSTATE_HELD:
    return "job-hold-until-specified";
  case IPP_JSTATE_CANCELED:
    return "job-canceled-by-user";
  case IPP_JSTATE_ABORTED:
    return "aborted-by-system";
  case IPP_JSTATE_COMPLETED:
    return "job-completed-successfully";
  default:
    return "none";
  }
}

// Copies every attribute of extra into target, replacing those of the same
// name that target has.
void overlay(AttributeSet &target, ipp_t *extra) {
  if (!extra) return;
  std::vector<std::string> names;
  for (ipp_attribute_t *attr = ippFirstAttribute(extra); attr; attr = ippNextAttribute(extra)) {
    if (ippGetName(attr)) names.emplace_back(ippGetName(attr));
  }
  for (const std::string &name : names) deleteAttributes(target.get(), name.c_str());
  copyAttributes(target, extra);
}

} // namespace

JobStore::JobStore(std::string host, int port, std::time_t startTime)
    : host_(std::move(host)), port_(port), startTime_(startTime) {}

std::string JobStore::serverUri() const { return "ipp://" + host_ + ":" + std::to_string(port_); }
std::string JobStore::jobUri(int id) const { return serverUri() + "/jobs/" + std::to_string(id); }
std::string JobStore::printerUri(const std::string &name) const { return serverUri() + "/printers/" + name; }

Printer &JobStore::addPrinter(const std::string &name, ipp_t *extra) {
  auto printer = std::make_unique<Printer>();
  printer->name = name;
  ipp_t *a = printer->attributes.get();
  const std::string uri = printerUri(name);
  static const char *const charsets[] = {"us-ascii", "utf-8"};
  static const char *const versions[] = {"1.0", "1.1", "2.0"};
  static const int operations[] = {
      IPP_OP_CANCEL_JOB, IPP_OP_GET_JOB_ATTRIBUTES, IPP_OP_GET_JOBS, IPP_OP_GET_PRINTER_ATTRIBUTES,
      IPP_OP_RELEASE_JOB, IPP_OP_PURGE_JOBS, IPP_OP_SET_JOB_ATTRIBUTES, IPP_OP_CUPS_GET_DEFAULT,
      IPP_OP_CUPS_GET_PRINTERS, IPP_OP_CUPS_GET_CLASSES, IPP_OP_CUPS_ADD_MODIFY_PRINTER, printserver::kMacSetJobAttributes,
      printserver::kMacMarkJob};
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, name.c_str());
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr, uri.c_str());
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "uri-security-supported", nullptr, "none");
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "socket://127.0.0.1:9100");
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, name.c_str());
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr, "");
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-make-and-model", nullptr, "Simulated labelled printer");
  ippAddInteger(a, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr, "none");
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr, "");
  ippAddBoolean(a, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
  ippAddBoolean(a, IPP_TAG_PRINTER, "printer-is-shared", 0);
  ippAddInteger(a, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-type", 0x4 /* CUPS_PRINTER_BW */);
  ippAddInteger(a, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "printer-state-change-time", static_cast<int>(startTime_));
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_CHARSET, "charset-configured", nullptr, "utf-8");
  ippAddStrings(a, IPP_TAG_PRINTER, IPP_TAG_CHARSET, "charset-supported", 2, nullptr, charsets);
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_LANGUAGE, "natural-language-configured", nullptr, "en");
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_LANGUAGE, "generated-natural-language-supported", nullptr, "en");
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-default", nullptr, "application/octet-stream");
  ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-supported", nullptr, "application/octet-stream");
  ippAddStrings(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "ipp-versions-supported", 3, nullptr, versions);
  ippAddIntegers(a, IPP_TAG_PRINTER, IPP_TAG_ENUM, "operations-supported",
                 static_cast<int>(sizeof(operations) / sizeof(operations[0])), operations);
  overlay(printer->attributes, extra);
  printers_.push_back(std::move(printer));
  return *printers_.back();
}

Printer *JobStore::findPrinter(const std::string &name) {
  for (auto &printer : printers_) {
    if (printer->name == name) return printer.get();
  }
  return nullptr;
}

Job &JobStore::addJob(int id, const std::string &printer, ipp_t *given) {
  if (id <= 0 || index_.count(id)) id = nextId_;
  nextId_ = std::max(nextId_, id + 1);

  Job job;
  job.id = id;
  job.printer = printer;
  ipp_t *a = job.attributes.get();
  StringArena &strings = *job.attributes.strings;
  const auto uri = [&](const char *name, const std::string &value) {
    if (!has(given, name)) ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_URI), name, nullptr, strings.keep(value.c_str()));
  };
  if (!has(given, printserver::kAttrJobId))
    ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_INTEGER, printserver::kAttrJobId, id);
  uri(printserver::kAttrJobUri, jobUri(id));
  if (given) copyAttributes(job.attributes, given);
  if (!has(given, "job-state-reasons"))
    ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_KEYWORD), "job-state-reasons", nullptr, stateReason(jobState(job)));
  uri(printserver::kAttrJobPrinterUri, printerUri(printer));
  if (!has(given, "time-at-creation"))
    ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_INTEGER, "time-at-creation", static_cast<int>(startTime_));
  if (!has(given, "time-at-processing")) ippAddOutOfBand(a, IPP_TAG_JOB, IPP_TAG_NOVALUE, "time-at-processing");
  if (!has(given, "time-at-completed")) ippAddOutOfBand(a, IPP_TAG_JOB, IPP_TAG_NOVALUE, "time-at-completed");

  jobs_.push_back(std::move(job));
  index_[id] = std::prev(jobs_.end());
  return jobs_.back();
}

Job *JobStore::findJob(int id) {
  const auto found = index_.find(id);
  return found == index_.end() ? nullptr : &*found->second;
}

bool JobStore::removeJob(int id) {
  const auto found = index_.find(id);
  if (found == index_.end()) return false;
  jobs_.erase(found->second);
  index_.erase(found);
  return true;
}

int JobStore::jobState(const Job &job) {
  ipp_attribute_t *state = ippFindAttribute(job.attributes.get(), printserver::kAttrJobState, IPP_TAG_ZERO);
  if (!state || ippGetCount(state) < 1) return 0;
  const ipp_tag_t tag = ippGetValueTag(state);
  if (tag != IPP_TAG_ENUM && tag != IPP_TAG_INTEGER) return 0;
  return ippGetInteger(state, 0);
}

void JobStore::setJobState(Job &job, int state) {
  ipp_t *a = job.attributes.get();
  deleteAttributes(a, printserver::kAttrJobState);
  deleteAttributes(a, "job-state-reasons");
  ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_ENUM, printserver::kAttrJobState, state);
  ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_KEYWORD), "job-state-reasons", nullptr, stateReason(state));
}

} // namespace simserver
