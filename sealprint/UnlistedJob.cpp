// Why a job number is not among the jobs offered for the mode: the operator
// is told the true reason, and "does not exist" only when the server holds
// no such job.
#include "console/Console.h"
#include "JobMarker.h"

#include <cstdio>
#include <optional>

void JobMarker::reportUnlistedJob(int jobId)
{
    std::optional<JobInfo> job;
    if (jobId >= 1) {
        job = findJob(m_otherJobs, jobId);
        if (!job) {
            // Only held jobs are kept from the listing: the server tells the rest.
            const CupsClient::LookUp lookUp = m_cups.lookUpJob(jobId);
            if (!lookUp.answered) {
                Console::writeLine(stderr, tr("Unable to get job attribues"));
                return;
            }
            job = lookUp.job;
        }
    }
    QString reason;
    if (!job) {
        reason = tr("Job %1 does not exist");
    } else {
        const Mode mode = chosenMode();
        if (mode == Mode::MarkMode && jobSelected(*job, JobFilter::WaitingForPrinting))
            reason = job->marked ? tr("Job %1 is already marked") : tr("Job %1 needs no marking");
        else if (mode == Mode::ResumeMode && jobSelected(*job, JobFilter::WaitingForMarking))
            reason = tr("Job %1 waits to be marked first");
        else
            reason = tr("Job %1 is not held");
    }
    Console::writeLine(stderr, reason.arg(jobId));
}
