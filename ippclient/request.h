// The one way both programs send an IPP request to the print server and
// read its answer. It does what cupsDoRequest does, with four differences
// that a user can rely on: the answer is read in large blocks; an HTTP
// answer other than 100 Continue, 200, 401 and 426 ends the request instead
// of sending it again; the whole request is bounded in time and size; and
// every connection opened again within it is opened by the Connection, within
// the program's connect time-out (libcups would wait 30 seconds).
//
// Single-threaded: one request at a time in the process, on the calling
// thread. The bound in time is kept with SIGALRM while a request runs; it
// holds for everything done within the request: reading the body of a 401,
// the password callback, connecting again and sending again.
#ifndef IPPCLIENT_REQUEST_H
#define IPPCLIENT_REQUEST_H

#include <ippclient/connection.h>
#include <ippclient/result.h>

#include <cups/cups.h>

#include <cstddef>
#include <string>

namespace ippclient {

// Largest answer body taken: a page of jobs (see job_pages.h) or a printer's
// attributes with room to spare. An answer of the smallest attributes IPP
// allows costs about eleven times its size in memory; this keeps that
// below 512 MiB.
constexpr std::size_t kAnswerLimitBytes = std::size_t{32} << 20;

// An answer of the server, released with releaseAnswer when it goes.
class Answer
{
public:
    Answer() = default;
    explicit Answer(ipp_t *ipp) : m_ipp(ipp)
    {
    }
    Answer(Answer &&other) noexcept;
    Answer &operator=(Answer &&other) noexcept;
    Answer(const Answer &) = delete;
    Answer &operator=(const Answer &) = delete;
    ~Answer();

    ipp_t *get() const
    {
        return m_ipp;
    }
    explicit operator bool() const
    {
        return m_ipp != nullptr;
    }

private:
    ipp_t *m_ipp = nullptr;
};

// Why a request failed, in the terms of cupsLastError and
// cupsLastErrorString.
struct RequestError
{
    ipp_status_t status = IPP_STATUS_OK;
    // The library's text (in the locale's character set), or the server's
    // own status-message (UTF-8) when it refused.
    std::string message;
    bool answerTooLarge = false;  // the body went past the size bound
    bool answerCutShort = false;  // the body ended before its IPP message did
    bool answerMalformed = false; // the body is no IPP message
    // The server's answer when it refused the request (a status above
    // successful-ok-conflicting-attributes); empty when no answer came.
    Answer refusal;
};

// What a request gives when the answer went past its bound in size; a
// listing gives it too when its pages went past theirs.
RequestError answerTooLarge();

// The answer with a successful status, or why there is none.
using RequestResult = Result<Answer, RequestError>;

// Sends request (always consumed) to resource on the connection,
// authenticating and upgrading to TLS as libcups does, within the
// connection's time-outs.
RequestResult exchangeRequest(Connection &connection, ipp_t *request, const char *resource);

// As exchangeRequest, for a request that the caller keeps to send again:
// it is not consumed.
RequestResult exchangeKeptRequest(Connection &connection, ipp_t *request, const char *resource);

// The request bound of the time-outs, or the lower one a test has set.
unsigned requestLimitSeconds(const Timeouts &timeouts);

// True while a request runs past its bound in time. A password callback
// gives no password then, so that nothing is sent after the bound.
bool requestOutOfTime();

// Deletes an answer as ippDelete does, in a fraction of the time when it
// holds many distinct texts (see request.cpp).
void releaseAnswer(ipp_t *answer);

} // namespace ippclient

#endif
