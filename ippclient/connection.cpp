#include <ippclient/connection.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ippclient {

namespace {

// The error of one connection attempt to the address, 0 when it connects.
int connectError(const http_addr_t &address, int timeoutMsec)
{
    const int fd = socket(httpAddrFamily(const_cast<http_addr_t *>(&address)),
                          SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return errno;
    int error = 0;
    if (connect(fd, &address.addr, static_cast<socklen_t>(httpAddrLength(&address))) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd waiting{fd, POLLOUT, 0};
            const int ready = poll(&waiting, 1, timeoutMsec);
            socklen_t length = sizeof(error);
            if (ready == 0)
                error = ETIMEDOUT;
            else if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    close(fd);
    return error;
}

// An error that says only that this kind of address is not in use here.
bool isAddressFamilyError(int error)
{
    return error == EAFNOSUPPORT || error == EADDRNOTAVAIL || error == EPROTONOSUPPORT;
}

// What the addresses of the server answer when tried again one by one: the
// first error that concerns the server rather than the kind of address, 0
// when one of them connects now.
int firstConnectError(const char *server, int port, int timeoutMsec)
{
    const std::string service = std::to_string(port);
    http_addrlist_t *addresses = httpAddrGetList(server, AF_UNSPEC, service.c_str());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMsec);
    int found = 0;
    for (http_addrlist_t *address = addresses; address; address = address->next) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int error = connectError(address->addr, std::max<int>(0, int(left.count())));
        if (error == 0) {
            found = 0;
            break;
        }
        if (found == 0 || (isAddressFamilyError(found) && !isAddressFamilyError(error)))
            found = error;
    }
    httpAddrFreeList(addresses);
    return found;
}

} // namespace

http_t *openConnection(int timeoutMsec, ConnectFailure &failure)
{
    const char *server = cupsServer();
    const int port = ippPort();
    http_t *http =
        httpConnect2(server, port, nullptr, AF_UNSPEC, cupsEncryption(), 1, timeoutMsec, nullptr);
    if (http)
        return http;

    failure.server = server;
    failure.port = port;
    failure.localSocket = server[0] == '/';
    const char *message = cupsLastErrorString();
    failure.reason = message ? message : "";
    if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE &&
        failure.reason == std::strerror(EHOSTDOWN)) {
        if (const int error = firstConnectError(server, port, timeoutMsec))
            failure.reason = std::strerror(error);
    }
    return nullptr;
}

} // namespace ippclient
