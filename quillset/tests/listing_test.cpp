// The entry split of a Get-Jobs response and the rows of the job tables.
#include <quillset/job_entries.h>
#include <quillset/listing.h>
#include <terminal/display.h>
#include <terminal/table.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string row(const char *id, const char *owner, const char *name, const char *size)
{
    return terminal::rowLine(job_table_layout(), {id, owner, name, size});
}

std::string header(const char *id, const char *owner, const char *name, const char *size)
{
    return terminal::headerLine(job_table_layout(), {id, owner, name, size});
}

// The columns of the "|" separators of a line on the terminal.
std::vector<std::size_t> separators(const std::string &line)
{
    std::vector<std::size_t> positions;
    std::size_t columns = 0;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t n = terminal::characterBytes(line.data() + i, line.size() - i);
        if (line[i] == '|')
            positions.push_back(columns);
        columns += terminal::characterColumns(line.data() + i, n);
        i += n;
    }
    return positions;
}

const std::vector<std::size_t> kStandardSeparators = {0, 11, 42, 85, 99};

TEST(TableLine, HeaderWithStandardWidths)
{
    std::string line = header("Job ID", "Owner", "Name", "Total Size");
    EXPECT_EQ(line, "| Job ID   | Owner                        | Name                        "
                    "             | Total Size  |");
    EXPECT_EQ(separators(line), kStandardSeparators);
}

TEST(TableLine, LongHeadersAreNotCutAndPushOnlyTheNextSeparator)
{
    std::string line = header("Identifikationsnummer", "Owner", "Name", "Total Size");
    EXPECT_EQ(line.substr(0, 30), "| Identifikationsnummer| Owner");
    // The next cells pad only up to their own end positions.
    EXPECT_EQ(separators(line), (std::vector<std::size_t>{0, 23, 42, 85, 99}));

    std::string all_long(50, 'H');
    line = header(all_long.c_str(), all_long.c_str(), "N", "S");
    EXPECT_EQ(separators(line), (std::vector<std::size_t>{0, 52, 104, 107, 110}));
}

TEST(TableLine, RowCellsAreCutToTheirColumn)
{
    // Job numbers are never cut: a longer one moves only its own separator.
    struct
    {
        const char *id;
        std::string shown;
        std::size_t separator;
    } cases[] = {
        {"17", " 17       |", 11},
        {"12345678", " 12345678 |", 11},
        {"123456789", " 123456789|", 11},
        {"2147483647", " 2147483647|", 12},
        {"-2147483648", " -2147483648|", 13},
    };
    for (const auto &c : cases) {
        std::string line = row(c.id, "o", "n", "0");
        EXPECT_EQ(line.substr(1, c.shown.size()), c.shown) << c.id;
        EXPECT_EQ(separators(line), (std::vector<std::size_t>{0, c.separator, 42, 85, 99})) << c.id;
    }

    // Other cells of w - 1 or more characters keep w - 3 and two spaces.
    EXPECT_EQ(row("1", std::string(29, 'o').c_str(), "n", "0").substr(11, 32),
              "| " + std::string(27, 'o') + "  |");
    // Sizes of several GiB fit the 13-wide column; a longer one is never
    // cut either, it moves only the last separator.
    EXPECT_EQ(row("1", "o", "n", "4294967296").substr(86), " 4294967296  |");
    EXPECT_EQ(row("1", "o", "n", "107374182400").substr(86), " 107374182400|");
    EXPECT_EQ(row("1", "o", "n", "9223372036854774784").substr(86), " 9223372036854774784|");
}

