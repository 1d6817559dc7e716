#include <ippclient/job_pages.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using ippclient::JobPages;

const ippclient::Timeouts kTimeouts{3000};

struct Job
{
    int id;
    int priority;
};

// An answer with one job group for each job, in the order given; a job-id
// of another tag is no job number.
ipp_t *answerWith(const std::vector<Job> &jobs, ipp_tag_t tag = IPP_TAG_INTEGER)
{
    ipp_t *answer = ippNew();
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
                 "utf-8");
    ippAddInteger(answer, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", 99);
    for (const Job &job : jobs) {
        ippAddSeparator(answer);
        ippAddInteger(answer, IPP_TAG_JOB, tag, "job-id", job.id);
        ippAddString(answer, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, "report");
        ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-priority", job.priority);
    }
    return answer;
}

// The request the pages make of a Get-Jobs request that the program built.
ipp_t *nextRequest(const JobPages &pages)
{
    ipp_t *request = ippNew();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "job-id");
    pages.addTo(request);
    return request;
}

int integer(ipp_t *request, const char *name)
{
    ipp_attribute_t *attr = ippFindAttribute(request, name, IPP_TAG_INTEGER);
    return attr ? ippGetInteger(attr, 0) : -1;
}

// The numbers of an answer that the pages take, asking for each job as
// the programs do.
std::vector<int> takeFrom(JobPages &pages, const std::vector<Job> &shown)
{
    ipp_t *answer = answerWith(shown);
    EXPECT_TRUE(pages.read(answer));
    ippDelete(answer);
    std::vector<int> taken;
    for (const Job &job : shown) {
        if (pages.takes(job.id))
            taken.push_back(job.id);
    }
    return taken;
}

// A scheduler's list of the jobs not completed: by priority, then number.
class ActiveJobs
{
public:
    explicit ActiveJobs(std::vector<Job> jobs) : m_jobs(std::move(jobs))
    {
        sort();
    }
    void add(Job job)
    {
        m_jobs.push_back(job);
        sort();
    }
    void remove(int id)
    {
        m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(),
                                    [id](const Job &job) { return job.id == id; }),
                     m_jobs.end());
    }
    // The page that request asks for (first-index, limit).
    std::vector<Job> page(ipp_t *request) const
    {
        const auto first = static_cast<std::size_t>(std::max(1, integer(request, "first-index")));
        const auto limit = static_cast<std::size_t>(integer(request, "limit"));
        std::vector<Job> out;
        for (std::size_t i = first - 1; i < m_jobs.size() && out.size() < limit; ++i)
            out.push_back(m_jobs[i]);
        return out;
    }
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const Job &job : m_jobs)
            out.push_back(job.id);
        return out;
    }

private:
    void sort()
    {
        std::stable_sort(m_jobs.begin(), m_jobs.end(), [](const Job &a, const Job &b) {
            return a.priority != b.priority ? a.priority > b.priority : a.id < b.id;
        });
    }
    std::vector<Job> m_jobs;
};

