// The server's text as the terminal of this locale may show it.
#ifndef QUILLSET_TERMINAL_H
#define QUILLSET_TERMINAL_H

#include <cstddef>
#include <string>

std::string printable_text(const char *text, std::size_t length);
// The well-formed UTF-8 character at the start of text (length > 0): its
// length in bytes, with its code point in *code_point; 0 when the bytes
// begin no such character.
std::size_t utf8_character(const char *text, std::size_t length, char32_t *code_point);

#endif
