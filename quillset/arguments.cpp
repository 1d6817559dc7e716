// What the command line says, read the way the server must get it: texts
// in UTF-8 (every request declares that charset), -s arguments that name
// a value for each attribute, and job numbers that name a job.
#include "arguments.h"

#include "terminal.h"

#include <terminal/typed_text.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

static bool is_blank(char c);
static const char *skip_value(const char *p);

// The text, typed in the locale's character set, in UTF-8; false when it
// is not valid text there.
bool command_text_to_utf8(const char *text, std::string &utf8)
{
    return terminal::typedTextToUtf8(text, utf8);
}

std::string shown_argument(const char *argument)
{
    std::string utf8;
    if (!command_text_to_utf8(argument, utf8))
        return "?";
    return printable_text(utf8.data(), utf8.size());
}

// The first name of an -s argument that has no "=" after it, as
// cupsParseOptions reads the argument, or an empty text when every name
// has its value. The library reads a bare name as a boolean: "job-name=my
// report" would set job-name to "my" and a new attribute report=true.
std::string bare_option_name(const char *argument)
{
    std::string text = argument;
    // The library takes "{...}" as the list inside the braces.
    if (text.size() > 1 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, text.size() - 2);

    const char *p = text.c_str();
    while (is_blank(*p))
        p++;
    while (*p) {
        const char *name = p;
        while (*p && *p != '=' && !is_blank(*p))
            p++;
        if (p == name)
            break; // the library stops at an empty name too
        const std::string found(name, static_cast<std::size_t>(p - name));
        while (is_blank(*p))
            p++;
        if (*p != '=')
            return found;
        p = skip_value(p + 1);
        while (is_blank(*p))
            p++;
    }
    return std::string();
}

// A job number as the command line may give it: decimal digits only, of a
// job from 1 up that fits the server's 32-bit job-id. False for anything
// else, which would otherwise name job 0, a negative job, or another job.
bool parse_job_number(const char *text, int *job)
{
    if (!*text || strspn(text, "0123456789") != strlen(text))
        return false;
    errno = 0;
    const long value = strtol(text, nullptr, 10);
    if (errno == ERANGE || value < 1 || value > INT_MAX)
        return false;
    *job = static_cast<int>(value);
    return true;
}

// White space as the option parser of the library knows it.
static bool is_blank(char c)
{
    return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v';
}

// The end of the value that begins at p: quoted parts, collections in
// braces and backslash escapes as the library reads them.
static const char *skip_value(const char *p)
{
    while (*p && !is_blank(*p)) {
        if (*p == ',') {
            p++;
        } else if (*p == '\'' || *p == '"') {
            const char quote = *p++;
            while (*p && *p != quote) {
                if (*p == '\\' && p[1])
                    p++;
                p++;
            }
            if (*p)
                p++;
        } else if (*p == '{') {
            int depth = 0;
            for (; *p; p++) {
                if (*p == '{') {
                    depth++;
                } else if (*p == '}') {
                    if (--depth == 0) {
                        p++;
                        break;
                    }
                } else if (*p == '\\' && p[1]) {
                    p++;
                }
            }
        } else {
            // A plain part runs to the next blank, quotes and all.
            while (*p && !is_blank(*p)) {
                if (*p == '\\' && p[1])
                    p++;
                p++;
            }
        }
    }
    return p;
}
