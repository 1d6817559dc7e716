#include <terminal/display.h>

#include <algorithm>
#include <cwchar>

namespace terminal {

bool isControlCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool isTerminalControl(char32_t c)
{
    if (isControlCharacter(c))
        return true;
    // LINE SEPARATOR and PARAGRAPH SEPARATOR end a line on terminals that
    // honour them.
    if (c == 0x2028 || c == 0x2029)
        return true;
    // ALM, LRM, RLM, the embeddings and overrides, and the isolates.
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool isEightBitControl(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9f;
}

bool showsAsItself(std::string_view encoded, bool multiByteCharset)
{
    if (encoded.empty())
        return false;
    return multiByteCharset || std::none_of(encoded.begin(), encoded.end(), [](char byte) {
               return isEightBitControl(static_cast<unsigned char>(byte));
           });
}

int displayWidth(char32_t c)
{
    // The C library's table is the one the locale's terminals follow: CJK
    // locales give some characters two columns that others give one.
    static_assert(sizeof(wchar_t) == 4, "wchar_t holds Unicode code points");
    // Printable ASCII, nearly all of a table, without asking the locale.
    if (c >= 0x20 && c < 0x7f)
        return 1;
    const int width = ::wcwidth(static_cast<wchar_t>(c));
    return width < 0 ? 1 : width;
}

std::size_t characterBytes(const char *text, std::size_t length)
{
    if (length == 0)
        return 0;
    // Every character set of a locale keeps ASCII as single bytes; asking
    // the C library for each of them cost a seventh of a long listing.
    if (static_cast<unsigned char>(text[0]) < 0x80)
        return 1;
    std::mbstate_t state{};
    const std::size_t n = std::mbrlen(text, length, &state);
    if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2))
        return 1;
    return n;
}

std::size_t characterColumns(const char *text, std::size_t n)
{
    if (n == 1 && static_cast<unsigned char>(text[0]) < 0x80)
        return static_cast<std::size_t>(displayWidth(static_cast<unsigned char>(text[0])));
    std::mbstate_t state{};
    wchar_t c;
    if (std::mbrtowc(&c, text, n, &state) != n)
        return 1;
    return static_cast<std::size_t>(displayWidth(static_cast<char32_t>(c)));
}

std::size_t textColumns(std::string_view text)
{
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = characterBytes(text.data() + i, text.size() - i);
        columns += characterColumns(text.data() + i, n);
        i += n;
    }
    return columns;
}

std::string_view leadingCharacters(std::string_view text, std::size_t count)
{
    std::size_t begun = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80)
            continue;
        if (begun == count)
            return text.substr(0, i);
        ++begun;
    }
    return text;
}

} // namespace terminal
