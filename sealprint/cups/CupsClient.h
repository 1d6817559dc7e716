// sealprint's only path to the print server: one connection, one request
// builder, and the job queries and operations built on it.
#ifndef SEALPRINT_CUPS_CUPSCLIENT_H
#define SEALPRINT_CUPS_CUPSCLIENT_H

#include "JobInfo.h"

#include <QCoreApplication>

#include <cups/cups.h>

class CupsClient
{
    Q_DECLARE_TR_FUNCTIONS(CupsClient)

public:
    static constexpr int kConnectTimeoutMsec = 3000;

    CupsClient() = default;
    ~CupsClient();
    CupsClient(const CupsClient &) = delete;
    CupsClient &operator=(const CupsClient &) = delete;

    bool isConnected() const;
    bool connectToServer();
    void closeConnection();

    JobList getJobs(bool &ok);
    JobInfo getJobAttributes(int jobId, bool &ok);
    bool setJobAttributes(const JobInfo &job);
    bool setJobMacAttributes(const JobInfo &job);
    bool sendMarkCommand(int jobId);
    bool releaseJob(int jobId);
    bool deleteJob(int jobId);

    // Pure functions of their arguments.
    static JobList parseJobs(ipp_t *response);
    static JobList filterJobs(const JobList &jobs, int filter, int jobId);

private:
    bool doRequest(int operation, ipp_t *&response, const JobInfo &job);
    bool requestForJob(int operation, ipp_t *&response, int jobId);
    void reportFailure(const QString &text, const QString &reason) const;

    http_t *m_connection = nullptr;
};

#endif
