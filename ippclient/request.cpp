#include <ippclient/request.h>

#include <ippclient/block_reader.h>
#include <ippclient/lowered_bound.h>
#include <ippclient/series_bound.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <strings.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ippclient {

RequestError answerTooLarge()
{
    RequestError error;
    error.status = IPP_STATUS_ERROR_INTERNAL;
    error.message = std::strerror(EFBIG);
    error.answerTooLarge = true;
    return error;
}
namespace {

// Set by the wait call-back and the alarm, read after each library call.
volatile std::sig_atomic_t waitTimedOut = 0;
volatile std::sig_atomic_t limitReached = 0;
volatile std::sig_atomic_t requestRunning = 0;
http_t *volatile boundConnection = nullptr;

// The wait and the size bound as the tests may lower them (the request's
// bound is public: see request.h).
double silentServerSeconds(const Timeouts &timeouts)
{
    return static_cast<double>(
        loweredBound("PRINTSERVER_TEST_WAIT_SECONDS", timeouts.silentServerSeconds));
}

std::size_t answerLimitBytes()
{
    return loweredBound("PRINTSERVER_TEST_ANSWER_BYTES", kAnswerLimitBytes);
}

int onWaitTimeout(http_t *, void *)
{
    waitTimedOut = 1;
    return 0; // give the wait up
}

// Shutting the socket down wakes whatever wait or read the request is in,
// also one that a trickle of bytes keeps alive; shutdown() may be called
// from a signal handler. The timer fires again and again after the bound,
// because a request may go on to a new connection (after a 401 the body is
// read, the password asked for and the link opened again): each time the
// socket open then is shut down, and a password prompt waiting on the
// terminal is interrupted.
void onRequestLimit(int)
{
    limitReached = 1;
    if (http_t *http = boundConnection) {
        const int fd = httpGetFd(http);
        if (fd >= 0)
            shutdown(fd, SHUT_RDWR);
    }
}

constexpr long kAfterLimitTickMicroseconds = 100 * 1000;

// Arms the bound on the whole request for the life of the object.
class RequestLimit
{
public:
    explicit RequestLimit(unsigned seconds)
    {
        limitReached = 0;
        requestRunning = 1;
        struct sigaction action = {};
        action.sa_handler = onRequestLimit;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a read of the terminal ends when the bound passes.
        sigaction(SIGALRM, &action, &m_previous);
        // A request of a series ends with the series at the latest.
        double bound = seconds;
        if (const std::optional<double> left = seriesSecondsLeft())
            bound = std::max(std::min(bound, *left), 1e-3);
        struct itimerval timer = {};
        timer.it_value.tv_sec = static_cast<time_t>(bound);
        timer.it_value.tv_usec = static_cast<suseconds_t>((bound - std::floor(bound)) * 1e6);
        timer.it_interval.tv_usec = kAfterLimitTickMicroseconds;
        setitimer(ITIMER_REAL, &timer, nullptr);
    }
    ~RequestLimit()
    {
        const struct itimerval off = {};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &m_previous, nullptr);
        boundConnection = nullptr;
        requestRunning = 0;
    }
    RequestLimit(const RequestLimit &) = delete;
    RequestLimit &operator=(const RequestLimit &) = delete;

private:
    struct sigaction m_previous = {};
};

ssize_t readBody(void *http, char *buffer, std::size_t size)
{
    return httpRead2(static_cast<http_t *>(http), buffer, size);
}

bool outOfTime()
{
    return limitReached != 0 || waitTimedOut != 0;
}

RequestError failure(ipp_status_t status, const char *message)
{
    RequestError error;
    error.status = status;
    error.message = message ? message : "";
    return error;
}

RequestError timedOut()
{
    return failure(IPP_STATUS_ERROR_INTERNAL, std::strerror(ETIMEDOUT));
}

// The programs word these themselves; the texts here are for any other reader.
RequestError cutShort()
{
    RequestError error = failure(IPP_STATUS_ERROR_INTERNAL, "the server's answer ended early");
    error.answerCutShort = true;
    return error;
}

RequestError malformed()
{
    RequestError error =
        failure(IPP_STATUS_ERROR_INTERNAL, "the server's answer is not a valid IPP message");
    error.answerMalformed = true;
    return error;
}

// Without an answer the library's error text is stale; the connection
// knows what went wrong.
RequestError transportFailure(http_t *http)
{
    if (outOfTime())
        return timedOut();
    int error = httpError(http);
    if (error == 0)
        error = errno != 0 ? errno : EIO;
    return failure(IPP_STATUS_ERROR_INTERNAL, std::strerror(error));
}

