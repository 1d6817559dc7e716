// Every wait of the request path, each by its name. A program passes its own
// to the connection, which keeps them for each request; the tests lower them
// through the environment (see request.cpp and lowered_bound.h).
#ifndef IPPCLIENT_TIMEOUTS_H
#define IPPCLIENT_TIMEOUTS_H

namespace ippclient {

// Longest wait for the server once connected, as each program promises.
constexpr unsigned kSilentServerSeconds = 30;
// Longest time from sending a request to the end of its answer.
constexpr unsigned kRequestLimitSeconds = 5 * 60;
// How long the rest of a body after a whole IPP message is waited for: it
// is nothing the programs read.
constexpr unsigned kRestOfAnswerMsec = 1000;

struct Timeouts
{
    // For every connection to the server: the first, and each one opened
    // again within a request (after a 401 or a 426, or a dropped answer).
    int connectMsec;
    unsigned silentServerSeconds = kSilentServerSeconds;
    unsigned requestLimitSeconds = kRequestLimitSeconds;
    unsigned restOfAnswerMsec = kRestOfAnswerMsec;
};

} // namespace ippclient

#endif
