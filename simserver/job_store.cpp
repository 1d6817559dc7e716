// The job and printer store; see job_store.h.
#include "job_store.h"

#include "printserver.h"

#include <algorithm>
#include <limits>
#include <cstdio>
#include <utility>

namespace simserver {

namespace {

ipp_tag_t constant(ipp_tag_t tag)
{
    return static_cast<ipp_tag_t>(tag | IPP_TAG_CUPS_CONST);
}

bool has(ipp_t *attributes, const char *name)
{
    return attributes && ippFindAttribute(attributes, name, IPP_TAG_ZERO) != nullptr;
}

int stateOf(ipp_attribute_t *state)
{
    if (!state || ippGetCount(state) < 1)
        return 0;
    const ipp_tag_t tag = ippGetValueTag(state);
    if (tag != IPP_TAG_ENUM && tag != IPP_TAG_INTEGER)
        return 0;
    return ippGetInteger(state, 0);
}

const char *stateReason(int state)
{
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
void overlay(AttributeSet &target, ipp_t *extra)
{
    if (!extra)
        return;
    std::vector<std::string> names;
    for (ipp_attribute_t *attr = ippFirstAttribute(extra); attr; attr = ippNextAttribute(extra)) {
        if (ippGetName(attr))
            names.emplace_back(ippGetName(attr));
    }
    for (const std::string &name : names)
        deleteAttributes(target.get(), name.c_str());
    copyAttributes(target, extra);
}

} // namespace

JobStore::JobStore(std::string host, int port, std::time_t startTime)
    : host_(std::move(host)), port_(port), startTime_(startTime)
{
}

std::string JobStore::serverUri() const
{
    return "ipp://" + host_ + ":" + std::to_string(port_);
}
std::string JobStore::jobUri(int id) const
{
    return serverUri() + "/jobs/" + std::to_string(id);
}
std::string JobStore::printerUri(const std::string &name) const
{
    return serverUri() + "/printers/" + name;
}

Printer &JobStore::addPrinter(const std::string &name, ipp_t *extra)
{
    auto printer = std::make_unique<Printer>();
    printer->name = name;
    ipp_t *a = printer->attributes.get();
    const std::string uri = printerUri(name);
    static const char *const charsets[] = {"us-ascii", "utf-8"};
    static const char *const versions[] = {"1.0", "1.1", "2.0"};
    static const int operations[] = {IPP_OP_CANCEL_JOB,
                                     IPP_OP_GET_JOB_ATTRIBUTES,
                                     IPP_OP_GET_JOBS,
                                     IPP_OP_GET_PRINTER_ATTRIBUTES,
                                     IPP_OP_RELEASE_JOB,
                                     IPP_OP_PURGE_JOBS,
                                     IPP_OP_SET_JOB_ATTRIBUTES,
                                     IPP_OP_CUPS_GET_DEFAULT,
                                     IPP_OP_CUPS_GET_PRINTERS,
                                     IPP_OP_CUPS_GET_CLASSES,
                                     IPP_OP_CUPS_ADD_MODIFY_PRINTER,
                                     printserver::kMacSetJobAttributes,
                                     printserver::kMacMarkJob};
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, name.c_str());
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr, uri.c_str());
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "uri-security-supported", nullptr, "none");
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "socket://127.0.0.1:9100");
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, name.c_str());
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr, "");
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-make-and-model", nullptr,
                 "Simulated labelled printer");
    ippAddInteger(a, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr, "none");
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr, "");
    ippAddBoolean(a, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddBoolean(a, IPP_TAG_PRINTER, "printer-is-shared", 0);
    ippAddInteger(a, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-type", 0x4 /* CUPS_PRINTER_BW */);
    ippAddInteger(a, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "printer-state-change-time",
                  static_cast<int>(startTime_));
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_CHARSET, "charset-configured", nullptr, "utf-8");
    ippAddStrings(a, IPP_TAG_PRINTER, IPP_TAG_CHARSET, "charset-supported", 2, nullptr, charsets);
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_LANGUAGE, "natural-language-configured", nullptr,
                 "en");
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_LANGUAGE, "generated-natural-language-supported",
                 nullptr, "en");
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-default", nullptr,
                 "application/octet-stream");
    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-supported", nullptr,
                 "application/octet-stream");
    ippAddStrings(a, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "ipp-versions-supported", 3, nullptr,
                  versions);
    ippAddIntegers(a, IPP_TAG_PRINTER, IPP_TAG_ENUM, "operations-supported",
                   static_cast<int>(sizeof(operations) / sizeof(operations[0])), operations);
    overlay(printer->attributes, extra);
    printers_.push_back(std::move(printer));
    return *printers_.back();
}

Printer *JobStore::findPrinter(const std::string &name)
{
    for (auto &printer : printers_) {
        if (printer->name == name)
            return printer.get();
    }
    return nullptr;
}

