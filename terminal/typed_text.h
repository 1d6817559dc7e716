// What a person typed, in the locale's character set, as the UTF-8 that
// every request declares. Both programs read typed text this way, so that
// the same keystrokes reach the server as the same characters.
#ifndef TERMINAL_TYPED_TEXT_H
#define TERMINAL_TYPED_TEXT_H

#include <string>
#include <string_view>

namespace terminal {

// The text in UTF-8, converted from the character set of the process locale
// (LC_CTYPE). False when it holds a byte sequence that is not valid there,
// or ends in the middle of one: sent as it stands, the server would store
// bytes that no reader can decode. A character set that keeps a state
// between bytes, or that writes a vowel sign before its consonant (TSCII),
// gives its last character only when the conversion is ended, which is
// done here.
bool typedTextToUtf8(std::string_view text, std::string &utf8);

} // namespace terminal

#endif
