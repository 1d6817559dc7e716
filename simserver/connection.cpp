// One client connection; see connection.h. Built the way CUPS's own sample
// server (ippeveprinter) is: httpReadRequest, httpUpdate, ippRead, then
// httpWriteResponse and the response as libcups encoded it (Service).
#include "connection.h"

#include <printserver/printserver.h>

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace simserver {

namespace {

// Sends an HTTP answer without IPP as cupsd does: a short HTML page (none
// for HEAD and OPTIONS, and none when the request body could not be read
// to its end: libcups would not send it).
bool sendPage(http_t *http, http_status_t status, http_state_t method, bool keepOpen)
{
    std::string page;
    if (method != HTTP_STATE_HEAD && method != HTTP_STATE_OPTIONS &&
        httpGetState(http) != HTTP_STATE_POST_RECV)
        page = std::string("<!DOCTYPE html>\n<html><head><title>") + httpStatus(status) +
               "</title></head><body><h1>" + httpStatus(status) + "</h1></body></html>\n";
    httpClearFields(http);
    if (status == HTTP_STATUS_UNAUTHORIZED)
        httpSetField(http, HTTP_FIELD_WWW_AUTHENTICATE, "Basic realm=\"CUPS\"");
    if (method == HTTP_STATE_OPTIONS && status == HTTP_STATUS_OK)
        httpSetField(http, HTTP_FIELD_ALLOW, "GET, HEAD, OPTIONS, POST, PUT");
    // httpWriteResponse would say "close" for any status from 400 up; after a
    // 401 the connection stays open for the client's second try.
    httpSetField(http, HTTP_FIELD_CONNECTION, keepOpen ? "Keep-Alive" : "close");
    if (page.empty()) {
        httpSetField(http, HTTP_FIELD_CONTENT_LENGTH, "0"); // httpSetLength(0) means chunked
    } else {
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "text/html; charset=utf-8");
        httpSetLength(http, page.size());
    }
    if (httpWriteResponse(http, status) < 0)
        return false;
    return page.empty() || httpWrite2(http, page.data(), page.size()) >= 0;
}

// Waits that long while the client stays connected; false when it closed
// its end (or reset it) or a stop was requested. Only a hang-up wakes the
// poll: bytes the client sends meanwhile stay for libcups to read.
bool waitWhileConnected(http_t *http, double seconds, StopSignal &stop)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (stop.requested())
            return false;
        const double left =
            seconds -
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (left <= 0)
            return true;
        // Slices, so that a stop is seen even if the shutdown of the socket is not.
        pollfd fd = {httpGetFd(http), POLLRDHUP, 0};
        const int ready = poll(&fd, 1, static_cast<int>(std::min(left, 0.25) * 1000) + 1);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
            return false;
    }
}

bool writeAll(http_t *http, const char *data, std::size_t length)
{
    return httpWrite2(http, data, length) >= 0 && httpFlushWrite(http) >= 0;
}

// Bytes past libcups, straight to the socket, after what libcups holds:
// for what its writer would not send as it stands.
bool sendRaw(http_t *http, const char *data, std::size_t length)
{
    return httpFlushWrite(http) >= 0 && send(httpGetFd(http), data, length, MSG_NOSIGNAL) >= 0;
}

