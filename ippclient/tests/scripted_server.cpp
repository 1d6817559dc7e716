/*
 * Runs a small HTTP server on the loopback, in a thread of its own, that replies to requests from
 * a script and records them for the test to examine. A test builds its replies with the ipp and
 * http helpers, starts the server, opens a client connection with connect and sends a request with
 * exchange, which reduces the result to a few comparable fields. The server takes one connection
 * at a time, and the script runs on from one connection to the next. The mutex guards the script,
 * the record and the flags for stopping, which the test's thread and the serving thread share.
 */
#include "scripted_server.h"
#include "tcp_segments.h"

#include <ippclient/request.h>
#include <ippclient/testsupport/ipp_memory.h>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace testsupport {
namespace {

// send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a client
// that has gone into a false return instead of a SIGPIPE.
bool sendAll(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads on until buffer holds at least size bytes; false at the end.
bool fill(int fd, std::string &buffer, std::size_t size)
{
    char block[4096];
    while (buffer.size() < size) {
        const ssize_t got = recv(fd, block, sizeof block, 0);
        if (got <= 0)
            return false;
        buffer.append(block, static_cast<std::size_t>(got));
    }
    return true;
}

// Sets at to the offset where end begins in buffer, reading more until it is there. Bytes after
// end stay in buffer for the next step.
bool fillLine(int fd, std::string &buffer, const char *end, std::size_t &at)
{
    for (;;) {
        at = buffer.find(end);
        if (at != std::string::npos)
            return true;
        // One byte more than is held makes fill wait for new data, yet take up to a block of it.
        if (!fill(fd, buffer, buffer.size() + 1))
            return false;
    }
}

// The value of a header field, or empty.
std::string field(const std::string &header, const char *name)
{
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find("\r\n", start);
        if (end == std::string::npos)
            end = header.size();
        const std::string line = header.substr(start, end - start);
        const std::size_t colon = line.find(':');
        // The comparison covers the part before the colon, and the test for the terminating zero
        // then demands that name is no longer than that: "Content" does not match Content-Length.
        if (colon != std::string::npos && strncasecmp(line.c_str(), name, colon) == 0 &&
            name[colon] == '\0')
            return line.substr(line.find_first_not_of(' ', colon + 1));
        start = end + 2;
    }
    return {};
}

// One request off the connection, its bytes taken from buffer; false at
// the end of the connection.
bool readRequest(int fd, std::string &buffer, Received &request)
{
    std::size_t end = 0;
    if (!fillLine(fd, buffer, "\r\n\r\n", end))
        return false;
    const std::size_t lineEnd = buffer.find("\r\n");
    request.requestLine = buffer.substr(0, lineEnd);
    // end is where the blank line's four bytes begin; two of them are kept, so that the last field
    // also ends in \r\n and a test can search for a field with its line end.
    request.header = buffer.substr(lineEnd + 2, end + 2 - (lineEnd + 2));
    buffer.erase(0, end + 4);
    if (strcasecmp(field(request.header, "Transfer-Encoding").c_str(), "chunked") == 0) {
        for (;;) {
            std::size_t at = 0;
            if (!fillLine(fd, buffer, "\r\n", at))
                return false;
            const std::size_t size = std::strtoul(buffer.c_str(), nullptr, 16);
            buffer.erase(0, at + 2);
            // Two bytes more than the chunk's size, for the \r\n that closes it; the last chunk,
            // of size 0, has them too.
            if (!fill(fd, buffer, size + 2))
                return false;
            request.body += buffer.substr(0, size);
            buffer.erase(0, size + 2);
            if (size == 0)
                return true;
        }
    }
    // A request without the field counts as having no body, since strtoul gives 0 for it.
    const std::size_t length =
        std::strtoul(field(request.header, "Content-Length").c_str(), nullptr, 10);
    if (!fill(fd, buffer, length))
        return false;
    request.body = buffer.substr(0, length);
    buffer.erase(0, length);
    return true;
}

} // namespace

