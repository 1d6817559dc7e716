// The listening socket on 127.0.0.1 and the connections: one thread per
// connection, all ended cleanly when a stop is requested.
#ifndef SIMSERVER_SERVER_H
#define SIMSERVER_SERVER_H

#include "service.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace simserver {

class Server {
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
  void serve(http_t *http, int fd, Service &service, StopSignal &stop);
  void shutdownConnections();

  int listenFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::set<int> connections_; // sockets of the running connections
  int running_ = 0;
};

} // namespace simserver

#endif