// A bare HTTP answer, without an IPP body, as a proxy or a broken server
// gives it; true when the connection stays open.
bool sendBareStatus(http_t *http, const Reply &reply, StopSignal &stop)
{
    const int status = reply.httpStatus;
    if (status < 200) {
        if (status == HTTP_STATUS_CONTINUE) {
            if (httpWriteResponse(http, HTTP_STATUS_CONTINUE) < 0)
                return false;
        } else {
            // httpWriteResponse gives any status but 100 the header fields of a
            // final answer and readies the connection for a body; an interim
            // answer is the status line alone, so it goes to the socket itself.
            std::string line = "HTTP/1.1 " + std::to_string(status) + " ";
            line += status == 102   ? "Processing"
                    : status == 103 ? "Early Hints"
                                    : httpStatus(reply.httpStatus);
            line += "\r\n\r\n";
            if (!sendRaw(http, line.data(), line.size()))
                return false;
        }
        // The final answer never comes.
        waitWhileConnected(http, std::numeric_limits<double>::infinity(), stop);
        return false;
    }

    if (status == HTTP_STATUS_NO_CONTENT || status == HTTP_STATUS_NOT_MODIFIED) {
        // These have no body and so no Content-Length; httpWriteResponse would
        // then expect a body up to the close, and libcups could not read the
        // next request. So the header goes to the socket, and an empty write
        // ends the request for libcups.
        std::string header =
            "HTTP/1.1 " + std::to_string(status) + " " + httpStatus(reply.httpStatus) + "\r\n";
        header +=
            std::string("Connection: ") + (reply.keepOpen ? "Keep-Alive" : "close") + "\r\n\r\n";
        if (!sendRaw(http, header.data(), header.size()))
            return false;
        if (httpGetState(http) != HTTP_STATE_WAITING)
            httpWrite2(http, "", 0);
        return reply.keepOpen && httpGetState(http) == HTTP_STATE_WAITING;
    }

    httpClearFields(http);
    if (status == HTTP_STATUS_UPGRADE_REQUIRED) { // as cupsd asks for TLS
        httpSetField(http, HTTP_FIELD_CONNECTION, "Upgrade");
        httpSetField(http, HTTP_FIELD_UPGRADE, "TLS/1.2,TLS/1.1,TLS/1.0");
    } else {
        // httpWriteResponse would say "close" for any status from 400 up.
        httpSetField(http, HTTP_FIELD_CONNECTION, reply.keepOpen ? "Keep-Alive" : "close");
    }
    if (status >= 300 && status < 400)
        httpSetField(http, HTTP_FIELD_LOCATION, reply.location.c_str());
    httpSetField(http, HTTP_FIELD_CONTENT_LENGTH, "0"); // httpSetLength(0) means chunked
    return httpWriteResponse(http, reply.httpStatus) == 0 && reply.keepOpen &&
           httpGetState(http) == HTTP_STATE_WAITING;
}

// Sends the body one byte at a time, each after a pause.
bool trickle(http_t *http, const Reply &reply, StopSignal &stop)
{
    for (char byte : reply.body) {
        if (!waitWhileConnected(http, reply.seconds, stop) || !writeAll(http, &byte, 1))
            return false;
    }
    return reply.keepOpen;
}

// Appends one attribute with one value, as IPP encodes it.
void appendAttribute(std::string &out, ipp_tag_t tag, const char *name, const std::string &value)
{
    const std::size_t nameLength = std::strlen(name);
    out += static_cast<char>(tag);
    out += static_cast<char>(nameLength >> 8);
    out += static_cast<char>(nameLength & 0xff);
    out += name;
    out += static_cast<char>(value.size() >> 8);
    out += static_cast<char>(value.size() & 0xff);
    out += value;
}

std::string integerValue(int value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<char>(bits >> 24), static_cast<char>((bits >> 16) & 0xff),
            static_cast<char>((bits >> 8) & 0xff), static_cast<char>(bits & 0xff)};
}

// The response without its end tag, then job groups for as long as the
// client reads them: a listing that never ends.
bool sendEndless(http_t *http, const Reply &reply, StopSignal &stop)
{
    if (!writeAll(http, reply.body.data(), reply.body.size() - 1))
        return false; // -1: the end tag
    constexpr std::size_t kChunk = 16384;
    std::string chunk;
    int id = 0;
    while (!stop.requested()) {
        chunk.clear();
        while (chunk.size() < kChunk) {
            id = id == INT32_MAX ? 1 : id + 1;
            chunk += static_cast<char>(IPP_TAG_JOB);
            appendAttribute(chunk, IPP_TAG_INTEGER, printserver::kAttrJobId, integerValue(id));
            appendAttribute(chunk, IPP_TAG_ENUM, printserver::kAttrJobState,
                            integerValue(IPP_JSTATE_HELD));
            appendAttribute(chunk, IPP_TAG_NAME, printserver::kAttrJobName, "endless");
        }
        // A write fails once the client has closed, or the stop shut the socket.
        if (!writeAll(http, chunk.data(), chunk.size()))
            return false;
    }
    return false;
}

// The body in chunks whose sizes follow the list, over and over.
bool sendChunks(http_t *http, const Reply &reply)
{
    std::size_t offset = 0;
    for (std::size_t i = 0; offset < reply.body.size(); i = (i + 1) % reply.chunks.size()) {
        const std::size_t size = std::min<std::size_t>(reply.chunks[i], reply.body.size() - offset);
        // Each flush is one chunk.
        if (!writeAll(http, reply.body.data() + offset, size))
            return false;
        offset += size;
    }
    return httpWrite2(http, "", 0) >= 0 && reply.keepOpen; // the last, empty chunk
}