// The port is left 0, so that the system picks a free one, which getsockname then tells. The
// thread starts last: it uses the listener, and a client may connect as soon as the constructor
// returns.
ScriptedServer::ScriptedServer(std::vector<Reply> script) : m_script(script.begin(), script.end())
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        listen(m_listener, 4) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        throw std::runtime_error("cannot listen on the loopback");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    // The thread may be waiting for the stop, in accept4, or in recv on a connection. The
    // notification and the two shutdowns wake it from each of these.
    m_stopped.notify_all();
    shutdown(m_listener, SHUT_RDWR);
    const int current = m_current.load();
    if (current >= 0)
        shutdown(current, SHUT_RDWR);
    // The descriptors are closed only after the join, as the thread uses the listener and adds to
    // m_fillers.
    m_thread.join();
    for (const int fd : m_fillers)
        close(fd);
    close(m_listener);
}

ippclient::Connection ScriptedServer::connect(const ippclient::Timeouts &timeouts) const
{
    const std::string server = "127.0.0.1:" + std::to_string(m_port);
    cupsSetServer(server.c_str());
    // The link starts in plain text and is upgraded only on demand, which lets a scripted 426
    // decide when.
    cupsSetEncryption(HTTP_ENCRYPTION_IF_REQUESTED);
    auto opened = ippclient::Connection::open(timeouts);
    if (!opened)
        throw std::runtime_error("cannot connect to the scripted server: " +
                                 opened.failure().reason);
    return std::move(opened.value());
}

std::vector<Received> ScriptedServer::received()
{
    // A copy, since the serving thread may add to the record while the test reads.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void ScriptedServer::serve()
{
    // The request's bound in time is an alarm for the client's thread:
    // this one must neither take it nor be interrupted by it.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);

    for (int number = 1;; ++number) {
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        m_current = fd;
        serveConnection(fd, number);
        // Cleared before the close, after which the system may give the same number to another
        // descriptor.
        m_current = -1;
        close(fd);
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_doorClosed) {
            // With the door closed nothing more is accepted, as that would free a place in the
            // backlog. The thread waits here while the listener stays open and full.
            m_stopped.wait(lock, [this] { return m_stopping; });
            return;
        }
    }
}

// Connects to the listener until a connection no longer completes: the
// system then drops each new connection's first packet, and the client's
// connect waits.
void ScriptedServer::fillBacklog()
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    for (int i = 0; i < 64; ++i) {
        // Non-blocking, so that the connect that finds the backlog full shows as a poll that runs
        // out after 200 ms instead of holding up this thread.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        m_fillers.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            continue;
        pollfd waiting{fd, POLLOUT, 0};
        if (errno != EINPROGRESS || poll(&waiting, 1, 200) == 0)
            return;
    }
}

void ScriptedServer::serveConnection(int fd, int number)
{
    // Outlives the single request: what was read beyond one belongs to the next on this
    // connection.
    std::string buffer;
    for (;;) {
        Received request;
        request.connection = number;
        if (!readRequest(fd, buffer, request))
            return;
        // The count runs on over the connection: two requests of one segment each give 1 and then
        // 2.
        request.dataSegments = dataSegmentsIn(fd);
        Reply reply;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before the reply goes out, so that a test that has its answer finds the
            // request in received(). A request beyond the script is recorded too, and its
            // connection closed.
            m_received.push_back(request);
            if (m_script.empty())
                return;
            reply = m_script.front();
            m_script.pop_front();
            // The backlog is filled before the reply is sent; otherwise the client could read the
            // reply and reconnect while there is still room.
            if (reply.closeTheDoor) {
                fillBacklog();
                m_doorClosed = true;
            }
        }
        if (reply.trickleMilliseconds > 0) {
            for (const char byte : reply.bytes) {
                if (!sendAll(fd, &byte, 1))
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.trickleMilliseconds));
            }
        } else if (!sendAll(fd, reply.bytes.data(), reply.bytes.size())) {
            return;
        }
        // Without close the loop waits for another request, so a reply of no bytes, or of fewer
        // than announced, leaves the client waiting on an open connection.
        if (reply.close)
            return;
    }
}

