// Lists of job records: reading them from the server's answer, selecting
// held jobs by what they wait for, finding one job by its number. Pure
// functions of their arguments.
#ifndef SEALPRINT_CLIENT_JOBLIST_H
#define SEALPRINT_CLIENT_JOBLIST_H

#include "JobInfo.h"

#include <printserver/jobs.h>

#include <QList>

#include <cups/ipp.h>

#include <cstddef>
#include <optional>

// In the server's order; every selection keeps it.
using JobList = QList<JobInfo>;

// What a held job is selected for.
enum class JobFilter
{
    WaitingForMarking,
    WaitingForPrinting,
    // Held jobs that the server derived by marking the job given.
    DerivedFrom,
};

// One record per job group of the answer; the answer stays the caller's.
// With keptCharacters, the owner, name and label keep at most that many
// characters, for a listing that shows no more.
JobList parseJobs(ipp_t *response, std::size_t keptCharacters = 0);

// The job-name of the answer's first record as the server stores it, into
// job's storedName and storedNameLanguage.
void takeStoredName(ipp_t *response, JobInfo &job);

// Whether the job is held, and for what.
printserver::JobWait jobWait(const JobInfo &job);

// Whether the filter selects the job; markedJobId counts for DerivedFrom only.
bool jobSelected(const JobInfo &job, JobFilter filter, int markedJobId = -1);
JobList filterJobs(const JobList &jobs, JobFilter filter, int markedJobId = -1);

// The first job with this number.
std::optional<JobInfo> findJob(const JobList &jobs, int jobId);

#endif
