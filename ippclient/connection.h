// The one way both programs connect to the print server that the client
// settings name (cupsServer, ippPort, cupsEncryption), with the true reason
// when they cannot: libcups closes each address that refuses or cannot be
// reached without keeping its error, and then reports them all as "Host is
// down", or as "Connection timed out" when the name has many addresses.
//
// A Connection holds the program's time-outs for every request sent on it,
// and opens the link again itself when a request needs a new one, to the
// address that accepted and within the program's connect time-out: libcups
// would wait 30 seconds for such a connection, whatever the program
// promises.
//
// Single-threaded, like the request path.
#ifndef IPPCLIENT_CONNECTION_H
#define IPPCLIENT_CONNECTION_H

#include <ippclient/result.h>
#include <ippclient/timeouts.h>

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

class Connection
{
public:
    // Connects within timeouts.connectMsec, trying every address of the
    // server's name.
    static Result<Connection, ConnectFailure> open(const Timeouts &timeouts);

    Connection(Connection &&other) noexcept;
    Connection &operator=(Connection &&other) noexcept;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    // Forgets the credentials, then closes the link.
    ~Connection();

    // The link; null after it could not be opened again.
    http_t *http() const
    {
        return m_http;
    }
    const Timeouts &timeouts() const
    {
        return m_timeouts;
    }

    // Closes the link and opens a new one to the address that accepted,
    // within the connect time-out, with the credentials of the old one: the
    // new link, or libcups's reason.
    Result<http_t *, std::string> reopen();

    // Requires encryption on this link and every later one, as libcups does
    // after a 426; 0 when the link is now encrypted.
    int requireEncryption();

    // How long a read or write on the link waits for the server, and what
    // is called when it has waited so long (httpSetTimeout). Set only when
    // it differs from the last one set on this link: each setting costs
    // two system calls, and request after request sets the same one.
    void setWait(double seconds, http_timeout_cb_t callback);

private:
    Connection(http_t *http, const Timeouts &timeouts, std::string server, int port);
    void close();

    http_t *m_http = nullptr;
    Timeouts m_timeouts;
    std::string m_server;
    int m_port = 0;
    http_encryption_t m_encryption = HTTP_ENCRYPTION_IF_REQUESTED;
    http_addr_t m_address = {}; // the address that accepted
    // The last setWait on this link; none yet after it was opened.
    double m_waitSeconds = 0;
    http_timeout_cb_t m_waitCallback = nullptr;
};

} // namespace ippclient

#endif
