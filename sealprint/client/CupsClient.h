// sealprint's only path to the print server: one connection, one request
// builder, and the job queries and operations built on it. It writes nothing
// itself: every failure goes to the report it was given.
#ifndef SEALPRINT_CLIENT_CUPSCLIENT_H
#define SEALPRINT_CLIENT_CUPSCLIENT_H

#include "JobInfo.h"
#include "JobList.h"

#include <ippclient/connection.h>
#include <ippclient/request.h>

#include <QCoreApplication>

#include <cups/cups.h>

#include <functional>
#include <memory>
#include <optional>

namespace ippclient {
class JobPages;
class Subscription;
struct WatchSettings;
} // namespace ippclient

class CupsClient
{
    Q_DECLARE_TR_FUNCTIONS(CupsClient)

public:
    // For every connection, also one opened again within a request.
    static constexpr int kConnectTimeoutMsec = 3000;

    // What failed, and the reason as the library or the server gave it: the
    // server's words may carry control characters.
    using FailureReport = std::function<void(const QString &what, const QString &reason)>;

    explicit CupsClient(FailureReport report);
    ~CupsClient();
    CupsClient(const CupsClient &) = delete;
    CupsClient &operator=(const CupsClient &) = delete;

    bool isConnected() const;
    bool connectToServer();
    void closeConnection();

    // The server's held jobs, in the server's order, read page by page (see
    // ippclient/job_pages.h), each with as much of its texts as a table
    // shows: the others are never shown, so they are not kept. None, after
    // the report, when the server could not give them; none, without a
    // report, when stopped, asked before each request, says so.
    std::optional<JobList> getJobs(const std::function<bool()> &stopped = {});
    // The job with its stored name and marking values; none, after the
    // report, when the server could not give this very job. With missing,
    // a server that holds no such job is not reported but said there.
    std::optional<JobInfo> getJobAttributes(int jobId, bool *missing = nullptr);
    bool setJobAttributes(const JobInfo &job);
    bool setJobMacAttributes(const JobInfo &job);
    bool sendMarkCommand(int jobId);
    bool releaseJob(int jobId);
    bool deleteJob(int jobId);

    // What the server said about a job number: a job in whatever state, or
    // none when it holds no such job, which is an answer, not a failure.
    struct LookUp
    {
        bool answered = false; // false, after the report, when it could not tell
        std::optional<JobInfo> job;
    };
    LookUp lookUpJob(int jobId);

    // The server's news of its jobs, asked on this client's connection (see
    // ippclient/subscription.h); none when not connected. It must be gone
    // before the connection closes.
    std::unique_ptr<ippclient::Subscription> subscription(const ippclient::WatchSettings &settings);

private:
    static JobInfo jobWithId(int jobId);
    // An operation whose answer holds nothing to read.
    bool sendOperation(ipp_op_t operation, const JobInfo &job);
    // Builds and sends one request: its answer, or the failure for the
    // caller to report or to take as an answer.
    ippclient::RequestResult doRequest(ipp_op_t operation, const JobInfo &job,
                                       const ippclient::JobPages *page = nullptr);
    // The one place where a failed request is told.
    void reportFailure(const ippclient::RequestError &error);
    // Why no answer could be read, in the program's words where it has them.
    static QString reasonOf(const ippclient::RequestError &error);

    FailureReport m_report;
    std::optional<ippclient::Connection> m_connection;
};

#endif
