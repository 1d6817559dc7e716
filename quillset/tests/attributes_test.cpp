// format_attribute_values and the text shown for untrusted values.
#include <quillset/attributes.h>
#include <quillset/terminal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>
#include <string>

namespace {

class Formatting : public testing::Test
{
protected:
    void TearDown() override
    {
        ippDelete(ipp);
    }

    // The text of the attribute, or "<none>".
    static std::string format(ipp_attribute_t *attr)
    {
        char *text = format_attribute_values(attr);
        if (!text)
            return "<none>";
        std::string result = text;
        free(text);
        return result;
    }

    ipp_attribute_t *strings(ipp_tag_t tag, std::initializer_list<const char *> values)
    {
        std::vector<const char *> list(values);
        return ippAddStrings(ipp, IPP_TAG_JOB, tag, "a", static_cast<int>(list.size()), nullptr,
                             list.data());
    }

    ipp_t *ipp = ippNew();
};

TEST_F(Formatting, EveryValueTagFamily)
{
    int numbers[] = {3, -7, 2147483647};
    EXPECT_EQ(format(ippAddIntegers(ipp, IPP_TAG_JOB, IPP_TAG_INTEGER, "i", 3, numbers)),
              "3,-7,2147483647");
    EXPECT_EQ(format(ippAddInteger(ipp, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", 5)), "5");
    char booleans[] = {1, 0};
    EXPECT_EQ(format(ippAddBooleans(ipp, IPP_TAG_JOB, "b", 2, booleans)), "true,false");
    // A negative bound's minus sign and the separator cannot be told apart.
    int lower[] = {1, -5, -7, -2147483647 - 1, 0};
    int upper[] = {100, 5, -3, 2147483647, 2147483647};
    EXPECT_EQ(format(ippAddRanges(ipp, IPP_TAG_JOB, "r", 5, lower, upper)),
              "1-100,-5..5,-7..-3,-2147483648..2147483647,0-2147483647");

    const ipp_tag_t string_tags[] = {IPP_TAG_TEXT,     IPP_TAG_NAME,      IPP_TAG_KEYWORD,
                                     IPP_TAG_URI,      IPP_TAG_URISCHEME, IPP_TAG_CHARSET,
                                     IPP_TAG_LANGUAGE, IPP_TAG_MIMETYPE};
    for (ipp_tag_t tag : string_tags)
        EXPECT_EQ(format(strings(tag, {"x-1", "y"})), "x-1,y") << ippTagString(tag);

    // The language of a with-language value is not shown.
    EXPECT_EQ(format(ippAddString(ipp, IPP_TAG_JOB, IPP_TAG_TEXTLANG, "t", "de", "Bericht")),
              "Bericht");
    EXPECT_EQ(format(ippAddString(ipp, IPP_TAG_JOB, IPP_TAG_NAMELANG, "n", "ru", "отчёт")),
              "отчёт");

    // Tags without a text form leave the attribute without text.
    ipp_res_t units = IPP_RES_PER_INCH;
    EXPECT_EQ(format(ippAddResolution(ipp, IPP_TAG_JOB, "res", units, 600, 600)), "<none>");
    EXPECT_EQ(format(ippAddDate(ipp, IPP_TAG_JOB, "d", ippTimeToDate(0))), "<none>");
    EXPECT_EQ(format(ippAddOutOfBand(ipp, IPP_TAG_JOB, IPP_TAG_NOVALUE, "nv")), "<none>");
    ipp_t *collection = ippNew();
    ippAddInteger(collection, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x", 1);
    EXPECT_EQ(format(ippAddCollection(ipp, IPP_TAG_JOB, "c", collection)), "<none>");
    ippDelete(collection);
}

TEST_F(Formatting, EmptyStrings)
{
    EXPECT_EQ(format(strings(IPP_TAG_TEXT, {""})), "<none>");
    EXPECT_EQ(format(strings(IPP_TAG_TEXT, {"", ""})), "<none>");
    EXPECT_EQ(format(strings(IPP_TAG_TEXT, {"", "b", "c"})), "b,c");
    EXPECT_EQ(format(strings(IPP_TAG_TEXT, {"a", "", "c"})), "a,,c");
    EXPECT_EQ(format(strings(IPP_TAG_TEXT, {"a", ""})), "a,");
}

TEST_F(Formatting, ValuesWithoutAStringGiveEmptyTexts)
{
    // libcups gives no string for these; a scheduler sends octetString
    // printer attributes such as printer-supply.
    EXPECT_EQ(
        format(ippAddOctetString(ipp, IPP_TAG_PRINTER, "printer-supply", "index=1;level=80;", 17)),
        "index=1;level=80;");
    // Not zero-terminated: only the given length counts.
    EXPECT_EQ(format(ippAddOctetString(ipp, IPP_TAG_PRINTER, "o", "abcdef", 3)), "abc");
    EXPECT_EQ(format(ippAddOctetString(ipp, IPP_TAG_PRINTER, "o", "a\0b", 3)), "a?b");
    EXPECT_EQ(format(ippAddOctetString(ipp, IPP_TAG_PRINTER, "o", nullptr, 0)), "<none>");

    // Added as a constant: libcups 2.4 cannot delete a copied one.
    const char *members[] = {"job-name", "copies"};
    EXPECT_EQ(format(ippAddStrings(ipp, IPP_TAG_PRINTER,
                                   static_cast<ipp_tag_t>(IPP_TAG_MEMBERNAME | IPP_TAG_CUPS_CONST),
                                   "m", 2, nullptr, members)),
              "<none>");
}

TEST_F(Formatting, EveryValuePrintsWhole)
{
    // The longest value IPP carries, and values past the old cuts at 511
    // bytes a value and 65,535 an attribute.
    const std::string longest(IPP_MAX_LENGTH, 'v');
    EXPECT_EQ(format(strings(IPP_TAG_TEXT, {longest.c_str()})), longest);
    const std::string value4095(4095, 'w');
    EXPECT_EQ(format(strings(IPP_TAG_NAME, {value4095.c_str()})), value4095);

    const std::string octets(IPP_MAX_LENGTH, 'o');
    EXPECT_EQ(format(ippAddOctetString(ipp, IPP_TAG_PRINTER, "o", octets.data(), IPP_MAX_LENGTH)),
              octets);

    std::vector<const char *> values(131, longest.c_str());
    values[0] = "ab";
    const std::string text =
        format(ippAddStrings(ipp, IPP_TAG_JOB, IPP_TAG_TEXT, "many", 131, nullptr, values.data()));
    EXPECT_EQ(text.size(), 2u + 130u * (1u + IPP_MAX_LENGTH));
    EXPECT_EQ(text.substr(0, 4), "ab,v");
    EXPECT_EQ(text.back(), 'v');
}

TEST_F(Formatting, ControlCharactersShowAsQuestionMarks)
{
    EXPECT_EQ(format(strings(IPP_TAG_NAME, {"report\njob-state=9\nmac-job-marked=true"})),
              "report?job-state=9?mac-job-marked=true");
    EXPECT_EQ(format(strings(IPP_TAG_NAME, {"\x1b[31mred\x07\r\x7f"})), "?[31mred???");
    // U+009B (CSI) and U+0085 are control characters too; U+00A0 is not.
    EXPECT_EQ(format(strings(IPP_TAG_NAME, {"a\xc2\x9b"
                                            "b\xc2\x85\xc2\xa0"})),
              "a?b?\xc2\xa0");
    // Bytes that are not UTF-8 are shown the same way, one each.
    EXPECT_EQ(format(strings(IPP_TAG_NAME, {"x\x9b"
                                            "1m\xff\xc3"})),
              "x?1m??");
    EXPECT_EQ(format(strings(IPP_TAG_NAME, {"Zoë – 東京 🖨"})), "Zoë – 東京 🖨");
}

TEST(PrintableText, IsNeverLongerThanItsInput)
{
    const char *samples[] = {"\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc2",
                             "\xf0\x9f\x96", "plain",        "\xc3\xa9"};
    const char *expected[] = {"???", "???", "????", "?", "???", "plain", "\xc3\xa9"};
    for (std::size_t i = 0; i < sizeof(samples) / sizeof(samples[0]); i++) {
        std::string text = printable_text(samples[i], strlen(samples[i]));
        EXPECT_EQ(text, expected[i]) << i;
        EXPECT_LE(text.size(), strlen(samples[i]));
    }
    EXPECT_EQ(printable_text(nullptr, 5), "");
}

} // namespace
