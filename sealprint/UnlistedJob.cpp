// Why a job number is not among the jobs offered for the mode: the operator
// is told the true reason, and "does not exist" only when the server holds
// no such job.
#include "console/Console.h"
#include "JobMarker.h"

#include <cstdio>

void JobMarker::reportUnlistedJob(int jobId)
{
    QString reason;
    JobInfo job;
    if (jobId >= 1)
        job = findJob(m_otherJobs, jobId);
    if (jobId >= 1 && job.id != jobId) {
        // Only held jobs are kept from the listing: the server tells the rest.
        bool ok = false;
        job = m_cups.lookUpJob(jobId, ok);
        if (!ok) {
            Console::writeLine(stderr, tr("Unable to get job attribues"));
            return;
        }
    }
    if (jobId < 1 || job.id != jobId) {
        reason = tr("Job %1 does not exist");
    } else {
        const Mode mode = chosenMode();
        if (mode == MarkMode && !CupsClient::filterJobs({job}, WaitingForPrinting, -1).isEmpty())
            reason = job.marked ? tr("Job %1 is already marked") : tr("Job %1 needs no marking");
        else if (mode == ResumeMode &&
                 !CupsClient::filterJobs({job}, WaitingForMarking, -1).isEmpty())
            reason = tr("Job %1 waits to be marked first");
        else
            reason = tr("Job %1 is not held");
    }
    Console::writeLine(stderr, reason.arg(jobId));
}
