/*
 * Checks value_fits, which decides whether libcups would read a text, given for an attribute of
 * some IPP type, as it was written. One parameterised test takes its cases from a table of text,
 * type and expected answer. The cases share no state, so rows can be added or reordered freely.
 */
#include <quillset/option_values.h>

#include <gtest/gtest.h>

namespace {

struct ValueCase
{
    const char *value;
    ipp_tag_t tag;
    // False for a text that would be lost or changed: "2147483648" is one above the largest 32-bit
    // integer, and the range "5-1" runs backwards.
    bool fits;
};

class ValueText : public ::testing::TestWithParam<ValueCase>
{};

TEST_P(ValueText, FitsOnlyWhatLibcupsReadsAsWritten)
{
    // By default gtest names the cases only by their index, so the message adds the text and the
    // type to find the row by.
    EXPECT_EQ(value_fits(GetParam().value, GetParam().tag), GetParam().fits)
        << GetParam().value << " as " << ippTagString(GetParam().tag);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Values, ValueText,
    ::testing::Values(
        // libcups reads integers with strtol: anything after the digits is lost.
        ValueCase{"42", IPP_TAG_INTEGER, true}, ValueCase{"-7", IPP_TAG_INTEGER, true},
        ValueCase{"+7", IPP_TAG_INTEGER, true}, ValueCase{"", IPP_TAG_INTEGER, false},
        ValueCase{"high", IPP_TAG_INTEGER, false}, ValueCase{"3x", IPP_TAG_INTEGER, false},
        ValueCase{" 3", IPP_TAG_INTEGER, false}, ValueCase{"2147483648", IPP_TAG_INTEGER, false},
        ValueCase{"4", IPP_TAG_ENUM, true}, ValueCase{"landscape", IPP_TAG_ENUM, false},
        // Everything but true, on and yes is false to libcups.
        ValueCase{"TRUE", IPP_TAG_BOOLEAN, true}, ValueCase{"off", IPP_TAG_BOOLEAN, true},
        ValueCase{"no", IPP_TAG_BOOLEAN, true}, ValueCase{"maybe", IPP_TAG_BOOLEAN, false},
        ValueCase{"1", IPP_TAG_BOOLEAN, false},
        ValueCase{"5", IPP_TAG_RANGE, true}, ValueCase{"1-5", IPP_TAG_RANGE, true},
        ValueCase{"-5", IPP_TAG_RANGE, true}, ValueCase{"5-", IPP_TAG_RANGE, true},
        ValueCase{"5-1", IPP_TAG_RANGE, false}, ValueCase{"1-x", IPP_TAG_RANGE, false},
        ValueCase{"a-b", IPP_TAG_RANGE, false}, ValueCase{"1:5", IPP_TAG_RANGE, false},
        ValueCase{"300", IPP_TAG_RESOLUTION, true}, ValueCase{"300dpi", IPP_TAG_RESOLUTION, true},
        ValueCase{"600x300DPCM", IPP_TAG_RESOLUTION, true},
        ValueCase{"300dpx", IPP_TAG_RESOLUTION, false},
        ValueCase{"x300", IPP_TAG_RESOLUTION, false},
        ValueCase{"600x", IPP_TAG_RESOLUTION, false},
        // No text becomes a dateTime; texts are taken as written.
        ValueCase{"2026-01-01", IPP_TAG_DATE, false},
        ValueCase{"any text at all", IPP_TAG_NAME, true},
        ValueCase{"23:59", IPP_TAG_KEYWORD, true}));
// clang-format on

} // namespace
