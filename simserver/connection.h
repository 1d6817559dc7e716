// One client connection: reads HTTP requests with libcups until the client
// closes it (keep-alive), hands each to the Service and sends the reply.
#ifndef SIMSERVER_CONNECTION_H
#define SIMSERVER_CONNECTION_H

#include "service.h"

#include <cups/http.h>

namespace simserver {

// Serves the connection until the client ends it, a reply ends it or a
// stop is requested. The caller closes http.
void serveConnection(http_t *http, Service &service, StopSignal &stop);

} // namespace simserver

#endif
