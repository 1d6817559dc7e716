#include <ippclient/job_pages.h>

#include <ippclient/lowered_bound.h>
#include <printserver/printserver.h>

#include <climits>
#include <cstring>

namespace ippclient {
namespace {

// The tests lower the page size so that a few jobs make several pages.
int pageJobs()
{
    return static_cast<int>(loweredBound("PRINTSERVER_TEST_PAGE_JOBS", JobPages::kPageJobs));
}

} // namespace

void JobPages::addTo(ipp_t *request) const
{
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, printserver::kAttrWhichJobs, nullptr,
                 "all");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, printserver::kAttrLimit, pageJobs());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, printserver::kAttrFirstJobId,
                  m_next);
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
        if (!name || std::strcmp(name, printserver::kAttrJobId) != 0)
            continue;
        ++jobs;
        if (ippGetInteger(a, 0) > highest)
            highest = ippGetInteger(a, 0);
    }
    if (jobs < pageJobs() || highest < m_first || highest == INT_MAX)
        return false;
    m_next = highest + 1;
    return true;
}

} // namespace ippclient
