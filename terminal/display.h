// Which characters of the server's text may not reach a terminal as they
// are, and how many columns the others take there. Both programs show such
// a character as "?", so that a job name can neither drive the terminal nor
// reorder or break a table line, and both align their tables by columns.
#ifndef TERMINAL_DISPLAY_H
#define TERMINAL_DISPLAY_H

#include <cstddef>
#include <string_view>

namespace terminal {

// What a listing keeps of a job's owner, name and label for its tables:
// a cell shows at most 40 columns, so this many characters show the same
// unless the text holds more zero-width marks than visible characters.
// The rest of a long text is not kept, whatever its length.
constexpr std::size_t kKeptCellCharacters = 128;

// The first count characters of UTF-8 text (a character begins at each
// byte that does not continue one), never a part of one.
std::string_view leadingCharacters(std::string_view text, std::size_t count);

// C0 controls, DEL and C1 controls: what no typed value may hold.
bool isControlCharacter(char32_t c);

// The control characters, the Unicode line and paragraph separators, and
// the bidirectional controls.
bool isTerminalControl(char32_t c);

// A byte 0x80-0x9F of text encoded in an 8-bit character set: terminals
// that are not in UTF-8 read it as a C1 control (0x9B is CSI).
bool isEightBitControl(unsigned char byte);

// Whether one character, encoded in the locale's character set as these
// bytes, reaches the terminal as itself. In a single-byte set no byte may
// be read as a C1 control; in a multi-byte set (EUC-JP, GB18030, Big5)
// such bytes belong to the character, which the caller has already judged
// by what it is.
bool showsAsItself(std::string_view encoded, bool multiByteCharset);

// The columns a shown character takes on the terminal of the process
// locale (LC_CTYPE): 2 for a wide one (CJK), 0 for a combining mark, 1 for
// the rest, also for one the locale does not know.
int displayWidth(char32_t c);

// Text encoded in the locale's character set (LC_CTYPE), as it reaches the
// terminal. The length in bytes of the character at its start; a byte that
// begins no character counts as one.
std::size_t characterBytes(const char *text, std::size_t length);

// The columns of the one character of n bytes at text; a byte that begins
// no character takes one.
std::size_t characterColumns(const char *text, std::size_t n);

// The columns of the whole text.
std::size_t textColumns(std::string_view text);

} // namespace terminal

#endif