TEST(TableLine, MultiByteTextsArePaddedAndCutByCharacters)
{
    std::string line = row("1", "Иванов", "Größe über 東京", "0");
    EXPECT_EQ(separators(line), kStandardSeparators);
    EXPECT_NE(line.find("| Иванов                       |"), std::string::npos);

    // 41 characters of two bytes each in a 42-wide column: the first 39
    // remain, and a cut never splits a character.
    std::string name;
    for (int i = 0; i < 41; i++)
        name += "ж";
    line = row("1", "o", name.c_str(), "0");
    EXPECT_EQ(separators(line), kStandardSeparators);
    std::string expected = " ";
    for (int i = 0; i < 39; i++)
        expected += "ж";
    EXPECT_NE(line.find(expected + "  |"), std::string::npos);
    EXPECT_EQ(line.find(expected + "ж"), std::string::npos);
}

TEST(TableLine, WideAndCombiningCharactersKeepTheColumns)
{
    // Two columns for each CJK character, none for a combining mark.
    std::string line = row("1", "Jose\xcc\x81", "日本語の文書.txt", "0");
    EXPECT_EQ(separators(line), kStandardSeparators) << line;
    EXPECT_NE(line.find("| Jose\xcc\x81                         |"), std::string::npos) << line;

    // 41 columns of text in a 42-wide column keep 39 at most: 19 wide
    // characters (38 columns), never half of the twentieth, and blanks.
    std::string name;
    for (int i = 0; i < 21; i++)
        name += "文";
    line = row("1", "o", name.c_str(), "0");
    EXPECT_EQ(separators(line), kStandardSeparators) << line;
    std::string kept = " ";
    for (int i = 0; i < 19; i++)
        kept += "文";
    EXPECT_NE(line.find("|" + kept + "   |"), std::string::npos) << line;
}

TEST(TableLine, TextsOfAnyLengthCannotOverrunTheLine)
{
    // A CUPS 2.4 scheduler stores names of 1,000 bytes and more.
    std::string owner(5000, 'o');
    std::string name(100000, 'n');
    std::string line = row("1", owner.c_str(), name.c_str(), "0");
    EXPECT_EQ(line.size(), 100u);
    EXPECT_EQ(separators(line), kStandardSeparators);
    EXPECT_EQ(line.substr(12, 31), " " + std::string(27, 'o') + "  |");
}

class JobRows : public testing::Test
{
protected:
    std::string print(const held_row &row)
    {
        testing::internal::CaptureStdout();
        print_table_row(row);
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(JobRows, HiddenOwnersAndNamesAndControlCharacters)
{
    held_row row = {17, 10240, "", ""};
    EXPECT_EQ(print(row), "| 17       | <hidden>                     | <hidden>                 "
                          "                | 10240       |\n");

    row.owner = "al\x1b]0;owned\x07ice";
    row.name = "report\njob-state=9\r\xc2\x9b"
               "2J";
    std::string line = print(row);
    EXPECT_NE(line.find("| al?]0;owned?ice              |"), std::string::npos) << line;
    EXPECT_NE(line.find("| report?job-state=9??2J "), std::string::npos) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_EQ(separators(line.substr(0, line.size() - 1)), kStandardSeparators);
}

TEST(TableBorder, IsDrawnFromTheFourWidths)
{
    testing::internal::CaptureStdout();
    print_table_border();
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "+" + std::string(10, '-') + "+" + std::string(30, '-') + "+" + std::string(42, '-') +
                  "+" + std::string(13, '-') + "+\n");
}

class EntrySplit : public testing::Test
{
protected:
    void TearDown() override
    {
        free_job_entries(entries);
        ippDelete(response);
    }

    void split()
    {
        entries = split_job_entries(response);
    }

    job_entry *entry(int index)
    {
        return static_cast<job_entry *>(cupsArrayIndex(entries, index));
    }

    void add_job(int id, int state, int k_octets, const char *owner, const char *name,
                 const char *label, bool marked)
    {
        ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", id);
        ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", state);
        ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-k-octets", k_octets);
        if (owner)
            ippAddString(response, IPP_TAG_JOB, IPP_TAG_NAME, "job-originating-user-name", nullptr,
                         owner);
        if (name)
            ippAddString(response, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, name);
        if (label)
            ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXTLANG, "mac-job-mac", "en", label);
        ippAddBoolean(response, IPP_TAG_JOB, "mac-job-marked", marked);
    }

