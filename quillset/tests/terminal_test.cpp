// The server's text in the locale's character set, and the tables counted
// in terminal columns.
#include <quillset/listing.h>
#include <quillset/terminal.h>
#include <terminal/table.h>

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

// The other tests of this program pin texts as a UTF-8 terminal shows
// them; those here choose their locale themselves.
class Utf8Locale : public testing::Environment
{
public:
    void SetUp() override
    {
        if (!setlocale(LC_ALL, "C.UTF-8"))
            FAIL() << "the locale C.UTF-8 is not installed";
    }
};

const testing::Environment *const utf8_locale = testing::AddGlobalTestEnvironment(new Utf8Locale);

// Switches the locale for one block and back.
class ScopedLocale
{
public:
    explicit ScopedLocale(const char *name) : m_previous(setlocale(LC_ALL, nullptr))
    {
        m_ok = setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale()
    {
        setlocale(LC_ALL, m_previous.c_str());
    }
    bool ok() const
    {
        return m_ok;
    }

private:
    std::string m_previous;
    bool m_ok = false;
};

struct Shown
{
    const char *locale;
    const char *server_text;
    std::string shown;
};

TEST(PrintableText, IsInTheLocalesCharacterSetWithoutC1Bytes)
{
    const Shown cases[] = {
        // UTF-8 passes as it is; controls of every kind are "?".
        {"C.UTF-8", "Иван Ж ⌡ Û", "Иван Ж ⌡ Û"},
        {"C.UTF-8", "a\u202eb\u200fc\u061cd\u2066e", "a?b?c?d?e"},
        {"C.UTF-8",
         "\x1b[2J\xc2\x9b"
         "1m",
         "?[2J?1m"},
        // KOI8-R: Cyrillic converted; what it lacks is "?", and so is every
        // character whose byte there is 0x80-0x9F (U+2321 is 0x9B, CSI).
        {"ru_RU.KOI8-R", "Иван Ж", "\xe9\xd7\xc1\xce \xf6"},
        {"ru_RU.KOI8-R", "X\u2321H\u23212J", "X?H?2J"},
        {"ru_RU.KOI8-R", "\u2500\u00a0\u2591\u00f7\u00b0", "?????"},
        {"ru_RU.KOI8-R", "\u2550", "\xa0"},
        {"ru_RU.KOI8-R", "Û é ☃", "? ? ?"},
        {"ru_RU.KOI8-R",
         "a\u202eb\xc2\x9b"
         "c\xff",
         "a?b?c?"},
        // The line and paragraph separators would break a table line.
        {"C.UTF-8", "a\u2028b\u2029c", "a?b?c"},
        // In a multi-byte set, bytes 0x80-0x9F inside a character are part of
        // it (EUC-JP's 0x8E before a half-width katakana, GB18030's 0x81 and
        // 0x9E lead bytes); the character itself is judged, also there.
        {"ja_JP.EUC-JP", "日本ｶ", "\xc6\xfc\xcb\xdc\x8e\xb6"},
        {"zh_CN.GB18030", "丂灣\u2028\xc2\x9b", "\x81\x40\x9e\xb3??"},
        {"zh_TW.BIG5", "臺灣", "\xbb\x4f\xc6\x57"},
        // The C locale shows ASCII only.
        {"C", "Müller ☃ Иван", "M?ller ? ????"},
    };
    for (const auto &c : cases) {
        ScopedLocale locale(c.locale);
        if (!locale.ok())
            FAIL() << "the locale " << c.locale << " is not installed";
        EXPECT_EQ(printable_text(c.server_text, strlen(c.server_text)), c.shown)
            << c.locale << ": " << c.server_text;
    }
}

TEST(TableLine, KeepsItsColumnsInAnEightBitLocale)
{
    ScopedLocale locale("ru_RU.KOI8-R");
    ASSERT_TRUE(locale.ok());
    std::string owner = printable_text("Иванов", strlen("Иванов"));
    std::string name;
    for (int i = 0; i < 45; i++)
        name += "ж";
    name = printable_text(name.c_str(), name.size());
    std::string line = terminal::rowLine(job_table_layout(), {"17", owner, name, "1024"});
    // One byte is one character here: the separators sit at their bytes.
    EXPECT_EQ(line.size(), 100u);
    EXPECT_EQ(line.substr(11, 32), "| \xe9\xd7\xc1\xce\xcf\xd7" + std::string(23, ' ') + "|");
    EXPECT_EQ(line.substr(42, 44), "| " + std::string(39, '\xd6') + "  |");
}

} // namespace
