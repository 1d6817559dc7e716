// The job rules both programs read the server's answers by.
#include <printserver/jobs.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace printserver {

// For the failure messages of the tables.
std::ostream &operator<<(std::ostream &out, JobField field)
{
    // Prints the enumerator's position, so None reads "JobField 0" and Id "JobField 1"; inserting
    // a field shifts the numbers after it.
    return out << "JobField " << static_cast<int>(field);
}

// Stands in the namespace of JobWait because GoogleTest finds the operator through the type of the
// argument.
std::ostream &operator<<(std::ostream &out, JobWait wait)
{
    // Indexed by the enumerator's value, so the order must follow JobWait: None 0, Printing 1,
    // Marking 2. An enumerator added there needs its name here, or the index runs past the end.
    static const char *const kNames[] = {"None", "Printing", "Marking"};
    return out << kNames[static_cast<int>(wait)];
}

} // namespace printserver

namespace {

using printserver::JobField;
using printserver::JobWait;

// An attribute as it might arrive and the field it must fill; None is expected for a pair that
// must be refused.
struct FieldCase
{
    // Null in the last row, which checks that a missing name is answered before any comparison.
    const char *name;
    ipp_tag_t tag;
    JobField field;
};

// Holds no state of its own. Each row runs as a separate test, so one wrong pair does not hide the
// others.
class JobFields : public ::testing::TestWithParam<FieldCase>
{};

// A matching name is not enough: "job-id" under IPP_TAG_TEXT must give None, because the table
// lists that name with the integer tag only.
TEST_P(JobFields, NameAndValueTagMustBothMatch)
{
    const FieldCase &c = GetParam();
    EXPECT_EQ(printserver::jobField(c.name, c.tag), c.field)
        << (c.name ? c.name : "(no name)") << " " << ippTagString(c.tag);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Attributes, JobFields,
    ::testing::Values(
        // The server's pairs.
        FieldCase{"job-id", IPP_TAG_INTEGER, JobField::Id},
        FieldCase{"job-k-octets", IPP_TAG_INTEGER, JobField::KOctets},
        FieldCase{"job-state", IPP_TAG_ENUM, JobField::State},
        FieldCase{"copies", IPP_TAG_INTEGER, JobField::Copies},
        FieldCase{"job-name", IPP_TAG_NAME, JobField::Name},
        FieldCase{"job-name", IPP_TAG_NAMELANG, JobField::Name},
        FieldCase{"job-originating-user-name", IPP_TAG_NAME, JobField::OriginatingUserName},
        FieldCase{"mac-job-mac", IPP_TAG_TEXTLANG, JobField::MacJobMac},
        FieldCase{"mac-job-marked", IPP_TAG_BOOLEAN, JobField::MacJobMarked},
        FieldCase{"mac-job-origin", IPP_TAG_INTEGER, JobField::MacJobOrigin},
        FieldCase{"mac-inv-num", IPP_TAG_TEXT, JobField::MacInvNum},
        FieldCase{"mac-owner-phone", IPP_TAG_TEXT, JobField::MacOwnerPhone},
        FieldCase{"mac-workplace-id", IPP_TAG_TEXT, JobField::MacWorkplaceId},
        FieldCase{"mac-distribution", IPP_TAG_TEXT, JobField::MacDistribution},
        // The right name under another tag.
        FieldCase{"job-id", IPP_TAG_TEXT, JobField::None},
        FieldCase{"job-state", IPP_TAG_INTEGER, JobField::None},
        FieldCase{"mac-job-mac", IPP_TAG_TEXT, JobField::None},
        FieldCase{"job-name", IPP_TAG_TEXT, JobField::None},
        FieldCase{"mac-inv-num", IPP_TAG_TEXTLANG, JobField::None},
        FieldCase{"job-k-octets", IPP_TAG_KEYWORD, JobField::None},
        FieldCase{"mac-job-marked", IPP_TAG_INTEGER, JobField::None},
        FieldCase{"copies", IPP_TAG_NOVALUE, JobField::None},
        // Names that are not quite the server's.
        FieldCase{"job-name-extra", IPP_TAG_NAME, JobField::None},
        FieldCase{"JOB-ID", IPP_TAG_INTEGER, JobField::None},
        FieldCase{"", IPP_TAG_INTEGER, JobField::None},
        FieldCase{nullptr, IPP_TAG_INTEGER, JobField::None}));
// clang-format on

TEST(HeldJobWait, HeldJobsWaitForExactlyOneOfTheTwo)
{
    // State 4 is kJobStateHeld. The rows with another state expect None whatever the label and the
    // mark say, so the state must be tested before the label.
    struct
    {
        int state;
        // Null can go only to the pointer overload; the loop leaves the string_view overload out
        // for such a row.
        const char *label;
        bool marked;
        JobWait wait;
    } cases[] = {
        // Held jobs without a label to mark.
        {4, nullptr, false, JobWait::Printing},
        {4, "", false, JobWait::Printing},
        {4, "0:0", false, JobWait::Printing},
        {4, "0:0", true, JobWait::Printing},
        {4, "0:0:0x0:0x0!:", false, JobWait::Printing}, // not only "0:0"
        {4, "0:0:0x0:0x0!:", true, JobWait::Printing},
        // Held jobs with a label: marking first, then printing.
        {4, "SECRET:1", false, JobWait::Marking},
        {4, "SECRET:1", true, JobWait::Printing},
        {4, "0:0 ", false, JobWait::Marking},          // whole-string comparison
        {4, "0:0:0X0:0X0!:", false, JobWait::Marking}, // case-sensitive
        // Any other state: never listed.
        {3, "SECRET:1", false, JobWait::None},
        {5, nullptr, false, JobWait::None},
        {5, "0:0", false, JobWait::None},
        {9, "SECRET:1", true, JobWait::None},
        {0, nullptr, false, JobWait::None},
        {0, "", false, JobWait::None},
    };
    // The rows share one test, and EXPECT_EQ lets the loop go on after a mismatch, so one run
    // reports every wrong row.
    for (const auto &c : cases) {
        // Tells the rows apart in a failure: state 4 with a marked "SECRET:1" reads "4 SECRET:1
        // marked". A null label is replaced because it must not be appended to a std::string.
        const std::string what = std::to_string(c.state) + " " + (c.label ? c.label : "(none)") +
                                 (c.marked ? " marked" : "");
        // The label is a const char pointer here, so this calls the overload that accepts null.
        EXPECT_EQ(printserver::heldJobWait(c.state, c.marked, c.label), c.wait) << what;
        if (c.label) {
            // The explicit view selects the other overload, which must agree with the first for
            // the same text.
            EXPECT_EQ(printserver::heldJobWait(c.state, c.marked, std::string_view(c.label)),
                      c.wait)
                << what;
        }
    }
}

// The marked job is number 10 throughout, so only the state and the origin vary. The first row
// alone meets both conditions; each later one breaks one of them.
TEST(DerivedFrom, HeldJobsWhoseOriginIsTheMarkedJob)
{
    struct
    {
        int state;
        int origin;
        bool derived;
    } cases[] = {
        // clang-format off
        {4, 10, true},
        {4, 11, false}, // derived from another job
        {4, 0, false},  // no origin
        {3, 10, false}, // pending: no longer held
        {5, 10, false},
        {9, 10, false},
        {0, 10, false}, // no state at all
        // clang-format on
    };
    for (const auto &c : cases)
        EXPECT_EQ(printserver::derivedFrom(c.state, c.origin, 10), c.derived)
            << c.state << " " << c.origin;
}

} // namespace
