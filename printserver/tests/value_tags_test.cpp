// Which value tags carry text: those whose values libcups reads as strings,
// so that no program shows a text as empty or takes other data for text.
#include <printserver/printserver.h>

#include <cups/ipp.h>
#include <gtest/gtest.h>

#include <vector>

TEST(ValueTags, CarryTextExactlyWhereTheLibraryReadsAString)
{
    ipp_t *ipp = ippNew();
    const char *values[] = {"x"};
    std::vector<int> tags = {IPP_TAG_TEXTLANG, IPP_TAG_NAMELANG};
    for (int tag = IPP_TAG_TEXT; tag <= IPP_TAG_MEMBERNAME; tag++)
        tags.push_back(tag);
    for (int tag : tags) {
        // Added as constants: libcups 2.4 cannot delete a copied memberName.
        ipp_attribute_t *attribute =
            ippAddStrings(ipp, IPP_TAG_JOB, static_cast<ipp_tag_t>(tag | IPP_TAG_CUPS_CONST), "a",
                          1, nullptr, values);
        ASSERT_NE(attribute, nullptr) << ippTagString(static_cast<ipp_tag_t>(tag));
        EXPECT_EQ(printserver::carriesText(static_cast<ipp_tag_t>(tag)),
                  ippGetString(attribute, 0, nullptr) != nullptr)
            << ippTagString(static_cast<ipp_tag_t>(tag));
    }
    ippDelete(ipp);

    for (ipp_tag_t tag : {IPP_TAG_INTEGER, IPP_TAG_BOOLEAN, IPP_TAG_ENUM, IPP_TAG_STRING,
                          IPP_TAG_DATE, IPP_TAG_RESOLUTION, IPP_TAG_RANGE, IPP_TAG_BEGIN_COLLECTION,
                          IPP_TAG_NOVALUE, IPP_TAG_UNKNOWN})
        EXPECT_FALSE(printserver::carriesText(tag)) << ippTagString(tag);
}
