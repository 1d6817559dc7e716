// Releasing held jobs for printing, and deleting them.
#include "console/Console.h"
#include "JobMarker.h"

#include <cstdio>
#include <optional>

bool JobMarker::releaseHeldJobs(const QList<int> &jobIds)
{
    return eachJob(jobIds, &JobMarker::releaseHeldJob);
}

bool JobMarker::deleteHeldJobs(const QList<int> &jobIds)
{
    return eachJob(jobIds, &JobMarker::deleteHeldJob);
}

bool JobMarker::eachJob(const QList<int> &jobIds, HeldJobOperation operation)
{
    bool done = true;
    // The call stands to the left of && so that a failure does not skip the jobs after it: with 5
    // unlisted and 7 listed, 7 is still handled and the result is false.
    for (const int jobId : jobIds)
        done = (this->*operation)(jobId) && done;
    return done;
}

bool JobMarker::releaseHeldJob(int jobId)
{
    // Only m_jobs is looked at, so a job already released in this run counts as unlisted.
    if (!findJob(m_jobs, jobId)) {
        reportUnlistedJob(jobId);
        return false;
    }
    return requestForListedJob(jobId, &CupsClient::releaseJob, tr("Unable to release job"),
                               tr("Job %1 was released with success"));
}

bool JobMarker::deleteHeldJob(int jobId)
{
    const std::optional<JobInfo> job = findJob(m_jobs, jobId);
    if (!job) {
        reportUnlistedJob(jobId);
        return false;
    }
    const QStringList shown = {
        jobLine(*job) + QLatin1String(", ") + tr("%1 bytes").arg(job->size),
        tr("Deleting removes job %1 for good: it cannot be printed or brought back.").arg(jobId)};
    if (!confirmed(shown, tr("Delete? [y/N]"))) {
        Console::writeLine(stdout, tr("Job %1 was not deleted").arg(jobId));
        return true;
    }
    return requestForListedJob(jobId, &CupsClient::deleteJob, tr("Unable to delete job"),
                               tr("Job %1 was deleted with success"));
}

bool JobMarker::requestForListedJob(int jobId, bool (CupsClient::*request)(int),
                                    const QString &failed, const QString &done)
{
    // A job whose request failed stays in m_jobs and can be chosen again; only success goes on to
    // the removal.
    if (!(m_cups.*request)(jobId)) {
        Console::writeLine(stderr, failed);
        return false;
    }
    // Named again, it is told as the server now holds it.
    for (int i = m_jobs.size() - 1; i >= 0; --i) {
        // Walking down from the end keeps the indexes still to visit valid when removeAt closes
        // the gap. With an empty list, i starts at -1 and the loop is skipped.
        if (m_jobs.at(i).id == jobId)
            m_jobs.removeAt(i);
    }
    Console::writeLine(stdout, done.arg(jobId));
    return true;
}
