#include <ippclient/job_pages.h>

#include <ippclient/lowered_bound.h>
#include <ippclient/request.h>
#include <printserver/printserver.h>

#include <algorithm>
#include <cstring>

namespace ippclient {
namespace {

// The tests lower the page size so that a few jobs make several pages.
std::size_t pageJobs()
{
    return loweredBound("PRINTSERVER_TEST_PAGE_JOBS", JobPages::kPageJobs);
}

} // namespace

JobPages::JobPages(const Timeouts &timeouts)
    : m_bound(requestLimitSeconds(timeouts)), m_pageJobs(pageJobs())
{
}

void JobPages::addTo(ipp_t *request) const
{
    if (!m_numbersRead) {
        // The number alone: anything more would make the scheduler load
        // the jobs. Replaced whole: libcups 2.4's ippDeleteValues never
        // deletes the last values of an attribute.
        if (ipp_attribute_t *asked =
                ippFindAttribute(request, printserver::kAttrRequestedAttributes, IPP_TAG_ZERO))
            ippDeleteAttribute(request, asked);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD,
                     printserver::kAttrRequestedAttributes, nullptr, printserver::kAttrJobId);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, printserver::kAttrWhichJobs,
                     nullptr, printserver::kWhichJobsHeld);
        return;
    }
    ippAddIntegers(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, printserver::kAttrJobIds,
                   static_cast<int>(m_count), m_numbers.data() + m_begin);
}

ipp_status_t JobPages::takenRefusal() const
{
    return m_numbersRead ? IPP_STATUS_ERROR_NOT_FOUND : IPP_STATUS_OK;
}

void JobPages::refused()
{
    if (!m_numbersRead)
        return;
    if (m_count > 1) {
        m_count = (m_count + 1) / 2;
        return;
    }
    // The one job of the page is gone.
    m_begin += m_count;
    m_count = std::min(m_pageJobs, m_numbers.size() - m_begin);
    m_taken.assign(m_count, false);
}

bool JobPages::takes(int jobId)
{
    if (!m_numbersRead)
        return false;
    const auto first = m_numbers.begin() + static_cast<std::ptrdiff_t>(m_begin);
    const auto last = first + static_cast<std::ptrdiff_t>(m_count);
    const auto found = std::lower_bound(first, last, jobId);
    if (found == last || *found != jobId)
        return false;
    const auto index = static_cast<std::size_t>(found - first);
    if (m_taken[index])
        return false;
    m_taken[index] = true;
    return true;
}

void JobPages::advance(ipp_t *answer)
{
    if (m_numbersRead) {
        m_begin += m_count;
    } else {
        m_numbersRead = true;
        for (ipp_attribute_t *a = ippFirstAttribute(answer); a; a = ippNextAttribute(answer)) {
            const char *name = ippGetName(a);
            if (ippGetGroupTag(a) != IPP_TAG_JOB || ippGetValueTag(a) != IPP_TAG_INTEGER || !name ||
                std::strcmp(name, printserver::kAttrJobId) != 0)
                continue;
            const int number = ippGetInteger(a, 0);
            if (number >= 1)
                m_numbers.push_back(number);
        }
        std::sort(m_numbers.begin(), m_numbers.end());
        m_numbers.erase(std::unique(m_numbers.begin(), m_numbers.end()), m_numbers.end());
        m_numbers.shrink_to_fit();
    }
    m_count = std::min(m_pageJobs, m_numbers.size() - m_begin);
    m_taken.assign(m_count, false);
}

} // namespace ippclient
