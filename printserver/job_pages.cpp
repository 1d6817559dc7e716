/*
 * Walks through a long job list page by page. addTo asks for a page of jobs from m_next on; next
 * reads the answer, moves m_next past its highest job number and says whether to ask again.
 */
#include <printserver/job_pages.h>

#include <printserver/printserver.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace printserver {
namespace {

// The tests lower the page size so that a few jobs make several pages;
// nothing can raise it.
int pageJobs()
{
    const char *text = std::getenv("PRINTSERVER_TEST_PAGE_JOBS");
    if (!text || !*text)
        return JobPages::kPageJobs;
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Text such as "20x" leaves end at the "x" and falls back to the full page.
    if (errno != 0 || *end != '\0' || value <= 0 || value > JobPages::kPageJobs)
        return JobPages::kPageJobs;
    return static_cast<int>(value);
}

} // namespace

void JobPages::addTo(ipp_t *request) const
{
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", pageJobs());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-job-id", m_next);
}

bool JobPages::next(ipp_t *answer)
{
    m_first = m_next;
    int jobs = 0;
    int highest = 0;
    for (ipp_attribute_t *a = ippFirstAttribute(answer); a; a = ippNextAttribute(answer)) {
        if (ippGetGroupTag(a) != IPP_TAG_JOB || ippGetValueTag(a) != IPP_TAG_INTEGER)
            continue;
        const char *name = ippGetName(a);
        if (!name || std::strcmp(name, kAttrJobId) != 0)
            continue;
        ++jobs;
        if (ippGetInteger(a, 0) > highest)
            highest = ippGetInteger(a, 0);
    }
    // A page that is not full is the last. A full one ending below m_first would not move on, and
    // INT_MAX has no successor.
    if (jobs < pageJobs() || highest < m_first || highest == INT_MAX)
        return false;
    m_next = highest + 1;
    return true;
}

} // namespace printserver
