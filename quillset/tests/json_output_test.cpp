// The JSON form of attribute values, of the job lists and of a marking,
// read back with the library that wrote it.
#include <ippclient/testsupport/ipp_memory.h>
#include <quillset/json_output.h>
#include <quillset/options.h>
#include <quillset/state.h>
#include <quillset/testsupport/state_reset.h>
#include <quillset/testsupport/written.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace {

// Each test builds its attributes in one message, ipp, and compares what written() reads back.
// gtest makes a new fixture object for every test, so attributes of the same name in different
// tests never meet.
class JsonValues : public testing::Test
{
protected:
    void TearDown() override
    {
        // The message owns its attributes, so every ipp_attribute_t pointer a test got from it
        // ends here.
        ippDelete(ipp);
    }

    // The value as written and parsed back, so that the escaping is part
    // of what is compared.
    static json_value written(ipp_attribute_t *attr)
    {
        return json_value::parse(json_text(attribute_json(attr)));
    }

    // Each call adds a further attribute named "t" and returns that new one, so a loop may call it
    // repeatedly. The value passes through c_str() and ends at its first NUL; a value with a NUL
    // inside needs ippAddOctetString instead.
    ipp_attribute_t *text(const std::string &value, ipp_tag_t tag = IPP_TAG_TEXT)
    {
        return ippAddString(ipp, IPP_TAG_JOB, tag, "t", nullptr, value.c_str());
    }

    ipp_t *ipp = ippNew();
};

