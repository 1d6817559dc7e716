// What of the server's text reaches the terminal: in a UTF-8 locale and in
// an 8-bit one, where a byte 0x80-0x9F is a C1 control to the terminal. And
// how a table leaves: the bytes of its lines, in few writes.
#include <sealprint/console/Console.h>
#include "QtPrinters.h"

#include <terminal/display.h>

#include <QTextCodec>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

struct ShownCase
{
    const char *text;  // UTF-8
    const char *utf8;  // as shown in a UTF-8 locale
    const char *koi8r; // as shown in ru_RU.KOI8-R, before it is encoded
};

// Cases that set the locale's charset, for the C library and the codec, and
// leave both as they were.
template <typename Case> class InLocale : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        m_previous = std::setlocale(LC_CTYPE, nullptr);
    }
    void TearDown() override
    {
        QTextCodec::setCodecForLocale(nullptr);
        std::setlocale(LC_CTYPE, m_previous.c_str());
    }

private:
    std::string m_previous;
};

class Printable : public InLocale<ShownCase>
{
protected:
    // The locale's charset as the C library and the codec see it.
    static QString shownIn(const char *locale, const char *codec, const char *text)
    {
        EXPECT_NE(std::setlocale(LC_CTYPE, locale), nullptr) << locale << " is not installed";
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(codec));
        return Console::printable(QString::fromUtf8(text));
    }
};

TEST_P(Printable, ShowsOnlyWhatCannotDriveTheTerminal)
{
    const ShownCase c = GetParam();
    EXPECT_EQ(shownIn("C.UTF-8", "UTF-8", c.text), QString::fromUtf8(c.utf8));
    const QString koi8r = shownIn("ru_RU.KOI8-R", "KOI8-R", c.text);
    EXPECT_EQ(koi8r, QString::fromUtf8(c.koi8r));
    // What goes out then holds no byte that an 8-bit terminal reads as C1.
    for (const char byte : koi8r.toLocal8Bit())
        EXPECT_FALSE(terminal::isEightBitControl(static_cast<unsigned char>(byte))) << c.text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Console, Printable,
    testing::Values(
        ShownCase{"report.odt", "report.odt", "report.odt"},
        // C0, DEL and C1 in every locale.
        ShownCase{"\x1b[2J\x07\r\n\x7f", "?[2J????", "?[2J????"},
        ShownCase{"a\xc2\x9b" "b\xc2\x85", "a?b?", "a?b?"},
        // The bidirectional controls in every locale.
        ShownCase{"\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f", "???", "???"},
        ShownCase{"a\xe2\x80\xaa\xe2\x80\xae" "b", "a??b", "a??b"},
        ShownCase{"\xe2\x81\xa6x\xe2\x81\xa9", "?x?", "?x?"},
        // The line and paragraph separators would break a table line.
        ShownCase{"a\xe2\x80\xa8" "b\xe2\x80\xa9", "a?b?", "a?b?"},
        ShownCase{"\xe2\x80\x8d\xe2\x81\xaa", "\xe2\x80\x8d\xe2\x81\xaa", "??"}, // ZWJ, U+206A
        // KOI8-R puts U+2321 on 0x9B (CSI), box drawing and NBSP on 0x80-0x9F.
        ShownCase{"X\xe2\x8c\xa1H", "X\xe2\x8c\xa1H", "X?H"},
        ShownCase{"\xe2\x94\x80\xc2\xa0", "\xe2\x94\x80\xc2\xa0", "??"},
        // Cyrillic, Ё and the box drawing of 0xA0-0xBF pass; text the
        // charset cannot encode is one "?" per character.
        ShownCase{"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xd0\x81\xd1\x91",
                  "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xd0\x81\xd1\x91",
                  "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xd0\x81\xd1\x91"},
        ShownCase{"\xe2\x95\x90", "\xe2\x95\x90", "\xe2\x95\x90"},
        ShownCase{"M\xc3\xbcller \xf0\x9f\x98\x80!", "M\xc3\xbcller \xf0\x9f\x98\x80!",
                  "M?ller ?!"}));
// clang-format on

struct MultiByteCase
{
    const char *locale; // also the codec's name
    const char *text;   // UTF-8
    const char *shown;  // UTF-8
};

using MultiByteCharset = InLocale<MultiByteCase>;