// The IPP status libcups gives an HTTP status that ends a request.
ipp_status_t statusForHttp(http_status_t status)
{
    switch (status) {
    case HTTP_STATUS_NOT_FOUND:
        return IPP_STATUS_ERROR_NOT_FOUND;
    case HTTP_STATUS_UNAUTHORIZED:
        return IPP_STATUS_ERROR_NOT_AUTHENTICATED;
    case HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED:
        return IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
    case HTTP_STATUS_FORBIDDEN:
        return IPP_STATUS_ERROR_FORBIDDEN;
    case HTTP_STATUS_BAD_REQUEST:
        return IPP_STATUS_ERROR_BAD_REQUEST;
    case HTTP_STATUS_REQUEST_TOO_LARGE:
        return IPP_STATUS_ERROR_REQUEST_VALUE;
    case HTTP_STATUS_NOT_IMPLEMENTED:
        return IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED;
    case HTTP_STATUS_NOT_SUPPORTED:
        return IPP_STATUS_ERROR_VERSION_NOT_SUPPORTED;
    case HTTP_STATUS_UPGRADE_REQUIRED:
        return IPP_STATUS_ERROR_CUPS_UPGRADE_REQUIRED;
    case HTTP_STATUS_CUPS_PKI_ERROR:
        return IPP_STATUS_ERROR_CUPS_PKI;
    default:
        return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    }
}

RequestError httpFailure(http_t *http, http_status_t status)
{
    if (status == HTTP_STATUS_ERROR)
        return transportFailure(http);
    return failure(statusForHttp(status), httpStatus(status));
}

int onDiscardTimeout(http_t *, void *)
{
    return 0;
}

// The connection is dropped: the next request opens a new one, and nothing
// of this answer can be read as the start of the next. httpShutdown only
// stops the reading; an answer marked "Connection: close" is what makes
// the next request open a new link, also after a body read to the length
// its header claimed.
void dropConnection(http_t *http)
{
    httpShutdown(http);
    httpFlush(http);
    httpSetField(http, HTTP_FIELD_CONNECTION, "close");
}

// Reads what is left of an answer that is not taken, within the bounds; a
// body that does not end in them costs the connection. After a whole IPP
// message the rest is nothing the program reads, so it is waited for only
// briefly: a server that promised more than it sent is not waited on.
void discardAnswer(Connection &connection, http_t *http, bool afterMessage)
{
    const Timeouts &timeouts = connection.timeouts();
    if (httpGetState(http) == HTTP_STATE_WAITING)
        return;
    // After a time-out, reading on would only wait once more.
    if (!outOfTime()) {
        if (afterMessage)
            connection.setWait(timeouts.restOfAnswerMsec / 1000.0, onDiscardTimeout);
        BlockReader rest(readBody, http, answerLimitBytes());
        const bool ended = rest.discardRest();
        if (afterMessage)
            connection.setWait(silentServerSeconds(timeouts), onWaitTimeout);
        // httpRead2 also gives 0 when a wait timed out: only the state
        // tells a body read to its end.
        if (ended && !outOfTime() && httpGetState(http) == HTTP_STATE_WAITING)
            return;
    }
    dropConnection(http);
}

RequestResult readAnswer(Connection &connection, http_t *http)
{
    BlockReader reader(readBody, http, answerLimitBytes());
    ipp_t *response = ippNew();
    if (reader.readMessage(response) != IPP_STATE_DATA) {
        ippDelete(response);
        // What the server sent after a short body would be read as the
        // next answer.
        dropConnection(http);
        if (reader.tooLarge())
            return Failed<RequestError>{answerTooLarge()};
        if (outOfTime())
            return Failed<RequestError>{timedOut()};
        if (!reader.refused() && reader.exhausted())
            return Failed<RequestError>{cutShort()};
        return Failed<RequestError>{malformed()};
    }
    discardAnswer(connection, http, true);

    Answer answer(response);
    const ipp_status_t status = ippGetStatusCode(response);
    if (status <= IPP_STATUS_OK_CONFLICTING)
        return answer;
    // As the library records a refusal, so that it reads as the server
    // worded it.
    ipp_attribute_t *message = ippFindAttribute(response, "status-message", IPP_TAG_TEXT);
    const char *text = message ? ippGetString(message, 0, nullptr) : nullptr;
    RequestError refused = failure(status, text ? text : ippErrorString(status));
    refused.refusal = std::move(answer);
    return Failed<RequestError>{std::move(refused)};
}

