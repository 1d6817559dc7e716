// The table writer: one row under each choice of style, so that a program's
// table differs from the other's only by the data it passes in. Columns of
// other characters are display_test's and the programs' table tests'.
#include <terminal/table.h>

#include <gtest/gtest.h>

#include <optional>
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

struct NarrowCase
{
    const char *what;
    int columns;
    std::optional<std::vector<int>> widths;
};

// Widths 4, 10 and 12 take 30 columns; the third gives up width first,
// down to 6, then the second, down to 5.
class Narrowed : public testing::TestWithParam<NarrowCase>
{};

TEST_P(Narrowed, GivesUpWidthInTurn)
{
    const NarrowCase &c = GetParam();
    const std::optional<std::vector<int>> widths =
        terminal::narrowedWidths({4, 10, 12}, {{2, 6}, {1, 5}}, c.columns);
    EXPECT_EQ(widths, c.widths) << c.what;
    if (widths) {
        EXPECT_LE(terminal::lineColumns(*widths), c.columns) << c.what;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, Narrowed,
    testing::Values(
        NarrowCase{"wide enough", 31, std::vector<int>{4, 10, 12}},
        NarrowCase{"just wide enough", 30, std::vector<int>{4, 10, 12}},
        NarrowCase{"the first narrows", 27, std::vector<int>{4, 10, 9}},
        NarrowCase{"to its minimum", 24, std::vector<int>{4, 10, 6}},
        NarrowCase{"then the next", 22, std::vector<int>{4, 8, 6}},
        NarrowCase{"both at their minimums", 19, std::vector<int>{4, 5, 6}},
        NarrowCase{"narrower than that", 18, std::nullopt}));
// clang-format on

TEST(Table, LineColumnsCountTheSeparators)
{
    const terminal::TableLayout layout = {{3, 0, 5}, {}, {}};
    EXPECT_EQ(terminal::lineColumns(layout.widths),
              static_cast<int>(terminal::borderLine(layout).size()));
}

} // namespace
