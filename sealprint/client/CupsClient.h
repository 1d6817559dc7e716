// sealprint's only path to the print server: one connection, one request
// builder, and the job queries and operations built on it. It writes nothing
// itself: every failure goes to the report it was given.
#ifndef SEALPRINT_CUPS_CUPSCLIENT_H
#define SEALPRINT_CUPS_CUPSCLIENT_H

#include "JobInfo.h"

#include <QCoreApplication>

#include <cups/cups.h>

#include <functional>

namespace printserver {
class JobPages;
}

class CupsClient
{
    Q_DECLARE_TR_FUNCTIONS(CupsClient)

public:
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

    // The server's held jobs, in job-number order, read page by page: the
    // others are never shown, so they are not kept.
    JobList getJobs(bool &ok);
    JobInfo getJobAttributes(int jobId, bool &ok);
    bool setJobAttributes(const JobInfo &job);
    bool setJobMacAttributes(const JobInfo &job);
    bool sendMarkCommand(int jobId);
    bool releaseJob(int jobId);
    bool deleteJob(int jobId);
    // The job as the server holds it, in whatever state, or a default record
    // when it holds no such job: an answer, not a failure. ok is false, after
    // the report, when the server could not tell.
    JobInfo lookUpJob(int jobId, bool &ok);

    // Pure functions of their arguments.
    static JobList parseJobs(ipp_t *response);
    // The job-name of the answer's first record as it came, into job's
    // heldName and heldNameLanguage.
    static void takeHeldName(ipp_t *response, JobInfo &job);
    static JobList filterJobs(const JobList &jobs, int filter, int jobId);

private:
    static JobInfo jobWithId(int jobId);
    // The jobs of the operation's answer; ok is false when there is none.
    JobList requestJobs(int operation, const JobInfo &job, bool &ok);
    // An operation whose answer holds nothing to read.
    bool sendOperation(int operation, const JobInfo &job);
    // A refusal with the status unreported is left to the caller to tell.
    bool doRequest(int operation, ipp_t *&response, const JobInfo &job,
                   const printserver::JobPages *page = nullptr,
                   ipp_status_t unreported = IPP_STATUS_OK);

    FailureReport m_report;
    // The server's status for the last request; an internal error when no
    // answer came.
    ipp_status_t m_lastStatus = IPP_STATUS_OK;
    http_t *m_connection = nullptr;
};

#endif
