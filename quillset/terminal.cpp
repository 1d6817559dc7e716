// The server's text as the terminal of this locale may show it: the one
// home of quillset's text helpers.
#include "terminal.h"

#include <terminal/display.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <langinfo.h>
#include <string_view>

static std::size_t utf8_sequence_length(const unsigned char *text, std::size_t length);
static bool locale_is_utf8();

namespace {

// UTF-8 to the locale's character set, one character at a time. Opened
// once for the run (a table of many jobs would open it for every cell),
// and again only when the locale's character set has changed.
class locale_converter
{
public:
    ~locale_converter()
    {
        close();
    }

    // The character in the locale's set, or "?" when the set has no such
    // character or, in a single-byte set, its byte would read as a C1
    // control there.
    void append(const char *character, std::size_t length, std::string &output)
    {
        const char *codeset = nl_langinfo(CODESET);
        if (m_codeset != codeset) {
            close();
            m_codeset = codeset;
            m_descriptor = iconv_open(codeset, "UTF-8");
            m_open = m_descriptor != reinterpret_cast<iconv_t>(-1);
        }
        char buffer[16];
        char *in = const_cast<char *>(character);
        char *out = buffer;
        std::size_t in_left = length;
        std::size_t out_left = sizeof(buffer);
        bool converted = m_open && iconv(m_descriptor, &in, &in_left, &out, &out_left) !=
                                       static_cast<std::size_t>(-1);
        if (m_open) {
            // Back to the initial shift state for the next character.
            char *flush_out = out;
            iconv(m_descriptor, nullptr, nullptr, &flush_out, &out_left);
            out = flush_out;
        }
        converted =
            converted &&
            terminal::showsAsItself(
                std::string_view(buffer, static_cast<std::size_t>(out - buffer)), MB_CUR_MAX > 1);
        if (converted)
            output.append(buffer, static_cast<std::size_t>(out - buffer));
        else
            output += '?';
    }

private:
    void close()
    {
        if (m_open)
            iconv_close(m_descriptor);
        m_open = false;
    }

    std::string m_codeset;
    iconv_t m_descriptor = reinterpret_cast<iconv_t>(-1);
    bool m_open = false;
};

} // namespace

// The server's text (UTF-8) in the locale's character set. Every byte that
// is not part of a valid UTF-8 sequence, every control character (also the
// bidirectional ones) and every character the locale cannot show is one
// "?": names and values come from whoever submitted the job and must not
// drive the terminal or forge lines of output. One character of the input
// gives one character of the output.
std::string printable_text(const char *text, std::size_t length)
{
    std::string result;
    if (!text)
        return result;
    result.reserve(length);

    static locale_converter converter;
    const bool utf8 = locale_is_utf8();
    std::size_t i = 0;
    while (i < length) {
        char32_t c;
        const std::size_t n = utf8_character(text + i, length - i, &c);
        if (n == 0) {
            result += '?';
            i++;
            continue;
        }
        if (terminal::isTerminalControl(c))
            result += '?';
        else if (n == 1 || utf8)
            result.append(text + i, n);
        else
            converter.append(text + i, n, result);
        i += n;
    }
    return result;
}

static bool locale_is_utf8()
{
    const char *codeset = nl_langinfo(CODESET);
    return codeset && (!strcmp(codeset, "UTF-8") || !strcmp(codeset, "utf8"));
}

// Length of the well-formed UTF-8 sequence of two or more bytes at text, or 0.
static std::size_t utf8_sequence_length(const unsigned char *text, std::size_t length)
{
    unsigned char c = text[0];
    std::size_t n;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (c >= 0xc2 && c <= 0xdf)
        n = 2;
    else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0)
            low = 0xa0; // overlong
        else if (c == 0xed)
            high = 0x9f; // surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0)
            low = 0x90;
        else if (c == 0xf4)
            high = 0x8f;
    } else
        return 0;

    if (n > length)
        return 0;
    if (text[1] < low || text[1] > high)
        return 0;
    for (std::size_t k = 2; k < n; k++)
        if (text[k] < 0x80 || text[k] > 0xbf)
            return 0;
    return n;
}

std::size_t utf8_character(const char *text, std::size_t length, char32_t *code_point)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
    const std::size_t n = bytes[0] < 0x80 ? 1 : utf8_sequence_length(bytes, length);
    if (n == 0)
        return 0;
    static const unsigned char kLeadMask[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    char32_t c = bytes[0] & kLeadMask[n];
    for (std::size_t k = 1; k < n; k++)
        c = (c << 6) | (bytes[k] & 0x3f);
    *code_point = c;
    return n;
}
