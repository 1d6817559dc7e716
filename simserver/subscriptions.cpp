// Event subscriptions; see subscriptions.h. The event bits and names are
// cupsd's (scheduler/subscriptions.h).
#include "subscriptions.h"

#include <cstring>
#include <utility>

namespace simserver {

namespace {

// Maps notify-events keywords to event bits and back through two tables, keeps subscriptions in a
// map under rising numbers, and writes the attributes that open an event notification. The bits
// are what post in the header tests against a subscription. On a match it calls start, lets its
// caller fill in more attributes and then queues the set, so the attributes written here come
// first.
struct EventName
{
    const char *name;
    unsigned bits;
};

// One bit each, in cupsd's order, and the names that stand for several.
const EventName kEvents[] = {{"printer-restarted", 0x0001},
                             {"printer-shutdown", 0x0002},
                             {"printer-stopped", 0x0004},
                             {"printer-finishings-changed", 0x0008},
                             {"printer-media-changed", 0x0010},
                             {"printer-added", 0x0020},
                             {"printer-deleted", 0x0040},
                             {"printer-modified", 0x0080},
                             {"printer-queue-order-changed", 0x0100},
                             {"printer-state-changed", 0x0200},
                             {"job-state-changed", 0x0400},
                             {"job-created", 0x0800},
                             {"job-completed", 0x1000},
                             {"job-stopped", 0x2000},
                             {"job-config-changed", 0x4000},
                             {"job-progress", 0x8000},
                             {"server-restarted", 0x10000},
                             {"server-started", 0x20000},
                             {"server-stopped", 0x40000},
                             {"server-audit", 0x80000}};
// The bits are sums of those above: 0x0207 is 0x0200 with restarted, shutdown and stopped (1 + 2 +
// 4), 0x0018 is finishings and media, and 0x3c00 is 0x0400 + 0x0800 + 0x1000 + 0x2000.
const EventName kGroups[] = {{"printer-state-changed", 0x0207},
                             {"printer-config-changed", 0x0018},
                             {"job-state-changed", 0x3c00}};

} // namespace

unsigned Subscriptions::eventBits(const char *keyword)
{
    if (!keyword)
        return 0;
    // Groups must be searched first because two keywords are in both tables: "job-state-changed"
    // has to give 0x3c00, and the single events would answer 0x0400.
    for (const EventName &group : kGroups) {
        if (!std::strcmp(group.name, keyword))
            return group.bits;
    }
    for (const EventName &event : kEvents) {
        if (!std::strcmp(event.name, keyword))
            return event.bits;
    }
    return 0;
}

// Group names do not come back: the bits of "printer-state-changed", 0x0207, give four keywords,
// from "printer-restarted" to "printer-state-changed". The pointers are to string literals, so
// they outlive the subscription.
std::vector<const char *> Subscriptions::eventNames(unsigned bits)
{
    std::vector<const char *> names;
    for (const EventName &event : kEvents) {
        if (bits & event.bits)
            names.push_back(event.name);
    }
    return names;
}

const char *Subscriptions::eventName(unsigned bit)
{
    // The comparison is for equality, so a mask of several bits such as 0x3c00 gives "unknown".
    for (const EventName &event : kEvents) {
        if (event.bits == bit)
            return event.name;
    }
    return "unknown";
}

// Any id the caller set is overwritten. The reference stays valid while other subscriptions come
// and go, since map entries do not move, but ends when this one is removed or expires.
Subscription &Subscriptions::add(Subscription subscription)
{
    subscription.id = nextId_++;
    const int id = subscription.id;
    return subscriptions_[id] = std::move(subscription);
}

Subscription *Subscriptions::find(int id)
{
    const auto found = subscriptions_.find(id);
    return found == subscriptions_.end() ? nullptr : &found->second;
}

bool Subscriptions::remove(int id)
{
    return subscriptions_.erase(id) != 0;
}

// The event's own attributes, in cupsd's order; the printer's and the
// job's follow.
void Subscriptions::start(Subscription &subscription, AttributeSet &event, unsigned bit,
                          const std::string &text, std::time_t upTime)
{
    ipp_t *ipp = event.get();
    const ipp_tag_t group = IPP_TAG_EVENT_NOTIFICATION;
    ippAddString(ipp, group, IPP_TAG_CHARSET, "notify-charset", nullptr, "utf-8");
    ippAddString(ipp, group, IPP_TAG_LANGUAGE, "notify-natural-language", nullptr, "en-us");
    ippAddInteger(ipp, group, IPP_TAG_INTEGER, "notify-subscription-id", subscription.id);
    // The number rises with each event started, even when the queue later drops the oldest: after
    // 101 events the queue holds 2 to 101. Call this once for each event queued.
    ippAddInteger(ipp, group, IPP_TAG_INTEGER, "notify-sequence-number",
                  subscription.nextSequence++);
    ippAddString(ipp, group, IPP_TAG_KEYWORD, "notify-subscribed-event", nullptr, eventName(bit));
    ippAddInteger(ipp, group, IPP_TAG_INTEGER, "printer-up-time", static_cast<int>(upTime));
    ippAddString(ipp, group, IPP_TAG_TEXT, "notify-text", nullptr, text.c_str());
    // Sent with its length, because the user data are octets and may hold a NUL.
    if (!subscription.userData.empty())
        ippAddOctetString(ipp, group, "notify-user-data", subscription.userData.data(),
                          static_cast<int>(subscription.userData.size()));
}

} // namespace simserver
