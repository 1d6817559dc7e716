// The address that names a request's target: the server as a whole, one
// job or one printer. The host is always "localhost", whichever server the
// connection reaches: a CUPS scheduler takes it as its own name. Port 0
// leaves the port out; a scheduler accepts the address with and without it,
// and each program keeps the form it has always sent.
#ifndef PRINTSERVER_REQUEST_URI_H
#define PRINTSERVER_REQUEST_URI_H

#include <cups/http.h>

namespace printserver {

constexpr int kNoPort = 0;

// Each writes the address into uri (size bytes) and gives the library's
// status: below HTTP_URI_STATUS_OK when it does not fit.
http_uri_status_t serverUri(char *uri, int size, int port);
http_uri_status_t jobUri(char *uri, int size, int port, int jobId);
// The name is encoded as a URI path needs it.
http_uri_status_t printerUri(char *uri, int size, int port, const char *printerName);

} // namespace printserver

#endif
