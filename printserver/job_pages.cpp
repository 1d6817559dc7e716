#include "job_pages.h"

#include "printserver.h"

#include <climits>
#include <cstring>

namespace printserver {

void JobPages::addTo(ipp_t *request) const
{
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", kPageJobs);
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
    if (jobs < kPageJobs || highest < m_first || highest == INT_MAX)
        return false;
    m_next = highest + 1;
    return true;
}

} // namespace printserver
