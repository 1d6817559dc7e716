// Printing attributes as "name=value" lines, and the two update actions.
#include "attributes.h"

#include "catalogue.h"
#include "json_output.h"
#include "option_values.h"
#include "request.h"
#include "state.h"
#include "terminal.h"

#include <printserver/printserver.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static int modify_printer(option_list *options);
static void report_unshown_queries(ipp_t *response);
static ipp_attribute_t *find_by_name(ipp_t *response, const char *name);
static bool has_text_form(ipp_tag_t tag);
static bool options_fit(const option_list *options);
static bool values_fit();
static int count_job_options(const option_list *options);

// The attributes of the printer (-p) or of the job (-j), optionally only
// those named by -q: one "name=value" line each or, with --json, one JSON
// object.
int print_attributes()
{
    ipp_op_t operation =
        printer_name ? printserver::kGetPrinterAttributes : printserver::kGetJobAttributes;
    const ippclient::Answer answer = do_request(operation, nullptr);
    if (!answer)
        return 2;
    ipp_t *response = answer.get();
    if (json_output) {
        print_attributes_json(response);
        report_unshown_queries(response);
        return 0;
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
    report_unshown_queries(response);
    return 0;
}

// Names on standard error, one line each, every -q name that the answer
// does not hold, and, in text, every one whose values have no text form:
// a script that reads the values goes on as before, and a person learns
// why a line is missing.
static void report_unshown_queries(ipp_t *response)
{
    for (void *item = cupsArrayFirst(query_names); item; item = cupsArrayNext(query_names)) {
        const char *name = static_cast<const char *>(item);
        const std::string shown = printable_text(name, strlen(name));
        ipp_attribute_t *attr = find_by_name(response, name);
        if (!attr) {
            fprintf(stderr,
                    _("Attribute \"%s\" is not in the server's answer: misspelt, not held, or "
                      "not shown to this user\n"),
                    shown.c_str());
        } else if (!json_output && !has_text_form(ippGetValueTag(attr))) {
            fprintf(stderr, _("Attribute \"%s\" has no text form (%s); --json shows it\n"),
                    shown.c_str(), ippTagString(ippGetValueTag(attr)));
        }
    }
}

// The first attribute of that name in any group. Not ippFindAttribute,
// which reads a "/" in the name as a path into a collection.
static ipp_attribute_t *find_by_name(ipp_t *response, const char *name)
{
    for (ipp_attribute_t *attr = ippFirstAttribute(response); attr;
         attr = ippNextAttribute(response)) {
        const char *own = ippGetName(attr);
        if (own && !strcmp(own, name))
            return attr;
    }
    return nullptr;
}

// Whether format_attribute_values writes values of the tag.
static bool has_text_form(ipp_tag_t tag)
{
    return tag == IPP_TAG_INTEGER || tag == IPP_TAG_ENUM || tag == IPP_TAG_BOOLEAN ||
           tag == IPP_TAG_RANGE || tag == IPP_TAG_STRING || printserver::carriesText(tag);
}

// Both lists are sent when both kinds were given, whatever the first gave.
int update_printer_attributes()
{
    if (!options_fit(&general_options) || !options_fit(&mac_options) || !values_fit())
        return 2;
    int status = 0;
    if (option_kinds & OPTION_KIND_GENERAL)
        status = modify_printer(&general_options);
    if (option_kinds & OPTION_KIND_MAC)
        status |= modify_printer(&mac_options);
    return status;
}

static int modify_printer(option_list *options)
{
    return do_request(printserver::kAddModifyPrinter, options) ? 0 : 2;
}

// Nothing is sent when one of the two requests could not carry what was
// asked: half an update would be reported as a failure after it was done.
int update_job_attributes()
{
    if (!options_fit(&general_options) || !options_fit(&mac_options) || !values_fit())
        return 2;
    if ((option_kinds & OPTION_KIND_GENERAL) && count_job_options(&general_options) == 0) {
        // The scheduler would answer an empty update with success.
        fputs(_("No job attribute to set; nothing was sent\n"), stderr);
        return 2;
    }

    int status = 0;
    if ((option_kinds & OPTION_KIND_GENERAL) &&
        !do_request(printserver::kSetJobAttributes, &general_options))
        status = 2;
    if ((option_kinds & OPTION_KIND_MAC) &&
        !do_request(printserver::kMacSetJobAttributes, &mac_options))
        status = 2;
    return status;
}

// All values of the attribute joined by ",", each whole, or null when they
// give no text. The caller frees the result.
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
            // With a negative bound the minus of "-5-5" would be read as a
            // sign or a separator at will: ".." cannot be.
            if (lower < 0 || upper < 0)
                snprintf(number, sizeof(number), "%d..%d", lower, upper);
            else
                snprintf(number, sizeof(number), "%d-%d", lower, upper);
            value = number;
            break;
        }
        case IPP_TAG_STRING: {
            // Not zero-terminated, and ippGetString gives nothing for it.
            int length = 0;
            const void *data = ippGetOctetString(attribute, i, &length);
            std::size_t size = data && length > 0 ? static_cast<std::size_t>(length) : 0;
            value = printable_text(static_cast<const char *>(data), size);
            break;
        }
        default:
            if (printserver::carriesText(tag)) {
                const char *text = ippGetString(attribute, i, nullptr);
                std::size_t size = text ? strlen(text) : 0;
                value = printable_text(text, size);
            }
            break;
        }

        if (!output.empty())
            output += ',';
        output += value;
    }

    if (output.empty())
        return nullptr;
    return strdup(output.c_str());
}

// Whether every option's name and value fit in one IPP value; writes what
// does not. A longer one would fail only once the request is on its way,
// with a misleading error, after the requests before it took effect.
static bool options_fit(const option_list *options)
{
    bool fit = true;
    for (int i = 0; i < options->num_options; i++) {
        const cups_option_t &option = options->options[i];
        if (strlen(option.name) > IPP_MAX_LENGTH) {
            fprintf(stderr, _("Option name longer than %d bytes: nothing was sent\n"),
                    IPP_MAX_LENGTH);
            fit = false;
        } else if (strlen(option.value) > IPP_MAX_LENGTH) {
            fprintf(stderr, _("Value of option \"%s\" is longer than %d bytes: nothing was sent\n"),
                    printable_text(option.name, strlen(option.name)).c_str(), IPP_MAX_LENGTH);
            fit = false;
        }
    }
    return fit;
}

// Whether the values of both lists fit their syntax; every one that does
// not is named.
static bool values_fit()
{
    const bool general = option_values_fit(&general_options);
    const bool mac = option_values_fit(&mac_options);
    return general && mac;
}

// Encodes the options into a scratch Set-Job-Attributes request, as the
// request itself encodes them, naming every option the library leaves out.
// Gives the number that would be sent.
static int count_job_options(const option_list *options)
{
    ipp_t *scratch = ippNewRequest(printserver::kSetJobAttributes);
    const int encoded = encode_each_option(scratch, options, false);
    ippDelete(scratch);
    return encoded;
}
