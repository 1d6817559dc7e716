// The one way both programs open their connection to the print server that
// the client settings name (cupsServer, ippPort, cupsEncryption), and the
// true reason when it cannot be opened: libcups closes each address that
// refuses or cannot be reached without keeping its error, and then reports
// them all as "Host is down".
//
// Single-threaded, like the request path.
#ifndef IPPCLIENT_CONNECTION_H
#define IPPCLIENT_CONNECTION_H

#include <cups/cups.h>

#include <string>

namespace ippclient {

// What was tried and why it failed.
struct ConnectFailure
{
    std::string server; // a host name or address, or the path of a local socket
    int port = 0;
    bool localSocket = false; // the server is a path: the port means nothing
    std::string reason;       // in the locale's language and character set
};

// A connection for the caller to close with httpClose, or null with the
// failure filled in. Waits at most timeoutMsec for the connection itself.
http_t *openConnection(int timeoutMsec, ConnectFailure &failure);

} // namespace ippclient

#endif
