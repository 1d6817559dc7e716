// The request log: one JSON line for every request received, written and
// flushed before the response goes out (see README.md, "Request log").
#ifndef SIMSERVER_REQUEST_LOG_H
#define SIMSERVER_REQUEST_LOG_H

#include <cups/ipp.h>

#include <cstdio>
#include <string>

namespace simserver {

struct LogEntry
{
    int httpStatus = 200;
    std::string resource;
    ipp_t *request = nullptr;  // null for a request that is not IPP
    std::string user;          // authenticated user, or empty
    int status = -1;           // IPP status answered; -1: none
    std::string statusMessage; // status-message answered, if any
    std::string fault;         // fault applied ("close", ...), if any
    int examinedJobs = -1;     // Get-Jobs: the jobs looked at; -1: not one
    int examinedFinished = 0;  // and how many of them were finished
};

class RequestLog
{
public:
    // An empty path keeps no log. Throws std::runtime_error when the file
    // cannot be opened.
    explicit RequestLog(const std::string &path);
    ~RequestLog();
    RequestLog(const RequestLog &) = delete;
    RequestLog &operator=(const RequestLog &) = delete;

    // Writes one line. Not thread-safe: the caller serialises.
    void write(const LogEntry &entry);

private:
    std::FILE *file_ = nullptr;
    long long seq_ = 0;
};

} // namespace simserver

#endif
