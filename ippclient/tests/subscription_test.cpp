/*
 * Runs a Subscription against a scripted server in the same process and checks both sides of the
 * talk: the WatchStep that a step returns, and the requests that reached the server. answer()
 * builds a reply with libcups and frames it as HTTP; Sent decodes a received request again. The
 * server replies by position and not by content, so the order of a script must match the order in
 * which the steps send their requests. Time is handed to step() as an offset from m_now, so leases
 * and intervals of hours pass without waiting.
 */
#include <ippclient/subscription.h>

#include "scripted_server.h"

#include <ippclient/job_pages.h>
#include <ippclient/testsupport/ipp_memory.h>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <csignal>
#include <string>
#include <vector>

using ippclient::Subscription;
using ippclient::WatchSettings;
using ippclient::WatchStep;
using testsupport::httpOk;
using testsupport::Received;
using testsupport::Reply;
using testsupport::ScriptedServer;
using namespace std::chrono_literals;

namespace {

using Clock = Subscription::Clock;
using Notice = WatchStep::Notice;

// The number the scripts grant first. A subscription made anew gets kId + 1, so that the two can
// be told apart.
constexpr int kId = 7;

// An event of the subscription: (subscription, sequence number, job).
struct Event
{
    int subscription;
    int sequence;
    // 0 leaves notify-job-id out of the event.
    int job;
};

// An answer as the scheduler gives it, with an operation attribute of its
// own in front, so that only the right groups are read.
Reply answer(ipp_status_t status, const std::vector<Event> &events = {}, int subscriptionId = 0,
             int lease = -1)
{
    // The request serves only to make a response from; ippNewResponse copies what it needs, so the
    // request can go at once.
    ipp_t *request = ippNewRequest(IPP_OP_GET_NOTIFICATIONS);
    ipp_t *message = ippNewResponse(request);
    ippDelete(request);
    ippSetStatusCode(message, status);
    ippAddInteger(message, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-get-interval", 60);
    // A lease of 0 is a value of its own, so -1 stands for none. A lease without a number gives
    // the group of a renewal's answer.
    if (subscriptionId > 0 || lease >= 0) {
        ippAddSeparator(message);
        if (subscriptionId > 0)
            ippAddInteger(message, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-subscription-id",
                          subscriptionId);
        if (lease >= 0)
            ippAddInteger(message, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                          lease);
    }
    for (const Event &e : events) {
        // Without the separator, events in a row would run together into one group, as they share
        // a group tag.
        ippAddSeparator(message);
        ippAddInteger(message, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER,
                      "notify-subscription-id", e.subscription);
        ippAddInteger(message, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER,
                      "notify-sequence-number", e.sequence);
        ippAddString(message, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_KEYWORD,
                     "notify-subscribed-event", nullptr, "job-state-changed");
        // A printer's number under the same tag is no job.
        ippAddInteger(message, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER, "printer-up-time", 999);
        if (e.job > 0)
            ippAddInteger(message, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER, "notify-job-id",
                          e.job);
    }
    const std::string body = testsupport::encodeIpp(message);
    ippDelete(message);
    // The other fields keep their defaults: no pause, and the connection stays open for the next
    // request.
    return {httpOk(body)};
}

// Answers a request to subscribe; without a lease given, the answer names no duration.
Reply subscribed(int id = kId, int lease = -1)
{
    return answer(IPP_STATUS_OK, {}, id, lease);
}

Reply events(const std::vector<Event> &list)
{
    return answer(IPP_STATUS_OK, list);
}

// What one request carried, as the scheduler reads it.
struct Sent
{
    // Keeps this value when the body does not decode, so that a comparison with the expected
    // operation fails.
    ipp_op_t operation = IPP_OP_CUPS_INVALID;
    std::string resource;
    // Owned and freed by the destructor, which is why copying is ruled out.
    ipp_t *message = nullptr;

    explicit Sent(const Received &received)
    {
        // Skips the five characters of "POST ": in "POST / HTTP/1.1" the next space is at 6, so
        // one character, "/", is taken.
        resource = received.requestLine.substr(5, received.requestLine.find(' ', 5) - 5);
        message = testsupport::decodeIpp(received.body);
        if (message)
            operation = ippGetOperation(message);
    }
    ~Sent()
    {
        ippDelete(message);
    }
    Sent(const Sent &) = delete;
    Sent &operator=(const Sent &) = delete;

    // Gives -1 when the first integer of that name is missing or stands in another group, so an
    // attribute sent in the wrong group fails the test too.
    int integer(const char *name, ipp_tag_t group) const
    {
        ipp_attribute_t *a = ippFindAttribute(message, name, IPP_TAG_INTEGER);
        return a && ippGetGroupTag(a) == group ? ippGetInteger(a, 0) : -1;
    }
    // Joins the values with commas, in the order sent; a missing attribute gives an empty string.
    std::string text(const char *name) const
    {
        ipp_attribute_t *a = ippFindAttribute(message, name, IPP_TAG_ZERO);
        std::string values;
        for (int i = 0; a && i < ippGetCount(a); ++i)
            values += std::string(i ? "," : "") + ippGetString(a, i, nullptr);
        return values;
    }
};

class SubscriptionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Writing to a connection that the server has closed would otherwise raise SIGPIPE and end
        // the whole test process.
        std::signal(SIGPIPE, SIG_IGN);
        cupsSetUser("alice");
    }
    void TearDown() override
    {
        // The subscription was built on the connection, so it goes first. The server, a local of
        // the test body, is already gone by now.
        m_subscription.reset();
        m_connection.reset();
        // connect() made the client settings name the scripted server; this puts the default back
        // for the next test.
        cupsSetServer(nullptr);
    }
    // Meant for one call in a test: a second would replace the connection while the earlier
    // subscription still exists.
    Subscription &start(ScriptedServer &server, WatchSettings settings = {})
    {
        m_connection.emplace(server.connect());
        m_subscription = std::make_unique<Subscription>(*m_connection, settings);
        return *m_subscription;
    }

