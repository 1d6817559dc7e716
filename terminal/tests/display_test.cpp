#include <terminal/display.h>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

struct CharacterCase
{
    char32_t c;
    bool control;
};

class TerminalControl : public ::testing::TestWithParam<CharacterCase>
{};

TEST_P(TerminalControl, ShownOnlyWhenHarmless)
{
    EXPECT_EQ(terminal::isTerminalControl(GetParam().c), GetParam().control)
        << std::hex << static_cast<unsigned>(GetParam().c);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Characters, TerminalControl,
    ::testing::Values(
        // C0, DEL and C1 against their printable neighbours.
        CharacterCase{0x00, true}, CharacterCase{0x1b, true}, CharacterCase{0x1f, true},
        CharacterCase{0x20, false}, CharacterCase{0x7e, false}, CharacterCase{0x7f, true},
        CharacterCase{0x80, true}, CharacterCase{0x9b, true}, CharacterCase{0x9f, true},
        CharacterCase{0xa0, false},
        // Bidirectional controls, and the characters just outside their ranges.
        CharacterCase{0x061b, false}, CharacterCase{0x061c, true}, CharacterCase{0x200d, false},
        CharacterCase{0x200e, true}, CharacterCase{0x200f, true},
        CharacterCase{0x202a, true}, CharacterCase{0x202e, true}, CharacterCase{0x202f, false},
        CharacterCase{0x2065, false}, CharacterCase{0x2066, true}, CharacterCase{0x2069, true},
        CharacterCase{0x206a, false},
        // The line and paragraph separators break a line on some terminals.
        CharacterCase{0x2027, false}, CharacterCase{0x2028, true}, CharacterCase{0x2029, true},
        // Ordinary text.
        CharacterCase{U'Ж', false}, CharacterCase{0x2321, false}, CharacterCase{0x1f600, false}));
// clang-format on

TEST(EightBitControl, TheC1RangeOfAnEightBitCharset)
{
    // KOI8-R puts box-drawing characters at 0x80-0x9F; its letters start at 0xC0.
    for (int b : {0x80, 0x9b, 0x9f})
        EXPECT_TRUE(terminal::isEightBitControl(static_cast<unsigned char>(b))) << b;
    for (int b : {0x1b, 0x7f, 0xa0, 0xc1, 0xff})
        EXPECT_FALSE(terminal::isEightBitControl(static_cast<unsigned char>(b))) << b;
}

TEST(ControlCharacter, IsC0DelOrC1Only)
{
    for (char32_t c : {0x00u, 0x09u, 0x1bu, 0x1fu, 0x7fu, 0x80u, 0x9bu, 0x9fu})
        EXPECT_TRUE(terminal::isControlCharacter(c)) << std::hex << c;
    // Typed text may hold the separators and bidirectional marks.
    for (char32_t c : {0x20u, 0x7eu, 0xa0u, 0x2028u, 0x200fu, 0x0436u})
        EXPECT_FALSE(terminal::isControlCharacter(c)) << std::hex << c;
}

TEST(ShowsAsItself, TheC1BytesCountOnlyInASingleByteCharset)
{
    using terminal::showsAsItself;
    EXPECT_TRUE(showsAsItself("\xd6", false));    // KOI8-R Ж
    EXPECT_FALSE(showsAsItself("\x9b", false));   // KOI8-R U+2321: CSI
    EXPECT_TRUE(showsAsItself("\x8e\xb6", true)); // EUC-JP half-width katakana
    EXPECT_TRUE(showsAsItself("\x81\x40", true)); // GB18030
    EXPECT_FALSE(showsAsItself("", false));       // nothing to show
    EXPECT_FALSE(showsAsItself("", true));
}

class DisplayWidth : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = std::setlocale(LC_CTYPE, nullptr);
        ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr) << "C.UTF-8 is not installed";
    }
    void TearDown() override
    {
        std::setlocale(LC_CTYPE, m_previous.c_str());
    }

private:
    std::string m_previous;
};

TEST_F(DisplayWidth, WideTwoCombiningNoneTheRestOne)
{
    struct
    {
        char32_t c;
        int columns;
    } cases[] = {
        {U'a', 1},
        {U'Ж', 1},
        {0x65e5, 2} /* 日 */,
        {0xff21, 2} /* fullwidth A */,
        {0x0301, 0} /* combining acute */,
        {0x200b, 0} /* zero width space */,
        {0x0378, 1} /* unassigned: shown, one column */,
    };
    for (const auto &c : cases)
        EXPECT_EQ(terminal::displayWidth(c.c), c.columns) << std::hex << c.c;
}

TEST(DisplayWidthInTheCLocale, EveryCharacterIsOneColumn)
{
    // There the programs show nothing but ASCII; the rest is "?".
    EXPECT_EQ(terminal::displayWidth(U'a'), 1);
    EXPECT_EQ(terminal::displayWidth(0x65e5), 1);
}

// Switches LC_CTYPE for one block and back.
class ScopedCtype
{
public:
    explicit ScopedCtype(const char *name) : m_previous(std::setlocale(LC_CTYPE, nullptr))
    {
        m_ok = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~ScopedCtype()
    {
        std::setlocale(LC_CTYPE, m_previous.c_str());
    }
    bool ok() const
    {
        return m_ok;
    }

private:
    std::string m_previous;
    bool m_ok = false;
};

TEST(TextColumns, CountsTheColumnsOfTheLocalesTerminal)
{
    using terminal::textColumns;
    {
        ScopedCtype locale("C.UTF-8");
        ASSERT_TRUE(locale.ok());
        EXPECT_EQ(textColumns("Владелец"), 8u);
        EXPECT_EQ(textColumns("日本語の文書.txt"), 16u);          // wide characters take two
        EXPECT_EQ(textColumns("Cafe\xcc\x81 x\xe2\x80\x8b"), 6u); // combining mark, ZWSP: none
        EXPECT_EQ(textColumns("a\xff"
                              "b"),
                  3u); // a stray byte is one
    }
    {
        ScopedCtype locale("ru_RU.KOI8-R");
        ASSERT_TRUE(locale.ok());
        EXPECT_EQ(textColumns("\xf7\xcc\xc1\xc4\xc5\xcc\xc5\xc3"), 8u); // Владелец
    }
    {
        // 日本 in EUC-JP, and a half-width katakana behind its 0x8E.
        ScopedCtype locale("ja_JP.EUC-JP");
        ASSERT_TRUE(locale.ok()) << "the locale ja_JP.EUC-JP is not installed";
        EXPECT_EQ(textColumns("\xc6\xfc\xcb\xdc\x8e\xb6"), 5u);
    }
}

} // namespace

TEST(LeadingCharacters, CountsCharactersAndNeverSplitsOne)
{
    struct Case
    {
        std::string_view text;
        std::size_t count;
        std::string_view kept;
    };
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 9, "abc"},
        {"", 1, ""},
        {"\xd0\x96\xd0\x96x", 1, "\xd0\x96"},         // Cyrillic, two bytes each
        {"\xf0\x9f\x98\x80z", 1, "\xf0\x9f\x98\x80"}, // four bytes
        {"a\xcc\x81"
         "b",
         2, "a\xcc\x81"}, // a combining mark is a character of its own
        {"\x80\x80"
         "ab",
         1,
         "\x80\x80"
         "a"}, // stray continuation bytes stay
        {"ab", 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(terminal::leadingCharacters(c.text, c.count), c.kept) << c.text << " " << c.count;
}
