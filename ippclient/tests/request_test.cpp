#include <ippclient/request.h>

#include "scripted_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using testsupport::exchange;
using testsupport::httpBare;
using testsupport::httpOk;
using testsupport::httpOkChunked;
using testsupport::ippAnswer;
using testsupport::Outcome;
using testsupport::Received;
using testsupport::Reply;
using testsupport::ScriptedServer;

namespace {

// Every answer names one job: the first request is answered with job 1,
// the one after it with job 2, so that an answer read from the wrong
// request's bytes shows.
constexpr int kFirstJob = 1;
constexpr int kSecondJob = 2;

Reply secondAnswer()
{
    return {httpOk(ippAnswer(IPP_STATUS_OK, kSecondJob))};
}

int passwordCalls = 0;
const char *givenPassword = nullptr;

const char *password(const char *, http_t *, const char *, const char *, void *)
{
    ++passwordCalls;
    return givenPassword;
}

class ExchangeRequest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A server that ends the connection must not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        cupsSetUser("alice");
        cupsSetPasswordCB2(password, nullptr);
    }
    void SetUp() override
    {
        passwordCalls = 0;
        givenPassword = nullptr;
    }
    std::optional<ippclient::Connection> m_connection;

    void TearDown() override
    {
        m_connection.reset();
        cupsSetServer(nullptr);
    }
    ippclient::Connection &connect(ScriptedServer &server)
    {
        m_connection.emplace(server.connect());
        return *m_connection;
    }

    // The request after any answer is judged by its own answer.
    void expectSecondRequestAnswered(ScriptedServer &server)
    {
        const std::size_t before = server.received().size();
        const Outcome second = exchange(*m_connection);
        EXPECT_EQ(second.jobId, kSecondJob);
        EXPECT_EQ(second.status, IPP_STATUS_OK);
        EXPECT_EQ(server.received().size(), before + 1);
    }

private:
};

const std::string kAnswer = ippAnswer(IPP_STATUS_OK, kFirstJob);

// The answer up to a little way into the given text, announced whole.
std::string cutInto(const char *text, std::size_t into)
{
    const std::size_t at = kAnswer.find(text);
    return httpOk(kAnswer.substr(0, at + into), static_cast<long>(kAnswer.size()));
}

struct Framing
{
    const char *name;
    Reply reply;
    int jobId; // of the answer given, 0: none
    ipp_status_t status;
    const char *message;
    bool keepsConnection;
};

constexpr const char *kEndedEarly = "the server's answer ended early";

// A whole body whose first attribute has no name: no IPP message.
const std::string kNoIppMessage("\x02\x00\x00\x00\x00\x00\x00\x01\x01\x47\x00\x00\x00\x05utf-8\x03",
                                19);

// How an answer comes, and what the caller gets of it. An answer that is
// whole keeps the connection; one that is not costs it, so that nothing of
// it is read as the start of the next.
const Framing kFramings[] = {
    {"ContinueThenAnswer",
     {"HTTP/1.1 100 Continue\r\n\r\n" + httpOk(kAnswer)},
     kFirstJob,
     IPP_STATUS_OK,
     "successful-ok",
     true},
    {"RefusalInIpp",
     {httpOk(ippAnswer(IPP_STATUS_ERROR_NOT_FOUND, kFirstJob, "The job is gone."))},
     kFirstJob,
     IPP_STATUS_ERROR_NOT_FOUND,
     "The job is gone.",
     true},
    {"Chunked",
     {httpOkChunked(kAnswer, {1, 7, 30, 2})},
     kFirstJob,
     IPP_STATUS_OK,
     "successful-ok",
     true},
    {"BytesAfterTheMessage",
     {httpOk(kAnswer + std::string(100, 'x'))},
     kFirstJob,
     IPP_STATUS_OK,
     "successful-ok",
     true},
    // The rest of the message follows the announced length.
    {"LengthSaysLessThanSent",
     {httpOk(kAnswer, static_cast<long>(kAnswer.size() / 2))
          .append(kAnswer.substr(kAnswer.size() / 2))},
     0,
     IPP_STATUS_ERROR_INTERNAL,
     kEndedEarly,
     false},
    // A whole message, and then silence where more was promised.
    {"LengthSaysMoreThanSent",
     {httpOk(kAnswer, static_cast<long>(kAnswer.size() + 50))},
     kFirstJob,
     IPP_STATUS_OK,
     "successful-ok",
     false},
    {"CutInTheIppHeader",
     {httpOk(kAnswer.substr(0, 5), static_cast<long>(kAnswer.size())), 0, true},
     0,
     IPP_STATUS_ERROR_INTERNAL,
     kEndedEarly,
     false},
    {"CutInAName",
     {cutInto("job-name", 4), 0, true},
     0,
     IPP_STATUS_ERROR_INTERNAL,
     kEndedEarly,
     false},
    {"CutInAValue",
     {cutInto("report.odt", 6), 0, true},
     0,
     IPP_STATUS_ERROR_INTERNAL,
     kEndedEarly,
     false},
    {"NoIppMessage",
     {httpOk(kNoIppMessage)},
     0,
     IPP_STATUS_ERROR_INTERNAL,
     "the server's answer is not a valid IPP message",
     false},
};

