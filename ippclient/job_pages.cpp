#include <ippclient/job_pages.h>

#include <ippclient/lowered_bound.h>
#include <ippclient/request.h>
#include <printserver/printserver.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ippclient {
namespace {

// The tests lower the page size so that a few jobs make several pages. A
// page holds two jobs at the least: the one it begins at, which the page
// before showed, and one more.
int pageJobs()
{
    return std::max(2, static_cast<int>(loweredBound("PRINTSERVER_TEST_PAGE_JOBS",
                                                     static_cast<unsigned>(JobPages::kPageJobs))));
}

} // namespace

JobPages::JobPages(const Timeouts &timeouts)
    : m_bound(requestLimitSeconds(timeouts)), m_pageJobs(pageJobs())
{
}

void JobPages::addTo(ipp_t *request) const
{
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, printserver::kAttrFirstIndex,
                  m_first);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, printserver::kAttrLimit, m_pageJobs);
}

bool JobPages::read(ipp_t *answer)
{
    // The number of each job group of the answer, in its order; 0 for a
    // group without a usable one.
    std::vector<int> jobs;
    bool inJob = false;
    for (ipp_attribute_t *a = ippFirstAttribute(answer); a; a = ippNextAttribute(answer)) {
        if (ippGetGroupTag(a) != IPP_TAG_JOB) {
            inJob = false;
            continue;
        }
        if (!inJob)
            jobs.push_back(0);
        inJob = true;
        const char *name = ippGetName(a);
        if (name && std::strcmp(name, printserver::kAttrJobId) == 0 &&
            ippGetValueTag(a) == IPP_TAG_INTEGER)
            jobs.back() = std::max(0, ippGetInteger(a, 0));
    }
    m_page.clear();

    const auto firstJob = std::find_if(jobs.begin(), jobs.end(), [](int id) { return id >= 1; });
    const bool moved = jobs.empty() || (firstJob != jobs.end() && !seen(*firstJob));
    if (m_begun && m_first > 1 && moved) {
        // Jobs before the place of the last one taken have gone: the page
        // began after it. Ask again from further back.
        m_first = std::max(1, m_first - (m_pageJobs - 1));
        return true;
    }

    std::vector<int> fresh;
    for (int id : jobs) {
        if (id >= 1 && !seen(id))
            fresh.push_back(id);
    }
    std::sort(fresh.begin(), fresh.end());
    fresh.erase(std::unique(fresh.begin(), fresh.end()), fresh.end());
    m_count += fresh.size();
    if (m_count > kMostJobs) {
        m_done = true;
        return false;
    }
    m_begun = m_begun || !fresh.empty();
    m_page.reserve(fresh.size());
    for (int id : fresh)
        m_page.emplace_back(id, false);
    remember(std::move(fresh));

    // Fewer jobs than asked for: the list ends here. More: the server gave
    // what it has, not a page.
    if (jobs.size() != static_cast<std::size_t>(m_pageJobs))
        m_done = true;
    else
        m_first += m_pageJobs - 1;
    return true;
}

bool JobPages::takes(int jobId)
{
    const auto found = std::lower_bound(m_page.begin(), m_page.end(), std::make_pair(jobId, false));
    if (found == m_page.end() || found->first != jobId || found->second)
        return false;
    found->second = true;
    return true;
}

bool JobPages::seen(int jobId) const
{
    return std::any_of(m_seen.begin(), m_seen.end(), [jobId](const std::vector<int> &run) {
        return std::binary_search(run.begin(), run.end(), jobId);
    });
}

void JobPages::remember(std::vector<int> ids)
{
    if (ids.empty())
        return;
    m_seen.push_back(std::move(ids));
    while (m_seen.size() >= 2 && m_seen[m_seen.size() - 2].size() <= m_seen.back().size()) {
        std::vector<int> &earlier = m_seen[m_seen.size() - 2];
        std::vector<int> merged;
        merged.reserve(earlier.size() + m_seen.back().size());
        std::merge(earlier.begin(), earlier.end(), m_seen.back().begin(), m_seen.back().end(),
                   std::back_inserter(merged));
        m_seen.pop_back();
        m_seen.back() = std::move(merged);
    }
}

} // namespace ippclient
