// The job and printer store; see job_store.h.
#include "job_store.h"

#include "cupsd_model.h"
#include <printserver/printserver.h>

#include <algorithm>
#include <limits>
#include <cstdio>
#include <cstring>
#include <utility>

namespace simserver {

namespace {

// Keeps simulated jobs and printers as sets of IPP attributes and fills in what a real cupsd would
// report. addJob copies the given attributes, adds the missing ones and has arrange put them in
// order; setJobState rewrites the attributes tied to the state and arranges them again. A job's
// state lives only in its attributes and is read back through jobState. index_ finds jobs by
// number, and activeJobs caches a sorted list that addJob, removeJob and setJobState mark as out
// of date.
ipp_tag_t constant(ipp_tag_t tag)
{
    return static_cast<ipp_tag_t>(tag | IPP_TAG_CUPS_CONST);
}

// Looks for the name with any value type, so a "no-value" attribute counts as present. A null set
// has nothing.
bool has(ipp_t *attributes, const char *name)
{
    return attributes && ippFindAttribute(attributes, name, IPP_TAG_ZERO) != nullptr;
}

// Returns 0 when there is no readable state. That lies below every real job state, so such a job
// is neither finished nor active.
int stateOf(ipp_attribute_t *state)
{
    if (!state || ippGetCount(state) < 1)
        return 0;
    const ipp_tag_t tag = ippGetValueTag(state);
    if (tag != IPP_TAG_ENUM && tag != IPP_TAG_INTEGER)
        return 0;
    return ippGetInteger(state, 0);
}

// The results are literals, so they can be added with the constant flag and need no arena.
const char *stateReason(int state)
{
    switch (state) {
    case IPP_JSTATE_HELD:
        return "job-hold-until-specified";
    case IPP_JSTATE_CANCELED:
        // cupsd's reason for a job canceled before it was printed: the
        // printing would have been stopped there.
        return "processing-to-stop-point";
    case IPP_JSTATE_ABORTED:
        return "aborted-by-system";
    case IPP_JSTATE_COMPLETED:
        return "job-completed-successfully";
    default:
        return "none";
    }
}

// The set's attributes in cupsd's order (cupsd_model.h). The arranged set
// takes over the set's arena; strings go there unless they are there
// already (sharedStrings: every string value is the arena's or a constant).
void arrange(AttributeSet &set, bool sharedStrings, const std::vector<std::string> &order)
{
    // name and attr point into the old set, so entries may be used only until that set is replaced
    // at the end.
    struct Entry
    {
        int rank;
        const char *name;
        ipp_attribute_t *attr;
    };
    std::vector<Entry> entries;
    // The place of a name in order. Names not listed share the place of the "" entry, or go last
    // when there is none: with {"job-id", "", "job-uri"}, "job-id" ranks 0, an unknown name 1 and
    // "job-uri" 2.
    const auto rankIn = [&order](const char *name) {
        const auto found = std::find(order.begin(), order.end(), name);
        return static_cast<int>(found != order.end()
                                    ? found - order.begin()
                                    : std::find(order.begin(), order.end(), "") - order.begin());
    };
    // The rank shared by all unlisted names; the sort uses it to tell where names are to be
    // compared.
    const int client = order.empty() ? jobAttributeRank(nullptr) : rankIn("");
    for (ipp_attribute_t *attr = ippFirstAttribute(set.get()); attr;
         attr = ippNextAttribute(set.get())) {
        const char *name = ippGetName(attr) ? ippGetName(attr) : "";
        entries.push_back({order.empty() ? jobAttributeRank(name) : rankIn(name), name, attr});
    }
    // The client's attributes go by name; the others have a place each.
    std::stable_sort(entries.begin(), entries.end(), [client](const Entry &a, const Entry &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        // Only the unlisted attributes are sorted by name. Others with equal ranks, such as a
        // repeated name, keep their order because the sort is stable.
        return a.rank == client && std::strcmp(a.name, b.name) < 0;
    });
    AttributeSet arranged;
    // The arena moves before the copying because the copies may add strings to it. Moving the
    // pointer leaves the characters in place, so the old attributes can still be read.
    arranged.strings = std::move(set.strings);
    for (const Entry &entry : entries)
        copyAttribute(arranged.get(), entry.attr, IPP_TAG_ZERO,
                      sharedStrings ? nullptr : arranged.strings.get());
    // Frees the old message. Pointers to its attributes, including those held by callers, are dead
    // from here on.
    set.ipp = std::move(arranged.ipp);
    set.strings = std::move(arranged.strings);
}

// Canceled, aborted and completed are the highest state values, so one comparison covers them; the
// 0 for an unknown state is not finished.
bool isFinished(int state)
{
    return state >= IPP_JSTATE_CANCELED;
}

// What cupsd records when a job ends: the time, and whether it keeps the
// documents (PreserveJobFiles).
void markFinished(ipp_t *a, std::time_t when, bool replace, bool preserve)
{
    // Tells whether to write an attribute and clears the way for it. Without replace, as in
    // addJob, a value already there wins; with it, as in setJobState, the old value is deleted
    // first so that the name does not appear twice.
    const auto put = [&](const char *name) {
        if (!replace && has(a, name))
            return false;
        deleteAttributes(a, name);
        return true;
    };
    if (put("time-at-completed"))
        ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_INTEGER, "time-at-completed", static_cast<int>(when));
    if (put("date-time-at-completed"))
        ippAddDate(a, IPP_TAG_JOB, "date-time-at-completed", ippTimeToDate(when));
    if (put("job-preserved"))
        ippAddBoolean(a, IPP_TAG_JOB, "job-preserved", preserve ? 1 : 0);
    // put deletes, so the order of the test matters: when the documents are kept it is not called
    // and the count stays untouched.
    if (!preserve && put("number-of-documents"))
        ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_INTEGER, "number-of-documents", 0);
}

} // namespace