void PrintTo(const Framing &framing, std::ostream *out)
{
    *out << framing.name;
}

class AnswerFraming : public ExchangeRequest, public ::testing::WithParamInterface<Framing>
{};

TEST_P(AnswerFraming, GivesWhatWasSentAndTheNextRequestItsOwnAnswer)
{
    const Framing &framing = GetParam();
    ScriptedServer server({framing.reply, secondAnswer()});
    ippclient::Connection &connection = connect(server);

    const Outcome first = exchange(connection);
    EXPECT_EQ(first.jobId, framing.jobId);
    EXPECT_EQ(first.status, framing.status);
    EXPECT_EQ(first.message, framing.message);
    EXPECT_FALSE(first.answerTooLarge);
    EXPECT_FALSE(ippclient::requestOutOfTime());

    expectSecondRequestAnswered(server);
    const std::vector<Received> received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].requestLine, "POST /jobs HTTP/1.1");
    EXPECT_EQ(received[1].requestLine, "POST /jobs HTTP/1.1");
    EXPECT_EQ(received[0].connection == received[1].connection, framing.keepsConnection);
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerFraming, ::testing::ValuesIn(kFramings),
                         [](const auto &test) { return std::string(test.param.name); });

struct Bare
{
    int status;
    const char *reason;
    ipp_status_t ippStatus;
    const char *message; // as libcups words the status
};

// An HTTP answer other than 100, 200, 401 and 426 ends the request after
// one try, in the terms libcups gives it.
const Bare kBareStatuses[] = {
    {102, "Processing", IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, "Unknown"},
    {204, "No Content", IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, "No Content"},
    {206, "Partial Content", IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, "Unknown"},
    {301, "Moved Permanently", IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, "Moved Permanently"},
    {303, "See Other", IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, "See Other"},
    {308, "Permanent Redirect", IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, "Unknown"},
    {400, "Bad Request", IPP_STATUS_ERROR_BAD_REQUEST, "Bad Request"},
    {403, "Forbidden", IPP_STATUS_ERROR_FORBIDDEN, "Forbidden"},
    {404, "Not Found", IPP_STATUS_ERROR_NOT_FOUND, "Not Found"},
    {413, "Request Entity Too Large", IPP_STATUS_ERROR_REQUEST_VALUE, "Request Entity Too Large"},
    {500, "Internal Server Error", IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, "Internal Server Error"},
    {501, "Not Implemented", IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED, "Not Implemented"},
    {503, "Service Unavailable", IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, "Service Unavailable"},
    {505, "HTTP Version Not Supported", IPP_STATUS_ERROR_VERSION_NOT_SUPPORTED, "Not Supported"},
};

void PrintTo(const Bare &bare, std::ostream *out)
{
    *out << bare.status;
}

// libcups itself takes an answer that comes while it sends the request;
// exchangeRequest takes one that follows a 100 Continue. Each status is
// tried both ways.
const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

std::string timingName(bool afterContinue)
{
    return afterContinue ? "AfterContinue" : "AtOnce";
}

class BareStatus : public ExchangeRequest,
                   public ::testing::WithParamInterface<std::tuple<Bare, bool>>
{};

TEST_P(BareStatus, EndsTheRequestAfterOneTry)
{
    const Bare &bare = std::get<0>(GetParam());
    const std::string prefix = std::get<1>(GetParam()) ? kContinue : "";
    ScriptedServer server({{prefix + httpBare(bare.status, bare.reason)}, secondAnswer()});
    ippclient::Connection &connection = connect(server);

    const Outcome first = exchange(connection);
    EXPECT_EQ(first.jobId, 0);
    EXPECT_EQ(first.status, bare.ippStatus);
    EXPECT_EQ(first.message, bare.message);
    EXPECT_EQ(server.received().size(), 1u);

    expectSecondRequestAnswered(server);
}

INSTANTIATE_TEST_SUITE_P(Statuses, BareStatus,
                         ::testing::Combine(::testing::ValuesIn(kBareStatuses), ::testing::Bool()),
                         [](const auto &test) {
                             return std::to_string(std::get<0>(test.param).status) +
                                    timingName(std::get<1>(test.param));
                         });

