// Releasing a held job for printing, and deleting one.
#include "console/Console.h"
#include "JobMarker.h"

#include <cstdio>

bool JobMarker::releaseHeldJob(int jobId)
{
    return requestForListedJob(jobId, &CupsClient::releaseJob, tr("Unable to release job"),
                               tr("Job %1 was released with success"));
}

bool JobMarker::deleteHeldJob(int jobId)
{
    return requestForListedJob(jobId, &CupsClient::deleteJob, tr("Unable to delete job"),
                               tr("Job %1 was deleted with success"));
}

bool JobMarker::requestForListedJob(int jobId, bool (CupsClient::*request)(int),
                                    const QString &failed, const QString &done)
{
    if (!findJob(m_jobs, jobId)) {
        reportUnlistedJob(jobId);
        return false;
    }
    if (!(m_cups.*request)(jobId)) {
        Console::writeLine(stderr, failed);
        return false;
    }
    Console::writeLine(stdout, done.arg(jobId));
    return true;
}
