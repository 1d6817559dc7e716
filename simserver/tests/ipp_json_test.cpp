// How attributes appear in the request log and the state file: strings that
// are not valid UTF-8 as hex, and each value tag in its JSON form.
#include <simserver/ipp_json.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using json = nlohmann::ordered_json;

// Checks the conversion of attributes to JSON and back, with the helpers it rests on: the UTF-8
// test, the choice between text and hex, and the lookups of operation, group and status names. The
// round trip builds attributes from JSON descriptions and compares what attributeEntry gives for
// each with its description.
TEST(Utf8, ValidAndInvalid)
{
    const auto valid = [](const std::string &text) {
        return simserver::isValidUtf8(text.data(), text.size());
    };
    EXPECT_TRUE(valid(""));
    EXPECT_TRUE(valid("plain"));
    EXPECT_TRUE(valid("\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd")); // Иван
    EXPECT_TRUE(valid("\xf0\x9f\x96\xa8"));                 // U+1F5A8
    EXPECT_FALSE(valid("\xff"));
    EXPECT_FALSE(valid("\xc0\xaf"));         // overlong '/'
    EXPECT_FALSE(valid("\xed\xa0\x80"));     // a surrogate
    EXPECT_FALSE(valid("\xd0"));             // cut short
    EXPECT_FALSE(valid("\xf4\x90\x80\x80")); // above U+10FFFF
}

TEST(BytesToJson, StringOrHex)
{
    EXPECT_EQ(simserver::bytesToJson("ok", 2), json("ok"));
    EXPECT_EQ(simserver::bytesToJson("o\x1b", 2), json("o\x1b")); // control characters stay text
    // One bad byte turns the whole string to hex, the readable "ok" (6f 6b) included.
    EXPECT_EQ(simserver::bytesToJson("ok\xff", 3), json({{"hex", "6f6bff"}}));
    // A NUL is valid UTF-8 but still forces hex; the explicit length 3 is what carries the bytes
    // past it.
    EXPECT_EQ(simserver::bytesToJson("a\0b", 3), json({{"hex", "610062"}}));
}

TEST(AttributeJson, RoundTripThroughAScenarioDescription)
{
    const json descriptions = json::parse(R"([
    {"name": "i", "tag": "integer", "values": [1, -2]},
    {"name": "e", "tag": "enum", "values": [4]},
    {"name": "b", "tag": "boolean", "values": [true, false]},
    {"name": "r", "tag": "rangeOfInteger", "values": [[1, 5]]},
    {"name": "x", "tag": "resolution", "values": [[600, 300, "dpi"]]},
    {"name": "t", "tag": "textWithLanguage", "values": ["a", "b"], "language": "ru"},
    {"name": "k", "tag": "keyword", "values": [{"hex": "6bff"}]},
    {"name": "o", "tag": "octetString", "values": [{"hex": "00ff"}]},
    {"name": "d", "tag": "dateTime", "values": [1700000000]},
    {"name": "c", "tag": "collection", "values": [[{"name": "m", "tag": "keyword", "values": ["v"]}]]},
    {"name": "n", "tag": "no-value"}
  ])");
    simserver::AttributeSet set;
    for (const json &description : descriptions)
        simserver::addAttributeFromJson(set, IPP_TAG_JOB, description);
    std::size_t i = 0;
    // The index and the attribute advance together, so each description must add exactly one
    // attribute at the top level, in order. The member "m" stays inside its collection and is not
    // visited here.
    for (ipp_attribute_t *attr = ippFirstAttribute(set.get()); attr;
         attr = ippNextAttribute(set.get()), ++i) {
        json expected = descriptions[i];
        json entry = simserver::attributeEntry(attr);
        EXPECT_EQ(entry["group"], "job");
        entry.erase("group");
        // The no-value description has no "values", while its entry is expected to have an empty
        // array.
        if (!expected.contains("values"))
            expected["values"] = json::array();
        EXPECT_EQ(entry["values"], expected["values"]) << expected.dump();
        EXPECT_EQ(entry["tag"], expected["tag"]);
        // A missing language reads as null on both sides, so the check also fails when only one
        // side has one.
        EXPECT_EQ(entry.value("language", json()), expected.value("language", json()));
    }
    // Without this, attributes lost from the end would pass unnoticed, as the loop would merely
    // stop early.
    EXPECT_EQ(i, descriptions.size());
}

TEST(AttributeJson, CopyKeepsTextWithLanguage)
{
    simserver::AttributeSet source;
    simserver::addAttributeFromJson(
        source, IPP_TAG_JOB,
        json::parse(R"({"name": "mac-job-mac", "tag": "textWithLanguage", "values": ["S:1"]})"));
    simserver::AttributeSet copy;
    simserver::copyAttributes(copy, source.get());
    // Replacing the source frees its strings, so a copy that only pointed at them would fail the
    // comparisons below.
    source = simserver::AttributeSet(); // the copy owns its strings
    const char *language = nullptr;
    ipp_attribute_t *attr = ippFindAttribute(copy.get(), "mac-job-mac", IPP_TAG_TEXTLANG);
    ASSERT_NE(attr, nullptr);
    EXPECT_STREQ(ippGetString(attr, 0, &language), "S:1");
    // The description gives no language; "en" is the default.
    EXPECT_STREQ(language, "en");
}

TEST(Names, OperationsAndGroups)
{
    EXPECT_EQ(simserver::operationName(0x5000), "MAC-Set-Job-Attributes");
    EXPECT_EQ(simserver::operationName(0x5001), "MAC-Mark-Job");
    EXPECT_EQ(simserver::operationName(0x0012), "Purge-Jobs");
    EXPECT_EQ(simserver::operationCode("MAC-Mark-Job"), 0x5001);
    EXPECT_EQ(simserver::operationCode("0x4003"), 0x4003);
    // A misspelt name gives -1, while a number in hex, as in the line above, is taken as it is.
    EXPECT_EQ(simserver::operationCode("Purge-Jbos"), -1);
    EXPECT_EQ(simserver::groupName(IPP_TAG_UNSUPPORTED_GROUP), "unsupported");
    EXPECT_EQ(simserver::statusCode("client-error-not-possible"), 0x0404);
    EXPECT_EQ(simserver::statusCode("0x0507"), 0x0507);
}

} // namespace
