// Releasing a held job for printing, and deleting one.
#include "Console.h"
#include "JobMarker.h"

#include <cstdio>

bool JobMarker::releaseHeldJob(int jobId)
{
    if (findJob(m_jobs, jobId).id < 0) {
        Console::writeLine(stderr, tr("Job %1 does not exist").arg(jobId));
        return false;
    }
    if (!m_cups.releaseJob(jobId)) {
        Console::writeLine(stderr, tr("Unable to release job"));
        return false;
    }
    Console::writeLine(stdout, tr("Job %1 was released with success").arg(jobId));
    return true;
}

bool JobMarker::deleteHeldJob(int jobId)
{
    if (findJob(m_jobs, jobId).id < 0) {
        Console::writeLine(stderr, tr("Job %1 does not exist").arg(jobId));
        return false;
    }
    if (!m_cups.deleteJob(jobId)) {
        Console::writeLine(stderr, tr("Unable to delete job"));
        return false;
    }
    Console::writeLine(stdout, tr("Job %1 was deleted with success").arg(jobId));
    return true;
}
