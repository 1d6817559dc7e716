// The table writer: one row under each choice of style, so that a program's
// table differs from the other's only by the data it passes in. Columns of
// other characters are display_test's and the programs' table tests'.
#include <terminal/table.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct StyleCase
{
    const char *what;
    terminal::TableStyle style;
    std::vector<std::string> cells;
    std::string line;
};

// Widths 6 and 5; the first column is never cut.
class Style : public testing::TestWithParam<StyleCase>
{};

TEST_P(Style, DrawsTheRowAsItsDataSays)
{
    const StyleCase &c = GetParam();
    const terminal::TableLayout layout = {{6, 5}, {0}, c.style};
    EXPECT_EQ(terminal::rowLine(layout, c.cells), c.line) << c.what;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, Style,
    testing::Values(
        StyleCase{"fits", {1, true, false}, {"1", "ab"}, "| 1    | ab  |"},
        StyleCase{"one blank after a cut", {1, true, false}, {"1", "abcdef"}, "| 1    | abc |"},
        StyleCase{"two blanks after a cut", {2, false, true}, {"1", "abcdef"}, "| 1    | ab  |"},
        StyleCase{"a full uncut cell keeps its blank", {1, true, false}, {"12345", "a"},
                  "| 12345 | a   |"},
        StyleCase{"or meets its separator", {2, false, true}, {"12345", "a"}, "| 12345| a   |"},
        StyleCase{"later separators move", {1, true, false}, {"1234567", "a"},
                  "| 1234567 | a   |"},
        StyleCase{"or return", {2, false, true}, {"1234567", "a"}, "| 1234567| a |"},
        StyleCase{"the next cell gives up room it needs", {2, false, true}, {"1234567", "abcde"},
                  "| 1234567|   |"},
        StyleCase{"cells beyond the widths are never cut", {1, true, false},
                  {"1", "ab", "extra"}, "| 1    | ab  | extra |"}));
// clang-format on

TEST(Table, BordersAndHeadersFollowTheWidths)
{
    const terminal::TableLayout layout = {{3, 0}, {}, {}};
    EXPECT_EQ(terminal::borderLine(layout), "+---+-+");
    // A header is never cut.
    EXPECT_EQ(terminal::headerLine(layout, {"Name", "B"}), "| Name | B |");
    EXPECT_EQ(terminal::rowLine(layout, {"Name", "B"}), "| N | B |");
}

} // namespace
