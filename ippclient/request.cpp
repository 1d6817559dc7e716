#include <ippclient/request.h>

#include <ippclient/block_reader.h>
#include <ippclient/lowered_bound.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace ippclient {
namespace {

RequestError lastError;

// Set by the wait call-back and the alarm, read after each library call.
volatile std::sig_atomic_t waitTimedOut = 0;
volatile std::sig_atomic_t limitReached = 0;
http_t *volatile boundConnection = nullptr;

std::size_t answerLimitBytes()
{
    return loweredBound("PRINTSERVER_TEST_ANSWER_BYTES", kAnswerLimitBytes);
}

// How long the rest of a body after a whole IPP message is waited for.
constexpr double kDiscardWaitSeconds = 1.0;

int onWaitTimeout(http_t *, void *)
{
    waitTimedOut = 1;
    return 0; // give the wait up
}

// Shutting the socket down wakes whatever wait or read the request is in,
// also one that a trickle of bytes keeps alive; shutdown() may be called
// from a signal handler. The timer fires again and again after the bound,
// because libcups may open a new connection inside one call (after a 401 it
// reads the body, asks for the password and connects again): each time the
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
    explicit RequestLimit(http_t *http)
    {
        limitReached = 0;
        boundConnection = http;
        struct sigaction action = {};
        action.sa_handler = onRequestLimit;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a read of the terminal ends when the bound passes.
        sigaction(SIGALRM, &action, &m_previous);
        struct itimerval timer = {};
        timer.it_value.tv_sec = static_cast<time_t>(requestLimitSeconds());
        timer.it_interval.tv_usec = kAfterLimitTickMicroseconds;
        setitimer(ITIMER_REAL, &timer, nullptr);
    }
    ~RequestLimit()
    {
        const struct itimerval off = {};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &m_previous, nullptr);
        boundConnection = nullptr;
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

void fail(ipp_status_t status, const char *message)
{
    lastError.status = status;
    lastError.message = message ? message : "";
}

void failTimedOut()
{
    fail(IPP_STATUS_ERROR_INTERNAL, std::strerror(ETIMEDOUT));
}

void failTooLarge()
{
    fail(IPP_STATUS_ERROR_INTERNAL, std::strerror(EFBIG));
    lastError.answerTooLarge = true;
}

// Without an answer the library's error text is stale; the connection
// knows what went wrong.
void failTransport(http_t *http)
{
    if (outOfTime()) {
        failTimedOut();
        return;
    }
    int error = httpError(http);
    if (error == 0)
        error = errno != 0 ? errno : EIO;
    fail(IPP_STATUS_ERROR_INTERNAL, std::strerror(error));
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

void failHttp(http_t *http, http_status_t status)
{
    if (status == HTTP_STATUS_ERROR)
        failTransport(http);
    else
        fail(statusForHttp(status), httpStatus(status));
}

int onDiscardTimeout(http_t *, void *)
{
    return 0;
}

// The connection is dropped: the next request opens a new one, and nothing
// of this answer can be read as the start of the next. httpShutdown only
// stops the reading; an answer marked "Connection: close" is what makes
// cupsSendRequest connect again, also after a body read to the length its
// header claimed.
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
void discardAnswer(http_t *http, bool afterMessage)
{
    if (httpGetState(http) == HTTP_STATE_WAITING)
        return;
    // After a time-out, reading on would only wait once more.
    if (!outOfTime()) {
        if (afterMessage)
            httpSetTimeout(http, kDiscardWaitSeconds, onDiscardTimeout, nullptr);
        BlockReader rest(readBody, http, answerLimitBytes());
        const bool ended = rest.discardRest();
        if (afterMessage)
            httpSetTimeout(http, kRequestWaitSeconds, onWaitTimeout, nullptr);
        // httpRead2 also gives 0 when a wait timed out: only the state
        // tells a body read to its end.
        if (ended && !outOfTime() && httpGetState(http) == HTTP_STATE_WAITING)
            return;
    }
    dropConnection(http);
}

ipp_t *readAnswer(http_t *http)
{
    BlockReader reader(readBody, http, answerLimitBytes());
    ipp_t *response = ippNew();
    if (reader.readMessage(response) != IPP_STATE_DATA) {
        ippDelete(response);
        if (reader.tooLarge())
            failTooLarge();
        else if (outOfTime())
            failTimedOut();
        else
            fail(IPP_STATUS_ERROR_INTERNAL, std::strerror(EINVAL));
        // What the server sent after a short body would be read as the
        // next answer.
        dropConnection(http);
        return nullptr;
    }
    discardAnswer(http, true);

    // As the library records every answer, so that a refusal reads as the
    // server worded it.
    const ipp_status_t status = ippGetStatusCode(response);
    ipp_attribute_t *message = ippFindAttribute(response, "status-message", IPP_TAG_TEXT);
    const char *text = message ? ippGetString(message, 0, nullptr) : nullptr;
    fail(status, text ? text : ippErrorString(status));
    return response;
}

} // namespace

// libcups keeps every text it reads in one string pool, a sorted array: a
// text that no other value shares is removed with a move of every entry
// after it, so deleting a hundred thousand job names in the order of the
// answer moves billions of pointers. Emptied from the last in sorted order
// down, each removal moves almost nothing.
void releaseAnswer(ipp_t *answer)
{
    if (!answer)
        return;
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

unsigned requestLimitSeconds()
{
    return static_cast<unsigned>(
        loweredBound("PRINTSERVER_TEST_REQUEST_SECONDS", kRequestLimitSeconds));
}

bool requestOutOfTime()
{
    return boundConnection != nullptr && outOfTime();
}

const RequestError &lastRequestError()
{
    return lastError;
}

ipp_t *exchangeRequest(http_t *http, ipp_t *request, const char *resource)
{
    lastError = RequestError();
    if (!http || !request || !resource) {
        ippDelete(request);
        fail(IPP_STATUS_ERROR_INTERNAL, std::strerror(EINVAL));
        return nullptr;
    }

    waitTimedOut = 0;
    httpSetTimeout(http, kRequestWaitSeconds, onWaitTimeout, nullptr);
    RequestLimit limit(http);

    // Local certificates go stale between requests.
    const char *auth = httpGetAuthString(http);
    if (auth && std::strncmp(auth, "Local ", 6) == 0)
        httpSetAuthString(http, nullptr, nullptr);

    ipp_t *response = nullptr;
    bool upgraded = false;
    for (;;) {
        http_status_t status = cupsSendRequest(http, request, resource, ippLength(request));
        if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) {
            do
                status = httpUpdate(http);
            while (status == HTTP_STATUS_CONTINUE && !outOfTime());
        }
        if (outOfTime()) {
            failTimedOut();
            break;
        }

        if (status == HTTP_STATUS_OK) {
            response = readAnswer(http);
            break;
        }
        if (status == HTTP_STATUS_UNAUTHORIZED ||
            (status == HTTP_STATUS_UPGRADE_REQUIRED && !upgraded)) {
            discardAnswer(http, false);
            if (outOfTime()) {
                failTimedOut();
                break;
            }
            if (status == HTTP_STATUS_UNAUTHORIZED) {
                const int refused = cupsDoAuthentication(http, "POST", resource);
                if (outOfTime()) {
                    failTimedOut();
                    break;
                }
                if (refused != 0) {
                    failHttp(http, HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED);
                    break;
                }
                httpReconnect2(http, 30000, nullptr);
            } else {
                // Encryption is required once; a server that asks again
                // cannot be satisfied.
                upgraded = true;
                if (httpReconnect2(http, 30000, nullptr) == 0)
                    httpEncryption(http, HTTP_ENCRYPTION_REQUIRED);
            }
            // A failed reconnection or upgrade leaves its answer here.
            const http_status_t after = httpGetStatus(http);
            if (after == HTTP_STATUS_ERROR ||
                (after >= HTTP_STATUS_BAD_REQUEST && after != HTTP_STATUS_UNAUTHORIZED &&
                 after != HTTP_STATUS_UPGRADE_REQUIRED)) {
                failHttp(http, after);
                break;
            }
            continue;
        }
        // Anything else ends the request: sending it again would only get
        // the same answer, for ever.
        if (status >= HTTP_STATUS_BAD_REQUEST)
            discardAnswer(http, false);
        failHttp(http, status);
        break;
    }

    ippDelete(request);
    return response;
}

} // namespace ippclient