// Lists the server's jobs page by page; between(n) runs before page n > 1
// is answered.
std::vector<int> listAll(ActiveJobs &server, const std::function<void(int)> &between = {})
{
    JobPages pages(kTimeouts);
    std::vector<int> listed;
    for (int n = 1; pages.more() && n < 100; ++n) {
        ipp_t *request = nextRequest(pages);
        if (between && n > 1)
            between(n);
        for (int id : takeFrom(pages, server.page(request)))
            listed.push_back(id);
        ippDelete(request);
    }
    EXPECT_FALSE(pages.more()) << "the listing ends";
    return listed;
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

TEST_F(Pages, TheDefaultListFromAPlaceInItEachPageBeginningAtTheLastJobOfThePageBefore)
{
    JobPages pages(kTimeouts);
    ipp_t *request = nextRequest(pages);
    // No which-jobs: the scheduler's default, the jobs not completed, which
    // it answers from its list of active jobs.
    EXPECT_EQ(ippFindAttribute(request, "which-jobs", IPP_TAG_ZERO), nullptr);
    EXPECT_EQ(ippFindAttribute(request, "job-ids", IPP_TAG_ZERO), nullptr);
    EXPECT_EQ(integer(request, "first-index"), 1);
    EXPECT_EQ(integer(request, "limit"), 3);
    // The program's requested attributes stay as they were.
    EXPECT_STREQ(ippGetString(ippFindAttribute(request, "requested-attributes", IPP_TAG_KEYWORD), 0,
                              nullptr),
                 "job-id");
    ippDelete(request);

    EXPECT_EQ(takeFrom(pages, {{4, 90}, {1, 50}, {2, 50}}), (std::vector<int>{4, 1, 2}));
    request = nextRequest(pages);
    EXPECT_EQ(integer(request, "first-index"), 3);
    ippDelete(request);
    EXPECT_EQ(takeFrom(pages, {{2, 50}, {3, 50}, {5, 10}}), (std::vector<int>{3, 5}));
    EXPECT_TRUE(pages.more());
    EXPECT_EQ(takeFrom(pages, {{5, 10}}), (std::vector<int>{}));
    EXPECT_FALSE(pages.more());
}

TEST_F(Pages, EveryJobThatStaysIsListedOnceInTheServersOrderWhateverChangesBetweenPages)
{
    const std::vector<Job> start = {{1, 50}, {2, 50}, {3, 90}, {4, 50}, {5, 10}, {6, 50},
                                    {7, 70}, {8, 50}, {9, 50}, {10, 1}, {11, 50}};
    struct Case
    {
        const char *what;
        std::function<void(ActiveJobs &, int)> between;
        std::vector<int> gone; // jobs removed meanwhile, which may or may not be listed
    };
    const std::vector<Case> cases = {
        {"nothing", [](ActiveJobs &, int) {}, {}},
        {"the job before the next page's first removed",
         [](ActiveJobs &s, int n) {
             if (n == 2)
                 s.remove(7);
         },
         {7}},
        {"the last job shown removed",
         [](ActiveJobs &s, int n) {
             if (n == 2)
                 s.remove(1);
         },
         {1}},
        {"every job shown so far removed",
         [](ActiveJobs &s, int n) {
             if (n == 3)
                 for (int id : {3, 7, 1, 2, 4})
                     s.remove(id);
         },
         {3, 7, 1, 2, 4}},
        {"jobs added before the place and after it",
         [](ActiveJobs &s, int n) {
             if (n == 2) {
                 s.add({12, 100});
                 s.add({13, 100});
                 s.add({14, 1});
             }
         },
         {}},
        {"a job removed before the place on every page",
         [](ActiveJobs &s, int n) {
             s.remove(std::vector<int>{0, 3, 7, 1, 2, 4, 6}[n % 7]);
         },
         {3, 7, 1, 2, 4, 6}},
    };
    for (const Case &c : cases) {
        ActiveJobs server(start);
        const std::vector<int> listed = listAll(server, [&](int n) { c.between(server, n); });
        // Each once, in the server's order: the order of a list of them all.
        std::vector<Job> all = start;
        for (int id : {12, 13, 14})
            all.push_back({id, id == 14 ? 1 : 100});
        std::vector<int> inOrder;
        for (int id : ActiveJobs(all).ids()) {
            if (std::find(listed.begin(), listed.end(), id) != listed.end())
                inOrder.push_back(id);
        }
        EXPECT_EQ(listed, inOrder) << c.what;
        // Every job there from the first page to the last is listed.
        for (const Job &job : start) {
            const bool gone = std::find(c.gone.begin(), c.gone.end(), job.id) != c.gone.end();
            if (!gone) {
                EXPECT_NE(std::find(listed.begin(), listed.end(), job.id), listed.end())
                    << c.what << ": job " << job.id;
            }
        }
    }
}

TEST_F(Pages, AHostileAnswerShowsEachNumberOnceAndNoneBelowOne)
{
    JobPages pages(kTimeouts);
    // Repeated jobs, numbers below 1, and one number under two priorities.
    EXPECT_EQ(takeFrom(pages, {{2, 50}, {2, 50}, {0, 50}, {-5, 50}, {3, 50}, {3, 40}}),
              (std::vector<int>{2, 3}));
    // A server that gives the same page whatever is asked: nothing again.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(takeFrom(pages, {{2, 50}, {2, 50}, {0, 50}, {-5, 50}, {3, 50}, {3, 40}}),
                  (std::vector<int>{}));
    // Jobs in an order other than the scheduler's are taken all the same.
    JobPages unordered(kTimeouts);
    EXPECT_EQ(takeFrom(unordered, {{9, 1}, {4, 90}, {1, 50}}), (std::vector<int>{9, 4, 1}));
    // A job-id under another tag is no job number.
    JobPages other(kTimeouts);
    ipp_t *answer = answerWith({{4, 50}}, IPP_TAG_ENUM);
    EXPECT_TRUE(other.read(answer));
    ippDelete(answer);
    EXPECT_FALSE(other.takes(4));
    EXPECT_FALSE(other.more());
}

TEST(JobPages, AListingOfMoreJobsThanItMayTakeEnds)
{
    JobPages pages(kTimeouts);
    std::vector<Job> page(JobPages::kPageJobs);
    int next = 1;
    bool read = true;
    std::size_t pagesRead = 0;
    while (read && pages.more()) {
        // Each page begins at the last job of the page before.
        page.front() = page.back();
        for (std::size_t i = pagesRead == 0 ? 0 : 1; i < page.size(); ++i)
            page[i] = {next++, 50};
        ipp_t *answer = answerWith(page);
        read = pages.read(answer);
        ippDelete(answer);
        ++pagesRead;
    }
    EXPECT_FALSE(read);
    EXPECT_FALSE(pages.more());
    EXPECT_GT(static_cast<std::size_t>(next), JobPages::kMostJobs);
    EXPECT_LT(static_cast<std::size_t>(next), JobPages::kMostJobs + JobPages::kPageJobs + 1);
}

TEST(JobPages, OnlyTheTestsLowerThePageSize)
{
    for (const char *value : {"3", "0", "-2", "3x", "501", "1"}) {
        ::setenv("PRINTSERVER_TEST_PAGE_JOBS", value, 1);
        JobPages pages(kTimeouts);
        ipp_t *request = nextRequest(pages);
        const std::string given(value);
        const int expected = given == "3" ? 3 : given == "1" ? 2 : JobPages::kPageJobs;
        EXPECT_EQ(integer(request, "limit"), expected) << value;
        ippDelete(request);
    }
    ::unsetenv("PRINTSERVER_TEST_PAGE_JOBS");
}

} // namespace
