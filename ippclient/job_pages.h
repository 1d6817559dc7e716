// The server's jobs read a page at a time, so that what the server does for
// a listing follows the jobs not completed, not the finished jobs it keeps,
// and so that no answer grows with the number of jobs. Each page is the
// scheduler's default list (the jobs not completed), from a place in it
// (first-index) for at most kPageJobs jobs: a CUPS 2.4 scheduler answers
// that from its list of active jobs, ordered by priority, then by job
// number, without walking or loading a finished job, and passes each job
// once through its per-job checks, as for a listing in one answer.
//
// The jobs are taken in the server's order, each number once; a number
// below 1 names no job. Each page begins at the last job of the page
// before, so that a list that moved meanwhile shows: when the page begins
// with a job not taken yet (jobs before its place have gone), the pages
// step back until one begins with a job taken. A job that stays in the
// list is neither missed nor shown twice; one that comes into the list, or
// whose priority changes, during the listing may be missed.
//
// The whole listing, every request in it, is held to one request bound of
// the connection's time-outs, and to kMostJobs jobs.
#ifndef IPPCLIENT_JOB_PAGES_H
#define IPPCLIENT_JOB_PAGES_H

#include <ippclient/series_bound.h>
#include <ippclient/timeouts.h>

#include <cups/ipp.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace ippclient {

class JobPages
{
public:
    // The most jobs a page asks for.
    static constexpr int kPageJobs = 500;
    // The most jobs a listing takes: past it, the listing is an answer too
    // large. A million held jobs fit; the memory a listing may take does
    // not fit many more.
    static constexpr std::size_t kMostJobs = std::size_t{1} << 20;

    explicit JobPages(const Timeouts &timeouts);

    // Whether another request follows.
    bool more() const
    {
        return !m_done;
    }

    // Makes a Get-Jobs request, with its target, user and the attributes the
    // program reads, the listing's next request.
    void addTo(ipp_t *request) const;

    // Reads the answer to the last request before its jobs are taken:
    // which of them are new, and where the next page begins. False when
    // the listing has grown past kMostJobs.
    bool read(ipp_t *answer);

    // Whether a job of the answer read last is shown: it has not been
    // taken before. True once for each such job.
    bool takes(int jobId);

private:
    bool seen(int jobId) const;
    void remember(std::vector<int> ids);

    SeriesBound m_bound;
    int m_pageJobs;
    int m_first = 1; // the place the next page begins at, from 1
    bool m_done = false;
    bool m_begun = false; // a job has been taken
    std::size_t m_count = 0;
    // The numbers taken, as sorted runs of falling length (merged as a
    // binary counter adds): 4 bytes a job, a look-up in log² time.
    std::vector<std::vector<int>> m_seen;
    // Of the answer read last: the numbers it gives, sorted, with whether
    // each has been taken.
    std::vector<std::pair<int, bool>> m_page;
};

} // namespace ippclient

#endif
