#include <ippclient/subscription.h>

#include <ippclient/job_pages.h>
#include <ippclient/lowered_bound.h>
#include <ippclient/request.h>
#include <printserver/printserver.h>

#include <algorithm>
#include <climits>
#include <string_view>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ippclient {
namespace {

namespace ps = printserver;

// The subscription is the server's, not a printer's.
constexpr const char *kServerUri = "ipp://localhost/";

// The number after the last one seen; a server that has reached the
// highest has no later event to give.
int nextSequence(int last)
{
    return last < INT_MAX ? last + 1 : INT_MAX;
}

} // namespace

WatchSettings watchSettings()
{
    WatchSettings settings;
    const auto reread = std::chrono::duration_cast<std::chrono::seconds>(settings.rereadInterval);
    settings.rereadInterval = std::chrono::seconds(loweredBound(
        "PRINTSERVER_TEST_REREAD_SECONDS", static_cast<unsigned long>(reread.count())));
    settings.lease = std::chrono::seconds(loweredBound(
        "PRINTSERVER_TEST_LEASE_SECONDS", static_cast<unsigned long>(settings.lease.count())));
    return settings;
}

void releaseFreedMemory()
{
#ifdef __GLIBC__
    // glibc keeps freed memory within its heap for the next allocation.
    malloc_trim(0);
#endif
}

Subscription::Subscription(Connection &connection, const WatchSettings &settings)
    : m_connection(connection), m_settings(settings)
{
}

WatchStep Subscription::step(Clock::time_point now)
{
    WatchStep out;
    m_due = now + m_settings.pollInterval;
    if (m_refused) {
        out.reread = true;
        m_due = now + m_settings.rereadInterval;
    } else if (m_id == 0) {
        subscribe(now, out);
    } else if (m_renewAt && now >= *m_renewAt) {
        renew(now, out);
    } else {
        poll(now, out);
    }
    m_started = true;
    return out;
}

ipp_t *Subscription::newRequest(ipp_op_t operation) const
{
    ipp_t *request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, ps::kAttrPrinterUri, nullptr, kServerUri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, ps::kAttrRequestingUserName, nullptr,
                 cupsUser());
    if (m_id > 0)
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER,
                      operation == ps::kGetNotifications ? ps::kAttrNotifySubscriptionIds
                                                         : ps::kAttrNotifySubscriptionId,
                      m_id);
    return request;
}

ipp_t *Subscription::pollRequest()
{
    if (!m_pollRequest) {
        m_pollRequest.reset(newRequest(ps::kGetNotifications));
        m_pollSequence = ippAddInteger(m_pollRequest.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER,
                                       ps::kAttrNotifySequenceNumbers, 1);
    } else {
        const int id = ippGetRequestId(m_pollRequest.get());
        ippSetRequestId(m_pollRequest.get(), id < INT_MAX ? id + 1 : 1);
    }
    ippSetInteger(m_pollRequest.get(), &m_pollSequence, 0, nextSequence(m_lastSequence));
    return m_pollRequest.get();
}

// The answer of a request sent, also a refusal (the callers tell them apart
// by the status), or none once the failure is said.
Answer Subscription::take(RequestResult answer, Clock::time_point now, WatchStep &out)
{
    if (answer)
        return std::move(answer.value());
    if (answer.failure().refusal)
        return std::move(answer.failure().refusal);
    failed(now, out, answer.failure().message);
    return {};
}

// A request that failed, said at the first of a run of failures.
void Subscription::failed(Clock::time_point now, WatchStep &out, const std::string &reason)
{
    if (m_failingSince)
        return;
    m_failingSince = now;
    out.notice = WatchStep::Notice::Failing;
    out.failure = reason;
}

// An answer that could be used, which ends a run of failures.
void Subscription::answered(WatchStep &out)
{
    if (!m_failingSince)
        return;
    m_failingSince.reset();
    out.notice = WatchStep::Notice::Answering;
    out.reread = m_started;
}

// A refusal of one request is a failure like a missing answer: the server
// is asked again at the next step.
void Subscription::failedAnswer(Clock::time_point now, WatchStep &out, ipp_t *answer)
{
    ipp_attribute_t *message = ippFindAttribute(answer, "status-message", IPP_TAG_TEXT);
    const char *text = message ? ippGetString(message, 0, nullptr) : nullptr;
    failed(now, out, text ? text : ippErrorString(ippGetStatusCode(answer)));
}

void Subscription::subscribe(Clock::time_point now, WatchStep &out)
{
    ipp_t *request = newRequest(ps::kCreatePrinterSubscriptions);
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, ps::kAttrNotifyPullMethod, nullptr,
                 ps::kPullMethodIppget);
    ippAddStrings(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, ps::kAttrNotifyEvents,
                  static_cast<int>(ps::kJobEventCount), nullptr, ps::kJobEvents);
    ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, ps::kAttrNotifyLeaseDuration,
                  static_cast<int>(m_settings.lease.count()));
    const Answer answer = take(exchangeRequest(m_connection, request, ps::kRootResource), now, out);
    if (!answer)
        return; // no refusal: subscribed at the next step
    answered(out);
    ipp_attribute_t *id =
        ippGetStatusCode(answer.get()) <= IPP_STATUS_OK_CONFLICTING
            ? ippFindAttribute(answer.get(), ps::kAttrNotifySubscriptionId, IPP_TAG_INTEGER)
            : nullptr;
    m_id = id ? std::max(0, ippGetInteger(id, 0)) : 0;
    m_pollRequest.reset();
    if (m_id > 0) {
        m_lastSequence = 0;
        leaseGranted(answer.get(), now);
    } else {
        // Also a server that accepts and cannot name the subscription.
        m_refused = true;
        out.notice = WatchStep::Notice::Refused;
        m_due = now + m_settings.rereadInterval;
    }
    out.reread = true;
}