// Bytes 0x80-0x9F inside a character of a multi-byte charset belong to it:
// the character is judged by what it is, not by its bytes.
TEST_P(MultiByteCharset, JudgesCharactersNotBytes)
{
    const MultiByteCase c = GetParam();
    const std::string locale = std::string(c.locale);
    ASSERT_NE(std::setlocale(LC_CTYPE, locale.c_str()), nullptr) << locale << " is not installed";
    const QByteArray codecName = QByteArray(c.locale).mid(QByteArray(c.locale).indexOf('.') + 1);
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    ASSERT_NE(codec, nullptr) << codecName.constData();
    QTextCodec::setCodecForLocale(codec);
    EXPECT_EQ(Console::printable(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Console, MultiByteCharset,
    testing::Values(
        // 日本 and a half-width katakana, which EUC-JP writes as 0x8E 0xB6.
        MultiByteCase{"ja_JP.EUC-JP", "\xe6\x97\xa5\xe6\x9c\xac\xef\xbd\xb6",
                      "\xe6\x97\xa5\xe6\x9c\xac\xef\xbd\xb6"},
        // GB18030 writes 丂 as 0x81 0x40 and 灣 as 0x9E 0xB3; C1 and U+2028
        // are still controls.
        MultiByteCase{"zh_CN.GB18030", "\xe4\xb8\x82\xe7\x81\xa3\xc2\x9b\xe2\x80\xa8",
                      "\xe4\xb8\x82\xe7\x81\xa3??"},
        MultiByteCase{"zh_TW.BIG5", "\xe8\x87\xba\xe7\x81\xa3 \xe0\xb8\x81",
                      "\xe8\x87\xba\xe7\x81\xa3 ?"}));
// clang-format on

TEST(Console, HalfASurrogatePairIsShownAsQuestionMark)
{
    const QString text = QStringLiteral("a") + QChar(0xd83d) + QStringLiteral("b") + QChar(0xde00);
    EXPECT_EQ(Console::printable(text), QStringLiteral("a?b?"));
}

// A stream that keeps what reaches it and counts the writes that carry it.
class CapturedStream
{
public:
    CapturedStream()
    {
        const cookie_io_functions_t io = {nullptr, &CapturedStream::write, nullptr, nullptr};
        m_stream = fopencookie(this, "w", io);
    }
    ~CapturedStream()
    {
        std::fclose(m_stream);
    }
    CapturedStream(const CapturedStream &) = delete;
    CapturedStream &operator=(const CapturedStream &) = delete;

    std::FILE *stream() const
    {
        return m_stream;
    }
    std::string bytes;
    int writes = 0;

private:
    static ssize_t write(void *self, const char *data, std::size_t size)
    {
        auto *captured = static_cast<CapturedStream *>(self);
        captured->bytes.append(data, size);
        ++captured->writes;
        return static_cast<ssize_t>(size);
    }

    std::FILE *m_stream = nullptr;
};

class LineBlock : public testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(GetParam()));
    }
    void TearDown() override
    {
        QTextCodec::setCodecForLocale(nullptr);
    }
};

TEST_P(LineBlock, WritesATableAsItsLinesInOnePiece)
{
    QStringList lines = {QStringLiteral("+---+"), QStringLiteral("| \u0418\u0432\u0430\u043d |")};
    for (int i = 0; i < 2000; ++i)
        lines.append(QStringLiteral("| %1 | report-%1.odt |").arg(i));
    CapturedStream lineByLine;
    for (const QString &line : lines)
        Console::writeLine(lineByLine.stream(), line);
    ASSERT_EQ(lineByLine.writes, lines.size());

    CapturedStream whole;
    Console::LineBlock block;
    for (const QString &line : lines)
        block.append(line.toLocal8Bit());
    EXPECT_EQ(whole.writes, 0) << "a table leaves only when it is whole";
    block.writeTo(whole.stream());
    EXPECT_EQ(whole.bytes, lineByLine.bytes);
    // The stream's buffer may split the block once.
    EXPECT_LE(whole.writes, 2);

    // The block is empty again: the next table does not repeat this one.
    block.append(QByteArrayLiteral("+"));
    block.writeTo(whole.stream());
    EXPECT_EQ(whole.bytes, lineByLine.bytes + "+\n");
}

INSTANTIATE_TEST_SUITE_P(Console, LineBlock, testing::Values("UTF-8", "KOI8-R"));

} // namespace