const std::string kChallenge =
    httpBare(401, "Unauthorized", "WWW-Authenticate: Basic realm=\"CUPS\"\r\n");

class Challenge : public ExchangeRequest, public ::testing::WithParamInterface<bool>
{
protected:
    std::string prefix() const
    {
        return GetParam() ? kContinue : "";
    }
};

TEST_P(Challenge, IsAnsweredWithThePassword)
{
    givenPassword = "pw";
    ScriptedServer server({{prefix() + kChallenge}, {httpOk(kAnswer)}, secondAnswer()});
    ippclient::Connection &connection = connect(server);

    const Outcome first = exchange(connection);
    EXPECT_EQ(first.jobId, kFirstJob);
    EXPECT_EQ(first.status, IPP_STATUS_OK);
    EXPECT_EQ(passwordCalls, 1);
    const std::vector<Received> received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].header.find("Authorization:"), std::string::npos);
    // "alice:pw" in Base64.
    EXPECT_NE(received[1].header.find("Authorization: Basic YWxpY2U6cHc=\r\n"), std::string::npos)
        << received[1].header;

    expectSecondRequestAnswered(server);
}

TEST_P(Challenge, WithoutAPasswordEndsTheRequestUnsentAgain)
{
    ScriptedServer server({{prefix() + kChallenge}, secondAnswer()});
    ippclient::Connection &connection = connect(server);

    const Outcome first = exchange(connection);
    EXPECT_EQ(first.jobId, 0);
    EXPECT_EQ(first.status, IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED);
    EXPECT_EQ(first.message, "Unauthorized");
    EXPECT_EQ(passwordCalls, 1);
    EXPECT_EQ(server.received().size(), 1u);

    givenPassword = "pw";
    expectSecondRequestAnswered(server);
}

INSTANTIATE_TEST_SUITE_P(Timings, Challenge, ::testing::Bool(),
                         [](const auto &test) { return timingName(test.param); });

class UpgradeRequired : public ExchangeRequest, public ::testing::WithParamInterface<bool>
{};

TEST_P(UpgradeRequired, IsFollowedOnceAndTheRequestNeverSentInPlainTextAgain)
{
    // The client asks to upgrade the connection (OPTIONS with Upgrade:
    // TLS), which this server refuses as cupsd refuses a request it cannot
    // serve: closing the connection.
    const bool afterContinue = GetParam();
    ScriptedServer server(
        {{(afterContinue ? kContinue : "") +
          httpBare(426, "Upgrade Required",
                   "Upgrade: TLS/1.2,TLS/1.1,TLS/1.0\r\nConnection: Upgrade\r\n")},
         {httpBare(400, "Bad Request", "Connection: close\r\n"), 0, true}});
    ippclient::Connection &connection = connect(server);

    const Outcome first = exchange(connection);
    EXPECT_EQ(first.jobId, 0);
    // The refusal of the upgrade is the server's, whenever the 426 came.
    EXPECT_EQ(first.status, IPP_STATUS_ERROR_BAD_REQUEST);
    EXPECT_EQ(first.message, "Bad Request");
    const std::vector<Received> received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].requestLine, "POST /jobs HTTP/1.1");
    EXPECT_EQ(received[1].requestLine, "OPTIONS * HTTP/1.1");
    EXPECT_NE(received[1].header.find("Upgrade: TLS"), std::string::npos) << received[1].header;
}

INSTANTIATE_TEST_SUITE_P(Timings, UpgradeRequired, ::testing::Bool(),
                         [](const auto &test) { return timingName(test.param); });

struct Reopening
{
    const char *name;
    Reply reply;        // after which no connection is let in
    bool secondRequest; // the new link is wanted only by the next request
};

// Every link opened again within a request, or for the next one, is opened
// within the connect time-out the program gave, not within libcups's own
// 30 seconds.
const Reopening kReopenings[] = {
    {"AfterAChallenge", {kChallenge, 0, false, true}, false},
    {"AfterAnUpgradeRequest",
     {httpBare(426, "Upgrade Required", "Upgrade: TLS/1.2\r\nConnection: Upgrade\r\n"), 0, false,
      true},
     false},
    {"AfterAnAnswerThatClosedTheConnection",
     {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/ipp\r\n"
      "Content-Length: " +
          std::to_string(kAnswer.size()) + "\r\n\r\n" + kAnswer,
      0, true, true},
     true},
};

void PrintTo(const Reopening &reopening, std::ostream *out)
{
    *out << reopening.name;
}

class Reopen : public ExchangeRequest, public ::testing::WithParamInterface<Reopening>
{};