TEST_F(JsonValues, EachTypeAsItsIppTypeSays)
{
    // Several values give an array in the order they were added. 2147483647 is the largest 32-bit
    // integer and must keep its sign and digits.
    int numbers[] = {3, -7, 2147483647};
    EXPECT_EQ(written(ippAddIntegers(ipp, IPP_TAG_JOB, IPP_TAG_INTEGER, "i", 3, numbers)),
              json_value::parse("[3, -7, 2147483647]"));
    // An enum is its number; one value is not an array.
    EXPECT_EQ(written(ippAddInteger(ipp, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", 5)), 5);
    char booleans[] = {1, 0};
    EXPECT_EQ(written(ippAddBooleans(ipp, IPP_TAG_JOB, "b", 2, booleans)),
              json_value::parse("[true, false]"));
    EXPECT_EQ(written(ippAddRange(ipp, IPP_TAG_JOB, "r", -5, 999)),
              json_value::parse(R"({"lower": -5, "upper": 999})"));
    // The two resolutions differ, so that exchanging xres and yres would show.
    EXPECT_EQ(written(ippAddResolution(ipp, IPP_TAG_JOB, "res", IPP_RES_PER_INCH, 600, 300)),
              json_value::parse(R"({"units": "dpi", "xres": 600, "yres": 300})"));
    EXPECT_EQ(written(ippAddResolution(ipp, IPP_TAG_JOB, "res", IPP_RES_PER_CM, 118, 118)),
              json_value::parse(R"({"units": "dpcm", "xres": 118, "yres": 118})"));
    // Other units, which a server may send (libcups writes none), are
    // their number.
    for (int units : {0, 5, 255}) {
        // The length 27 is given because the literal holds NUL bytes; without it the string would
        // end at the first one. The "?" at index 25 only keeps the place for the units.
        std::string bytes("\x02\x00\x00\x00\x00\x00\x00\x01\x02"
                          "\x32\x00\x03res\x00\x09\x00\x00\x01\x2c\x00\x00\x00\x96?"
                          "\x03",
                          27);
        // 255 is stored as the byte 0xff, negative where char is signed, but the JSON must say 255
        // and not -1.
        bytes[25] = static_cast<char>(units);
        ipp_t *answer = testsupport::decodeIpp(bytes);
        // Ends the test if the bytes do not decode, before the lookup needs a message.
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(written(ippFindAttribute(answer, "res", IPP_TAG_RESOLUTION)),
                  json_value({{"units", units}, {"xres", 300}, {"yres", 150}}));
        // This message is separate from the fixture's, so TearDown does not free it.
        ippDelete(answer);
    }
    // Both out-of-band values become null, so the JSON does not tell "no value" from "unknown".
    EXPECT_EQ(written(ippAddOutOfBand(ipp, IPP_TAG_JOB, IPP_TAG_NOVALUE, "n")), nullptr);
    EXPECT_EQ(written(ippAddOutOfBand(ipp, IPP_TAG_JOB, IPP_TAG_UNKNOWN, "u")), nullptr);

    const ipp_tag_t string_tags[] = {
        IPP_TAG_TEXT,      IPP_TAG_NAME,    IPP_TAG_KEYWORD,  IPP_TAG_URI,
        IPP_TAG_URISCHEME, IPP_TAG_CHARSET, IPP_TAG_LANGUAGE, IPP_TAG_MIMETYPE,
    };
    for (ipp_tag_t tag : string_tags)
        EXPECT_EQ(written(text("x-1", tag)), "x-1") << ippTagString(tag);
    // Only the text is written; its language, "de", does not appear.
    EXPECT_EQ(written(ippAddString(ipp, IPP_TAG_JOB, IPP_TAG_TEXTLANG, "l", "de", "Bericht")),
              "Bericht");

    // An octetString keeps every byte, NUL included.
    const char bytes[] = {'a', '\0', 'b'};
    // The length is passed on both sides, since a C string would stop at the NUL and compare "a"
    // alone.
    EXPECT_EQ(written(ippAddOctetString(ipp, IPP_TAG_JOB, "o", bytes, 3)), std::string(bytes, 3));
}

TEST_F(JsonValues, OneValueIsTheValueSeveralAreAnArray)
{
    // A list value with a comma and the single value of the same text stay
    // apart, which the text output cannot show.
    const char *list[] = {"a,b", "c"};
    EXPECT_EQ(written(ippAddStrings(ipp, IPP_TAG_JOB, IPP_TAG_KEYWORD, "k", 2, nullptr, list)),
              json_value::parse(R"(["a,b", "c"])"));
    // The number of values decides the form, not the content: one keyword with two commas stays
    // one string.
    EXPECT_EQ(written(text("a,b,c", IPP_TAG_KEYWORD)), "a,b,c");
    // Empty values keep their places at both ends, so three values stay three elements.
    const char *empties[] = {"", "a4", ""};
    EXPECT_EQ(written(ippAddStrings(ipp, IPP_TAG_JOB, IPP_TAG_KEYWORD, "m", 3, nullptr, empties)),
              json_value::parse(R"(["", "a4", ""])"));
}

TEST_F(JsonValues, DatesInRfc3339WithTheServersOffset)
{
    struct
    {
        // The first two bytes are the year, high byte first: 0x07 * 256 + 0xe8 = 2024. After the
        // seconds come the tenths, written only when not zero (7 gives ".7"), then the sign, hours
        // and minutes of the offset, where +0:00 becomes "Z". The second 60 is kept as a leap
        // second.
        ipp_uchar_t date[11];
        const char *expected;
    } cases[] = {
        {{0x07, 0xe8, 1, 2, 3, 4, 5, 0, '+', 0, 0}, "2024-01-02T03:04:05Z"},
        {{0x07, 0xe8, 12, 31, 23, 59, 60, 7, '+', 5, 30}, "2024-12-31T23:59:60.7+05:30"},
        {{0x07, 0xd0, 2, 29, 0, 0, 0, 0, '-', 10, 0}, "2000-02-29T00:00:00-10:00"},
    };
    // The clock time stays the one in the value, with its offset beside it; nothing is converted
    // to UTC.
    for (const auto &c : cases)
        EXPECT_EQ(written(ippAddDate(ipp, IPP_TAG_JOB, "d", c.date)), c.expected);
    // 1704153600 is midnight UTC on 2024-01-02; the remaining 11045 seconds are 3 h, 4 min and 5
    // s.
    EXPECT_EQ(written(ippAddDate(ipp, IPP_TAG_JOB, "d", ippTimeToDate(1704164645))),
              "2024-01-02T03:04:05Z");
}

TEST_F(JsonValues, CollectionsAreObjects)
{
    ipp_t *size = ippNew();
    // Members of a collection belong to no attribute group, hence IPP_TAG_ZERO.
    ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", 21000);
    ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "y-dimension", 29700);
    ipp_t *media = ippNew();
    ippAddCollection(media, IPP_TAG_ZERO, "media-size", size);
    ippAddString(media, IPP_TAG_ZERO, IPP_TAG_KEYWORD, "media-type", nullptr, "stationery");
    ippAddOutOfBand(media, IPP_TAG_ZERO, IPP_TAG_NOVALUE, "media-color");
    ipp_attribute_t *attr = ippAddCollection(ipp, IPP_TAG_JOB, "media-col", media);
    // Sets a second value at index 1, which turns the attribute into an array of two collections.
    // The attribute is passed by address because libcups may move it when it grows, so only the
    // updated attr may be used afterwards.
    ippSetCollection(ipp, &attr, 1, size);
    // libcups counts the references to a collection. These calls give up only the test's own, and
    // the collections live on until TearDown deletes ipp.
    ippDelete(size);
    ippDelete(media);

    EXPECT_EQ(written(attr), json_value::parse(R"([
        {"media-size": {"x-dimension": 21000, "y-dimension": 29700},
         "media-type": "stationery", "media-color": null},
        {"x-dimension": 21000, "y-dimension": 29700}])"));
}

// Every awkward text is read back exactly; invalid UTF-8 only turns each
// invalid sequence into U+FFFD, as a UTF-8 decoder that replaces does.
TEST_F(JsonValues, AwkwardTextsReadBackExactly)
{
    const std::string exact[] = {
        "a,b,c",
        "line\nnext\r\ttab",
        "\x1b[31mred\x1b[0m\a\b\f",
        "\"quoted\" and \\back\\slash\\",
        "\x7f del, \xc2\x9b csi, \xe2\x80\xa8 and \xe2\x80\xa9",
        "Отчёт 日本語の文書.txt",
        std::string(32767, 'x'),
        "",
    };
    // The failure message shows at most 40 bytes, as one of the values is 32767 bytes long.
    for (const std::string &value : exact)
        EXPECT_EQ(written(text(value)), value) << value.substr(0, 40);

    struct
    {
        // Some literals are split because a hex escape takes in every hex digit that follows:
        // "\xffb" would be a single escape, not the byte FF and a "b". In the last case EF cannot
        // be followed by D4, nor D4 by DE, and the final D4 has no second byte, which makes three
        // replacements around the one valid pair.
        std::string bytes;
        std::string expected;
    } invalid[] = {
        {"a\xff"
         "b",
         "a\xef\xbf\xbd"
         "b"},
        {"\xc0\x80", "\xef\xbf\xbd\xef\xbf\xbd"},                 // overlong: each byte
        {"\xe2\x82", "\xef\xbf\xbd"},                             // cut short at the end
        {"\xe2\x82z", "\xef\xbf\xbdz"},                           // cut short before a character
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // a surrogate
        {"\xef\xd4\xde\xa3\xd4", // KOI8-R bytes: DE A3 happens to be a character
         "\xef\xbf\xbd\xef\xbf\xbd\xde\xa3\xef\xbf\xbd"},
    };
    for (const auto &c : invalid)
        EXPECT_EQ(written(text(c.bytes)), c.expected);
}

TEST_F(JsonValues, TheTextHoldsNoControlByteAndOnlyValidUtf8)
{
    const std::string document =
        json_text(attribute_json(text("\x1b]0;x\x07\n\x7f\xc2\x9b\xe2\x80\xa8\xe2\x80\xae\xff")));
    // The byte is read as unsigned, or those from 0x80 up would be negative where char is signed
    // and fail the comparison with 0x20. The newline is let through because the layout of the
    // document uses it.
    for (unsigned char c : document)
        EXPECT_TRUE((c >= 0x20 && c != 0x7f) || c == '\n') << int(c);
    // These characters consist of bytes from 0x80 up, which the loop above accepts, so each is
    // searched for by its full sequence.
    EXPECT_EQ(document.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(document.find("\xe2\x80\xa8"), std::string::npos);
    // A right-to-left override would reorder the line it stands on.
    EXPECT_EQ(document.find("\xe2\x80\xae"), std::string::npos);
    // The override must be present in escaped form: it is not dropped, and a JSON reader gets it
    // back.
    EXPECT_NE(document.find("\\u202e"), std::string::npos);
    EXPECT_EQ(document.back(), '\n');
}

// A message with an operation group and two job groups, the first of which names job-name twice.
// group_json also follows the query names in the global option state, so that state is reset
// before and after each test.
class JsonGroups : public testing::Test
{
protected:
    void SetUp() override
    {
        reset_state();
        ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
                     "utf-8");
        ippAddInteger(ipp, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 17);
        ippAddString(ipp, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, "first");
        ippAddInteger(ipp, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", 4);
        ippAddString(ipp, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, "again");
        // Ends the first job group. Without it job-id 18 would fall into the same group as job 17.
        ippAddSeparator(ipp);
        ippAddInteger(ipp, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 18);
    }
    void TearDown() override
    {
        ippDelete(ipp);
        reset_state();
    }

    ipp_t *ipp = ippNew();
};

TEST_F(JsonGroups, TheFirstGroupOfTheKindInTheServersOrder)
{
    const json_value object = group_json(ipp, IPP_TAG_JOB);
    // The one-line dump compares the order of the members too. Of the two names the first one
    // counts, and nothing of job 18 appears.
    EXPECT_EQ(object.dump(), R"({"job-id":17,"job-name":"first","job-state":4})");
    // A kind of group the message lacks gives an empty object, not null.
    EXPECT_EQ(group_json(ipp, IPP_TAG_PRINTER), json_value::object());
}

TEST_F(JsonGroups, OnlyTheQueriedNamesThatWereSent)
{
    char *argv[] = {const_cast<char *>("quillset"),
                    const_cast<char *>("-j"),
                    const_cast<char *>("17"),
                    const_cast<char *>("-q"),
                    const_cast<char *>("job-state"),
                    const_cast<char *>("-q"),
                    const_cast<char *>("nothing"),
                    const_cast<char *>("-q"),
                    const_cast<char *>("job-id"),
                    const_cast<char *>("-q"),
                    const_cast<char *>("attributes-charset")};
    ASSERT_EQ(parse_options(11, argv), OPTIONS_CONTINUE);
    // The order is the server's, although job-state was queried before job-id. "nothing" was not
    // sent, and attributes-charset stands in the operation group, so both are left out without a
    // word.
    EXPECT_EQ(group_json(ipp, IPP_TAG_JOB).dump(), R"({"job-id":17,"job-state":4})");
}

std::string jobLists(const std::deque<held_row> &to_print, const std::deque<held_row> &to_mark)
{
    // writtenBy hands the writer a FILE and returns what was written to it as a string.
    return writtenBy([&](FILE *out) { write_job_lists_json(out, to_print, to_mark); });
}

TEST(JsonJobs, TheTwoListsWholeAndUncut)
{
    const std::string long_name(300, 'n');
    // The fields are id, size, owner and name. An empty owner or name is written as null, and the
    // last row has a size beyond 32 bits and a name of 300 characters, neither of which may be
    // cut.
    const std::deque<held_row> to_print = {{18, 2048, "", ""},
                                           {20, 2048, "alice", "report"},
                                           {1234567890, 107374182400LL, "alice", long_name}};
    const std::deque<held_row> to_mark = {{17, 2048, "alice", "report"}};
    const std::string text = jobLists(to_print, to_mark);
    const json_value lists = json_value::parse(text);

    const json_value expected = {
        {"waiting-to-be-printed",
         {{{"id", 18}, {"owner", nullptr}, {"name", nullptr}, {"size", 2048}},
          {{"id", 20}, {"owner", "alice"}, {"name", "report"}, {"size", 2048}},
          {{"id", 1234567890}, {"owner", "alice"}, {"name", long_name}, {"size", 107374182400LL}}}},
        {"waiting-to-be-marked",
         {{{"id", 17}, {"owner", "alice"}, {"name", "report"}, {"size", 2048}}}}};
    EXPECT_EQ(lists, expected);
    // Written a job at a time, as the whole document is written.
    EXPECT_EQ(text, json_text(expected));

    // With no jobs both keys remain, each with an empty array, so a reader need not test for them.
    EXPECT_EQ(jobLists({}, {}),
              "{\n  \"waiting-to-be-printed\": [],\n  \"waiting-to-be-marked\": []\n}\n");
}

TEST(JsonJobs, TheTextsAsTheWholeDocumentWouldHaveThem)
{
    // Invalid UTF-8 becomes U+FFFD; what drives a terminal is escaped.
    const std::deque<held_row> rows = {{3, 1024, "a\xff",
                                        "b\xc2\x9b"
                                        "c\n"}};
    // The invalid byte is already U+FFFD here, while the control characters stand raw, since
    // json_text escapes them. Comparing the texts shows that the job writer treats both in the
    // same way.
    const json_value document = {{"waiting-to-be-printed",
                                  {{{"id", 3},
                                    {"owner", "a\xef\xbf\xbd"},
                                    {"name", "b\xc2\x9b"
                                             "c\n"},
                                    {"size", 1024}}}},
                                 {"waiting-to-be-marked", json_value::array()}};
    EXPECT_EQ(jobLists(rows, {}), json_text(document));
}

TEST(JsonJobs, MarkingNamesTheMarkedJobAndTheDerivedOnes)
{
    const std::deque<held_row> derived = {{31, 1024, "bob", "a"}};
    EXPECT_EQ(writtenBy([&](FILE *out) { write_marking_json(out, 10, &derived); }),
              "{\n  \"marked\": 10,\n  \"derived\": [\n    {\n      \"id\": 31,\n"
              "      \"owner\": \"bob\",\n      \"name\": \"a\",\n      \"size\": 1024\n"
              "    }\n  ]\n}\n");
    const std::deque<held_row> none;
    EXPECT_EQ(writtenBy([&](FILE *out) { write_marking_json(out, 10, &none); }),
              "{\n  \"marked\": 10,\n  \"derived\": []\n}\n");
    // A null pointer is written as null and an empty list as [], so a reader can tell the two
    // apart.
    EXPECT_EQ(writtenBy([&](FILE *out) { write_marking_json(out, 10, nullptr); }),
              "{\n  \"marked\": 10,\n  \"derived\": null\n}\n");
}

TEST(JsonJobs, TheListsKeepTheirTextsWithinTheBound)
{
    json_rows rows;
    // One half goes into an owner and the other into a name, so together they fill the bound
    // exactly and are accepted; the single byte "o" is then one too many. This needs an even
    // kJsonTextBytes.
    const std::string half(kJsonTextBytes / 2, 'x');
    EXPECT_TRUE(rows.add({1, 0, half, ""}));
    EXPECT_TRUE(rows.add({2, 0, "", half}));
    EXPECT_FALSE(rows.too_large);
    EXPECT_FALSE(rows.add({3, 0, "o", ""}));
    EXPECT_TRUE(rows.too_large);
    // The refused row also discards those accepted before it, so no partial list is left, and
    // too_large is what tells this from a list without jobs.
    EXPECT_TRUE(rows.rows.empty());
}

} // namespace
