// quillset's reading of a response: the bytes as libcups reads them off the
// wire, then the split into job entries and their table rows, and the
// "name=value" text of every attribute, and the JSON of each read.
#include "FuzzInput.h"

#include <quillset/attributes.h>
#include <quillset/job_entries.h>
#include <quillset/json_output.h>
#include <quillset/listing.h>
#include <quillset/testsupport/written.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

// How deep the document's arrays and objects nest.
static int json_depth(const std::string &text)
{
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Whatever the server sent, the JSON is one valid document whose only
// control bytes are its own line ends, nested no deeper than jq reads.
static void check_json(const std::string &text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 && text[i] != '\n')
            __builtin_trap();
    if (!nlohmann::json::accept(text) || json_depth(text) > 256)
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::silenceStandardOutput();
    ipp_t *response = fuzz::readIpp(data, size);
    if (response == nullptr)
        return 0;

    cups_array_t *entries = split_job_entries(response);
    std::deque<held_row> rows;
    print_table_header();
    for (auto *entry = static_cast<job_entry *>(cupsArrayFirst(entries)); entry;
         entry = static_cast<job_entry *>(cupsArrayNext(entries))) {
        held_row row = held_row_of(entry, 0);
        if (job_waits_for_printing(entry) || job_waits_for_marking(entry))
            print_table_row(row);
        rows.push_back(std::move(row));
    }
    print_table_border();
    check_json(writtenBy([&](FILE *out) { write_job_lists_json(out, rows, {}); }));
    check_json(writtenBy([&](FILE *out) { write_marking_json(out, 1, &rows); }));
    free_job_entries(entries);
    check_json(json_text(group_json(response, IPP_TAG_JOB)));
    check_json(json_text(group_json(response, IPP_TAG_PRINTER)));

    for (ipp_attribute_t *attr = ippFirstAttribute(response); attr;
         attr = ippNextAttribute(response)) {
        char *text = format_attribute_values(attr);
        if (text != nullptr) {
            // A value must never forge another line.
            for (const char *p = text; *p; ++p)
                if (static_cast<unsigned char>(*p) < 0x20)
                    __builtin_trap();
            std::free(text);
        }
    }
    ippDelete(response);
    return 0;
}