// Whether the link cannot carry the next request as it is: libcups would
// connect again by itself when it is sent, waiting 30 seconds.
bool needsNewLink(http_t *http)
{
    const http_status_t status = httpGetStatus(http);
    const char *connection = httpGetField(http, HTTP_FIELD_CONNECTION);
    return httpGetFd(http) < 0 || httpGetState(http) != HTTP_STATE_WAITING ||
           status == HTTP_STATUS_ERROR || status >= HTTP_STATUS_BAD_REQUEST ||
           (connection && strcasecmp(connection, "close") == 0);
}

RequestError linkFailure(const std::string &reason)
{
    return outOfTime() ? timedOut() : failure(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, reason.c_str());
}

// Opens the connection's link again; the bound shuts the new one down.
Result<http_t *, std::string> reopenLink(Connection &connection)
{
    boundConnection = nullptr;
    Result<http_t *, std::string> link = connection.reopen();
    boundConnection = connection.http();
    return link;
}

// Holds back what is written to the link until it is released, so that a
// request's header and message leave in one segment: the server wakes once
// for a request, not twice. A link that is not TCP ignores it.
class HeldWrites
{
public:
    explicit HeldWrites(http_t *http) : m_fd(httpGetFd(http))
    {
        hold(1);
    }
    ~HeldWrites()
    {
        hold(0);
    }
    HeldWrites(const HeldWrites &) = delete;
    HeldWrites &operator=(const HeldWrites &) = delete;

private:
    void hold(int on) const
    {
        if (m_fd >= 0)
            static_cast<void>(setsockopt(m_fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on));
    }

    int m_fd;
};

// Sends the request's header and message as cupsSendRequest does, without
// ever connecting again: the caller reads the answer's status. The message
// follows the header at once, so the header asks for no 100 Continue (the
// server's interim answer would only cost both sides a write and a read),
// and it carries no Date, which no server reads from a request.
http_status_t sendRequest(http_t *http, ipp_t *request, const char *resource)
{
    const HeldWrites oneSegment(http);
    httpClearFields(http);
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    httpSetLength(http, ippLength(request));
    const char *credentials = httpGetAuthString(http);
    if (credentials && *credentials)
        httpSetField(http, HTTP_FIELD_AUTHORIZATION, credentials);
    if (httpPost(http, resource) != 0)
        return HTTP_STATUS_ERROR;
    ippSetState(request, IPP_STATE_IDLE);
    ipp_state_t state;
    while ((state = ippWrite(http, request)) != IPP_STATE_DATA) {
        // A server that answered before it took the whole request has its
        // answer read.
        if (state == IPP_STATE_ERROR)
            return httpWait(http, 0) ? HTTP_STATUS_CONTINUE : HTTP_STATUS_ERROR;
    }
    // The message's end is still in the library's buffer.
    if (httpFlushWrite(http) < 0)
        return httpWait(http, 0) ? HTTP_STATUS_CONTINUE : HTTP_STATUS_ERROR;
    return HTTP_STATUS_CONTINUE;
}

