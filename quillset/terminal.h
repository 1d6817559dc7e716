// The server's text as the terminal of this locale may show it, and the
// character counts of the tables.
#ifndef QUILLSET_TERMINAL_H
#define QUILLSET_TERMINAL_H

#include <cstddef>
#include <string>

std::string printable_text(const char *text, std::size_t length);
std::size_t character_bytes(const char *text, std::size_t length);
std::size_t text_columns(const char *text, std::size_t length);
std::size_t character_columns(const char *text, std::size_t n);

#endif
