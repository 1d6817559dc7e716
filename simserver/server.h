// The listening socket on 127.0.0.1 and the connections: one thread per
// connection, all ended cleanly when a stop is requested.
#ifndef SIMSERVER_SERVER_H
#define SIMSERVER_SERVER_H

#include "service.h"

#include <list>
#include <mutex>
#include <thread>

namespace simserver {

class Server
{
public:
    Server();
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Listens on 127.0.0.1:port (0: a free port); gives the port. Throws
    // std::runtime_error.
    int listen(int port);
    // Accepts and serves connections until requestStop(); then ends every
    // connection and returns once their threads are done.
    void run(Service &service, StopSignal &stop);
    // Async-signal-safe: asks run() to stop.
    void requestStop();

private:
    struct Connection
    {
        int fd = -1;
        bool done = false; // serve() has returned; the thread only needs joining
        std::thread thread;
    };

    void serve(http_t *http, Connection &connection, Service &service, StopSignal &stop);
    void joinFinished();

    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::mutex mutex_;
    // Every connection thread is joined, so that none is still running (even
    // its thread-local clean-up) when the server is gone.
    std::list<Connection> connections_;
};

} // namespace simserver

#endif
