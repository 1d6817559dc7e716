// The lines of the job table: widths, padding and cutting by characters,
// wider headers, extra cells and untrusted text.
#include <sealprint/console/Console.h>
#include <sealprint/console/JobTable.h>
#include "QtPrinters.h"

#include <terminal/display.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A line as the terminal gets it, here in UTF-8.
QByteArray b(const char *utf8)
{
    return QByteArray(utf8);
}

// Widths are the columns of the locale's terminal: these tests count them
// as a UTF-8 terminal does.
class Utf8Ctype : public testing::Environment
{
public:
    void SetUp() override
    {
        if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
            FAIL() << "the locale C.UTF-8 is not installed";
        Console::useLocaleEncoding();
    }
};

const testing::Environment *const utf8_ctype = testing::AddGlobalTestEnvironment(new Utf8Ctype);

TEST(JobTable, StandardTable)
{
    terminal::TableLayout layout = JobTable::standardLayout();
    EXPECT_EQ(layout.widths, (std::vector<int>{10, 30, 42, 13}));
    EXPECT_EQ(
        JobTable::borderLine(layout),
        b("+----------+------------------------------+------------------------------------------"
          "+-------------+"));
    EXPECT_EQ(JobTable::borderLine(layout).size(), 100);
    EXPECT_EQ(
        JobTable::headerLine(layout, {u("Job ID"), u("Owner"), u("Name"), u("Total Size")}),
        b("| Job ID   | Owner                        | Name                                     "
          "| Total Size  |"));
    EXPECT_EQ(
        JobTable::rowLine(layout, {u("17"), u("operator"), u("report-2021-final.odt"), u("10240")}),
        b("| 17       | operator                     | report-2021-final.odt                    "
          "| 10240       |"));
    EXPECT_EQ(layout.widths, JobTable::standardLayout().widths);
}

struct CellCase
{
    const char *text;
    int width;
    const char *cell; // between the separators
};

class RowCell : public testing::TestWithParam<CellCase>
{};

