// The lines of the job table: widths, padding and cutting by characters,
// wider headers, extra cells and untrusted text.
#include <sealprint/console/JobTable.h>
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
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
    }
};

const testing::Environment *const utf8_ctype = testing::AddGlobalTestEnvironment(new Utf8Ctype);

TEST(JobTable, StandardTable)
{
    QList<int> widths = JobTable::standardWidths();
    EXPECT_EQ(
        JobTable::borderLine(widths),
        u("+----------+------------------------------+------------------------------------------"
          "+-------------+"));
    EXPECT_EQ(JobTable::borderLine(widths).size(), 100);
    EXPECT_EQ(
        JobTable::headerLine(widths, {u("Job ID"), u("Owner"), u("Name"), u("Total Size")}),
        u("| Job ID   | Owner                        | Name                                     "
          "| Total Size  |"));
    EXPECT_EQ(
        JobTable::rowLine(widths, {u("17"), u("operator"), u("report-2021-final.odt"), u("10240")}),
        u("| 17       | operator                     | report-2021-final.odt                    "
          "| 10240       |"));
    EXPECT_EQ(widths, JobTable::standardWidths());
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
    QList<int> widths{c.width};
    EXPECT_EQ(JobTable::rowLine(widths, {u(c.text)}), u("|") + u(c.cell) + u("|"));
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
    QList<int> widths = JobTable::standardWidths();
    EXPECT_EQ(JobTable::rowLine(widths, {u(GetParam().id), u("alice"), u("a.pdf"), u("12")},
                                {JobTable::kJobIdColumn}),
              u(GetParam().line));
    EXPECT_EQ(widths, JobTable::standardWidths());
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
    QList<int> widths{8, 3};
    EXPECT_EQ(JobTable::headerLine(widths, {u("\xe6\x97\xa5\xe6\x9c\xac"), u("B")}),
              u("| \xe6\x97\xa5\xe6\x9c\xac   | B |"));
}

TEST(JobTable, SizeIsNeverCut)
{
    QList<int> widths = JobTable::standardWidths();
    JobInfo job;
    job.id = 7;
    job.owner = u("alice");
    job.name = u("disk.img");
    job.size = Q_INT64_C(107374182400); // 100 GiB
    EXPECT_EQ(
        JobTable::jobRow(widths, job, u("<hidden>")),
        u("| 7        | alice                        | disk.img                                 "
          "| 107374182400 |"));
    EXPECT_EQ(widths, JobTable::standardWidths());
}

TEST(JobTable, OnlyTheWholeColumnKeepsItsLength)
{
    QList<int> widths{4, 4};
    EXPECT_EQ(JobTable::rowLine(widths, {u("12345"), u("abcde")}, {0}), u("| 12345 | ab |"));
    EXPECT_EQ(JobTable::rowLine(widths, {u("12345"), u("abcde")}, {1}), u("| 12 | abcde |"));
}

TEST(JobTable, WideHeaderIsNotCutAndPushesLaterSeparators)
{
    QList<int> widths{10, 5};
    EXPECT_EQ(JobTable::headerLine(widths, {u("Auftragsnummer"), u("B")}),
              u("| Auftragsnummer | B   |"));
    EXPECT_EQ(JobTable::borderLine(widths), u("+----------+-----+"));
}

TEST(JobTable, ExtraCellsGetWidthZero)
{
    QList<int> widths{4};
    EXPECT_EQ(JobTable::headerLine(widths, {u("A"), u("Extra")}), u("| A  | Extra |"));
    EXPECT_EQ(widths, (QList<int>{4, 0}));
    EXPECT_EQ(JobTable::rowLine(widths, {u("1"), u("2"), u("third")}), u("| 1  | 2 | third |"));
    EXPECT_EQ(widths, (QList<int>{4, 0, 0}));
    EXPECT_EQ(JobTable::borderLine(widths), u("+----+-+-+"));
}

} // namespace