// A 401 with the challenge whose body trickles or comes as fast as the
// client reads, never reaching its length; false: the connection is to close.
bool sendSlowChallenge(http_t *http, const Reply &reply, StopSignal &stop)
{
    httpClearFields(http);
    httpSetField(http, HTTP_FIELD_WWW_AUTHENTICATE, "Basic realm=\"CUPS\"");
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "text/plain");
    const bool endless = reply.delivery == Delivery::EndlessChallenge;
    httpSetField(http, HTTP_FIELD_CONTENT_LENGTH, endless ? "1000000000000000" : "1000000000");
    if (httpWriteResponse(http, HTTP_STATUS_UNAUTHORIZED) < 0)
        return false;
    const std::string block(endless ? 256 * 1024 : 1, 'x');
    while (!stop.requested()) {
        if (!endless && !waitWhileConnected(http, reply.seconds, stop))
            return false;
        if (!writeAll(http, block.data(), block.size()))
            return false;
    }
    return false;
}

// Sends the IPP reply as the delivery asks; false when the connection must
// be closed afterwards.
bool sendReply(http_t *http, const Reply &reply, StopSignal &stop)
{
    if (reply.delivery == Delivery::BareStatus)
        return sendBareStatus(http, reply, stop);
    if (reply.delivery == Delivery::TrickleChallenge ||
        reply.delivery == Delivery::EndlessChallenge)
        return sendSlowChallenge(http, reply, stop);
    if (reply.httpStatus != HTTP_STATUS_OK)
        return sendPage(http, reply.httpStatus, HTTP_STATE_POST, reply.keepOpen) && reply.keepOpen;
    if (reply.delivery == Delivery::Close)
        return false;
    if (reply.delivery == Delivery::ContinueForever) {
        // Each one tells the client to wait on for the answer.
        while (httpWriteResponse(http, HTTP_STATUS_CONTINUE) == 0 &&
               waitWhileConnected(http, reply.seconds, stop)) {
        }
        return false;
    }

    httpClearFields(http);
    if (!reply.keepOpen)
        httpSetField(http, HTTP_FIELD_CONNECTION, "close");
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    const bool chunked = reply.delivery == Delivery::Endless || reply.delivery == Delivery::Chunked;
    if (reply.delivery == Delivery::MisstateLength) {
        // The header goes out as usual; the body then bypasses libcups,
        // which would hold it to the length it was told.
        const long long stated = static_cast<long long>(reply.body.size()) + reply.by;
        httpSetField(http, HTTP_FIELD_CONTENT_LENGTH,
                     std::to_string(std::max(0LL, stated)).c_str());
        if (httpWriteResponse(http, HTTP_STATUS_OK) < 0 ||
            !sendRaw(http, reply.body.data(), reply.body.size()))
            return false;
        // Open until the client closes: its reads are not taken for a request.
        waitWhileConnected(http, std::numeric_limits<double>::infinity(), stop);
        return false;
    }
    httpSetLength(http, chunked ? 0 : reply.body.size()); // 0: Transfer-Encoding: chunked
    if (httpWriteResponse(http, HTTP_STATUS_OK) < 0)
        return false;

    switch (reply.delivery) {
    case Delivery::Send:
        return httpWrite2(http, reply.body.data(), reply.body.size()) >= 0 && reply.keepOpen;
    case Delivery::Truncate: {
        const std::size_t size =
            reply.bytes < 0 ? reply.body.size() / 2
                            : std::min(static_cast<std::size_t>(reply.bytes), reply.body.size());
        if (size > 0)
            writeAll(http, reply.body.data(), size);
        return false;
    }
    case Delivery::Stall:
        httpFlushWrite(http);
        waitWhileConnected(http, reply.seconds, stop);
        return false;
    case Delivery::Trickle:
        return trickle(http, reply, stop);
    case Delivery::Endless:
        return sendEndless(http, reply, stop);
    case Delivery::Chunked:
        return sendChunks(http, reply);
    case Delivery::Close:
    case Delivery::BareStatus:
    case Delivery::ContinueForever:
    case Delivery::TrickleChallenge:
    case Delivery::EndlessChallenge:
    case Delivery::MisstateLength:
        break;
    }
    return false;
}

// Reads what is left of the request body, and no further: libcups sends a
// response body only once the request body is read to its end (state
// POST_SEND); one read too many would move it on to WAITING.
// Reads what is left of the body; gives how many bytes that was.
long long drainBody(http_t *http)
{
    char buffer[8192];
    long long total = 0;
    ssize_t got = 0;
    while (httpGetState(http) == HTTP_STATE_POST_RECV &&
           (got = httpRead2(http, buffer, sizeof(buffer))) > 0)
        total += got;
    return total;
}

bool wantsKeepAlive(http_t *http)
{
    const char *connection = httpGetField(http, HTTP_FIELD_CONNECTION);
    if (httpGetVersion(http) >= HTTP_VERSION_1_1)
        return !connection || strcasecmp(connection, "close") != 0;
    return connection && strcasecmp(connection, "keep-alive") == 0;
}