JobStore::JobStore(std::string host, int port, std::time_t startTime, bool preserveFiles)
    : host_(std::move(host)), port_(port), startTime_(startTime), preserveFiles_(preserveFiles)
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

// Works in two passes: the standard queue attributes first, each replaced by the scenario's of the
// same name, then the scenario's remaining ones. extra may be null.
Printer &JobStore::addPrinter(const std::string &name, ipp_t *extra)
{
    auto printer = std::make_unique<Printer>();
    printer->name = name;
    AttributeSet queue;
    addQueueAttributes(queue, name, printerUri(name),
                       "http://" + host_ + ":" + std::to_string(port_),
                       static_cast<int>(printers_.size()) + 1, startTime_);
    // The scenario's attributes take the place of the queue's; others follow.
    AttributeSet &own = printer->attributes;
    for (ipp_attribute_t *attr = ippFirstAttribute(queue.get()); attr;
         attr = ippNextAttribute(queue.get())) {
        const char *attrName = ippGetName(attr);
        ipp_attribute_t *given = extra ? ippFindAttribute(extra, attrName, IPP_TAG_ZERO) : nullptr;
        // The scenario's value lands in the position of the one it replaces, and the printer group
        // is set whatever group it came with.
        copyAttribute(own.get(), given ? given : attr, IPP_TAG_PRINTER, own.strings.get());
        if (given)
            printer->given.insert(attrName);
    }
    for (ipp_attribute_t *attr = extra ? ippFirstAttribute(extra) : nullptr; attr;
         attr = ippNextAttribute(extra)) {
        const char *attrName = ippGetName(attr);
        // Skips what the first pass placed. As names are recorded here too, a name repeated in
        // extra is copied once, with its first value.
        if (attrName && !printer->given.count(attrName)) {
            copyAttribute(own.get(), attr, IPP_TAG_PRINTER, own.strings.get());
            printer->given.insert(attrName);
        }
    }
    // The printer itself stays where it is when the container grows, since only its owning pointer
    // is stored; the returned reference stays good.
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

Job &JobStore::addJob(int id, const std::string &printer, ipp_t *given,
                      std::vector<std::string> order)
{
    // A number that is not positive or is already taken is replaced by the next free one: if 101
    // is asked for twice and is the highest so far, the second job becomes 102.
    if (id <= 0 || index_.count(id))
        id = nextId_;
    // The largest number a job can have leaves the next free one where it is.
    if (id < std::numeric_limits<int>::max())
        nextId_ = std::max(nextId_, id + 1);

    // The job is completed as a local and joins the store only at the end.
    Job job;
    job.id = id;
    job.printer = printer;
    job.order = std::move(order);
    ipp_t *a = job.attributes.get();
    StringArena &strings = *job.attributes.strings;
    // What cupsd gives every job and the scenario did not; arranged in
    // cupsd's order below.
    const auto uri = [&](const char *name, const std::string &value) {
        if (!has(a, name))
            ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_URI), name, nullptr,
                         strings.keep(value.c_str()));
    };
    const auto integer = [&](const char *name, int value) {
        if (!has(a, name))
            ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_INTEGER, name, value);
    };
    const auto noValue = [&](const char *name) {
        if (!has(a, name))
            ippAddOutOfBand(a, IPP_TAG_JOB, IPP_TAG_NOVALUE, name);
    };
    const auto date = [&](const char *name) {
        if (!has(a, name))
            ippAddDate(a, IPP_TAG_JOB, name, ippTimeToDate(startTime_));
    };
    // Read ahead because the state decides the completion times, the hold and the reason below; 0
    // when none is given.
    const int givenState =
        given ? stateOf(ippFindAttribute(given, printserver::kAttrJobState, IPP_TAG_ZERO)) : 0;
    // Copied before the defaults, whose helpers add an attribute only when its name is missing.
    if (given)
        copyAttributes(job.attributes, given);
    // Has to come before the defaults. Otherwise the \"no-value\" completion times and the count
    // of 1 added below would already be present, and markFinished, which does not replace here,
    // would leave them.
    if (isFinished(givenState))
        markFinished(a, startTime_, false, preserveFiles_);
    integer("number-of-documents", 1);
    integer("job-media-progress", 0);
    uri("job-more-info",
        "http://" + host_ + ":" + std::to_string(port_) + "/jobs/" + std::to_string(id));
    integer("job-printer-up-time", static_cast<int>(startTime_));
    uri(printserver::kAttrJobPrinterUri, printerUri(printer));
    uri(printserver::kAttrJobUri, jobUri(id));
    uri(printserver::kAttrPrinterUri, printerUri(printer));
    if (!has(a, "job-originating-host-name"))
        ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_NAME), "job-originating-host-name", nullptr,
                     "localhost");
    // A held job must name a hold to agree with its state.
    if (!has(a, "job-hold-until"))
        ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_KEYWORD), "job-hold-until", nullptr,
                     givenState == IPP_JSTATE_HELD ? "indefinite" : "no-hold");
    integer(printserver::kAttrJobPriority, 50);
    if (!has(a, "job-uuid")) {
        char uuid[64];
        // The number fills the last twelve hex digits, so each job has its own stable UUID: job
        // 101 ends in 000000000065. The buffer is local, hence the copy in the arena.
        std::snprintf(uuid, sizeof(uuid), "urn:uuid:00000000-0000-3000-8000-%012x",
                      static_cast<unsigned>(id));
        ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_URI), "job-uuid", nullptr,
                     strings.keep(uuid));
    }
    noValue("date-time-at-completed");
    date("date-time-at-creation");
    noValue("date-time-at-processing");
    noValue("time-at-completed");
    integer("time-at-creation", static_cast<int>(startTime_));
    noValue("time-at-processing");
    integer(printserver::kAttrJobId, id);
    if (!has(a, "job-state-reasons"))
        ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_KEYWORD), "job-state-reasons", nullptr,
                     stateReason(givenState));
    integer("job-impressions-completed", 0);
    integer("job-media-sheets-completed", 0);
    if (!has(a, "job-sheets")) {
        static const char *const none[] = {"none", "none"};
        ippAddStrings(a, IPP_TAG_JOB, constant(IPP_TAG_NAME), "job-sheets", 2, nullptr, none);
    }
    if (!has(a, "document-format"))
        ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_MIMETYPE), "document-format", nullptr,
                     "application/octet-stream");
    // a points to the message that arrange frees, so it must not be used after this call.
    arrange(job.attributes, true, job.order); // all made here, from the arena or constants

    jobs_.push_back(std::move(job));
    // index_ keeps an iterator to the job, so jobs_ has to be a container whose iterators survive
    // other insertions and removals.
    index_[id] = std::prev(jobs_.end());
    activeValid_ = false;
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
    // The iterator comes from the index entry, so the job is erased first and the entry second.
    jobs_.erase(found->second);
    index_.erase(found);
    // The cached list may hold a pointer to the job just erased.
    activeValid_ = false;
    return true;
}

