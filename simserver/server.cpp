// Listening and connection threads; see server.h.
#include "server.h"

#include "connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace simserver {

// The pipe lets requestStop() wake the poll in run(). Its ends are non-blocking, so a write to a
// full pipe returns at once instead of waiting.
Server::Server()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
}

// run() closes the listening socket itself and sets listenFd_ to -1, so it is closed here only
// when run() never got that far.
Server::~Server()
{
    if (listenFd_ >= 0)
        close(listenFd_);
    close(wakeRead_);
    close(wakeWrite_);
}

int Server::listen(int port)
{
    const std::string service = std::to_string(port);
    http_addrlist_t *addresses = httpAddrGetList("127.0.0.1", AF_INET, service.c_str());
    if (!addresses)
        throw std::runtime_error("cannot resolve 127.0.0.1");
    listenFd_ = httpAddrListen(&addresses->addr, port);
    // errno is kept before httpAddrFreeList(), which may change it.
    const int error = errno;
    httpAddrFreeList(addresses);
    if (listenFd_ < 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + service + ": " +
                                 std::strerror(error));
    http_addr_t bound;
    socklen_t length = sizeof(bound);
    // With port 0 the system picks the port, so the number to give back is read from the bound
    // socket.
    if (getsockname(listenFd_, reinterpret_cast<sockaddr *>(&bound), &length) != 0)
        throw std::runtime_error(std::string("getsockname: ") + std::strerror(errno));
    return httpAddrPort(&bound);
}

void Server::requestStop()
{
    const char byte = 1;
    const ssize_t ignored = write(wakeWrite_, &byte, 1);
    (void)ignored;
}

void Server::run(Service &service, StopSignal &stop)
{
    while (!stop.requested()) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The byte is left unread, as one wake-up ends the loop for good.
        if (fds[1].revents)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        http_t *http = httpAcceptConnection(listenFd_, 1);
        if (!http) { // out of descriptors, say: do not spin
            // A poll of no descriptors is a plain sleep of 50 ms.
            poll(nullptr, 0, 50);
            continue;
        }
        // Called before the lock is taken, because joinFinished() locks mutex_ itself and a
        // std::mutex cannot be locked twice by one thread.
        joinFinished();
        std::lock_guard<std::mutex> lock(mutex_);
        // The thread keeps a reference to its entry, which a list leaves valid while others come
        // and go. The lock is held until the thread member is assigned, so serve() cannot mark the
        // entry done, nor joinFinished() move it, before then.
        connections_.emplace_back();
        Connection &connection = connections_.back();
        connection.fd = httpGetFd(http);
        connection.thread = std::thread(&Server::serve, this, http, std::ref(connection),
                                        std::ref(service), std::ref(stop));
    }

    // Stop: no new connections; wake every connection blocked on its socket
    // (a fault's wait watches the stop signal itself); join them all.
    stop.request();
    close(listenFd_);
    listenFd_ = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Connection &connection : connections_) {
            // A connection that is done has closed its socket, and the system may have given the
            // number to something else.
            if (!connection.done)
                shutdown(connection.fd, SHUT_RDWR);
        }
    }
    // Joined without the lock, since serve() needs it to finish.
    for (Connection &connection : connections_)
        connection.thread.join();
    connections_.clear();
}

void Server::serve(http_t *http, Connection &connection, Service &service, StopSignal &stop)
{
    serveConnection(http, service, stop);
    std::lock_guard<std::mutex> lock(
        mutex_); // the socket closes and leaves the list of open ones at once
    httpClose(http);
    connection.done = true;
}

void Server::joinFinished()
{
    std::list<Connection> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            // Taken before the splice, which moves the node into the other list.
            auto next = std::next(it);
            if (it->done)
                finished.splice(finished.end(), connections_, it);
            it = next;
        }
    }
    // The entries are out of the shared list now, so the joins need no lock and hold up no other
    // connection.
    for (Connection &connection : finished)
        connection.thread.join();
}

} // namespace simserver