Job &JobStore::addJob(int id, const std::string &printer, ipp_t *given)
{
    if (id <= 0 || index_.count(id))
        id = nextId_;
    // The largest number a job can have leaves the next free one where it is.
    if (id < std::numeric_limits<int>::max())
        nextId_ = std::max(nextId_, id + 1);

    Job job;
    job.id = id;
    job.printer = printer;
    ipp_t *a = job.attributes.get();
    StringArena &strings = *job.attributes.strings;
    // In the order cupsd sends a job group: the attributes it makes at the
    // time of asking, then those it stored when the job was created.
    const auto uri = [&](const char *name, const std::string &value) {
        if (!has(given, name))
            ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_URI), name, nullptr,
                         strings.keep(value.c_str()));
    };
    const auto integer = [&](const char *name, int value) {
        if (!has(given, name))
            ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_INTEGER, name, value);
    };
    const auto noValue = [&](const char *name) {
        if (!has(given, name))
            ippAddOutOfBand(a, IPP_TAG_JOB, IPP_TAG_NOVALUE, name);
    };
    const auto date = [&](const char *name) {
        if (!has(given, name))
            ippAddDate(a, IPP_TAG_JOB, name, ippTimeToDate(startTime_));
    };
    const int givenState =
        given ? stateOf(ippFindAttribute(given, printserver::kAttrJobState, IPP_TAG_ZERO)) : 0;
    uri("job-more-info",
        "http://" + host_ + ":" + std::to_string(port_) + "/jobs/" + std::to_string(id));
    integer("job-printer-up-time", static_cast<int>(startTime_));
    if (!has(given, "job-state-reasons"))
        ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_KEYWORD), "job-state-reasons", nullptr,
                     stateReason(givenState));
    uri(printserver::kAttrJobUri, jobUri(id));
    uri(printserver::kAttrJobPrinterUri, printerUri(printer));
    if (given)
        copyAttributes(job.attributes, given);
    if (!has(given, "job-hold-until"))
        ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_KEYWORD), "job-hold-until", nullptr,
                     givenState == IPP_JSTATE_HELD ? "indefinite" : "no-hold");
    if (!has(given, "job-sheets")) {
        static const char *const none[] = {"none", "none"};
        ippAddStrings(a, IPP_TAG_JOB, constant(IPP_TAG_NAME), "job-sheets", 2, nullptr, none);
    }
    if (!has(given, "job-uuid")) {
        char uuid[64];
        std::snprintf(uuid, sizeof(uuid), "urn:uuid:00000000-0000-3000-8000-%012x",
                      static_cast<unsigned>(id));
        ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_URI), "job-uuid", nullptr,
                     strings.keep(uuid));
    }
    integer("time-at-creation", static_cast<int>(startTime_));
    noValue("time-at-processing");
    noValue("time-at-completed");
    integer(printserver::kAttrJobId, id);
    date("date-time-at-creation");
    noValue("date-time-at-processing");
    noValue("date-time-at-completed");
    if (!has(given, "document-format"))
        ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_MIMETYPE), "document-format", nullptr,
                     "application/octet-stream");
    integer("number-of-documents", 1);

    jobs_.push_back(std::move(job));
    index_[id] = std::prev(jobs_.end());
    return jobs_.back();
}

Job *JobStore::findJob(int id)
{
    const auto found = index_.find(id);
    return found == index_.end() ? nullptr : &*found->second;
}

bool JobStore::removeJob(int id)
{
    const auto found = index_.find(id);
    if (found == index_.end())
        return false;
    jobs_.erase(found->second);
    index_.erase(found);
    return true;
}

int JobStore::jobState(const Job &job)
{
    return stateOf(
        ippFindAttribute(job.attributes.get(), printserver::kAttrJobState, IPP_TAG_ZERO));
}

void JobStore::setJobState(Job &job, int state)
{
    // In place where the attribute is as the server made it, so that the job
    // group keeps its order.
    ipp_t *a = job.attributes.get();
    ipp_attribute_t *attr = ippFindAttribute(a, printserver::kAttrJobState, IPP_TAG_ZERO);
    if (attr && ippGetValueTag(attr) == IPP_TAG_ENUM && ippGetCount(attr) == 1) {
        ippSetInteger(a, &attr, 0, state);
    } else {
        deleteAttributes(a, printserver::kAttrJobState);
        ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_ENUM, printserver::kAttrJobState, state);
    }
    attr = ippFindAttribute(a, "job-state-reasons", IPP_TAG_ZERO);
    if (attr && ippGetValueTag(attr) == IPP_TAG_KEYWORD && ippGetCount(attr) == 1) {
        ippSetString(a, &attr, 0, stateReason(state));
    } else {
        deleteAttributes(a, "job-state-reasons");
        ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_KEYWORD), "job-state-reasons", nullptr,
                     stateReason(state));
    }
}

} // namespace simserver
