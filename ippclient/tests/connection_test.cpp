// The connection's failure names what was tried and the system's own reason,
// where the library says only "Host is down".
#include <ippclient/connection.h>

#include "scripted_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

// A loopback port that nothing listens on.
int closedPort()
{
    // Binding to port 0 makes the system choose a free port, which getsockname then reads back.
    // The socket never listens and is closed before the port is returned, so a connection there is
    // refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr *>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

TEST(OpenConnection, RefusedPortGivesTheTrueReason)
{
    const int port = closedPort();
    const std::string server = "127.0.0.1:" + std::to_string(port);
    cupsSetServer(server.c_str());
    const auto opened = ippclient::Connection::open(ippclient::Timeouts{1000});
    ASSERT_FALSE(opened);
    const ippclient::ConnectFailure &failure = opened.failure();
    // The server was set as one text with its port; the failure gives the two apart.
    EXPECT_EQ(failure.server, "127.0.0.1");
    EXPECT_EQ(failure.port, port);
    EXPECT_FALSE(failure.localSocket);
    EXPECT_EQ(failure.reason, std::strerror(ECONNREFUSED));
    cupsSetServer(nullptr);
}

TEST(OpenConnection, MissingLocalSocket)
{
    // A server name that begins with a slash is the path of a local socket, and here no such file
    // exists.
    cupsSetServer("/nonexistent/cups.sock");
    const auto opened = ippclient::Connection::open(ippclient::Timeouts{1000});
    ASSERT_FALSE(opened);
    const ippclient::ConnectFailure &failure = opened.failure();
    EXPECT_EQ(failure.server, "/nonexistent/cups.sock");
    EXPECT_TRUE(failure.localSocket);
    EXPECT_EQ(failure.reason, std::strerror(ENOENT));
    cupsSetServer(nullptr);
}

TEST(OpenConnection, AnUpgradeNeverAnsweredEndsWithinTheConnectTimeOut)
{
    constexpr int kConnectMsec = 500;
    testsupport::ScriptedServer server({{""}});
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    cupsSetServer(address.c_str());
    // Required encryption on a plain port makes the client ask for an upgrade to TLS before
    // anything else, and wait for the answer.
    cupsSetEncryption(HTTP_ENCRYPTION_REQUIRED);
    const auto start = std::chrono::steady_clock::now();
    const auto opened = ippclient::Connection::open(ippclient::Timeouts{kConnectMsec});
    const auto took = std::chrono::steady_clock::now() - start;
    // Both settings outlive the test, so they are put back before the first check that could end
    // it early.
    cupsSetEncryption(HTTP_ENCRYPTION_IF_REQUESTED);
    cupsSetServer(nullptr);
    EXPECT_FALSE(opened);
    // A bound, with room for a slow machine: without it the wait is endless.
    EXPECT_LT(took, std::chrono::milliseconds(kConnectMsec) + std::chrono::seconds(5));
    // The one request received shows that the connection itself was made and that the wait was for
    // the upgrade. The size is asserted first because the next line reads element 0.
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].requestLine, "OPTIONS * HTTP/1.1");
}

} // namespace
