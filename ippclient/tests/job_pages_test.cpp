#include <ippclient/job_pages.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ippclient::JobPages;

// An answer with one job group for each number (a job-id of another tag
// is no job number).
ipp_t *answerWith(const std::vector<int> &ids, ipp_tag_t tag = IPP_TAG_INTEGER)
{
    ipp_t *answer = ippNew();
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
                 "utf-8");
    for (int id : ids) {
        ippAddSeparator(answer);
        ippAddInteger(answer, IPP_TAG_JOB, tag, "job-id", id);
        ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", 4);
    }
    return answer;
}

std::vector<int> numbered(int first, int count)
{
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(first + i * 2);
    return ids;
}

int firstJobIdAsked(const JobPages &pages)
{
    ipp_t *request = ippNew();
    pages.addTo(request);
    EXPECT_STREQ(ippGetString(ippFindAttribute(request, "which-jobs", IPP_TAG_KEYWORD), 0, nullptr),
                 "all");
    EXPECT_EQ(ippGetInteger(ippFindAttribute(request, "limit", IPP_TAG_INTEGER), 0),
              JobPages::kPageJobs);
    const int first = ippGetInteger(ippFindAttribute(request, "first-job-id", IPP_TAG_INTEGER), 0);
    ippDelete(request);
    return first;
}

struct PageCase
{
    const char *what;
    std::vector<int> ids;
    ipp_tag_t tag;
    bool more;
    int nextFirst; // asked for after the page
};

class Pages : public ::testing::TestWithParam<PageCase>
{};

TEST_P(Pages, FollowTheHighestNumberUntilAPageIsShort)
{
    const PageCase &c = GetParam();
    ::unsetenv("PRINTSERVER_TEST_PAGE_JOBS");
    JobPages pages;
    EXPECT_EQ(firstJobIdAsked(pages), 1);
    ipp_t *answer = answerWith(c.ids, c.tag);
    EXPECT_EQ(pages.next(answer), c.more) << c.what;
    ippDelete(answer);
    EXPECT_EQ(firstJobIdAsked(pages), c.nextFirst) << c.what;
}

std::vector<int> fullPageEndingAt(int highest)
{
    std::vector<int> ids = numbered(highest - 2 * (JobPages::kPageJobs - 1), JobPages::kPageJobs);
    std::swap(ids.front(), ids.back()); // the highest need not come last
    return ids;
}

INSTANTIATE_TEST_SUITE_P(
    JobPages, Pages,
    ::testing::Values(PageCase{"empty", {}, IPP_TAG_INTEGER, false, 1},
                      PageCase{"short", {3, 9, 4}, IPP_TAG_INTEGER, false, 1},
                      PageCase{"full", fullPageEndingAt(5000), IPP_TAG_INTEGER, true, 5001},
                      PageCase{"full, but job-id as enum", fullPageEndingAt(5000), IPP_TAG_ENUM,
                               false, 1},
                      PageCase{"full, at the last number", fullPageEndingAt(2147483647),
                               IPP_TAG_INTEGER, false, 1}),
    [](const ::testing::TestParamInfo<PageCase> &param) {
        std::string name;
        for (const char *p = param.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(JobPages, AServerThatDoesNotPageEndsTheListingAndRepeatsNothing)
{
    ::unsetenv("PRINTSERVER_TEST_PAGE_JOBS");
    JobPages pages;
    ipp_t *first = answerWith(fullPageEndingAt(5000));
    ASSERT_TRUE(pages.next(first));
    ippDelete(first);
    // The same page again: first-job-id was not honoured.
    ipp_t *again = answerWith(fullPageEndingAt(5000));
    EXPECT_FALSE(pages.next(again));
    ippDelete(again);
    EXPECT_FALSE(pages.belongs(5000));
    EXPECT_TRUE(pages.belongs(5001));
}

TEST(JobPages, OnlyTheTestsLowerThePageSize)
{
    for (const char *value : {"3", "0", "-2", "3x", "501"}) {
        ::setenv("PRINTSERVER_TEST_PAGE_JOBS", value, 1);
        JobPages pages;
        ipp_t *request = ippNew();
        pages.addTo(request);
        const int limit = ippGetInteger(ippFindAttribute(request, "limit", IPP_TAG_INTEGER), 0);
        EXPECT_EQ(limit, std::string(value) == "3" ? 3 : JobPages::kPageJobs) << value;
        ippDelete(request);
        ipp_t *answer = answerWith({1, 2, 3});
        EXPECT_EQ(pages.next(answer), std::string(value) == "3") << value;
        ippDelete(answer);
    }
    ::unsetenv("PRINTSERVER_TEST_PAGE_JOBS");
}

} // namespace
