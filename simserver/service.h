// One request, from its arrival to the reply: authentication, the
// scenario's faults, the operation, the request log and the state file.
// Requests are served one at a time (one lock), so the log, the state file
// and the order of changes agree; only the sending of replies overlaps.
#ifndef SIMSERVER_SERVICE_H
#define SIMSERVER_SERVICE_H

#include "job_store.h"
#include "operations.h"
#include "request_log.h"
#include "scenario.h"

#include <cups/http.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace simserver {

// The server's stop request, which every wait of a fault also watches.
class StopSignal
{
public:
    void request();
    bool requested() const
    {
        return stopping_.load();
    }
    // Waits that long or until a stop is requested; true when the time passed.
    bool waitFor(double seconds);

private:
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};

struct IncomingRequest
{
    std::string resource;
    std::string authorization;                            // the Authorization header
    ipp_t *ipp = nullptr;                                 // null: not an IPP request
    bool readFailed = false;                              // the IPP message could not be read
    long long documentBytes = 0;                          // the document after the IPP message
    http_status_t notIppStatus = HTTP_STATUS_BAD_REQUEST; // the answer when ipp is null
};

// How the reply goes out; anything but Send is a fault of the scenario.
enum class Delivery
{
    Send,
    Close,
    Truncate,
    Stall,
    BareStatus,
    Trickle,
    ContinueForever,
    Endless,
    Chunked,
    MisstateLength,
    TrickleChallenge, // a 401 whose body trickles
    EndlessChallenge  // a 401 whose body never ends
};

struct Reply
{
    http_status_t httpStatus = HTTP_STATUS_OK; // for BareStatus: the status sent
    std::string body;                          // for HTTP_STATUS_OK: the IPP response, encoded by
                                               // libcups while the request still held the lock
                                               // (it shares the strings of the jobs)
    Delivery delivery = Delivery::Send;
    double seconds = 0;      // for Stall, Trickle, TrickleChallenge and ContinueForever
    long long bytes = -1;    // for Truncate: body bytes sent; -1: half
    std::vector<int> chunks; // for Chunked
    long long by = 0;        // for MisstateLength: Content-Length minus the body's length
    std::string location;    // for a BareStatus redirection
    bool keepOpen = true;    // false: close the connection after the reply
};

class Service
{
public:
    // Builds the store from the scenario; URIs name 127.0.0.1's port as
    // localhost:port. Throws std::runtime_error when the log cannot be opened.
    Service(Scenario scenario, int port, const std::string &logPath, const std::string &statePath,
            StopSignal &stop);
    // Asks for a stop, so that the jobs still to arrive do not.
    ~Service();
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    // Writes the state file as it stands; false (and a message on standard
    // error) when it cannot.
    bool writeState();
    Reply handle(const IncomingRequest &request);

private:
    bool saveState(); // writeState with the lock held
    std::string authenticatedUser(const std::string &authorization) const;
    FaultSpec *takeFault(int operation, const std::string &user);
    void deliverArrivals();
    IppPtr madeUpJobs(ipp_t *request, const FaultSpec &fault);

    Scenario scenario_;
    JobStore store_;
    Operations operations_;
    RequestLog log_;
    // Requests carried out, by operation, for the waits that end on one.
    std::map<int, long> carriedOut_;
    std::string statePath_;
    StopSignal &stop_;
    int port_;
    std::mutex mutex_;
    std::thread arrivals_; // adds the scenario's later jobs when they are due
};

} // namespace simserver

#endif