// The lease the server granted, when it says so (RFC 3995 has it answer
// one that differs from the one asked for); 0 is a lease without end.
void Subscription::leaseGranted(ipp_t *answer, Clock::time_point now)
{
    std::chrono::seconds lease = m_settings.lease;
    ipp_attribute_t *granted =
        ippFindAttribute(answer, ps::kAttrNotifyLeaseDuration, IPP_TAG_INTEGER);
    if (granted && ippGetInteger(granted, 0) >= 0)
        lease = std::chrono::seconds(ippGetInteger(granted, 0));
    if (lease.count() == 0)
        m_renewAt.reset();
    else
        m_renewAt = now + lease / 2;
}

void Subscription::renew(Clock::time_point now, WatchStep &out)
{
    ipp_t *request = newRequest(ps::kRenewSubscription);
    ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, ps::kAttrNotifyLeaseDuration,
                  static_cast<int>(m_settings.lease.count()));
    const Answer answer = take(exchangeRequest(m_connection, request, ps::kRootResource), now, out);
    if (!answer)
        return; // renewed at the next step
    const ipp_status_t status = ippGetStatusCode(answer.get());
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        answered(out);
        lost(now, out);
        return;
    }
    if (status <= IPP_STATUS_OK_CONFLICTING) {
        answered(out);
        leaseGranted(answer.get(), now);
    } else {
        failedAnswer(now, out, answer.get()); // renewed at the next step; the lease still runs
    }
}

void Subscription::poll(Clock::time_point now, WatchStep &out)
{
    const Answer answer =
        take(exchangeKeptRequest(m_connection, pollRequest(), ps::kRootResource), now, out);
    if (!answer)
        return;
    const ipp_status_t status = ippGetStatusCode(answer.get());
    // Not found: the server does not know the subscription (any more);
    // events-complete: it has ended the subscription.
    if (status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_OK_EVENTS_COMPLETE) {
        answered(out);
        lost(now, out);
        return;
    }
    if (status <= IPP_STATUS_OK_CONFLICTING) {
        answered(out);
        readEvents(answer.get(), out);
    } else {
        failedAnswer(now, out, answer.get());
    }
}

// A new subscription in the same step: the held jobs are read again
// after it exists.
void Subscription::lost(Clock::time_point now, WatchStep &out)
{
    m_id = 0;
    m_pollRequest.reset();
    m_renewAt.reset();
    out.notice = WatchStep::Notice::Resubscribed;
    subscribe(now, out);
}

// Each event group of this subscription once, in the server's order. A
// sequence number past the next one expected means the server dropped
// events (it keeps only so many): the jobs are read again.
void Subscription::readEvents(ipp_t *answer, WatchStep &out)
{
    struct Event
    {
        int subscription = 0;
        int sequence = 0;
        int job = 0;
    };
    std::vector<Event> events;
    ipp_tag_t group = IPP_TAG_ZERO;
    for (ipp_attribute_t *a = ippFirstAttribute(answer); a; a = ippNextAttribute(answer)) {
        const char *name = ippGetName(a);
        const ipp_tag_t tag = ippGetGroupTag(a);
        if (!name || tag != group) {
            group = name ? tag : IPP_TAG_ZERO;
            if (group == IPP_TAG_EVENT_NOTIFICATION)
                events.emplace_back();
            if (!name)
                continue;
        }
        if (group != IPP_TAG_EVENT_NOTIFICATION || ippGetValueTag(a) != IPP_TAG_INTEGER)
            continue;
        const std::string_view n = name;
        Event &e = events.back();
        if (n == ps::kAttrNotifySubscriptionId)
            e.subscription = ippGetInteger(a, 0);
        else if (n == ps::kAttrNotifySequenceNumber)
            e.sequence = ippGetInteger(a, 0);
        else if (n == ps::kAttrNotifyJobId)
            e.job = ippGetInteger(a, 0);
    }

    for (const Event &e : events) {
        if (e.subscription != m_id || e.sequence <= m_lastSequence)
            continue; // another subscription's, or one seen before
        if (e.sequence > nextSequence(m_lastSequence))
            out.reread = true;
        m_lastSequence = e.sequence;
        if (e.job > 0 && std::find(out.jobs.begin(), out.jobs.end(), e.job) == out.jobs.end())
            out.jobs.push_back(e.job);
    }
    // More jobs than a page of the listing are read in fewer requests as
    // the listing.
    if (out.jobs.size() > static_cast<std::size_t>(JobPages::kPageJobs)) {
        out.jobs.clear();
        out.reread = true;
    }
}

bool Subscription::cancel()
{
    if (m_id == 0)
        return true;
    const RequestResult answer =
        exchangeRequest(m_connection, newRequest(ps::kCancelSubscription), ps::kRootResource);
    const bool gone = answer || (answer.failure().refusal &&
                                 answer.failure().status == IPP_STATUS_ERROR_NOT_FOUND);
    m_id = 0;
    m_pollRequest.reset();
    m_renewAt.reset();
    return gone;
}

} // namespace ippclient
