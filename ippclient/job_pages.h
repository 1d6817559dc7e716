// The held jobs read in two steps, so that what the server does for a
// listing follows its held jobs, not the finished jobs it keeps. First the
// numbers of the held jobs alone (which-jobs "pending-held", job-id): a
// CUPS 2.4 scheduler answers that from its list of active jobs, without
// walking or loading a finished one, in a few bytes a job. Then their
// attributes, kPageJobs jobs at a time by job-ids, which the scheduler finds
// each by its number. The jobs are listed in job-number order, each number
// once, and a number below 1 names no job. A job held when the listing
// began is shown as its page finds it: one released or removed meanwhile
// is not, nor is one held after the first step. A page that names a job
// the server no longer has is refused as a whole (client-error-not-found):
// it is asked again in halves down to that job, which is left out.
//
// The whole listing, every request in it, is held to one request bound of
// the connection's time-outs.
#ifndef IPPCLIENT_JOB_PAGES_H
#define IPPCLIENT_JOB_PAGES_H

#include <ippclient/series_bound.h>
#include <ippclient/timeouts.h>

#include <cups/ipp.h>

#include <cstddef>
#include <vector>

namespace ippclient {

class JobPages
{
public:
    // The most jobs a page asks for.
    static constexpr int kPageJobs = 500;

    explicit JobPages(const Timeouts &timeouts);

    // Whether another request follows.
    bool more() const
    {
        return !m_numbersRead || m_begin < m_numbers.size();
    }

    // Makes a Get-Jobs request, with its target, user and the attributes the
    // program reads, the listing's next request.
    void addTo(ipp_t *request) const;

    // The refusal of the next request that the pages take on themselves
    // (IPP_STATUS_OK while there is none): a page naming a job now gone.
    ipp_status_t takenRefusal() const;
    // After that refusal: the page is asked again in a smaller part, or its
    // one job is left out.
    void refused();

    // Whether a job of the answer to the last request is shown: asked for
    // by that page and not shown yet. The answer of the first step shows
    // none.
    bool takes(int jobId);

    // Reads the answer to the last request once its jobs are taken: the
    // held job numbers of the first step; the next page after a page.
    void advance(ipp_t *answer);

private:
    SeriesBound m_bound;
    bool m_numbersRead = false;
    std::vector<int> m_numbers; // held, in job-number order, each once
    std::size_t m_begin = 0;    // the page asked: m_count numbers from here
    std::size_t m_count = 0;
    std::vector<bool> m_taken; // of the page's numbers
    std::size_t m_pageJobs;
};

} // namespace ippclient

#endif
