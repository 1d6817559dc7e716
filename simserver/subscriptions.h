// Event subscriptions as cupsd keeps them for the ippget pull method: each
// with its events, lease and queue of event notifications, numbered from 1.
// Not thread-safe: the caller serialises access.
#ifndef SIMSERVER_SUBSCRIPTIONS_H
#define SIMSERVER_SUBSCRIPTIONS_H

#include "ipp_json.h"

#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace simserver {

struct Subscription
{
    int id = 0;
    std::string owner;      // notify-subscriber-user-name
    std::string printer;    // empty: every printer
    int jobId = 0;          // 0: a printer subscription
    unsigned events = 0;    // cupsd's event bits
    int lease = 0;          // notify-lease-duration; 0: no end
    std::time_t expire = 0; // 0: never
    int timeInterval = 0;
    std::string userData; // notify-user-data, as sent
    int nextSequence = 1;
    std::deque<AttributeSet> queue; // the last events, oldest first
};

class Subscriptions
{
public:
    // The bits of a notify-events keyword (0: unknown).
    static unsigned eventBits(const char *keyword);
    // The keywords of bits, one for each bit set, in cupsd's order.
    static std::vector<const char *> eventNames(unsigned bits);
    // The keyword of an event with one bit.
    static const char *eventName(unsigned bit);

    Subscription &add(Subscription subscription);
    Subscription *find(int id);
    bool remove(int id);
    const std::map<int, Subscription> &all() const
    {
        return subscriptions_;
    }
    // Removes the subscriptions whose lease ended, and those of jobs gone.
    template <class JobExists> void expire(std::time_t now, JobExists jobExists);

    // Adds an event to each subscription that asked for it (bit), for this
    // printer and job (jobId 0: a printer event); fill adds the event's
    // printer and job attributes to its group.
    template <class Fill>
    void post(unsigned bit, const std::string &printer, int jobId, const std::string &text,
              std::time_t upTime, Fill fill);

private:
    static constexpr std::size_t kMaxEvents = 100; // cupsd's MaxEvents
    void start(Subscription &subscription, AttributeSet &event, unsigned bit,
               const std::string &text, std::time_t upTime);

    std::map<int, Subscription> subscriptions_;
    int nextId_ = 1;
};

template <class JobExists> void Subscriptions::expire(std::time_t now, JobExists jobExists)
{
    for (auto it = subscriptions_.begin(); it != subscriptions_.end();) {
        const Subscription &sub = it->second;
        if ((sub.expire && sub.expire <= now) || (sub.jobId && !jobExists(sub.jobId)))
            it = subscriptions_.erase(it);
        else
            ++it;
    }
}

template <class Fill>
void Subscriptions::post(unsigned bit, const std::string &printer, int jobId,
                         const std::string &text, std::time_t upTime, Fill fill)
{
    for (auto &entry : subscriptions_) {
        Subscription &sub = entry.second;
        if (!(sub.events & bit) || (!sub.printer.empty() && sub.printer != printer) ||
            (sub.jobId && sub.jobId != jobId))
            continue;
        AttributeSet event;
        start(sub, event, bit, text, upTime);
        fill(event);
        sub.queue.push_back(std::move(event));
        if (sub.queue.size() > kMaxEvents)
            sub.queue.pop_front();
    }
}

} // namespace simserver

#endif
