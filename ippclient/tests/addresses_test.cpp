// Every address of a name is tried within one time-out, and the reason
// given is the one the addresses gave. The addresses are loopback ones: a
// port that refuses, a listener, and a listener whose backlog is full, so
// that a connection to it waits unanswered.
#include <ippclient/addresses.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using ippclient::firstAccepting;

// A listener on 127.0.0.n, at a port of the system's choosing.
class Listener
{
public:
    explicit Listener(int n)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(n, 0);
        socklen_t size = sizeof address;
        bind(m_fd, reinterpret_cast<sockaddr *>(&address), size);
        listen(m_fd, 0);
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    ~Listener()
    {
        for (const int fd : m_fillers)
            close(fd);
        close(m_fd);
    }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    int port() const
    {
        return m_port;
    }

    // Connects to it until a connection no longer completes: a new one then
    // waits unanswered.
    void fill(int n)
    {
        for (int i = 0; i < 16; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            m_fillers.push_back(fd);
            sockaddr_in address = loopback(n, m_port);
            if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                continue;
            pollfd waiting{fd, POLLOUT, 0};
            if (poll(&waiting, 1, 200) == 0)
                return;
        }
    }

    static sockaddr_in loopback(int n, int port)
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + static_cast<uint32_t>(n));
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

http_addr_t address(int n, int port)
{
    http_addr_t a = {};
    a.ipv4 = Listener::loopback(n, port);
    return a;
}

// 127.0.0.first to 127.0.0.last at the port: nothing else listens there, so
// each refuses.
std::vector<http_addr_t> refusing(int first, int last, int port)
{
    std::vector<http_addr_t> addresses;
    for (int n = first; n <= last; ++n)
        addresses.push_back(address(n, port));
    return addresses;
}

constexpr int kTimeoutMsec = 3000;

TEST(FirstAccepting, ReachesTheLastOfFortyAddresses)
{
    // libcups gives up after thirty of them within 3 s.
    Listener listener(40);
    std::vector<http_addr_t> addresses = refusing(1, 39, listener.port());
    addresses.push_back(address(40, listener.port()));
    const auto first = firstAccepting(addresses, kTimeoutMsec);
    ASSERT_TRUE(first) << std::strerror(first.failure());
    EXPECT_EQ(first.value(), 39u);
}

TEST(FirstAccepting, GivesTheReasonTheAddressesGave)
{
    Listener listener(40);
    const auto start = std::chrono::steady_clock::now();
    const auto first = firstAccepting(refusing(1, 40, listener.port() + 1), kTimeoutMsec);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.failure(), ECONNREFUSED);
    // Nothing waited: every address answered at once.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kTimeoutMsec));
}

TEST(FirstAccepting, AnAddressThatNeverAnswersHoldsTheNextOnlyBriefly)
{
    Listener hanging(1);
    hanging.fill(1);
    Listener accepting(2);
    const std::vector<http_addr_t> addresses = {address(1, hanging.port()),
                                                address(2, accepting.port())};
    const auto first = firstAccepting(addresses, kTimeoutMsec);
    ASSERT_TRUE(first) << std::strerror(first.failure());
    EXPECT_EQ(first.value(), 1u);
}

TEST(FirstAccepting, TimesOutOnAnAddressThatNeverAnswers)
{
    Listener hanging(1);
    hanging.fill(1);
    const auto first = firstAccepting({address(1, hanging.port())}, 300);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.failure(), ETIMEDOUT);
}

TEST(FirstAccepting, AKindOfAddressNotInUseIsNoReason)
{
    Listener listener(1);
    http_addr_t unusable = {};
    unusable.addr.sa_family = AF_UNSPEC; // no socket of this kind
    const auto first = firstAccepting({unusable, address(1, listener.port() + 1)}, kTimeoutMsec);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.failure(), ECONNREFUSED);
}

} // namespace
