// The values of -s checked against the syntax that libcups encodes them
// with; see option_values.h.
#include "option_values.h"

#include "catalogue.h"
#include "terminal.h"

#include <cups/cups.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

static ipp_tag_t known_value_tag(const char *name);
static bool option_fits(const char *name, const char *value);
static bool checks_syntax(ipp_tag_t tag);
static std::string library_reason(const char *name);
static std::vector<std::string> split_values(const char *value);
static bool read_number(const char *&p, int *number);

bool option_values_fit(const option_list *options)
{
    bool fit = true;
    for (int i = 0; i < options->num_options; i++)
        fit = option_fits(options->options[i].name, options->options[i].value) && fit;
    return fit;
}

// Checks one option, writing why it does not fit. The value is encoded as
// the request will encode it, then judged twice: each value's text against
// the tag (what libcups would change silently), then the encoded attribute
// by the library's own rules for that syntax (keywords, URIs, lengths).
static bool option_fits(const char *name, const char *value)
{
    const ipp_tag_t tag = known_value_tag(name);
    if (tag == IPP_TAG_ZERO)
        return true;

    const std::string shown_name = printable_text(name, strlen(name));
    ipp_t *scratch = ippNew();
    ipp_attribute_t *encoded = cupsEncodeOption(scratch, IPP_TAG_JOB, name, value);
    // Several values only where libcups splits the value at its commas.
    const std::vector<std::string> values =
        encoded && ippGetCount(encoded) > 1 ? split_values(value) : std::vector<std::string>{value};
    bool fits = encoded != nullptr && tag != IPP_TAG_DATE;
    for (std::size_t i = 0; fits && i < values.size(); i++) {
        fits = value_fits(values[i].c_str(), tag);
        // A keyword of an enum: libcups 2.4 reads it as a number (0),
        // later ones as the enum's value; it fits only where it became that.
        if (!fits && tag == IPP_TAG_ENUM && isalpha(static_cast<unsigned char>(values[i][0]))) {
            const int number = ippEnumValue(name, values[i].c_str());
            fits = number > 0 && ippGetInteger(encoded, static_cast<int>(i)) == number;
        }
    }

    if (!fits) {
        fprintf(stderr, _("Option \"%s\" takes %s: \"%s\" does not fit; nothing was sent\n"),
                shown_name.c_str(), expected_form(tag),
                printable_text(value, strlen(value)).c_str());
    } else if (tag == IPP_TAG_BEGIN_COLLECTION) {
        // Its members are options in braces, each encoded as an option is.
        for (const std::string &one : values) {
            option_list members = {0, nullptr};
            members.num_options = cupsParseOptions(one.c_str(), 0, &members.options);
            fits = option_values_fit(&members) && fits;
            cupsFreeOptions(members.num_options, members.options);
        }
    } else if (checks_syntax(tag) && !ippValidateAttribute(encoded)) {
        const std::string reason = library_reason(name);
        fprintf(stderr, _("Option \"%s\" takes a %s value: %s; nothing was sent\n"),
                shown_name.c_str(), ippTagString(tag),
                printable_text(reason.data(), reason.size()).c_str());
        fits = false;
    }
    ippDelete(scratch);
    return fits;
}

// Whether the library's own check of the tag is one of syntax. Texts,
// names and octet strings fit any value; the library would refuse them
// only for their length, which IPP allows up to its own limit.
static bool checks_syntax(ipp_tag_t tag)
{
    return tag != IPP_TAG_TEXT && tag != IPP_TAG_NAME && tag != IPP_TAG_STRING &&
           tag != IPP_TAG_TEXTLANG && tag != IPP_TAG_NAMELANG;
}

// Why the library refused the value, without the attribute's name that
// the message gives already and without its full stop.
static std::string library_reason(const char *name)
{
    std::string reason = cupsLastErrorString();
    const std::string prefix = std::string("\"") + name + "\": ";
    if (reason.compare(0, prefix.size(), prefix) == 0)
        reason.erase(0, prefix.size());
    if (!reason.empty() && reason.back() == '.')
        reason.pop_back();
    return reason;
}

