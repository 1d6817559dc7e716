#include <terminal/typed_text.h>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

struct TypedCase
{
    const char *locale;
    std::string typed;
    bool valid;
    std::string utf8; // what was converted, also of an invalid text
};

class TypedText : public ::testing::TestWithParam<TypedCase>
{
protected:
    void SetUp() override
    {
        m_previous = std::setlocale(LC_CTYPE, nullptr);
        if (!std::setlocale(LC_CTYPE, GetParam().locale))
            GTEST_SKIP() << GetParam().locale << " is not installed";
    }
    void TearDown() override
    {
        std::setlocale(LC_CTYPE, m_previous.c_str());
    }

private:
    std::string m_previous;
};

TEST_P(TypedText, ConvertsWholeOrRefuses)
{
    std::string utf8 = "left over";
    EXPECT_EQ(terminal::typedTextToUtf8(GetParam().typed, utf8), GetParam().valid);
    EXPECT_EQ(utf8, GetParam().utf8);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Locales, TypedText,
    ::testing::Values(
        TypedCase{"C.UTF-8", "", true, ""},
        TypedCase{"C.UTF-8", "report \xc3\xa9", true, "report \xc3\xa9"},
        // An overlong "/" and a sequence cut off at the end.
        TypedCase{"C.UTF-8", "a\xc0\xaf", false, "a"},
        TypedCase{"C.UTF-8", "a\xc3", false, "a"},
        TypedCase{"ru_RU.KOI8-R", "\xf0\xd2\xc9\xd7\xc5\xd4", true,
                  "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
        // A lone lead byte of EUC-JP, alone and after a whole character.
        TypedCase{"ja_JP.EUC-JP", "\xa4", false, ""},
        TypedCase{"ja_JP.EUC-JP", "\xa4\xa2\xa4", false, "\xe3\x81\x82"},
        // Longer than one piece of the conversion.
        TypedCase{"C.UTF-8", std::string(1000, 'x') + "\xd0\xaf", true,
                  std::string(1000, 'x') + "\xd0\xaf"}));
// clang-format on

} // namespace
