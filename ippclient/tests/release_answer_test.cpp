#include <ippclient/request.h>

#include <ippclient/testsupport/ipp_memory.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// An answer with texts of every kind the pool holds: distinct, shared with
// other values, several to a value, and with a language.
std::string answerBytes()
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
    ipp_t *answer = ippNewResponse(request);
    ippDelete(request);
    for (int i = 0; i < 300; ++i) {
        ippAddSeparator(answer);
        ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", i);
        ippAddString(answer, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr,
                     ("report-" + std::to_string(i) + ".odt").c_str());
        ippAddString(answer, IPP_TAG_JOB, IPP_TAG_NAME, "job-originating-user-name", nullptr,
                     i % 2 ? "alice" : "bob");
        ippAddString(answer, IPP_TAG_JOB, IPP_TAG_TEXTLANG, "mac-job-mac", "en", "SECRET:1");
        const char *reasons[] = {"job-hold-until-specified", "job-incoming"};
        ippAddStrings(answer, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-state-reasons", 2, nullptr,
                      reasons);
    }
    const std::string bytes = testsupport::encodeIpp(answer);
    ippDelete(answer);
    return bytes;
}

std::string names(ipp_t *answer)
{
    std::string all;
    for (ipp_attribute_t *a = ippFirstAttribute(answer); a; a = ippNextAttribute(answer)) {
        if (ippGetValueTag(a) == IPP_TAG_NAME)
            all += std::string(ippGetString(a, 0, nullptr)) + ";";
    }
    return all;
}

TEST(ReleaseAnswer, LeavesTextsSharedWithAnotherMessageIntact)
{
    // Both copies hold the same texts in the library's pool: releasing one
    // must not take them from the other (a sanitizer build sees any misstep).
    const std::string bytes = answerBytes();
    ipp_t *first = testsupport::decodeIpp(bytes);
    ipp_t *second = testsupport::decodeIpp(bytes);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::string before = names(second);
    EXPECT_NE(before.find("report-299.odt;alice;"), std::string::npos);

    ippclient::releaseAnswer(first);
    EXPECT_EQ(names(second), before);
    ippclient::releaseAnswer(second);
}

} // namespace
