// The one way both programs send an IPP request to the print server and
// read its answer. It does what cupsDoRequest does, with three differences
// that a user can rely on: the answer is read in large blocks; an HTTP
// answer other than 100 Continue, 200, 401 and 426 ends the request instead
// of sending it again; and the whole request is bounded in time and size.
//
// Single-threaded: one request at a time in the process, on the calling
// thread. The bound in time is kept with SIGALRM while a request runs; it
// holds for everything libcups does within the request: reading the body of
// a 401, the password callback, connecting again and sending again.
#ifndef IPPCLIENT_REQUEST_H
#define IPPCLIENT_REQUEST_H

#include <cups/cups.h>

#include <cstddef>
#include <string>

namespace ippclient {

// Longest wait for the server once connected, as each program promises.
constexpr double kRequestWaitSeconds = 30.0;
// Longest time from sending a request to the end of its answer.
constexpr unsigned kRequestLimitSeconds = 5 * 60;
// Largest answer body taken: a page of jobs (see job_pages.h) or a printer's
// attributes with room to spare. An answer of the smallest attributes IPP
// allows costs about eleven times its size in memory; this keeps that
// below 512 MiB.
constexpr std::size_t kAnswerLimitBytes = std::size_t{32} << 20;

// How the last request ended, in the terms of cupsLastError and
// cupsLastErrorString; the message may be the server's own text.
struct RequestError
{
    ipp_status_t status = IPP_STATUS_OK;
    std::string message;
    bool answerTooLarge = false; // the body went past the size bound
};

// Sends request (always consumed) to resource on http, authenticating and
// upgrading to TLS as libcups does. Gives the answer, whatever its IPP
// status, for the caller to release with releaseAnswer, or null when none
// could be read.
ipp_t *exchangeRequest(http_t *http, ipp_t *request, const char *resource);

// kRequestLimitSeconds, or the lower bound a test has set.
unsigned requestLimitSeconds();

// True while a request runs past its bound in time. A password callback
// gives no password then, so that libcups sends nothing after the bound.
bool requestOutOfTime();

// The outcome of the last exchangeRequest.
const RequestError &lastRequestError();

// Deletes an answer as ippDelete does, in a fraction of the time when it
// holds many distinct texts (see request.cpp).
void releaseAnswer(ipp_t *answer);

} // namespace ippclient

#endif