// Rebuilds the list only when it is out of date. The reference is to the cache itself, so a later
// rebuild changes its contents under a caller that still holds it.
const std::vector<Job *> &JobStore::activeJobs()
{
    if (activeValid_)
        return active_;
    std::vector<std::pair<int, Job *>> byPriority; // (priority, job)
    for (Job &job : jobs_) {
        const int state = jobState(job);
        // Keeps pending, held, processing and stopped jobs; a job without a readable state has 0
        // and is left out.
        if (state < IPP_JSTATE_PENDING || state > IPP_JSTATE_STOPPED)
            continue;
        ipp_attribute_t *priority =
            ippFindAttribute(job.attributes.get(), printserver::kAttrJobPriority, IPP_TAG_INTEGER);
        // Falls back to 50, the same default that addJob fills in.
        byPriority.emplace_back(priority ? ippGetInteger(priority, 0) : 50, &job);
    }
    std::sort(byPriority.begin(), byPriority.end(), [](const auto &a, const auto &b) {
        // Higher priority first, then the lower number. Jobs 102 and 101 at 50 and 103 at 80 come
        // out as 103, 101, 102.
        return a.first != b.first ? a.first > b.first : a.second->id < b.second->id;
    });
    active_.clear();
    active_.reserve(byPriority.size());
    for (const auto &entry : byPriority)
        active_.push_back(entry.second);
    activeValid_ = true;
    return active_;
}

