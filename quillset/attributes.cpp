// Printing attributes as "name=value" lines, and the two update actions.
#include "quillset.h"

#include "printserver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool is_queried(const char *name);
static std::size_t utf8_sequence_length(const unsigned char *text, std::size_t length);

// Longest text of one value, and of all values of one attribute.
static const std::size_t kValueLimit = 511;
static const std::size_t kOutputLimit = 65535;

// The attributes of the printer (-p) or of the job (-j), optionally only
// those named by -q, one "name=value" line each.
int print_attributes()
{
    ipp_op_t operation =
        printer_name ? printserver::kGetPrinterAttributes : printserver::kGetJobAttributes;
    ipp_t *response;
    if (do_request(operation, nullptr, &response) != 0) {
        cupsArrayDelete(query_names);
        query_names = nullptr;
        return 2;
    }

    for (ipp_attribute_t *attr = ippFirstAttribute(response); attr;
         attr = ippNextAttribute(response)) {
        const char *name = ippGetName(attr);
        if (query_names && !is_queried(name))
            continue;
        char *text = format_attribute_values(attr);
        if (!text)
            continue;
        printf("%s=%s\n", name ? printable_text(name, strlen(name)).c_str() : "", text);
        free(text);
    }

    cupsArrayDelete(query_names);
    query_names = nullptr;
    ippDelete(response);
    return 0;
}

// Both lists are sent when both kinds were given, whatever the first gave.
int update_printer_attributes()
{
    int status = 0;
    if (option_kinds & OPTION_KIND_GENERAL)
        status = modify_printer(&general_options);
    if (option_kinds & OPTION_KIND_MAC)
        status |= modify_printer(&mac_options);
    return status;
}

int update_job_attributes()
{
    int status = 0;
    ipp_t *response;
    if (option_kinds & OPTION_KIND_GENERAL) {
        status = do_request(printserver::kSetJobAttributes, &general_options, &response);
        if (status == 0)
            ippDelete(response);
    }
    if (option_kinds & OPTION_KIND_MAC) {
        int mac_status = do_request(printserver::kMacSetJobAttributes, &mac_options, &response);
        if (mac_status == 0)
            ippDelete(response);
        status |= mac_status;
    }
    return status;
}

// All values of the attribute joined by ",", or null when they give no
// text. The caller frees the result.
char *format_attribute_values(ipp_attribute_t *attribute)
{
    std::string output;
    std::string value;
    const ipp_tag_t tag = ippGetValueTag(attribute);
    const int count = ippGetCount(attribute);

    for (int i = 0; i < count; i++) {
        char number[64];
        switch (tag) {
        case IPP_TAG_INTEGER:
        case IPP_TAG_ENUM:
            snprintf(number, sizeof(number), "%d", ippGetInteger(attribute, i));
            value = number;
            break;
        case IPP_TAG_BOOLEAN:
            value = ippGetBoolean(attribute, i) ? "true" : "false";
            break;
        case IPP_TAG_RANGE: {
            int upper;
            int lower = ippGetRange(attribute, i, &upper);
            snprintf(number, sizeof(number), "%d-%d", lower, upper);
            value = number;
            break;
        }
        case IPP_TAG_STRING: {
            // Not zero-terminated, and ippGetString gives nothing for it.
            int length = 0;
            const void *data = ippGetOctetString(attribute, i, &length);
            std::size_t size = data && length > 0 ? static_cast<std::size_t>(length) : 0;
            if (size > kValueLimit)
                size = kValueLimit;
            value = printable_text(static_cast<const char *>(data), size);
            break;
        }
        case IPP_TAG_TEXTLANG:
        case IPP_TAG_NAMELANG:
        case IPP_TAG_TEXT:
        case IPP_TAG_NAME:
        case IPP_TAG_KEYWORD:
        case IPP_TAG_URI:
        case IPP_TAG_URISCHEME:
        case IPP_TAG_CHARSET:
        case IPP_TAG_LANGUAGE:
        case IPP_TAG_MIMETYPE:
        case IPP_TAG_MEMBERNAME: {
            const char *text = ippGetString(attribute, i, nullptr);
            std::size_t size = text ? strnlen(text, kValueLimit) : 0;
            value = printable_text(text, size);
            break;
        }
        default:
            break;
        }

        if (!output.empty() && output.size() < kOutputLimit)
            output += ',';
        if (value.size() <= kOutputLimit - output.size())
            output += value;
    }

    if (output.empty())
        return nullptr;
    return strdup(output.c_str());
}

// The text with every control character (C0, DEL, C1) and every byte that
// is not part of a valid UTF-8 sequence shown as "?": names and values come
// from whoever submitted the job and must not drive the terminal or forge
// lines of output. Never longer than the input.
std::string printable_text(const char *text, std::size_t length)
{
    std::string result;
    if (!text)
        return result;
    result.reserve(length);

    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
    std::size_t i = 0;
    while (i < length) {
        unsigned char c = bytes[i];
        if (c < 0x80) {
            result += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
            i++;
            continue;
        }
        std::size_t n = utf8_sequence_length(bytes + i, length - i);
        if (n == 0 || (n == 2 && c == 0xc2 && bytes[i + 1] < 0xa0)) {
            result += '?'; // invalid, or U+0080 to U+009F
            i += n ? n : 1;
            continue;
        }
        result.append(text + i, n);
        i += n;
    }
    return result;
}

// Length of the well-formed UTF-8 sequence at text, or 0.
static std::size_t utf8_sequence_length(const unsigned char *text, std::size_t length)
{
    unsigned char c = text[0];
    std::size_t n;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (c >= 0xc2 && c <= 0xdf)
        n = 2;
    else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0)
            low = 0xa0; // overlong
        else if (c == 0xed)
            high = 0x9f; // surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0)
            low = 0x90;
        else if (c == 0xf4)
            high = 0x8f;
    } else
        return 0;

    if (n > length)
        return 0;
    if (text[1] < low || text[1] > high)
        return 0;
    for (std::size_t k = 2; k < n; k++)
        if (text[k] < 0x80 || text[k] > 0xbf)
            return 0;
    return n;
}

static bool is_queried(const char *name)
{
    return name && cupsArrayFind(query_names, const_cast<char *>(name)) != nullptr;
}