// What cupsd without its web interface answers a GET with its page (200):
// the paths of its web pages, but not a queue's PPD file or icon, which
// are files it does not have for a raw queue (404, as any other path).
bool isWebPage(const std::string &resource)
{
    const std::string path = resource.substr(0, resource.find('?'));
    const auto ends = [&](const char *suffix) {
        const std::size_t size = std::strlen(suffix);
        return path.size() >= size && path.compare(path.size() - size, size, suffix) == 0;
    };
    const auto starts = [&](const char *prefix) { return path.rfind(prefix, 0) == 0; };
    if ((starts("/printers/") || starts("/classes/")) && (ends(".ppd") || ends(".png")))
        return false;
    return starts("/admin") || starts("/classes") || starts("/help") || starts("/jobs") ||
           starts("/printers");
}

// Reads and answers one request; false when the connection is to end.
bool serveRequest(http_t *http, Service &service, StopSignal &stop)
{
    char uri[4096];
    http_state_t state;
    while ((state = httpReadRequest(http, uri, sizeof(uri))) == HTTP_STATE_WAITING) {
        if (stop.requested())
            return false;
    }
    if (state == HTTP_STATE_ERROR)
        return false; // closed by the client, or unreadable

    IncomingRequest in;
    char scheme[32], userpass[256], host[256], resource[4096];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_MOST, uri, scheme, sizeof(scheme), userpass,
                        sizeof(userpass), host, sizeof(host), &port, resource,
                        sizeof(resource)) >= HTTP_URI_STATUS_OK)
        in.resource = resource;
    else
        in.resource = uri;

    http_status_t status = HTTP_STATUS_ERROR;
    if (state != HTTP_STATE_UNKNOWN_METHOD && state != HTTP_STATE_UNKNOWN_VERSION) {
        while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
        }
    }
    // As cupsd: only a POST of exactly application/ipp is IPP. HTTP/1.1 needs
    // a Host; anything else gets the page a scheduler without its web
    // interface gives (200), but a request to upgrade to TLS, which this
    // server cannot do, and an unknown method get 400.
    const char *type = httpGetField(http, HTTP_FIELD_CONTENT_TYPE);
    const char *hostField = httpGetField(http, HTTP_FIELD_HOST);
    const char *upgrade = httpGetField(http, HTTP_FIELD_UPGRADE);
    const bool hostless = httpGetVersion(http) >= HTTP_VERSION_1_1 && (!hostField || !*hostField);
    const bool isIpp = status == HTTP_STATUS_OK && state == HTTP_STATE_POST && type &&
                       strcasecmp(type, "application/ipp") == 0 && !hostless;
    if (!isIpp) {
        if (status == HTTP_STATUS_OK)
            drainBody(http);
        if (status == HTTP_STATUS_OK && !hostless && !(upgrade && *upgrade))
            in.notIppStatus = state == HTTP_STATE_GET && !isWebPage(in.resource)
                                  ? HTTP_STATUS_NOT_FOUND
                                  : HTTP_STATUS_OK;
        const Reply reply = service.handle(in); // logged
        sendPage(http, reply.httpStatus, state, false);
        return false;
    }
    in.authorization = httpGetField(http, HTTP_FIELD_AUTHORIZATION)
                           ? httpGetField(http, HTTP_FIELD_AUTHORIZATION)
                           : "";
    const bool keepAlive = wantsKeepAlive(http);
    if (httpGetExpect(http) == HTTP_STATUS_CONTINUE &&
        httpWriteResponse(http, HTTP_STATUS_CONTINUE) < 0)
        return false;

    IppPtr request(ippNew());
    ipp_state_t ippState;
    while ((ippState = ippRead(http, request.get())) != IPP_STATE_DATA) {
        if (ippState == IPP_STATE_ERROR) {
            in.readFailed = true;
            break;
        }
    }
    in.documentBytes = drainBody(http); // a document is counted and dropped
    // A body that ends early (or is empty) cannot be IPP; cupsd closes then.
    in.ipp = request.get();
    if (httpGetState(http) == HTTP_STATE_POST_RECV)
        in.readFailed = true;

    Reply reply = service.handle(in);
    if (!keepAlive)
        reply.keepOpen = false;
    return sendReply(http, reply, stop);
}

} // namespace

void serveConnection(http_t *http, Service &service, StopSignal &stop)
{
    while (!stop.requested()) {
        if (!httpWait(http, 1000))
            continue; // idle keep-alive connection
        if (!serveRequest(http, service, stop))
            break;
    }
}

} // namespace simserver
