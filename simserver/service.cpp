// Serving one request; see service.h.
#include "service.h"

#include "state_file.h"

#include <printserver/printserver.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace simserver {

void StopSignal::request()
{
    {
        // Set under the mutex, so that a waiter that has just found the flag clear, but does not
        // sleep yet, cannot miss the notification.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

// The predicate makes a spurious wake-up wait on for the rest of the time. When a stop was
// requested earlier, this returns false at once.
bool StopSignal::waitFor(double seconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return !changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                              [this] { return stopping_.load(); });
}

namespace {

const char *faultName(FaultAction action)
{
    switch (action) {
    case FaultAction::Status:
        return "status";
    case FaultAction::Close:
        return "close";
    case FaultAction::CloseAfter:
        return "close-after";
    case FaultAction::Truncate:
        return "truncate";
    case FaultAction::Silent:
        return "silent";
    case FaultAction::Stall:
        return "stall";
    case FaultAction::HttpStatus:
        return "http-status";
    case FaultAction::Trickle:
        return "trickle";
    case FaultAction::ContinueForever:
        return "continue-forever";
    case FaultAction::Endless:
        return "endless";
    case FaultAction::Chunked:
        return "chunked";
    case FaultAction::MisstateLength:
        return "misstate-length";
    case FaultAction::MadeUpJobs:
        return "made-up-jobs";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

// Output callback for ippWriteIO(): the context is the string that grows. It reports the whole
// length as written, as a smaller count would mean an incomplete write.
ssize_t appendToString(void *context, ipp_uchar_t *data, size_t length)
{
    static_cast<std::string *>(context)->append(reinterpret_cast<const char *>(data), length);
    return static_cast<ssize_t>(length);
}

// The response as libcups encodes it.
std::string encode(ipp_t *response)
{
    std::string body;
    body.reserve(ippLength(response));
    // ippWriteIO() goes on from the state the message is in, so it is set back to idle for the
    // message to be written from its start.
    ippSetState(response, IPP_STATE_IDLE);
    ippWriteIO(&body, appendToString, 1, nullptr, response);
    return body;
}

// The text for the log; empty when the response has no status-message.
std::string statusMessage(ipp_t *response)
{
    ipp_attribute_t *attr = ippFindAttribute(response, "status-message", IPP_TAG_TEXT);
    const char *text = attr ? ippGetString(attr, 0, nullptr) : nullptr;
    return text ? text : "";
}

} // namespace

// The parameter is moved into scenario_ first, so the later initialisers and the body read the
// member, not the parameter. Printers are added before the jobs that name them, and the history
// before the current jobs.
Service::Service(Scenario scenario, int port, const std::string &logPath,
                 const std::string &statePath, StopSignal &stop)
    : scenario_(std::move(scenario)),
      store_("localhost", port, std::time(nullptr), scenario_.preserveJobFiles),
      operations_(store_, scenario_.marking, scenario_.admins, scenario_.auth.enabled),
      log_(logPath), statePath_(statePath), stop_(stop), port_(port)
{
    for (const PrinterSpec &printer : scenario_.printers)
        store_.addPrinter(printer.name, printer.attributes.get());
    for (const std::vector<JobSpec> *jobs : {&scenario_.history, &scenario_.jobs}) {
        for (const JobSpec &job : *jobs)
            store_.addJob(job.id, job.printer, job.attributes.get());
    }
    // Started last, when the store is filled, because the thread changes it through operations_.
    if (!scenario_.arrivals.empty())
        arrivals_ = std::thread([this] { deliverArrivals(); });
}

// The thread uses members of this object, so it must end before they are destroyed. The stop
// request cuts short its wait for the next arrival; without it, the join could last until the last
// job is due.
Service::~Service()
{
    if (arrivals_.joinable()) {
        stop_.request();
        arrivals_.join();
    }
}

// Runs on the arrivals_ thread. Each wait is measured from the one start time, so the time spent
// on earlier jobs does not add up: with arrivals after 2 and 5 seconds, it waits about 2 seconds,
// then about 3. A job already due is added without a wait.
void Service::deliverArrivals()
{
    const auto start = std::chrono::steady_clock::now();
    for (const ArrivalSpec &arrival : scenario_.arrivals) {
        const double left =
            arrival.after -
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (left > 0 && !stop_.waitFor(left))
            return;
        // Needed for a job already due, for which waitFor() was skipped.
        if (stop_.requested())
            return;
        // Taken only after the wait, so that requests are served while a job is still to come.
        const std::lock_guard<std::mutex> lock(mutex_);
        operations_.jobArrived(arrival.job);
        saveState();
    }
}

bool Service::writeState()
{
    const std::lock_guard<std::mutex> lock(mutex_); // a job may be arriving
    return saveState();
}

// The caller holds mutex_, so the store cannot change while it is written. Without a state path
// there is nothing to do, which counts as success.
bool Service::saveState()
{
    if (statePath_.empty())
        return true;
    std::string error;
    if (writeStateFile(statePath_, store_, &error))
        return true;
    std::fprintf(stderr, "simserver: state file %s\n", error.c_str());
    return false;
}

// Gives the scenario's user when the header holds its name and password, else an empty string,
// which handle() takes as not authenticated. The scheme is compared exactly, with its capital B
// and the space.
std::string Service::authenticatedUser(const std::string &authorization) const
{
    const AuthSpec &auth = scenario_.auth;
    if (!auth.enabled || authorization.compare(0, 6, "Basic ") != 0)
        return std::string();
    std::size_t start = 6;
    while (start < authorization.size() && authorization[start] == ' ')
        ++start;
    char decoded[1024];
    // Holds the buffer size on the way in and the number of decoded bytes on the way out. The
    // string is built from that count, not up to a null byte, and zero or less gives empty
    // credentials.
    int length = static_cast<int>(sizeof(decoded));
    httpDecode64_2(decoded, &length, authorization.c_str() + start);
    const std::string credentials(decoded, static_cast<std::size_t>(length > 0 ? length : 0));
    if (credentials == auth.user + ":" + auth.password)
        return auth.user;
    return std::string();
}

// The first fault in scenario order that matches wins, and taking it uses up one of its count: a
// fault with count 2 serves two requests, then stands at 0 and is passed over, so that a later one
// can match. A count of -1 is not lowered and never runs out. Operation -1 matches every
// operation. The caller holds mutex_; the pointer leads into scenario_.faults.
FaultSpec *Service::takeFault(int operation, const std::string &user)
{
    for (FaultSpec &fault : scenario_.faults) {
        if ((fault.operation == operation || fault.operation == -1) && fault.count != 0 &&
            (fault.user.empty() || fault.user == user)) {
            if (fault.count > 0)
                --fault.count;
            return &fault;
        }
    }
    return nullptr;
}

// Held jobs that no scenario holds, answered instead of the request: those
// named by job-ids, else, as cupsd answers its default list, those from
// first-index for at most limit jobs, of the jobs numbered from 1 to
// fault.jobs, or without end when fault.jobs is 0 (500 a page then when
// no limit is asked).
IppPtr Service::madeUpJobs(ipp_t *request, const FaultSpec &fault)
{
    IppPtr response = statusResponse(request, IPP_STATUS_OK, std::string());
    std::vector<int> ids;
    if (ipp_attribute_t *asked =
            ippFindAttribute(request, printserver::kAttrJobIds, IPP_TAG_INTEGER)) {
        for (int i = 0; i < ippGetCount(asked); ++i)
            ids.push_back(ippGetInteger(asked, i));
    } else {
        ipp_attribute_t *firstAttr =
            ippFindAttribute(request, printserver::kAttrFirstIndex, IPP_TAG_INTEGER);
        ipp_attribute_t *limitAttr =
            ippFindAttribute(request, printserver::kAttrLimit, IPP_TAG_INTEGER);
        // A first-index below 1 counts as 1. With first-index 5, limit 10 and fault.jobs 12, last
        // is 14, then cut to 12, which gives jobs 5 to 12. With neither limit nor fault.jobs,
        // first-index 1 gives jobs 1 to 500. A first-index beyond the last job gives an answer
        // without jobs.
        const long long first = std::max(1, firstAttr ? ippGetInteger(firstAttr, 0) : 1);
        long long last = INT32_MAX;
        if (limitAttr && ippGetInteger(limitAttr, 0) > 0)
            last = first + ippGetInteger(limitAttr, 0) - 1;
        else if (fault.jobs == 0)
            last = first + 499;
        if (fault.jobs > 0)
            last = std::min<long long>(last, fault.jobs);
        // Counted in long long, because first plus limit can pass INT32_MAX, and an int counter
        // could not step beyond it to end the loop.
        for (long long id = first; id <= std::min<long long>(last, INT32_MAX); ++id)
            ids.push_back(static_cast<int>(id));
    }
    // As the server gives them: only what was asked for (all without
    // requested-attributes: ippCreateRequestedArray gives no array then).
    cups_array_t *requested = ippCreateRequestedArray(request);
    const auto wanted = [requested](const char *name) {
        return !requested || cupsArrayFind(requested, const_cast<char *>(name));
    };
    bool first = true;
    for (int id : ids) {
        // Each its own text, as a server would send them.
        std::string name = "job" + std::to_string(id);
        // Pads or cuts to the exact length: 8 bytes make "job42nnn" of job 42, while 3 bytes leave
        // "job" for every job.
        if (fault.nameBytes > 0)
            name.resize(static_cast<std::size_t>(fault.nameBytes), 'n');
        for (int i = 0; i < fault.repeat; ++i) {
            // The separator is what divides one job group from the next, so it goes before each
            // job but the first, repeats included.
            if (!first)
                ippAddSeparator(response.get());
            first = false;
            ipp_t *out = response.get();
            // Added even when requested-attributes leaves it out, unlike the attributes below.
            ippAddInteger(out, IPP_TAG_JOB, IPP_TAG_INTEGER, printserver::kAttrJobId, id);
            if (wanted(printserver::kAttrJobOriginatingUserName))
                ippAddString(out, IPP_TAG_JOB, IPP_TAG_NAME,
                             printserver::kAttrJobOriginatingUserName, nullptr, "made-up");
            if (wanted(printserver::kAttrJobName))
                ippAddString(out, IPP_TAG_JOB, IPP_TAG_NAME, printserver::kAttrJobName, nullptr,
                             name.c_str());
            if (wanted(printserver::kAttrJobState))
                ippAddInteger(out, IPP_TAG_JOB, IPP_TAG_ENUM, printserver::kAttrJobState,
                              IPP_JSTATE_HELD);
            if (wanted(printserver::kAttrJobKOctets))
                ippAddInteger(out, IPP_TAG_JOB, IPP_TAG_INTEGER, printserver::kAttrJobKOctets, 1);
        }
    }
    cupsArrayDelete(requested);
    return response;
}

// The checks run in a fixed order: unreadable requests, authentication, faults that replace the
// operation, the operation itself, then faults that only change how its reply goes out. The lock
// is held throughout, except during the wait of a Silent fault. Each path writes one log entry
// before it returns.
Reply Service::handle(const IncomingRequest &in)
{
    std::unique_lock<std::mutex> lock(mutex_);
    Reply reply;
    LogEntry entry;
    entry.resource = in.resource;
    entry.request = in.ipp;

    if (!in.ipp) { // not IPP at all: cupsd's web answer, or 400
        entry.httpStatus = in.notIppStatus;
        log_.write(entry);
        reply.httpStatus = in.notIppStatus;
        reply.keepOpen = false;
        return reply;
    }
    if (in.readFailed) { // an IPP message that cannot be read: cupsd closes without an answer
        log_.write(entry);
        reply.delivery = Delivery::Close;
        return reply;
    }

    const int operation = ippGetOperation(in.ipp);
    entry.user = authenticatedUser(in.authorization);
    // Comes before takeFault(), so a challenged request does not use up a fault's count, and the
    // client's second try with credentials still meets the fault.
    if (scenario_.auth.required(operation) && entry.user.empty()) {
        entry.httpStatus = HTTP_STATUS_UNAUTHORIZED;
        log_.write(entry);
        reply.httpStatus = HTTP_STATUS_UNAUTHORIZED;
        // A Text body keeps the ordinary delivery.
        if (scenario_.auth.challengeBody == ChallengeBody::Trickle)
            reply.delivery = Delivery::TrickleChallenge;
        else if (scenario_.auth.challengeBody == ChallengeBody::Endless)
            reply.delivery = Delivery::EndlessChallenge;
        reply.seconds = scenario_.auth.challengeSeconds;
        return reply;
    }

    // The name the request claims, which need not be the authenticated one. Without it the name is
    // empty, and only faults that name no user match.
    const char *requestingUser = ippGetString(
        ippFindAttribute(in.ipp, printserver::kAttrRequestingUserName, IPP_TAG_NAME), 0, nullptr);
    const FaultSpec *fault = takeFault(operation, requestingUser ? requestingUser : "");
    // Status here is only a filler when there is no fault, which is why the tests below check the
    // pointer too.
    const FaultAction action = fault ? fault->action : FaultAction::Status;
    if (fault)
        entry.fault = faultName(action);
    // Answered without the operation: the store, the state file and carriedOut_ stay as they are.
    // The same holds for the next three cases.
    if (fault && action == FaultAction::Status) {
        reply.body = encode(
            statusResponse(in.ipp, static_cast<ipp_status_t>(fault->status), fault->message).get());
        entry.status = fault->status;
        entry.statusMessage = fault->message;
        log_.write(entry);
        return reply;
    }
    if (fault && action == FaultAction::MadeUpJobs) {
        reply.body = encode(madeUpJobs(in.ipp, *fault).get());
        entry.status = IPP_STATUS_OK;
        log_.write(entry);
        return reply;
    }
    if (fault && action == FaultAction::HttpStatus) {
        entry.httpStatus = fault->httpStatus;
        log_.write(entry);
        reply.delivery = Delivery::BareStatus;
        reply.httpStatus = static_cast<http_status_t>(fault->httpStatus);
        // As a proxy that sends every client to HTTPS would.
        reply.location = "https://localhost:" + std::to_string(port_) + in.resource;
        return reply;
    }
    if (fault && (action == FaultAction::Close || action == FaultAction::ContinueForever)) {
        log_.write(entry);
        reply.delivery = action == FaultAction::Close ? Delivery::Close : Delivery::ContinueForever;
        reply.seconds = fault->seconds;
        return reply;
    }
    if (fault && action == FaultAction::Silent) {
        const double seconds = fault->seconds;
        const int until = fault->until;
        // Only a request carried out from now on ends the wait, so the count is compared with its
        // value at the start. For -1 the entry is created as 0.
        const long before = carriedOut_[until];
        // Other clients are served meanwhile; a test acts as a second
        // operator in the pause, and with "until" it ends when that one has.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        bool waited = true;
        // The lock is released for each wait and taken again before carriedOut_ is read. Nothing
        // signals a change of that count, so with "until" the wait goes in slices of at most 0.02
        // seconds with a look at the count after each; otherwise one wait covers all the time
        // left.
        while (waited && carriedOut_[until] == before) {
            const double left =
                std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            // Time is up: waited stays true, so the request is now carried out and answered
            // normally, only late.
            if (left <= 0)
                break;
            lock.unlock();
            waited = stop_.waitFor(until < 0 ? left : std::min(left, 0.02));
            lock.lock();
        }
        // A stop was requested during the wait: the connection closes and the operation is not
        // carried out.
        if (!waited) {
            log_.write(entry);
            reply.delivery = Delivery::Close;
            return reply;
        }
    }

    bool changed = false;
    http_status_t httpStatus = HTTP_STATUS_OK;
    const IppPtr response =
        operations_.carryOut(in.ipp, entry.user, in.documentBytes, &changed, &httpStatus);
    // Counts requests with an HTTP error too, and ends the wait of a Silent fault whose "until"
    // names this operation.
    ++carriedOut_[operation];
    if (httpStatus != HTTP_STATUS_OK) {
        entry.httpStatus = httpStatus;
        log_.write(entry);
        reply.httpStatus = httpStatus;
        return reply;
    }
    reply.body = encode(response.get());
    // Saved before the reply is returned for sending, so a client that has its answer finds the
    // change in the state file, unless writing failed. A failure is reported on standard error and
    // does not alter the reply.
    if (changed)
        saveState();
    entry.status = ippGetStatusCode(response.get());
    entry.statusMessage = statusMessage(response.get());
    // Read under the same lock as carryOut(), so the figures belong to this request.
    entry.examinedJobs = operations_.examined().jobs;
    entry.examinedFinished = operations_.examined().finished;
    log_.write(entry);
    if (!fault)
        return reply;
    // From here a fault spoils only the delivery: the operation has been carried out, saved and
    // logged with its real status.
    reply.seconds = fault->seconds;
    switch (action) {
    // Delivered like Close, but the change has been made, so the client cannot tell from the
    // closed connection whether its request took effect.
    case FaultAction::CloseAfter:
        reply.delivery = Delivery::Close;
        break;
    case FaultAction::Truncate:
        reply.delivery = Delivery::Truncate;
        reply.bytes = fault->bytes;
        break;
    case FaultAction::Stall:
        reply.delivery = Delivery::Stall;
        break;
    case FaultAction::Trickle:
        reply.delivery = Delivery::Trickle;
        break;
    case FaultAction::Endless:
        reply.delivery = Delivery::Endless;
        break;
    case FaultAction::Chunked:
        reply.delivery = Delivery::Chunked;
        reply.chunks = fault->chunks;
        break;
    case FaultAction::MisstateLength:
        reply.delivery = Delivery::MisstateLength;
        reply.by = fault->by;
        break;
    // A Silent fault ends here: its delay is over and the reply goes out whole.
    default:
        break;
    }
    return reply;
}

} // namespace simserver
