// Get-Jobs page by page, so that no answer holds more than one page of jobs
// however many the server holds. A CUPS 2.4 scheduler lists all jobs
// (which-jobs "all") in job-number order and honours limit and first-job-id
// there: each page starts after the highest number of the one before, so a
// job held throughout is listed exactly once, whatever is added or removed
// between pages and whatever the jobs' priorities. The programs select the
// held jobs themselves.
#ifndef IPPCLIENT_JOB_PAGES_H
#define IPPCLIENT_JOB_PAGES_H

#include <cups/ipp.h>

namespace ippclient {

class JobPages
{
public:
    // The scheduler's own limit for such a listing.
    static constexpr int kPageJobs = 500;

    // Adds which-jobs, limit and first-job-id of the next page.
    void addTo(ipp_t *request) const;

    // Reads the job numbers of the page's answer; false when no page
    // follows: a short page, or a server that does not page (its page
    // starts before the number asked for).
    bool next(ipp_t *answer);

    // Whether a job of the page just read belongs to it: a server that does
    // not honour first-job-id lists earlier jobs again. The first page keeps
    // every job, whatever number it claims.
    bool belongs(int jobId) const
    {
        return m_first == 1 || jobId >= m_first;
    }

private:
    int m_first = 1;
    int m_next = 1;
};

} // namespace ippclient

#endif