// The tag libcups encodes the attribute with, or IPP_TAG_ZERO when it does
// not know the attribute. Its table is private; what it gives is not: an
// attribute it knows keeps its tag whatever the value, one it does not
// know becomes a name for "0" and a boolean for "true".
static ipp_tag_t known_value_tag(const char *name)
{
    ipp_t *scratch = ippNew();
    ipp_attribute_t *number = cupsEncodeOption(scratch, IPP_TAG_JOB, name, "0");
    ipp_attribute_t *truth = cupsEncodeOption(scratch, IPP_TAG_JOB, name, "true");
    ipp_tag_t tag = IPP_TAG_ZERO;
    if (number && truth && ippGetValueTag(number) == ippGetValueTag(truth))
        tag = ippGetValueTag(number);
    ippDelete(scratch);
    return tag;
}

const char *expected_form(ipp_tag_t tag)
{
    switch (tag) {
    case IPP_TAG_INTEGER:
        return _("a whole number");
    case IPP_TAG_ENUM:
        return _("a whole number, the value of one of its enums");
    case IPP_TAG_BOOLEAN:
        return _("true or false (also yes, no, on, off)");
    case IPP_TAG_RANGE:
        return _("a whole number or a range such as 1-5");
    case IPP_TAG_RESOLUTION:
        return _("a resolution such as 300dpi or 600x300dpcm");
    case IPP_TAG_DATE:
        return _("a dateTime, which cannot be written as an option");
    default:
        return ippTagString(tag);
    }
}

bool value_fits(const char *value, ipp_tag_t tag)
{
    const char *p = value;
    int first = 0;
    int second = 0;
    switch (tag) {
    case IPP_TAG_ENUM:
    case IPP_TAG_INTEGER:
        return read_number(p, &first) && !*p;
    case IPP_TAG_BOOLEAN:
        for (const char *word : {"true", "false", "yes", "no", "on", "off"})
            if (!strcasecmp(value, word))
                return true;
        return false;
    case IPP_TAG_RANGE:
        // "5", "1-5", and as libcups reads them "-5" (from 1) and "5-" (to the end).
        if (*p == '-')
            first = 1;
        else if (!read_number(p, &first))
            return false;
        if (!*p)
            return true;
        if (*p++ != '-')
            return false;
        // IPP has no range whose upper bound is below its lower one.
        return !*p || (read_number(p, &second) && !*p && second >= first);
    case IPP_TAG_RESOLUTION:
        if (!read_number(p, &first))
            return false;
        if (*p == 'x' && (++p, !read_number(p, &second)))
            return false;
        return !*p || !strcasecmp(p, "dpi") || !strcasecmp(p, "dpc") || !strcasecmp(p, "dpcm");
    case IPP_TAG_DATE:
        return false;
    default:
        return true;
    }
}

// A decimal number of digits only, as an IPP integer holds it; p moves past it.
static bool read_number(const char *&p, int *number)
{
    const char *start = p;
    if (*p == '-' || *p == '+')
        p++;
    if (!isdigit(static_cast<unsigned char>(*p))) {
        p = start;
        return false;
    }
    errno = 0;
    char *end;
    const long value = strtol(start, &end, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    *number = static_cast<int>(value);
    p = end;
    return true;
}

// The values of a list as libcups splits it: at each comma outside quotes,
// a backslash taking the character after it.
static std::vector<std::string> split_values(const char *value)
{
    std::vector<std::string> values(1);
    char quote = 0;
    for (const char *p = value; *p; p++) {
        if (*p == quote) {
            quote = 0;
        } else if (!quote && (*p == '\'' || *p == '"')) {
            quote = *p;
        } else if (*p == ',' && !quote) {
            values.emplace_back();
            continue;
        } else if (*p == '\\' && p[1]) {
            p++;
        }
        values.back() += *p;
    }
    return values;
}