    static ipp_t *new_response()
    {
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
        ipp_t *response = ippNewResponse(request);
        ippDelete(request);
        return response;
    }

    ipp_t *response = new_response();
    cups_array_t *entries = nullptr;
};

TEST_F(EntrySplit, OneEntryPerJobGroupInTheResponsesOrder)
{
    add_job(17, 4, 10, "alice", "report.odt", "SECRET:1", false);
    ippAddSeparator(response);
    ippAddSeparator(response); // further separators are skipped
    add_job(18, 4, 4194304, "bob", "big.pdf", "0:0", true);
    ippAddSeparator(response);
    add_job(19, 5, 1, nullptr, nullptr, nullptr, false);
    split();

    ASSERT_EQ(cupsArrayCount(entries), 3);
    // The operation attributes at the head fall into the first entry.
    EXPECT_EQ(entry(0)->id, 17);
    EXPECT_EQ(entry(0)->state, 4);
    EXPECT_EQ(entry(0)->size, 10240);
    EXPECT_STREQ(entry(0)->owner, "alice");
    EXPECT_STREQ(entry(0)->name, "report.odt");
    EXPECT_STREQ(entry(0)->mac_label, "SECRET:1");
    EXPECT_EQ(entry(0)->marked, 0);

    EXPECT_EQ(entry(1)->id, 18);
    EXPECT_EQ(entry(1)->size, 4294967296LL); // 4 GiB does not wrap
    EXPECT_NE(entry(1)->marked, 0);

    EXPECT_EQ(entry(2)->id, 19);
    EXPECT_EQ(entry(2)->owner, nullptr);
    EXPECT_EQ(entry(2)->name, nullptr);
    EXPECT_EQ(entry(2)->mac_label, nullptr);
}

// Which pairs count is printserver's rule (jobs_test); here only that a
// value the rule refuses is not taken.
TEST_F(EntrySplit, OnlyAttributesWithTheRightNameAndTagCount)
{
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXT, "job-id", nullptr, "99");
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 5);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-state", 4); // not an enum
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXT, "mac-job-mac", nullptr, "A:1");
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 6); // a later one wins
    int sizes[] = {2, 3};
    ippAddIntegers(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-k-octets", 2, sizes);
    split();

    ASSERT_EQ(cupsArrayCount(entries), 1);
    EXPECT_EQ(entry(0)->id, 6);
    EXPECT_EQ(entry(0)->state, 0);
    EXPECT_EQ(entry(0)->mac_label, nullptr);
    EXPECT_EQ(entry(0)->size, 2048); // only the first value is read
}

TEST_F(EntrySplit, EmptyResponsesGiveNoEntries)
{
    ippDelete(response);
    response = ippNew();
    split();
    EXPECT_EQ(cupsArrayCount(entries), 0);
}

// The rule itself is printserver's (jobs_test); here only that an entry
// reaches it whole, a missing label and an int mark included.
TEST(Groups, EntriesGoToTheServersRule)
{
    struct
    {
        int state;
        const char *label;
        int marked;
        bool printing;
        bool marking;
    } cases[] = {
        {4, nullptr, 0, true, false},
        {4, "SECRET:1", 0, false, true},
        {4, "SECRET:1", 1, true, false},
        {3, "SECRET:1", 0, false, false},
    };
    for (const auto &c : cases) {
        job_entry entry = {1, 0, c.marked, c.state, "o", "n", c.label, 0};
        EXPECT_EQ(job_waits_for_printing(&entry), c.printing)
            << c.state << " " << (c.label ? c.label : "(none)") << " " << c.marked;
        EXPECT_EQ(job_waits_for_marking(&entry), c.marking)
            << c.state << " " << (c.label ? c.label : "(none)") << " " << c.marked;
    }
}

} // namespace
