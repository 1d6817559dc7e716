// The bounds of a request in time and size, lowered through the variables
// that only the tests set. They are set here, before any request, in a
// program of their own: request.cpp may read them when it likes, and no
// other test runs under the lowered bounds.
#include <ippclient/request.h>
#include <ippclient/series_bound.h>

#include "scripted_server.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using testsupport::exchange;
using testsupport::httpOk;
using testsupport::httpOkChunked;
using testsupport::ippAnswer;
using testsupport::Outcome;
using testsupport::Reply;
using testsupport::ScriptedServer;

namespace {

constexpr const char *kRequestSeconds = "1";
constexpr std::size_t kAnswerBytes = 64 * 1024;

constexpr int kFirstJob = 1;
constexpr int kSecondJob = 2;

struct Bounded
{
    const char *name;
    Reply reply;
    int jobId; // of the answer given, 0: none
    const char *message;
    bool answerTooLarge;
};

const std::string kAnswer = ippAnswer(IPP_STATUS_OK, kFirstJob);
const std::string kLarge = testsupport::largeIppAnswer(4 * kAnswerBytes);

std::string repeated(const std::string &text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

const Bounded kCases[] = {
    {"SilentServer", {""}, 0, std::strerror(ETIMEDOUT), false},
    // Every byte comes before the wait for it ends, never the last.
    {"TricklingBody", {httpOk(kAnswer), 100}, 0, std::strerror(ETIMEDOUT), false},
    {"ContinueForEver",
     {repeated("HTTP/1.1 100 Continue\r\n\r\n", 400), 5},
     0,
     std::strerror(ETIMEDOUT),
     false},
    {"LargeAnswer", {httpOk(kLarge)}, 0, std::strerror(EFBIG), true},
    {"LargeChunkedAnswer", {httpOkChunked(kLarge, {4096})}, 0, std::strerror(EFBIG), true},
    // The bound is the size of the answer, not less.
    {"AnswerWithinTheSize",
     {httpOk(testsupport::largeIppAnswer(kAnswerBytes - 100))},
     kFirstJob,
     "successful-ok",
     false},
};

void PrintTo(const Bounded &bounded, std::ostream *out)
{
    *out << bounded.name;
}

class RequestBound : public ::testing::TestWithParam<Bounded>
{
protected:
    void TearDown() override
    {
        m_connection.reset();
        cupsSetServer(nullptr);
    }
    std::optional<ippclient::Connection> m_connection;
};

TEST_P(RequestBound, EndsTheRequestAndLeavesTheNextItsOwnAnswer)
{
    const Bounded &bounded = GetParam();
    ScriptedServer server({bounded.reply, {httpOk(ippAnswer(IPP_STATUS_OK, kSecondJob))}});
    m_connection.emplace(server.connect());

    const Outcome first = exchange(*m_connection);
    EXPECT_EQ(first.jobId, bounded.jobId);
    EXPECT_EQ(first.status, bounded.jobId ? IPP_STATUS_OK : IPP_STATUS_ERROR_INTERNAL);
    EXPECT_EQ(first.message, bounded.message);
    EXPECT_EQ(first.answerTooLarge, bounded.answerTooLarge);
    EXPECT_FALSE(ippclient::requestOutOfTime());

    const Outcome second = exchange(*m_connection);
    EXPECT_EQ(second.jobId, kSecondJob);
    EXPECT_EQ(second.status, IPP_STATUS_OK);
    EXPECT_EQ(server.received().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Bounds, RequestBound, ::testing::ValuesIn(kCases),
                         [](const auto &test) { return std::string(test.param.name); });

int passwordCalls = 0;
bool askedOutOfTime = false;

// As both programs' callbacks: no password once the request is out of time.
const char *password(const char *, http_t *, const char *, const char *, void *)
{
    ++passwordCalls;
    askedOutOfTime = ippclient::requestOutOfTime();
    return askedOutOfTime ? nullptr : "pw";
}

TEST(RequestBound, HoldsForAChallengeWhoseBodyTrickles)
{
    cupsSetUser("alice");
    cupsSetPasswordCB2(password, nullptr);
    const std::string challenge = "HTTP/1.1 401 Unauthorized\r\n"
                                  "WWW-Authenticate: Basic realm=\"CUPS\"\r\n"
                                  "Content-Length: 100\r\n\r\n" +
                                  std::string(100, 'x');
    ScriptedServer server({{challenge, 50}, {httpOk(kAnswer)}});
    ippclient::Connection connection = server.connect();

    const Outcome first = exchange(connection);
    EXPECT_EQ(first.jobId, 0);
    EXPECT_EQ(first.status, IPP_STATUS_ERROR_INTERNAL);
    EXPECT_EQ(first.message, std::strerror(ETIMEDOUT));
    // Asked, if at all, only after the bound: nothing was sent again.
    EXPECT_LE(passwordCalls, 1);
    EXPECT_EQ(askedOutOfTime, passwordCalls == 1);
    EXPECT_FALSE(ippclient::requestOutOfTime());
    EXPECT_EQ(server.received().size(), 1u);
}

TEST(SeriesBound, HoldsTheRequestsOfASeriesToOneBound)
{
    // Each answer trickles for a fraction of a second, well within the
    // bound of a request.
    const Reply slow{httpOk(kAnswer), 1};
    ScriptedServer server(std::vector<Reply>(12, slow));
    ippclient::Connection connection = server.connect();

    std::vector<Outcome> outcomes;
    std::size_t receivedAtTimeOut = 0;
    {
        const ippclient::SeriesBound series(1);
        for (int i = 0; i < 10; ++i) {
            outcomes.push_back(exchange(connection));
            if (outcomes.back().jobId == 0 && receivedAtTimeOut == 0)
                receivedAtTimeOut = server.received().size();
        }
    }
    EXPECT_EQ(outcomes.front().jobId, kFirstJob);
    ASSERT_NE(receivedAtTimeOut, 0u) << "no request of the series ran out of time";
    for (const Outcome &outcome : outcomes) {
        if (outcome.jobId == 0) {
            EXPECT_EQ(outcome.message, std::strerror(ETIMEDOUT));
        }
    }
    // Once the series is out of time, nothing more of it is sent.
    EXPECT_EQ(outcomes.back().jobId, 0);
    EXPECT_EQ(server.received().size(), receivedAtTimeOut);

    // After the series, a request has its own bound again.
    EXPECT_EQ(exchange(connection).jobId, kFirstJob);
}

} // namespace

int main(int argc, char **argv)
{
    setenv("PRINTSERVER_TEST_REQUEST_SECONDS", kRequestSeconds, 1);
    setenv("PRINTSERVER_TEST_ANSWER_BYTES", std::to_string(kAnswerBytes).c_str(), 1);
    // A server that ends the connection must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
