#include <ippclient/addresses.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace ippclient {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// As libcups: an address that neither accepts nor fails holds the next one
// back for at most this long.
constexpr milliseconds kHeadStart{100};
// Sockets trying at the same time, as in libcups.
constexpr std::size_t kMostTrying = 100;

// An error that says only that this kind of address is not in use here.
bool isAddressFamilyError(int error)
{
    return error == EAFNOSUPPORT || error == EADDRNOTAVAIL || error == EPROTONOSUPPORT;
}

struct Trying
{
    int fd;
    std::size_t index;
};

// Starts a connection to the address: its socket while it is trying, -1
// once it has failed (the error in error) or accepted at once (error 0).
int startConnect(const http_addr_t &address, int &error)
{
    const int fd = socket(httpAddrFamily(const_cast<http_addr_t *>(&address)),
                          SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (connect(fd, &address.addr, static_cast<socklen_t>(httpAddrLength(&address))) == 0) {
        error = 0;
    } else if (errno == EINPROGRESS) {
        return fd;
    } else {
        error = errno;
    }
    close(fd);
    return -1;
}

int msecUntil(Clock::time_point when)
{
    const auto left = std::chrono::duration_cast<milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left + 1));
}

// The reason for the whole name: see firstAccepting.
int reasonOf(const std::vector<int> &errors)
{
    int found = 0;
    for (const int error : errors) {
        if (found == 0 || (isAddressFamilyError(found) && !isAddressFamilyError(error)))
            found = error;
    }
    return found != 0 ? found : EHOSTDOWN;
}

// Waits at most msec for the addresses being tried; those that answered
// leave trying, with their error, or as the one accepted. False when the
// wait itself failed.
bool waitForAnswers(std::vector<Trying> &trying, int msec, std::vector<int> &errors, long &accepted)
{
    std::vector<pollfd> waiting;
    for (const Trying &t : trying)
        waiting.push_back({t.fd, POLLOUT, 0});
    if (poll(waiting.data(), waiting.size(), msec) < 0)
        return errno == EINTR;
    std::vector<Trying> still;
    for (std::size_t i = 0; i < trying.size(); ++i) {
        if (waiting[i].revents == 0 || accepted >= 0) {
            still.push_back(trying[i]);
            continue;
        }
        int error = 0;
        socklen_t length = sizeof(error);
        if (getsockopt(trying[i].fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
        if (error == 0)
            accepted = static_cast<long>(trying[i].index);
        else
            errors[trying[i].index] = error;
        close(trying[i].fd);
    }
    trying.swap(still);
    return true;
}

} // namespace

std::vector<http_addr_t> addressesOf(const char *server, int port)
{
    const std::string service = std::to_string(port);
    http_addrlist_t *list = httpAddrGetList(server, AF_UNSPEC, service.c_str());
    std::vector<http_addr_t> addresses;
    for (http_addrlist_t *a = list; a; a = a->next)
        addresses.push_back(a->addr);
    httpAddrFreeList(list);
    return addresses;
}

Result<std::size_t, int> firstAccepting(const std::vector<http_addr_t> &addresses, int timeoutMsec)
{
    const Clock::time_point deadline = Clock::now() + milliseconds(timeoutMsec);
    const auto count = static_cast<long long>(std::max<std::size_t>(1, addresses.size()));
    const milliseconds share = std::min(kHeadStart, milliseconds(timeoutMsec / count));
    // Until it is known, an address counts as timed out.
    std::vector<int> errors(addresses.size(), ETIMEDOUT);
    std::vector<Trying> trying;
    std::size_t next = 0;
    Clock::time_point nextStart = Clock::now();
    long accepted = -1;

    while (accepted < 0) {
        while (next < addresses.size() && trying.size() < kMostTrying &&
               (trying.empty() || Clock::now() >= nextStart) && Clock::now() < deadline) {
            int error = 0;
            const int fd = startConnect(addresses[next], error);
            if (fd >= 0) {
                trying.push_back({fd, next});
                nextStart = Clock::now() + share;
            } else if (error == 0) {
                accepted = static_cast<long>(next);
                break;
            } else {
                errors[next] = error;
            }
            ++next;
        }
        if (accepted >= 0 || trying.empty() || Clock::now() >= deadline)
            break;

        // With no address left to start, or no room for one, only an answer
        // or the end of the time-out ends the wait.
        const bool mayStartMore = next < addresses.size() && trying.size() < kMostTrying;
        const Clock::time_point until = mayStartMore ? std::min(nextStart, deadline) : deadline;
        if (!waitForAnswers(trying, msecUntil(until), errors, accepted))
            break;
    }

    for (const Trying &t : trying)
        close(t.fd);
    if (accepted >= 0)
        return static_cast<std::size_t>(accepted);
    return Failed<int>{reasonOf(errors)};
}

} // namespace ippclient
