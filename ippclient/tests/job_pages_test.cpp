#include <ippclient/job_pages.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ippclient::JobPages;

const ippclient::Timeouts kTimeouts{3000};

// An answer with one job group for each number (a job-id of another tag
// is no job number).
ipp_t *answerWith(const std::vector<int> &ids, ipp_tag_t tag = IPP_TAG_INTEGER)
{
    ipp_t *answer = ippNew();
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
                 "utf-8");
    ippAddInteger(answer, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", 99);
    for (int id : ids) {
        ippAddSeparator(answer);
        ippAddInteger(answer, IPP_TAG_JOB, tag, "job-id", id);
    }
    return answer;
}

// The request the pages make of a Get-Jobs request that the program built.
ipp_t *nextRequest(const JobPages &pages)
{
    ipp_t *request = ippNew();
    static const char *const kAsked[] = {"job-id", "job-name", "job-state"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  kAsked);
    pages.addTo(request);
    return request;
}

// The job numbers a page asks for.
std::vector<int> askedIds(const JobPages &pages)
{
    ipp_t *request = nextRequest(pages);
    EXPECT_EQ(ippFindAttribute(request, "which-jobs", IPP_TAG_ZERO), nullptr);
    std::vector<int> ids;
    if (ipp_attribute_t *asked = ippFindAttribute(request, "job-ids", IPP_TAG_INTEGER)) {
        for (int i = 0; i < ippGetCount(asked); ++i)
            ids.push_back(ippGetInteger(asked, i));
    }
    ippDelete(request);
    return ids;
}

// Reads the numbers of the held jobs as the first answer gives them.
void readNumbers(JobPages &pages, const std::vector<int> &ids, ipp_tag_t tag = IPP_TAG_INTEGER)
{
    ipp_t *answer = answerWith(ids, tag);
    for (int id : ids)
        EXPECT_FALSE(pages.takes(id)) << "the first answer shows no job";
    pages.advance(answer);
    ippDelete(answer);
}

// Answers the page asked with its jobs; the numbers taken.
std::vector<int> answerPage(JobPages &pages, const std::vector<int> &shown)
{
    std::vector<int> taken;
    for (int id : shown) {
        if (pages.takes(id))
            taken.push_back(id);
    }
    ipp_t *answer = answerWith(shown);
    pages.advance(answer);
    ippDelete(answer);
    return taken;
}

class Pages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("PRINTSERVER_TEST_PAGE_JOBS", "3", 1);
    }
    void TearDown() override
    {
        ::unsetenv("PRINTSERVER_TEST_PAGE_JOBS");
    }
};

TEST_F(Pages, FirstTheHeldNumbersAloneSoThatTheServerLoadsNoJob)
{
    JobPages pages(kTimeouts);
    EXPECT_TRUE(pages.more());
    EXPECT_EQ(pages.takenRefusal(), IPP_STATUS_OK);
    ipp_t *request = nextRequest(pages);
    ipp_attribute_t *which = ippFindAttribute(request, "which-jobs", IPP_TAG_KEYWORD);
    ASSERT_NE(which, nullptr);
    EXPECT_STREQ(ippGetString(which, 0, nullptr), "pending-held");
    ipp_attribute_t *asked = ippFindAttribute(request, "requested-attributes", IPP_TAG_KEYWORD);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(ippGetCount(asked), 1);
    EXPECT_STREQ(ippGetString(asked, 0, nullptr), "job-id");
    // The program's own list is gone, not followed by the other.
    EXPECT_EQ(ippFindNextAttribute(request, "requested-attributes", IPP_TAG_ZERO), nullptr);
    EXPECT_EQ(ippFindAttribute(request, "limit", IPP_TAG_ZERO), nullptr);
    EXPECT_EQ(ippFindAttribute(request, "job-ids", IPP_TAG_ZERO), nullptr);
    ippDelete(request);
}

