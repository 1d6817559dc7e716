/*
 * Connects to the print server and keeps what is needed to do so again. Connection::open lets
 * libcups try first; when that stops early, it looks for an address that accepts and connects to
 * that one with the time left. reopen goes back to the address that accepted, with the encryption
 * and credentials held. One Connection owns a link at a time: a move empties its source, so that
 * the link is closed once.
 */
#include <ippclient/connection.h>

#include <ippclient/addresses.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace ippclient {
namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so setting the system time does not stretch or shrink a time-out.
int msecSince(Clock::time_point start)
{
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string lastErrorText()
{
    const char *message = cupsLastErrorString();
    return message ? message : "";
}

// libcups gives up before the time-out is spent when every address failed
// at once ("Host is down") or when its count of 100 ms for each address
// started ran out ("Connection timed out"): neither need be true.
bool gaveUpEarly(const std::string &reason)
{
    return cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE &&
           (reason == std::strerror(EHOSTDOWN) || reason == std::strerror(ETIMEDOUT));
}

// Returning 0 tells libcups to stop waiting; any other value would start the wait again.
int giveUp(http_t *, void *)
{
    return 0;
}

// Connects to the first of the addresses (all of the server's when none are
// given) that accepts. The waits for the server are set before: a TLS
// upgrade or handshake within the connect ends with the time-out too.
http_t *connectWithin(const char *server, int port, http_addrlist_t *addresses,
                      http_encryption_t encryption, int timeoutMsec)
{
    // A time-out of 0 only creates the object. httpReconnect2 does the connecting, after the waits
    // are set.
    http_t *http = httpConnect2(server, port, addresses, AF_UNSPEC, encryption, 1, 0, nullptr);
    if (!http)
        return nullptr;
    httpSetTimeout(http, timeoutMsec / 1000.0, giveUp, nullptr);
    if (httpReconnect2(http, timeoutMsec, nullptr) == 0)
        return http;
    httpClose(http);
    return nullptr;
}

// A connection to just this one address.
http_t *connectTo(const char *server, int port, const http_addr_t &address,
                  http_encryption_t encryption, int timeoutMsec)
{
    // The null next pointer makes this a list of one, so no other address is tried.
    http_addrlist_t only = {nullptr, address};
    return connectWithin(server, port, &only, encryption, timeoutMsec);
}

} // namespace

Result<Connection, ConnectFailure> Connection::open(const Timeouts &timeouts)
{
    const Clock::time_point start = Clock::now();
    const char *server = cupsServer();
    const int port = ippPort();
    const http_encryption_t encryption = cupsEncryption();
    http_t *http = connectWithin(server, port, nullptr, encryption, timeouts.connectMsec);
    // Copied at once, because later libcups calls may replace the last error.
    std::string reason = http ? std::string() : lastErrorText();
    if (!http && gaveUpEarly(reason) && msecSince(start) < timeouts.connectMsec) {
        // Every address is tried again with what is left of the time-out.
        const std::vector<http_addr_t> addresses = addressesOf(server, port);
        const auto first = firstAccepting(addresses, timeouts.connectMsec - msecSince(start));
        // The failure here is an errno value, and its text replaces the reason libcups gave.
        if (!first) {
            reason = std::strerror(first.failure());
        } else {
            // The search has used part of the time-out, and what is passed on stays at 1 ms or
            // more. Of 30000 ms with 29990 gone, 10 are left; with 30005 gone, 1 is passed instead
            // of -5.
            const int left = timeouts.connectMsec - msecSince(start);
            http =
                connectTo(server, port, addresses[first.value()], encryption, left > 0 ? left : 1);
            if (!http)
                reason = lastErrorText();
        }
    }
    if (!http) {
        ConnectFailure failure;
        failure.server = server;
        failure.port = port;
        failure.localSocket = server[0] == '/';
        failure.reason = reason;
        return Failed<ConnectFailure>{failure};
    }
    Connection connection(http, timeouts, server, port);
    connection.m_encryption = encryption;
    return connection;
}

Connection::Connection(http_t *http, const Timeouts &timeouts, std::string server, int port)
    : m_http(http), m_timeouts(timeouts), m_server(std::move(server)), m_port(port)
{
    // Kept so that reopen can connect without looking the name up again; it stays zeroed when
    // libcups gives no address.
    if (const http_addr_t *address = httpGetAddress(http))
        m_address = *address;
}

Connection::Connection(Connection &&other) noexcept
    : m_http(std::exchange(other.m_http, nullptr)), m_timeouts(other.m_timeouts),
      m_server(std::move(other.m_server)), m_port(other.m_port), m_encryption(other.m_encryption),
      m_address(other.m_address), m_waitSeconds(other.m_waitSeconds),
      m_waitCallback(other.m_waitCallback)
{
}

Connection &Connection::operator=(Connection &&other) noexcept
{
    if (this != &other) {
        // The link held so far is closed before its pointer is overwritten, or it would leak. The
        // test for self-assignment keeps this from closing the link that is to be kept.
        close();
        m_http = std::exchange(other.m_http, nullptr);
        m_timeouts = other.m_timeouts;
        m_server = std::move(other.m_server);
        m_port = other.m_port;
        m_encryption = other.m_encryption;
        m_address = other.m_address;
        m_waitSeconds = other.m_waitSeconds;
        m_waitCallback = other.m_waitCallback;
    }
    return *this;
}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    if (m_http) {
        httpSetAuthString(m_http, nullptr, nullptr);
        httpClose(m_http);
        m_http = nullptr;
    }
    // A new link starts with the connect's own time-out. Were the old values kept, setWait would
    // take an equal request for already set and leave that time-out in force.
    m_waitSeconds = 0;
    m_waitCallback = nullptr;
}

Result<http_t *, std::string> Connection::reopen()
{
    // Copied before close, which clears the string that libcups holds.
    const char *held = m_http ? httpGetAuthString(m_http) : nullptr;
    std::string credentials = held ? held : "";
    close();
    m_http = connectTo(m_server.c_str(), m_port, m_address, m_encryption, m_timeouts.connectMsec);
    if (m_http && !credentials.empty())
        httpSetAuthString(m_http, credentials.c_str(), nullptr);
    // Wipes the local copy whether or not the link opened; a plain memset before the string's end
    // could be optimised away.
    explicit_bzero(credentials.data(), credentials.size());
    if (!m_http)
        return Failed<std::string>{lastErrorText()};
    return m_http;
}

void Connection::setWait(double seconds, http_timeout_cb_t callback)
{
    if (!m_http || (seconds == m_waitSeconds && callback == m_waitCallback))
        return;
    httpSetTimeout(m_http, seconds, callback, nullptr);
    m_waitSeconds = seconds;
    m_waitCallback = callback;
}

int Connection::requireEncryption()
{
    // Stored before the link is looked at, so a later reopen encrypts even when there is no link
    // now and the result is -1.
    m_encryption = HTTP_ENCRYPTION_REQUIRED;
    return m_http ? httpEncryption(m_http, HTTP_ENCRYPTION_REQUIRED) : -1;
}

} // namespace ippclient