int JobStore::jobState(const Job &job)
{
    return stateOf(
        ippFindAttribute(job.attributes.get(), printserver::kAttrJobState, IPP_TAG_ZERO));
}

bool JobStore::preserved(const Job &job)
{
    ipp_attribute_t *kept =
        ippFindAttribute(job.attributes.get(), "job-preserved", IPP_TAG_BOOLEAN);
    // A job without the attribute, such as one that never finished, counts as not preserved.
    return kept && ippGetBoolean(kept, 0);
}

// Uses the standard reason for the state; the other overload takes a reason of the caller's, or
// null to leave the present one alone.
void JobStore::setJobState(Job &job, int state)
{
    setJobState(job, state, stateReason(state));
}

void JobStore::setJobState(Job &job, int state, const char *reason)
{
    ipp_t *a = job.attributes.get();
    // Must be read before the old state is deleted below; it is what tells a restart from an
    // ordinary change.
    const bool wasFinished = isFinished(jobState(job));
    activeValid_ = false;
    deleteAttributes(a, printserver::kAttrJobState);
    ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_ENUM, printserver::kAttrJobState, state);
    if (reason) {
        deleteAttributes(a, "job-state-reasons");
        // Only the pointer is stored here. The arrange call at the end copies the text into the
        // arena, so reason has to last no longer than this call.
        ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_KEYWORD), "job-state-reasons", nullptr,
                     reason);
    }
    if (isFinished(state)) {
        // With replace set, the new end overwrites the times of an earlier one.
        markFinished(a, std::time(nullptr), true, preserveFiles_);
    } else if (wasFinished) {
        // Restarted from its kept documents: cupsd keeps the times of the
        // last end and no longer says whether the documents are kept.
        deleteAttributes(a, "job-preserved");
        // Puts the count back to 1, the value addJob starts with, as markFinished may have set it
        // to 0.
        deleteAttributes(a, "number-of-documents");
        ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_INTEGER, "number-of-documents", 1);
    }
    if (state == IPP_JSTATE_PENDING) {
        // cupsd clears the hold of a job that is to print.
        ipp_attribute_t *holdUntil = ippFindAttribute(a, "job-hold-until", IPP_TAG_ZERO);
        // An existing hold is replaced, but a job without the attribute does not gain one.
        if (holdUntil) {
            deleteAttributes(a, "job-hold-until");
            ippAddString(a, IPP_TAG_JOB, constant(IPP_TAG_KEYWORD), "job-hold-until", nullptr,
                         "no-hold");
        }
    }
    // Puts the attributes just added at the end back in their places. The strings are not declared
    // shared, because reason may belong to the caller. Attribute pointers taken from this job
    // earlier are invalid afterwards.
    arrange(job.attributes, false, job.order);
}

} // namespace simserver