RequestResult exchange(Connection &connection, ipp_t *request, const char *resource)
{
    const Timeouts &timeouts = connection.timeouts();
    waitTimedOut = 0;
    RequestLimit limit(requestLimitSeconds(timeouts));

    // Local certificates go stale between requests.
    if (http_t *http = connection.http()) {
        const char *auth = httpGetAuthString(http);
        if (auth && std::strncmp(auth, "Local ", 6) == 0)
            httpSetAuthString(http, nullptr, nullptr);
    }

    bool upgraded = false;
    for (;;) {
        http_t *http = connection.http();
        if (!http || needsNewLink(http)) {
            const Result<http_t *, std::string> link = reopenLink(connection);
            if (!link)
                return Failed<RequestError>{linkFailure(link.failure())};
            http = link.value();
        }
        boundConnection = http;
        connection.setWait(silentServerSeconds(timeouts), onWaitTimeout);

        http_status_t status = sendRequest(http, request, resource);
        while (status == HTTP_STATUS_CONTINUE && !outOfTime())
            status = httpUpdate(http);
        if (outOfTime())
            return Failed<RequestError>{timedOut()};

        if (status == HTTP_STATUS_OK)
            return readAnswer(connection, http);
        if (status == HTTP_STATUS_UNAUTHORIZED ||
            (status == HTTP_STATUS_UPGRADE_REQUIRED && !upgraded)) {
            discardAnswer(connection, http, false);
            if (outOfTime())
                return Failed<RequestError>{timedOut()};
            if (status == HTTP_STATUS_UNAUTHORIZED) {
                // The credentials go with the new link of the next round.
                const int refused = cupsDoAuthentication(http, "POST", resource);
                if (outOfTime())
                    return Failed<RequestError>{timedOut()};
                if (refused != 0)
                    return Failed<RequestError>{
                        httpFailure(http, HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED)};
                continue;
            }
            // Encryption is required once; a server that asks again
            // cannot be satisfied.
            upgraded = true;
            const Result<http_t *, std::string> link = reopenLink(connection);
            if (!link)
                return Failed<RequestError>{linkFailure(link.failure())};
            if (connection.requireEncryption() != 0) {
                // A failed upgrade leaves the server's answer here.
                const http_status_t after = httpGetStatus(link.value());
                if (after == HTTP_STATUS_ERROR ||
                    (after >= HTTP_STATUS_BAD_REQUEST && after != HTTP_STATUS_UNAUTHORIZED &&
                     after != HTTP_STATUS_UPGRADE_REQUIRED))
                    return Failed<RequestError>{httpFailure(link.value(), after)};
            }
            continue;
        }
        // Anything else ends the request: sending it again would only get
        // the same answer, for ever.
        if (status >= HTTP_STATUS_BAD_REQUEST)
            discardAnswer(connection, http, false);
        return Failed<RequestError>{httpFailure(http, status)};
    }
}

} // namespace

Answer::Answer(Answer &&other) noexcept : m_ipp(std::exchange(other.m_ipp, nullptr))
{
}

Answer &Answer::operator=(Answer &&other) noexcept
{
    if (this != &other) {
        releaseAnswer(m_ipp);
        m_ipp = std::exchange(other.m_ipp, nullptr);
    }
    return *this;
}

Answer::~Answer()
{
    releaseAnswer(m_ipp);
}

// libcups keeps every text it reads in one string pool, a sorted array: a
// text that no other value shares is removed with a move of every entry
// after it, so deleting a hundred thousand job names in the order of the
// answer moves billions of pointers. Emptied from the last in sorted order
// down, each removal moves almost nothing. An answer of few attributes,
// such as each poll of a watching program gets, is deleted as it is: the
// sort would cost more than the moves it saves.
void releaseAnswer(ipp_t *answer)
{
    if (!answer)
        return;
    constexpr int kFewAttributes = 64;
    int attributes = 0;
    for (ipp_attribute_t *a = ippFirstAttribute(answer); a && attributes < kFewAttributes;
         a = ippNextAttribute(answer))
        ++attributes;
    if (attributes < kFewAttributes) {
        ippDelete(answer);
        return;
    }
    struct Text
    {
        const char *text;
        ipp_attribute_t *attribute;
        int index;
    };
    std::vector<Text> texts;
    for (ipp_attribute_t *a = ippFirstAttribute(answer); a; a = ippNextAttribute(answer)) {
        // ippGetString gives nothing for a value that is not a text.
        for (int i = 0, n = ippGetCount(a); i < n; ++i) {
            if (const char *text = ippGetString(a, i, nullptr))
                texts.push_back({text, a, i});
        }
    }
    std::sort(texts.begin(), texts.end(),
              [](const Text &x, const Text &y) { return std::strcmp(x.text, y.text) > 0; });
    for (Text &t : texts)
        ippSetString(answer, &t.attribute, t.index, "");
    ippDelete(answer);
}

unsigned requestLimitSeconds(const Timeouts &timeouts)
{
    return static_cast<unsigned>(
        loweredBound("PRINTSERVER_TEST_REQUEST_SECONDS", timeouts.requestLimitSeconds));
}

bool requestOutOfTime()
{
    return requestRunning != 0 && outOfTime();
}

RequestResult exchangeRequest(Connection &connection, ipp_t *request, const char *resource)
{
    RequestResult result = exchangeKeptRequest(connection, request, resource);
    ippDelete(request);
    return result;
}

RequestResult exchangeKeptRequest(Connection &connection, ipp_t *request, const char *resource)
{
    if (!request || !resource)
        return Failed<RequestError>{failure(IPP_STATUS_ERROR_INTERNAL, std::strerror(EINVAL))};
    // Nothing is sent once the series it belongs to is out of time.
    if (const std::optional<double> left = seriesSecondsLeft(); left && *left <= 0)
        return Failed<RequestError>{timedOut()};
    return exchange(connection, request, resource);
}

} // namespace ippclient