    std::optional<ippclient::Connection> m_connection;
    std::unique_ptr<Subscription> m_subscription;
    // Read once for each test, so that due times can be compared exactly.
    Clock::time_point m_now = Clock::now();
};

TEST_F(SubscriptionTest, SubscribesOnTheRootThenPullsFromTheLastEventSeen)
{
    // The third reply repeats number 3 for job 4, which the second had already brought; only
    // number 4, for job 9, is news.
    ScriptedServer server({subscribed(), events({{kId, 1, 4}, {kId, 2, 5}, {kId, 3, 4}}),
                           events({{kId, 3, 4}, {kId, 4, 9}})});
    Subscription &s = start(server);

    const WatchStep first = s.step(m_now);
    EXPECT_EQ(first.notice, Notice::None);
    // Events tell of changes from the subscription on, so the jobs that were there before have to
    // come from a listing.
    EXPECT_TRUE(first.reread);
    EXPECT_EQ(s.id(), kId);
    EXPECT_EQ(s.due(), m_now + 1s);

    const WatchStep second = s.step(m_now + 1s);
    EXPECT_FALSE(second.reread);
    EXPECT_EQ(second.jobs, (std::vector<int>{4, 5})); // each job once
    // The server repeats what it still keeps: only the new event counts.
    EXPECT_EQ(s.step(m_now + 2s).jobs, std::vector<int>{9});

    const std::vector<Received> received = server.received();
    // Stops the test here if a request is missing, as the lines below index into the list.
    ASSERT_EQ(received.size(), 3u);
    const Sent create(received[0]);
    EXPECT_EQ(create.operation, IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
    EXPECT_EQ(create.resource, "/");
    EXPECT_EQ(create.text("printer-uri"), "ipp://localhost/");
    EXPECT_EQ(create.text("requesting-user-name"), "alice");
    EXPECT_EQ(create.text("notify-pull-method"), "ippget");
    EXPECT_EQ(create.text("notify-events"),
              "job-created,job-state-changed,job-config-changed,job-completed");
    EXPECT_EQ(create.integer("notify-lease-duration", IPP_TAG_SUBSCRIPTION), 300);

    // The first pull asks from 1; after events 1, 2 and 3 the second asks from 3 + 1 = 4.
    const int asked[] = {1, 4};
    for (int i = 0; i < 2; ++i) {
        // received[0] is the request that subscribed, so the pulls start at index 1.
        const Sent get(received[1 + i]);
        EXPECT_EQ(get.operation, IPP_OP_GET_NOTIFICATIONS);
        EXPECT_EQ(get.resource, "/");
        EXPECT_EQ(get.integer("notify-subscription-ids", IPP_TAG_OPERATION), kId);
        EXPECT_EQ(get.integer("notify-sequence-numbers", IPP_TAG_OPERATION), asked[i]);
    }
}

// What a Get-Notifications answer makes of the step after the subscription.
struct PollCase
{
    // Printed when a check fails, as the test's own name holds just an index.
    const char *what;
    Reply reply;
    Notice notice;
    bool reread;
    std::vector<int> jobs;
    int sent; // requests in the step
    int idAfter;
};

class Poll : public SubscriptionTest, public ::testing::WithParamInterface<PollCase>
{};

// The first step subscribes, the second meets the reply under test. In the case of dropped events
// the pull asks from 1 but the answer starts at 3: the step wants a reread and still names job 4.
TEST_P(Poll, JudgesTheAnswer)
{
    const PollCase &c = GetParam();
    // The last reply is used when the step subscribes again; in the other cases it stays unsent.
    ScriptedServer server({subscribed(), c.reply, subscribed(kId + 1)});
    Subscription &s = start(server);
    s.step(m_now);
    const WatchStep step = s.step(m_now + 1s);
    EXPECT_EQ(step.notice, c.notice) << c.what;
    EXPECT_EQ(step.reread, c.reread) << c.what;
    EXPECT_EQ(step.jobs, c.jobs) << c.what;
    // The 1 is the request of the first step: a lost subscription makes 1 + 2 = 3, the failed pull
    // and the new subscription coming in the same step.
    EXPECT_EQ(static_cast<int>(server.received().size()), 1 + c.sent) << c.what;
    EXPECT_EQ(s.id(), c.idAfter) << c.what;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Subscription, Poll,
    ::testing::Values(
        PollCase{"no news", events({}), Notice::None, false, {}, 1, kId},
        PollCase{"another subscription's events", events({{kId + 3, 1, 4}}), Notice::None,
                 false, {}, 1, kId},
        PollCase{"an event without a job", events({{kId, 1, 0}, {kId, 2, 6}}), Notice::None,
                 false, {6}, 1, kId},
        PollCase{"events dropped by the server", events({{kId, 3, 4}}), Notice::None, true,
                 {4}, 1, kId},
        PollCase{"the highest number there is", events({{kId, 1, 4}, {kId, INT_MAX, 5}}),
                 Notice::None, true, {4, 5}, 1, kId},
        PollCase{"a restarted server lost it", answer(IPP_STATUS_ERROR_NOT_FOUND),
                 Notice::Resubscribed, true, {}, 2, kId + 1},
        PollCase{"the server ended it", answer(IPP_STATUS_OK_EVENTS_COMPLETE),
                 Notice::Resubscribed, true, {}, 2, kId + 1},
        PollCase{"a refusal of this one request", answer(IPP_STATUS_ERROR_BUSY),
                 Notice::Failing, false, {}, 1, kId}),
    [](const ::testing::TestParamInfo<PollCase> &param) {
        // GoogleTest takes only letters, digits and underscores in these names, and the
        // descriptions have spaces; the first case is Case0.
        return "Case" + std::to_string(param.index);
    });
// clang-format on

TEST_F(SubscriptionTest, MoreJobsThanAPageAreReadAsTheListing)
{
    const int many = ippclient::JobPages::kPageJobs;
    std::vector<Event> page;
    // As many different jobs as a page holds, numbered without a gap from 1.
    for (int i = 1; i <= many; ++i)
        page.push_back({kId, i, 1000 + i});
    std::vector<Event> more = page;
    // Moves the numbers on to follow the first page directly, so that no gap can be the cause of
    // the reread. With a page of 3, numbers 1 to 3 become 4 to 6.
    for (Event &e : more)
        e.sequence += many;
    // Job 1 is not among those from 1001 up, so this answer names one job more than a page.
    more.push_back({kId, 2 * many + 1, 1});
    ScriptedServer server({subscribed(), events(page), events(more)});
    Subscription &s = start(server);
    s.step(m_now);
    const WatchStep full = s.step(m_now + 1s);
    EXPECT_FALSE(full.reread);
    EXPECT_EQ(full.jobs.size(), static_cast<std::size_t>(many));
    // One job over the page empties the list instead of cutting it: the listing stands in for all
    // of them.
    const WatchStep beyond = s.step(m_now + 2s);
    EXPECT_TRUE(beyond.reread);
    EXPECT_TRUE(beyond.jobs.empty());
}

TEST_F(SubscriptionTest, ASubscriptionMadeAnewIsPulledFromItsFirstEvent)
{
    // The third step takes two replies, the loss and the new subscription, so four steps make five
    // requests.
    ScriptedServer server({subscribed(), events({{kId, 1, 4}, {kId, 2, 4}}),
                           answer(IPP_STATUS_ERROR_NOT_FOUND), subscribed(kId + 1),
                           events({{kId + 1, 1, 8}})});
    Subscription &s = start(server);
    s.step(m_now);
    s.step(m_now + 1s);
    s.step(m_now + 2s);
    EXPECT_EQ(s.step(m_now + 3s).jobs, std::vector<int>{8});
    const std::vector<Received> received = server.received();
    ASSERT_EQ(received.size(), 5u);
    const Sent last(received[4]);
    EXPECT_EQ(last.integer("notify-subscription-ids", IPP_TAG_OPERATION), kId + 1);
    // The old subscription had reached number 2. Carrying its count over would ask from 3 and miss
    // event 1 of the new one.
    EXPECT_EQ(last.integer("notify-sequence-numbers", IPP_TAG_OPERATION), 1);
}

TEST_F(SubscriptionTest, AServerThatRefusesSubscriptionsIsReadAgainAtItsIntervalSaidOnce)
{
    // One reply is enough: after the refusal the steps send nothing and just ask the caller to
    // read again every 10 s.
    ScriptedServer server({answer(IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED)});
    WatchSettings settings;
    settings.rereadInterval = 10s;
    Subscription &s = start(server, settings);

    const WatchStep first = s.step(m_now);
    EXPECT_EQ(first.notice, Notice::Refused);
    EXPECT_TRUE(first.reread);
    EXPECT_EQ(s.due(), m_now + 10s);
    for (int i = 1; i <= 3; ++i) {
        const WatchStep later = s.step(m_now + i * 10s);
        EXPECT_EQ(later.notice, Notice::None);
        EXPECT_TRUE(later.reread);
        EXPECT_EQ(s.due(), m_now + (i + 1) * 10s);
    }
    EXPECT_EQ(server.received().size(), 1u); // the rest is the caller's reading
    // With no subscription there is nothing to cancel, which counts as success and sends no
    // request.
    EXPECT_TRUE(s.cancel());
    EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(SubscriptionTest, TheLeaseIsRenewedAtItsHalfInPlaceOfThatPull)
{
    WatchSettings settings;
    settings.lease = 60s;
    // The lease granted sets the time, not the one asked: half of 40 s is 20 s, so the renewal
    // comes at 20 s and not at 30 s. The 50 s granted then put the next one at 20 + 25 = 45 s.
    ScriptedServer server({subscribed(kId, 40), events({}), answer(IPP_STATUS_OK, {}, 0, 50),
                           events({}), answer(IPP_STATUS_ERROR_NOT_FOUND), subscribed(kId + 1)});
    Subscription &s = start(server, settings);
    s.step(m_now);                              // granted 40 s of the 60 asked
    s.step(m_now + 19s);                        // pulls
    s.step(m_now + 20s);                        // renews: granted 50 s
    s.step(m_now + 44s);                        // pulls
    const WatchStep lost = s.step(m_now + 45s); // renews: the server has lost it
    // The failed renewal and the new subscription share one step, hence six requests from five
    // steps.
    EXPECT_EQ(lost.notice, Notice::Resubscribed);
    EXPECT_TRUE(lost.reread);
    EXPECT_EQ(s.id(), kId + 1);

    const std::vector<Received> received = server.received();
    ASSERT_EQ(received.size(), 6u);
    const ipp_op_t expected[] = {
        IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS, IPP_OP_GET_NOTIFICATIONS,
        IPP_OP_RENEW_SUBSCRIPTION,           IPP_OP_GET_NOTIFICATIONS,
        IPP_OP_RENEW_SUBSCRIPTION,           IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS};
    for (std::size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(Sent(received[i]).operation, expected[i]) << i;
    const Sent renewal(received[2]);
    EXPECT_EQ(renewal.resource, "/");
    EXPECT_EQ(renewal.integer("notify-subscription-id", IPP_TAG_OPERATION), kId);
    // Asks for the 60 s of the settings again, not for the 40 s granted before.
    EXPECT_EQ(renewal.integer("notify-lease-duration", IPP_TAG_SUBSCRIPTION), 60);
}

TEST_F(SubscriptionTest, ALeaseWithoutEndIsNeverRenewed)
{
    // A granted duration of 0 means that the lease does not run out, so even a day later the step
    // pulls.
    ScriptedServer server({subscribed(kId, 0), events({})});
    Subscription &s = start(server);
    s.step(m_now);
    s.step(m_now + 24h);
    const std::vector<Received> received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(Sent(received[1]).operation, IPP_OP_GET_NOTIFICATIONS);
}

TEST_F(SubscriptionTest, AServerThatStopsAnsweringIsSaidOnceAndReadAgainWhenItAnswers)
{
    // Each closed connection is one request without an answer.
    const Reply gone{"", 0, true};
    ScriptedServer server({subscribed(), gone, gone, events({{kId, 5, 4}})});
    Subscription &s = start(server);
    s.step(m_now);

    const WatchStep failed = s.step(m_now + 1s);
    EXPECT_EQ(failed.notice, Notice::Failing);
    EXPECT_FALSE(failed.failure.empty());
    EXPECT_FALSE(failed.reread);
    // Marks the first failure; the second, a second later, neither moves it nor is announced
    // again.
    EXPECT_EQ(s.failingSince(), m_now + 1s);
    EXPECT_EQ(s.due(), m_now + 2s);

    const WatchStep again = s.step(m_now + 2s);
    EXPECT_EQ(again.notice, Notice::None);
    EXPECT_EQ(s.failingSince(), m_now + 1s);

    const WatchStep back = s.step(m_now + 3s);
    EXPECT_EQ(back.notice, Notice::Answering);
    EXPECT_TRUE(back.reread);
    EXPECT_EQ(back.jobs, std::vector<int>{4});
    // Empty again as soon as an answer has come.
    EXPECT_FALSE(s.failingSince());
}

TEST_F(SubscriptionTest, AnUnansweredSubscriptionIsNoRefusal)
{
    // No answer is reported as Failing, not Refused: the next step, one second on, tries to
    // subscribe again.
    const Reply gone{"", 0, true};
    ScriptedServer server({gone, subscribed()});
    Subscription &s = start(server);
    const WatchStep failed = s.step(m_now);
    EXPECT_EQ(failed.notice, Notice::Failing);
    EXPECT_FALSE(failed.reread);
    const WatchStep back = s.step(m_now + 1s);
    EXPECT_TRUE(back.reread);
    EXPECT_EQ(s.id(), kId);
}

TEST_F(SubscriptionTest, CancelSendsTheSubscriptionsNumberOnce)
{
    // Three calls to cancel, but one reply for them: the calls before the subscription and after
    // its end send nothing.
    ScriptedServer server({subscribed(), answer(IPP_STATUS_OK)});
    Subscription &s = start(server);
    EXPECT_TRUE(s.cancel()); // nothing to cancel yet: nothing sent
    s.step(m_now);
    EXPECT_TRUE(s.cancel());
    // 0 stands for no subscription, which is how the next call finds nothing to cancel.
    EXPECT_EQ(s.id(), 0);
    EXPECT_TRUE(s.cancel());

    const std::vector<Received> received = server.received();
    ASSERT_EQ(received.size(), 2u);
    const Sent cancel(received[1]);
    EXPECT_EQ(cancel.operation, IPP_OP_CANCEL_SUBSCRIPTION);
    EXPECT_EQ(cancel.resource, "/");
    EXPECT_EQ(cancel.text("printer-uri"), "ipp://localhost/");
    EXPECT_EQ(cancel.integer("notify-subscription-id", IPP_TAG_OPERATION), kId);
}

TEST_F(SubscriptionTest, ACancelWithoutAnAnswerSaysSo)
{
    // Answers the subscription alone, so the cancel meets the end of the script.
    ScriptedServer server({subscribed()});
    Subscription &s = start(server);
    s.step(m_now);
    EXPECT_FALSE(s.cancel()); // the script has ended: the connection closes unanswered
}

} // namespace
