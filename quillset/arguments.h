// What the command line says, read the way the server must get it.
#ifndef QUILLSET_ARGUMENTS_H
#define QUILLSET_ARGUMENTS_H

#include <string>

bool command_text_to_utf8(const char *text, std::string &utf8);
// The argument as the terminal may show it back: control characters typed
// into it are no more written than the server's; "?" when it is no text of
// the locale's character set.
std::string shown_argument(const char *argument);
std::string bare_option_name(const char *argument);
bool parse_job_number(const char *text, int *job);

#endif
