// Which held jobs wait for marking, which for printing, which derive from a
// marked job; and the look-up of one job by its number.
#include <sealprint/client/JobList.h>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

JobInfo job(int id, int state, const char *label, bool marked, int origin = 0)
{
    JobInfo info;
    info.id = id;
    info.state = state;
    info.macLabel = QString::fromUtf8(label);
    info.marked = marked;
    info.originJobId = origin;
    return info;
}

struct LabelCase
{
    int state;
    const char *label;
    bool marked;
    bool waitsForMarking;
    bool waitsForPrinting;
};

class LabelRules : public testing::TestWithParam<LabelCase>
{};

TEST_P(LabelRules, SelectHeldJobsByLabelAndMark)
{
    const LabelCase c = GetParam();
    const JobList jobs{job(1, c.state, c.label, c.marked)};
    EXPECT_EQ(filterJobs(jobs, JobFilter::WaitingForMarking).size(), c.waitsForMarking ? 1 : 0);
    EXPECT_EQ(filterJobs(jobs, JobFilter::WaitingForPrinting).size(), c.waitsForPrinting ? 1 : 0);
}

// The rule itself is printserver's (jobs_test); here only that each kind
// asks it.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, LabelRules,
    testing::Values(LabelCase{4, "SECRET:1", false, true, false},
                    LabelCase{4, "SECRET:1", true, false, true},
                    LabelCase{4, "0:0", false, false, true},
                    LabelCase{5, "0:0", false, false, false}));
// clang-format on

TEST(FilterJobs, DerivedFromSelectsHeldJobsOfThatOriginInOrder)
{
    const JobList jobs{job(13, 4, "S", false, 10), job(11, 4, "S", false, 99),
                       job(12, 4, "0:0", true, 10), job(14, 3, "S", false, 10),
                       job(15, 4, "S", false, 10)};
    const JobList derived = filterJobs(jobs, JobFilter::DerivedFrom, 10);
    ASSERT_EQ(derived.size(), 3);
    EXPECT_EQ(derived.at(0).id, 13);
    EXPECT_EQ(derived.at(1).id, 12);
    EXPECT_EQ(derived.at(2).id, 15);
}

TEST(FilterJobs, KeepsTheOrderAndAnUnknownKindSelectsNothing)
{
    const JobList jobs{job(3, 4, "S", false), job(1, 4, "S", false), job(2, 4, "S", false)};
    const JobList selected = filterJobs(jobs, JobFilter::WaitingForMarking);
    ASSERT_EQ(selected.size(), 3);
    EXPECT_EQ(selected.at(0).id, 3);
    EXPECT_EQ(selected.at(2).id, 2);
    EXPECT_TRUE(filterJobs(jobs, static_cast<JobFilter>(7)).isEmpty());
    EXPECT_TRUE(filterJobs(JobList(), JobFilter::WaitingForPrinting).isEmpty());
}

TEST(FindJob, GivesTheFirstMatchOrNone)
{
    JobInfo first = job(42, 4, "A", false);
    first.name = QStringLiteral("first");
    JobInfo second = job(42, 4, "B", false);
    second.name = QStringLiteral("second");
    const JobList jobs{job(1, 4, "", false), first, second};

    const std::optional<JobInfo> found = findJob(jobs, 42);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("first"));

    EXPECT_FALSE(findJob(jobs, 43));
    EXPECT_FALSE(findJob(JobList(), 1));
    // A record the server sent without a number is no job to act on.
    EXPECT_FALSE(findJob(jobs, -1));
}

} // namespace