TEST_P(RowCell, IsPaddedOrCutToItsWidth)
{
    const CellCase c = GetParam();
    terminal::TableLayout layout = JobTable::layout({c.width});
    EXPECT_EQ(JobTable::rowLine(layout, {u(c.text)}), b("|") + b(c.cell) + b("|"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, RowCell,
    testing::Values(
        CellCase{"12345678", 10, " 12345678 "},  // w - 2 characters fill the cell
        CellCase{"123456789", 10, " 12345678 "}, // longer ones are cut
        CellCase{"", 10, "          "},
        CellCase{"x", 1, " "},
        CellCase{"abc", 0, " abc "},   // no width: neither padded nor cut
        CellCase{"abc", -3, " abc "},
        // Counted by characters, not bytes.
        CellCase{"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", 8, " \xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd   "},
        CellCase{"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xb2", 6,
                 " \xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd "},
        CellCase{"M\xc3\xbcller", 30, " M\xc3\xbcller                       "},
        // A cut never leaves half of a surrogate pair (nor of a wide character).
        CellCase{"ab\xf0\x9f\x98\x80z", 5, " ab  "},
        CellCase{"a\xf0\x9f\x98\x80z", 5, " a\xf0\x9f\x98\x80 "},
        // Control characters are shown, never sent to the terminal.
        CellCase{"\x1b[31mred\x07\r\n", 20, " ?[31mred???        "},
        CellCase{"a\x7f" "b\xc2\x9b" "c\xc2\x85", 10, " a?b?c?   "},
        CellCase{"\xc2\xa0x", 5, " \xc2\xa0x  "})); // U+00A0 is no control character

struct JobNumberCase {
    const char *id;
    const char *line;
};
// clang-format on

class JobNumber : public testing::TestWithParam<JobNumberCase>
{};

// Cut short, a job number would name another job; only this row's later
// separators move, the widths stay those of the other rows.
TEST_P(JobNumber, IsNeverCut)
{
    terminal::TableLayout layout = JobTable::standardLayout();
    EXPECT_EQ(JobTable::rowLine(layout, {u(GetParam().id), u("alice"), u("a.pdf"), u("12")}),
              b(GetParam().line));
    EXPECT_EQ(layout.widths, JobTable::standardLayout().widths);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, JobNumber,
    testing::Values(
        JobNumberCase{"12345678", "| 12345678 | alice                        "
                                  "| a.pdf                                    | 12          |"},
        JobNumberCase{"123456789", "| 123456789 | alice                        "
                                   "| a.pdf                                    | 12          |"},
        JobNumberCase{"2147483647", "| 2147483647 | alice                        "
                                    "| a.pdf                                    | 12          |"},
        JobNumberCase{"-2147483648", "| -2147483648 | alice                        "
                                     "| a.pdf                                    | 12          |"}));
// clang-format on

// Wide characters take two columns, combining marks none.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Columns, RowCell,
    testing::Values(
        CellCase{"\xe6\x97\xa5\xe6\x9c\xac", 10, " \xe6\x97\xa5\xe6\x9c\xac     "},  // 日本
        // 日本語の文書: the first 8 columns of 12.
        CellCase{"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe6\x9b\xb8", 10,
                 " \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae "},
        // One column left: the wide character does not fit, a blank does.
        CellCase{"ab\xe6\x97\xa5", 5, " ab  "},
        CellCase{"a\xe6\x97\xa5", 5, " a\xe6\x97\xa5 "},
        // José with a combining accent is four columns.
        CellCase{"Jose\xcc\x81", 8, " Jose\xcc\x81   "},
        CellCase{"Jose\xcc\x81xyz", 6, " Jose\xcc\x81 "}));
// clang-format on

TEST(JobTable, HeaderIsPaddedByColumns)
{
    terminal::TableLayout layout = JobTable::layout({8, 3});
    EXPECT_EQ(JobTable::headerLine(layout, {u("\xe6\x97\xa5\xe6\x9c\xac"), u("B")}),
              b("| \xe6\x97\xa5\xe6\x9c\xac   | B |"));
}

TEST(JobTable, SizeIsNeverCut)
{
    const terminal::TableLayout layout = JobTable::standardLayout();
    JobInfo job;
    job.id = 7;
    job.owner = u("alice");
    job.name = u("disk.img");
    job.size = Q_INT64_C(107374182400); // 100 GiB
    EXPECT_EQ(
        JobTable::jobRow(layout, job, b("<hidden>")),
        b("| 7        | alice                        | disk.img                                 "
          "| 107374182400 |"));
}

TEST(JobTable, OnlyTheWholeColumnKeepsItsLength)
{
    terminal::TableLayout first = JobTable::layout({4, 4}, {0});
    EXPECT_EQ(JobTable::rowLine(first, {u("12345"), u("abcde")}), b("| 12345 | ab |"));
    terminal::TableLayout second = JobTable::layout({4, 4}, {1});
    EXPECT_EQ(JobTable::rowLine(second, {u("12345"), u("abcde")}), b("| 12 | abcde |"));
}

TEST(JobTable, WideHeaderIsNotCutAndPushesLaterSeparators)
{
    terminal::TableLayout layout = JobTable::layout({10, 5});
    EXPECT_EQ(JobTable::headerLine(layout, {u("Auftragsnummer"), u("B")}),
              b("| Auftragsnummer | B   |"));
    EXPECT_EQ(JobTable::borderLine(layout), b("+----------+-----+"));
}

TEST(JobTable, ExtraCellsGetWidthZero)
{
    terminal::TableLayout layout = JobTable::layout({4});
    EXPECT_EQ(JobTable::headerLine(layout, {u("A"), u("Extra")}), b("| A  | Extra |"));
    EXPECT_EQ(layout.widths, (std::vector<int>{4, 0}));
    EXPECT_EQ(JobTable::rowLine(layout, {u("1"), u("2"), u("third")}), b("| 1  | 2 | third |"));
    EXPECT_EQ(layout.widths, (std::vector<int>{4, 0, 0}));
    EXPECT_EQ(JobTable::borderLine(layout), b("+----+-+-+"));
}

struct FitCase
{
    int terminalColumns;
    std::vector<int> widths;
};

class Fitted : public testing::TestWithParam<FitCase>
{};

// The name column narrows first, then the owner column; a terminal too
// narrow even for that, or one that does not say, gets the whole table.
TEST_P(Fitted, NarrowsNameThenOwner)
{
    EXPECT_EQ(JobTable::fittedLayout(GetParam().terminalColumns).widths, GetParam().widths);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Fitted,
    testing::Values(FitCase{0, {10, 30, 42, 13}}, FitCase{132, {10, 30, 42, 13}},
                    FitCase{100, {10, 30, 42, 13}}, FitCase{99, {10, 30, 41, 13}},
                    FitCase{80, {10, 30, 22, 13}}, FitCase{78, {10, 30, 20, 13}},
                    FitCase{70, {10, 22, 20, 13}}, FitCase{64, {10, 16, 20, 13}},
                    FitCase{63, {10, 30, 42, 13}}, FitCase{40, {10, 30, 42, 13}}));

// Every line of a table fitted to 80 columns takes at most 80 of them,
// wide characters counted by their columns.
TEST(JobTable, FittedTableTakesAtMostTheTerminalsColumns)
{
    JobInfo wide;
    wide.id = 17;
    wide.owner = u("\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e"
                   "\xe3\x81\xa8\xe8\x8a\xb1\xe5\xad\x90\xe3\x81\xa8"
                   "\xe6\xac\xa1\xe9\x83\x8e"); // 山田太郎と花子と次郎: 20 columns
    wide.name = u("\xe5\xa0\xb1\xe5\x91\x8a\xe6\x9b\xb8").repeated(5); // 報告書, 30 columns
    wide.size = 10240;
    JobInfo plain;
    plain.id = 18;
    plain.owner = u("a-rather-long-owner-name-of-forty-letters");
    plain.name = QString(QLatin1Char('n')).repeated(60);
    plain.size = 1024;
    Console::LineBlock lines;
    JobTable::appendTable(lines, JobTable::fittedLayout(80), {wide, plain},
                          {u("Job ID"), u("Owner"), u("Name"), u("Total Size")}, u("<hidden>"));
    std::FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    lines.writeTo(out);
    std::rewind(out);
    char line[512];
    int count = 0;
    while (std::fgets(line, sizeof line, out)) {
        std::string text(line);
        text.pop_back();
        EXPECT_EQ(terminal::textColumns(text), 80u) << text;
        ++count;
    }
    std::fclose(out);
    EXPECT_EQ(count, 6);
}

} // namespace
