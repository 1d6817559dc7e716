#include <terminal/typed_text.h>

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace terminal {

bool typedTextToUtf8(std::string_view text, std::string &utf8)
{
    utf8.clear();
    iconv_t converter = iconv_open("UTF-8", nl_langinfo(CODESET));
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;

    char *in = const_cast<char *>(text.data());
    std::size_t inLeft = text.size();
    bool valid = true;
    // After the input, one more call with none ends the conversion and
    // writes what the converter still holds.
    for (bool ending = false;; ending = inLeft == 0) {
        char buffer[256];
        char *out = buffer;
        std::size_t outLeft = sizeof(buffer);
        const std::size_t done = ending ? iconv(converter, nullptr, nullptr, &out, &outLeft)
                                        : iconv(converter, &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, static_cast<std::size_t>(out - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            valid = false; // EILSEQ, or EINVAL: a sequence cut off at the end
            break;
        }
        if (ending && done != static_cast<std::size_t>(-1))
            break;
    }
    iconv_close(converter);
    return valid;
}

} // namespace terminal
