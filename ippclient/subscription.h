// The server's news of its jobs, as both programs follow it: one printer
// subscription on the server's root for the job events (job-created,
// job-state-changed, job-config-changed, job-completed), pulled with
// Get-Notifications from the last sequence number seen, its lease renewed
// before it ends, and cancelled on the way out. What the object cannot
// keep track of, it hands back as "read every held job again": the first
// subscription, one made anew after the server lost the old one (a
// restarted scheduler answers client-error-not-found), events lost in a gap
// of sequence numbers or while the server did not answer, more jobs named
// at once than a page of the listing holds, and every tick of a server
// that refuses subscriptions.
//
// Single-threaded, like the request path: every request goes through
// exchangeRequest on the caller's connection, within its bounds. The
// object never waits: the caller waits until due() and calls step(), so
// that a console can read its keyboard meanwhile. Time is the caller's, so
// that a test can step through an hour without sleeping.
#ifndef IPPCLIENT_SUBSCRIPTION_H
#define IPPCLIENT_SUBSCRIPTION_H

#include <ippclient/connection.h>
#include <ippclient/request.h>

#include <cups/cups.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ippclient {

struct WatchSettings
{
    // How often the server is asked for news. The scheduler suggests a
    // minute (notify-get-interval), which would keep an operator waiting.
    std::chrono::milliseconds pollInterval{1000};
    // How often the held jobs are read again from a server that refuses
    // subscriptions.
    std::chrono::milliseconds rereadInterval{10000};
    // The lease asked for: what a killed program leaves on the server
    // ends with it. Renewed when half of it has passed.
    std::chrono::seconds lease{300};
};

// The settings as both programs use them; tests may lower the reread
// interval and the lease (PRINTSERVER_TEST_REREAD_SECONDS,
// PRINTSERVER_TEST_LEASE_SECONDS).
WatchSettings watchSettings();

// Gives back to the system the memory that a reading of every held job
// freed. A watching program calls it once it has taken what it keeps from
// such a reading: it stays open for days and wakes every second, and on a
// virtual machine each wake-up costs in proportion to what it keeps
// resident.
void releaseFreedMemory();

// What one step found, for the caller to do and say.
struct WatchStep
{
    enum class Notice
    {
        None,
        // The server had lost the subscription (it restarted): a new one
        // is made, and reread is set.
        Resubscribed,
        // The server refuses subscriptions: reread is set now and every
        // reread interval from now on. Given once.
        Refused,
        // A request got no answer or was refused (failure says why);
        // tried again at the poll interval. Given at the first failure of
        // a run of them.
        Failing,
        // The first answer after a run of failures; reread is set, since
        // events may have been lost meanwhile.
        Answering,
    };
    Notice notice = Notice::None;
    std::string failure;   // with Failing: the request path's reason, as libcups words it
    bool reread = false;   // read every held job again
    std::vector<int> jobs; // the jobs that events named, each once, first named first
};

class Subscription
{
public:
    using Clock = std::chrono::steady_clock;

    // The connection stays the caller's. Nothing is sent before step().
    Subscription(Connection &connection, const WatchSettings &settings);
    // Sends nothing: only cancel() does; the lease bounds what is left.
    ~Subscription() = default;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;

    // When the next step has something to do.
    Clock::time_point due() const
    {
        return m_due;
    }

    // Sends what is due at now: the subscription, its renewal (in place of
    // that tick's Get-Notifications, so that an idle program costs one
    // request per interval), or Get-Notifications. The first step always
    // sets reread: the held jobs are read after the subscription exists,
    // so that nothing between the two is missed.
    WatchStep step(Clock::time_point now);

    // Cancel-Subscription of the subscription held, if any; true when none
    // is left on the server.
    bool cancel();

    // The subscription's number on the server; 0 when there is none.
    int id() const
    {
        return m_id;
    }

    // Since when every request has failed; empty while the server answers
    // as asked.
    std::optional<Clock::time_point> failingSince() const
    {
        return m_failingSince;
    }

private:
    void subscribe(Clock::time_point now, WatchStep &out);
    void renew(Clock::time_point now, WatchStep &out);
    void poll(Clock::time_point now, WatchStep &out);
    ipp_t *newRequest(ipp_op_t operation) const;
    ipp_t *pollRequest();
    Answer take(RequestResult answer, Clock::time_point now, WatchStep &out);
    void failed(Clock::time_point now, WatchStep &out, const std::string &reason);
    void answered(WatchStep &out);
    void failedAnswer(Clock::time_point now, WatchStep &out, ipp_t *answer);
    void lost(Clock::time_point now, WatchStep &out);
    void leaseGranted(ipp_t *answer, Clock::time_point now);
    void readEvents(ipp_t *answer, WatchStep &out);

    Connection &m_connection;
    WatchSettings m_settings;
    int m_id = 0;
    int m_lastSequence = 0; // the highest sequence number seen
    bool m_started = false;
    bool m_refused = false;
    Clock::time_point m_due{};
    std::optional<Clock::time_point> m_renewAt; // empty: a lease without end
    std::optional<Clock::time_point> m_failingSince;
    // The Get-Notifications of this subscription, sent again at each poll
    // with its number and the sequence number asked for changed: an idle
    // program sends nothing else, and building it anew each time would be
    // most of its work. Empty while there is no subscription.
    std::unique_ptr<ipp_t, void (*)(ipp_t *)> m_pollRequest{nullptr, ippDelete};
    ipp_attribute_t *m_pollSequence = nullptr; // its notify-sequence-numbers
};

} // namespace ippclient

#endif