TEST_P(Reopen, WaitsForTheNewLinkNoLongerThanTheConnectTimeOut)
{
    constexpr int kConnectMsec = 500;
    givenPassword = "pw";
    ScriptedServer server({GetParam().reply});
    m_connection.emplace(server.connect({kConnectMsec}));
    if (GetParam().secondRequest) {
        EXPECT_EQ(exchange(*m_connection).jobId, kFirstJob);
    }

    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = exchange(*m_connection);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.jobId, 0);
    EXPECT_EQ(outcome.message, std::strerror(ETIMEDOUT));
    // A bound, with room for a slow machine: libcups would wait 30 s.
    EXPECT_LT(took, std::chrono::milliseconds(kConnectMsec) + std::chrono::seconds(5));
    EXPECT_EQ(server.received().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Links, Reopen, ::testing::ValuesIn(kReopenings),
                         [](const auto &test) { return std::string(test.param.name); });

// The wait for a silent server is the connection's own, as the program
// passed it in.
TEST_F(ExchangeRequest, ASilentServerIsWaitedForAsLongAsTheConnectionSays)
{
    ippclient::Timeouts timeouts{5000};
    timeouts.silentServerSeconds = 1;
    ScriptedServer server({{""}});
    m_connection.emplace(server.connect(timeouts));
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = exchange(*m_connection);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.jobId, 0);
    EXPECT_EQ(outcome.message, std::strerror(ETIMEDOUT));
    // A bound, with room for a slow machine: the default wait is 30 s.
    EXPECT_LT(took, std::chrono::seconds(timeouts.silentServerSeconds + 5));
}

// The wait is set on a link once and holds for each request on it; a link
// opened again has its connect's wait until the request path sets its own.
TEST_F(ExchangeRequest, TheWaitHoldsForEveryRequestAlsoOnALinkOpenedAgain)
{
    ippclient::Timeouts timeouts{20000};
    timeouts.silentServerSeconds = 1;
    const std::string closing = ippAnswer(IPP_STATUS_OK, kSecondJob);
    ScriptedServer server({{httpOk(kAnswer)},
                           {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: "
                            "application/ipp\r\nContent-Length: " +
                                std::to_string(closing.size()) + "\r\n\r\n" + closing,
                            0, true},
                           {""}});
    m_connection.emplace(server.connect(timeouts));
    EXPECT_EQ(exchange(*m_connection).jobId, kFirstJob);
    EXPECT_EQ(exchange(*m_connection).jobId, kSecondJob);

    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = exchange(*m_connection);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.message, std::strerror(ETIMEDOUT));
    // Well below the connect's 20 s, with room for a slow machine.
    EXPECT_LT(took, std::chrono::seconds(timeouts.silentServerSeconds + 5));
    const std::vector<Received> received = server.received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1].connection, 1);
    EXPECT_EQ(received[2].connection, 2);
}

// A request carries what the server needs and nothing it would answer in
// vain: no Expect: 100-continue (the message follows the header at once)
// and no Date.
TEST_F(ExchangeRequest, AsksForNoInterimAnswer)
{
    ScriptedServer server({{httpOk(kAnswer)}});
    EXPECT_EQ(exchange(connect(server)).jobId, kFirstJob);
    const std::vector<Received> received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].header.find("Expect:"), std::string::npos) << received[0].header;
    EXPECT_EQ(received[0].header.find("Date:"), std::string::npos) << received[0].header;
    EXPECT_NE(received[0].header.find("Content-Type: application/ipp"), std::string::npos);
}

// The server wakes once for a request: its header and message come in one
// segment.
TEST_F(ExchangeRequest, LeavesInOneSegment)
{
    ScriptedServer server({{httpOk(kAnswer)}, {httpOk(kAnswer)}});
    ippclient::Connection &connection = connect(server);
    EXPECT_EQ(exchange(connection).jobId, kFirstJob);
    EXPECT_EQ(exchange(connection).jobId, kFirstJob);
    const std::vector<Received> received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].connection, 1);
    EXPECT_EQ(received[0].dataSegments, 1u);
    EXPECT_EQ(received[1].dataSegments, 2u);
}

TEST_F(ExchangeRequest, NothingToSendIsAnError)
{
    ScriptedServer server({secondAnswer()});
    ippclient::Connection &connection = connect(server);
    const ippclient::RequestResult result =
        ippclient::exchangeRequest(connection, nullptr, "/jobs");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure().status, IPP_STATUS_ERROR_INTERNAL);
    EXPECT_EQ(result.failure().message, std::strerror(EINVAL));
    EXPECT_TRUE(server.received().empty());
}

} // namespace