std::string ippAnswer(ipp_status_t status, int jobId, const char *message)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
    ipp_t *answer = ippNewResponse(request);
    ippDelete(request);
    ippSetStatusCode(answer, status);
    // The operation attributes come before those of the job, as IPP orders the groups. Without a
    // message, exchange falls back on libcups's text for the status.
    if (message)
        ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr, message);
    ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(answer, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, "report.odt");
    const std::string bytes = encodeIpp(answer);
    ippDelete(answer);
    return bytes;
}

// Adds whole jobs until the length is reached, so the answer can exceed bytes by less than one
// job: 15 bytes of job-id, 23 of job-name and the group's tag. A test close below a bound must
// leave room for that.
std::string largeIppAnswer(std::size_t bytes)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
    ipp_t *answer = ippNewResponse(request);
    ippDelete(request);
    for (int id = 1; ippLength(answer) < bytes; ++id) {
        // Keeps the jobs apart; without it their attributes would run on in one group.
        ippAddSeparator(answer);
        ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", id);
        ippAddString(answer, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, "report.odt");
    }
    const std::string encoded = encodeIpp(answer);
    ippDelete(answer);
    return encoded;
}

// A negative contentLength announces the body's real size; any other value is announced as given,
// even where it disagrees with the body.
std::string httpOk(const std::string &body, long contentLength)
{
    const std::size_t length =
        contentLength < 0 ? body.size() : static_cast<std::size_t>(contentLength);
    return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n" + body;
}

// The sizes are used in turn and over again, the last chunk cut to what is left: {1, 7, 30, 2}
// splits 50 bytes into 1, 7, 30, 2, 1, 7 and 2. sizes must not be empty or hold a 0, which would
// end the body early and never advance.
std::string httpOkChunked(const std::string &body, const std::vector<std::size_t> &sizes)
{
    std::string bytes = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                        "Transfer-Encoding: chunked\r\n\r\n";
    std::size_t offset = 0;
    for (std::size_t i = 0; offset < body.size(); ++i) {
        const std::size_t size = std::min(sizes[i % sizes.size()], body.size() - offset);
        char line[32];
        // Chunk sizes are hexadecimal: 4096 is sent as 1000.
        std::snprintf(line, sizeof line, "%zx\r\n", size);
        bytes += line + body.substr(offset, size) + "\r\n";
        offset += size;
    }
    return bytes + "0\r\n\r\n";
}

// Each of the fields must bring its own \r\n. The announced length of 0 lets the client keep the
// connection for its next request.
std::string httpBare(int status, const char *reason, const std::string &fields)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + fields +
           "Content-Length: 0\r\n\r\n";
}

// Gives 0 for no answer or one without a job, which is why scripted jobs count from 1.
int firstJobId(ipp_t *answer)
{
    ipp_attribute_t *id = answer ? ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER) : nullptr;
    return id ? ippGetInteger(id, 0) : 0;
}

ipp_t *getJobsRequest()
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 "alice");
    return request;
}

Outcome exchange(ippclient::Connection &connection)
{
    const ippclient::RequestResult result =
        ippclient::exchangeRequest(connection, getJobsRequest(), "/jobs");
    if (!result) {
        const ippclient::RequestError &error = result.failure();
        // A refusal that came as an IPP message can still name a job, so its id is reported along
        // with the error.
        return {firstJobId(error.refusal.get()), error.status, error.message, error.answerTooLarge};
    }
    // A successful answer in the terms libcups records for it.
    ipp_t *answer = result.value().get();
    const ipp_status_t status = ippGetStatusCode(answer);
    ipp_attribute_t *message = ippFindAttribute(answer, "status-message", IPP_TAG_TEXT);
    const char *text = message ? ippGetString(message, 0, nullptr) : nullptr;
    return {firstJobId(answer), status, text ? text : ippErrorString(status), false};
}

} // namespace testsupport
