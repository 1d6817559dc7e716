#include "display.h"

namespace printserver {

bool isTerminalControl(char32_t c)
{
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
        return true;
    // ALM, LRM, RLM, the embeddings and overrides, and the isolates.
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool isEightBitControl(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9f;
}

} // namespace printserver
