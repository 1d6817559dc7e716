/*
 * Pins down which texts count as unlabelled by giving both overloads of labelNeedsMarking the same
 * table. Separate tests cover what the table cannot hold: a null pointer and a text with a NUL
 * inside.
 */
#include <printserver/printserver.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct LabelCase
{
    // Must not be null, since the test also builds a string_view from it.
    const char *label;
    bool needsMarking;
};

class LabelNeedsMarking : public ::testing::TestWithParam<LabelCase>
{};

TEST_P(LabelNeedsMarking, WholeStringCaseSensitive)
{
    const LabelCase &c = GetParam();
    EXPECT_EQ(printserver::labelNeedsMarking(c.label), c.needsMarking);
    EXPECT_EQ(printserver::labelNeedsMarking(std::string_view(c.label)), c.needsMarking);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Labels, LabelNeedsMarking,
    ::testing::Values(LabelCase{"", false}, LabelCase{"0:0", false},
                      LabelCase{"0:0:0x0:0x0!:", false}, LabelCase{"0:0 ", true},
                      LabelCase{" 0:0", true}, LabelCase{"0:0:0X0:0X0!:", true},
                      LabelCase{"0:0:0x0:0x0!", true}, LabelCase{"0:1", true},
                      LabelCase{"SECRET:1", true}));
// clang-format on

TEST(LabelNeedsMarking, NullLabelIsEmpty)
{
    EXPECT_FALSE(printserver::labelNeedsMarking(static_cast<const char *>(nullptr)));
}

// The length 5 keeps the NUL and the "x" in the view. Read as a C string, the same bytes would end
// after "0:0" and count as unlabelled.
TEST(LabelNeedsMarking, EmbeddedNulIsNotUnlabelled)
{
    // A server can send bytes after a NUL; only the exact texts count.
    EXPECT_TRUE(printserver::labelNeedsMarking(std::string_view("0:0\0x", 5)));
}

} // namespace
