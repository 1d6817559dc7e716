// Why a job number is not among the jobs offered for the mode: the operator
// is told the true reason, and "does not exist" only when the server holds
// no such job.
#include "console/Console.h"
#include "JobMarker.h"

#include <cstdio>

void JobMarker::reportUnlistedJob(int jobId)
{
    const JobInfo job = findJob(m_serverJobs, jobId);
    QString reason;
    if (jobId < 1) {
        reason = tr("Job %1 does not exist");
    } else if (job.id == jobId) {
        const Mode mode = chosenMode();
        if (mode == MarkMode && !CupsClient::filterJobs({job}, WaitingForPrinting, -1).isEmpty())
            reason = job.marked ? tr("Job %1 is already marked") : tr("Job %1 needs no marking");
        else if (mode == ResumeMode &&
                 !CupsClient::filterJobs({job}, WaitingForMarking, -1).isEmpty())
            reason = tr("Job %1 waits to be marked first");
        else
            reason = tr("Job %1 is not held");
    } else {
        // The job list leaves out the jobs that have ended.
        bool ok = false;
        const bool known = m_cups.hasJob(jobId, ok);
        if (!ok) {
            Console::writeLine(stderr, tr("Unable to get job attribues"));
            return;
        }
        reason = known ? tr("Job %1 is not held") : tr("Job %1 does not exist");
    }
    Console::writeLine(stderr, reason.arg(jobId));
}