TEST_F(Pages, InJobNumberOrderEachNumberOnceNoneBelowOne)
{
    JobPages pages(kTimeouts);
    // As a scheduler lists them: by priority; and as a hostile one repeats
    // them, or sends what is no job number.
    readNumbers(pages, {9, 2, 14, 5, 2, 0, -5, 11, 1, 14, 7});
    EXPECT_TRUE(pages.more());
    EXPECT_EQ(askedIds(pages), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(pages.takenRefusal(), IPP_STATUS_ERROR_NOT_FOUND);
    EXPECT_EQ(answerPage(pages, {1, 2, 5}), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(askedIds(pages), (std::vector<int>{7, 9, 11}));
    EXPECT_EQ(answerPage(pages, {7, 9, 11}), (std::vector<int>{7, 9, 11}));
    EXPECT_EQ(askedIds(pages), (std::vector<int>{14}));
    EXPECT_EQ(answerPage(pages, {14}), (std::vector<int>{14}));
    EXPECT_FALSE(pages.more());
}

TEST_F(Pages, AJobIsTakenOnlyFromItsOwnPageAndOnlyOnce)
{
    JobPages pages(kTimeouts);
    readNumbers(pages, {1, 2, 3, 4, 5});
    // A page that repeats a job, and shows one it was not asked for (an
    // earlier one, a later one, one of no number).
    EXPECT_EQ(answerPage(pages, {2, 2, 2, 4, 1, 0, 3, 1}), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(askedIds(pages), (std::vector<int>{4, 5}));
    // The same page again adds nothing it showed before.
    EXPECT_EQ(answerPage(pages, {4, 4, 1, 2, 3, 5, 5}), (std::vector<int>{4, 5}));
    EXPECT_FALSE(pages.more());
}

TEST_F(Pages, NoHeldJobNoPage)
{
    for (ipp_tag_t tag : {IPP_TAG_INTEGER, IPP_TAG_ENUM}) {
        JobPages pages(kTimeouts);
        // A job-id under another tag is no job number.
        readNumbers(pages, tag == IPP_TAG_INTEGER ? std::vector<int>{} : std::vector<int>{4}, tag);
        EXPECT_FALSE(pages.more()) << tag;
    }
}

TEST_F(Pages, APageNamingAJobNowGoneIsAskedAgainInHalvesWithoutIt)
{
    JobPages pages(kTimeouts);
    readNumbers(pages, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(askedIds(pages), (std::vector<int>{1, 2, 3}));
    // Job 2 was removed after the numbers were read.
    pages.refused();
    EXPECT_EQ(askedIds(pages), (std::vector<int>{1, 2}));
    pages.refused();
    EXPECT_EQ(askedIds(pages), (std::vector<int>{1}));
    EXPECT_EQ(answerPage(pages, {1}), (std::vector<int>{1}));
    EXPECT_EQ(askedIds(pages), (std::vector<int>{2, 3, 4}));
    pages.refused();
    EXPECT_EQ(askedIds(pages), (std::vector<int>{2, 3}));
    pages.refused();
    EXPECT_EQ(askedIds(pages), (std::vector<int>{2}));
    pages.refused(); // the job of the page is gone: left out
    EXPECT_EQ(askedIds(pages), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(answerPage(pages, {3, 4, 5}), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(askedIds(pages), (std::vector<int>{6}));
    pages.refused();
    EXPECT_FALSE(pages.more());
}

TEST(JobPages, OnlyTheTestsLowerThePageSize)
{
    std::vector<int> many;
    for (int id = 1; id <= JobPages::kPageJobs + 1; ++id)
        many.push_back(id);
    for (const char *value : {"3", "0", "-2", "3x", "501"}) {
        ::setenv("PRINTSERVER_TEST_PAGE_JOBS", value, 1);
        JobPages pages(kTimeouts);
        readNumbers(pages, many);
        const std::size_t expected = std::string(value) == "3" ? 3 : JobPages::kPageJobs;
        EXPECT_EQ(askedIds(pages).size(), expected) << value;
    }
    ::unsetenv("PRINTSERVER_TEST_PAGE_JOBS");
}

} // namespace
