// quillset's reads written as JSON; see json_output.h.
#include "json_output.h"

#include "catalogue.h"
#include "job_entries.h"
#include "state.h"
#include "terminal.h"

#include <terminal/display.h>
#include <printserver/printserver.h>
#include <printserver/resolution.h>

#include <cstdio>
#include <string_view>
#include <unordered_set>

static json_value value_json(ipp_attribute_t *attribute, int index);
static json_value collection_json(ipp_t *collection);
static void add_member(json_value &object, std::unordered_set<std::string_view> &names,
                       const char *name, ipp_attribute_t *attribute);
static std::string rfc3339_date(const ipp_uchar_t *date);
static void escape_terminal_controls(std::string &text);
static void write_json(const json_value &document);
static std::string json_dump(const json_value &value);
static void write_text(FILE *out, std::string text);

json_value attribute_json(ipp_attribute_t *attribute)
{
    const int count = ippGetCount(attribute);
    if (count == 1)
        return value_json(attribute, 0);
    if (count == 0)
        return nullptr;
    json_value values = json_value::array();
    for (int i = 0; i < count; i++)
        values.push_back(value_json(attribute, i));
    return values;
}

json_value group_json(ipp_t *response, ipp_tag_t group)
{
    json_value object = json_value::object();
    std::unordered_set<std::string_view> names;
    bool seen = false;
    for (ipp_attribute_t *attr = ippFirstAttribute(response); attr;
         attr = ippNextAttribute(response)) {
        const char *name = ippGetName(attr);
        if (ippGetGroupTag(attr) != group || !name) {
            if (seen)
                break; // only the first group of the kind: one job, one printer
            continue;
        }
        seen = true;
        if (!query_names || is_queried(name))
            add_member(object, names, name, attr);
    }
    return object;
}

// One job of a listing: number, owner, name, size in bytes.
static json_value job_json(const held_row &row)
{
    // An empty owner or name is one the server keeps private: no text.
    auto text = [](const std::string &value) -> json_value {
        if (value.empty())
            return nullptr;
        return value;
    };
    return {
        {"id", row.id}, {"owner", text(row.owner)}, {"name", text(row.name)}, {"size", row.size}};
}

// A document of members in order, each a value or a list of jobs, written
// a job at a time as it would be written whole, so that a long list is
// never held twice.
struct json_member
{
    const char *key;
    json_value value; // when rows is null
    const std::deque<held_row> *rows;
};

static void write_members(FILE *out, std::initializer_list<json_member> members)
{
    write_text(out, "{\n");
    std::size_t left = members.size();
    for (const json_member &member : members) {
        const std::string head = "  " + json_value(member.key).dump() + ": ";
        if (!member.rows) {
            write_text(out, head + json_dump(member.value));
        } else if (member.rows->empty()) {
            write_text(out, head + "[]");
        } else {
            write_text(out, head + "[\n");
            bool first = true;
            for (const held_row &row : *member.rows) {
                // Two levels in: four more blanks on each line.
                std::string job = first ? "    " : ",\n    ";
                for (char c : json_dump(job_json(row))) {
                    job += c;
                    if (c == '\n')
                        job += "    ";
                }
                write_text(out, std::move(job));
                first = false;
            }
            write_text(out, "\n  ]");
        }
        write_text(out, --left > 0 ? ",\n" : "\n");
    }
    write_text(out, "}\n");
}

void write_job_lists_json(FILE *out, const std::deque<held_row> &to_print,
                          const std::deque<held_row> &to_mark)
{
    write_members(out, {{"waiting-to-be-printed", nullptr, &to_print},
                        {"waiting-to-be-marked", nullptr, &to_mark}});
}

void write_marking_json(FILE *out, int marked_job, const std::deque<held_row> *derived)
{
    write_members(out, {{"marked", marked_job, nullptr}, {"derived", nullptr, derived}});
}

std::string json_text(const json_value &document)
{
    std::string text = json_dump(document);
    escape_terminal_controls(text);
    text += '\n';
    return text;
}

std::string json_line(const json_value &document)
{
    std::string text = document.dump(-1, ' ', false, json_value::error_handler_t::replace);
    escape_terminal_controls(text);
    text += '\n';
    return text;
}

json_value wait_change_json(bool joined, bool to_print, const held_row &row)
{
    return {{"event", joined ? "joined" : "left"},
            {"list", to_print ? "waiting-to-be-printed" : "waiting-to-be-marked"},
            {"job", job_json(row)}};
}

static std::string json_dump(const json_value &value)
{
    return value.dump(2, ' ', false, json_value::error_handler_t::replace);
}

static void write_text(FILE *out, std::string text)
{
    escape_terminal_controls(text);
    fwrite(text.data(), 1, text.size(), out);
}

void print_attributes_json(ipp_t *response)
{
    write_json(group_json(response, printer_name ? IPP_TAG_PRINTER : IPP_TAG_JOB));
}

void print_job_lists_json(const std::deque<held_row> &to_print, const std::deque<held_row> &to_mark)
{
    write_job_lists_json(stdout, to_print, to_mark);
}

void print_marking_json(int marked_job, const std::deque<held_row> *derived)
{
    write_marking_json(stdout, marked_job, derived);
}

bool json_rows::add(held_row row)
{
    text_bytes += row.owner.size() + row.name.size();
    if (text_bytes > kJsonTextBytes) {
        too_large = true;
        rows.clear();
        return false;
    }
    rows.push_back(std::move(row));
    return true;
}

void report_json_too_large()
{
    fprintf(stderr, _("The held jobs' owners and names pass %d MiB: too large to write as JSON\n"),
            static_cast<int>(kJsonTextBytes >> 20));
}

static json_value value_json(ipp_attribute_t *attribute, int index)
{
    const ipp_tag_t tag = ippGetValueTag(attribute);
    switch (tag) {
    case IPP_TAG_INTEGER:
    case IPP_TAG_ENUM:
        return ippGetInteger(attribute, index);
    case IPP_TAG_BOOLEAN:
        return ippGetBoolean(attribute, index) != 0;
    case IPP_TAG_RANGE: {
        int upper;
        const int lower = ippGetRange(attribute, index, &upper);
        return {{"lower", lower}, {"upper", upper}};
    }
    case IPP_TAG_RESOLUTION: {
        const printserver::Resolution value = printserver::resolutionValue(attribute, index);
        // Units other than the two IPP names are shown as their number.
        json_value units = value.units;
        if (value.unitsName)
            units = value.unitsName;
        // In the order of ipptool -j.
        return {{"units", units}, {"xres", value.xres}, {"yres", value.yres}};
    }
    case IPP_TAG_DATE:
        return rfc3339_date(ippGetDate(attribute, index));
    case IPP_TAG_BEGIN_COLLECTION:
        return collection_json(ippGetCollection(attribute, index));
    case IPP_TAG_STRING: {
        // Any bytes, NUL included; not zero-terminated.
        int length = 0;
        const void *data = ippGetOctetString(attribute, index, &length);
        if (!data || length <= 0)
            return "";
        return std::string(static_cast<const char *>(data), static_cast<std::size_t>(length));
    }
    default:
        if (printserver::carriesText(tag)) {
            const char *text = ippGetString(attribute, index, nullptr);
            return text ? text : "";
        }
        // Out-of-band values (no-value, unknown, unsupported, ...) and tags
        // that carry no value quillset can read.
        return nullptr;
    }
}

static json_value collection_json(ipp_t *collection)
{
    json_value object = json_value::object();
    std::unordered_set<std::string_view> names;
    for (ipp_attribute_t *member = ippFirstAttribute(collection); member;
         member = ippNextAttribute(collection)) {
        if (const char *name = ippGetName(member))
            add_member(object, names, name, member);
    }
    return object;
}

// A name sent twice keeps its first values, as ippFindAttribute reads it.
// names holds those in object (texts of the answer): the object's own
// lookup reads every member, which makes an answer of many names cost the
// square of their number.
static void add_member(json_value &object, std::unordered_set<std::string_view> &names,
                       const char *name, ipp_attribute_t *attribute)
{
    if (!names.insert(name).second)
        return;
    auto &members = object.get_ref<json_value::object_t &>();
    static_cast<json_value::object_t::Container &>(members).emplace_back(name,
                                                                         attribute_json(attribute));
}

// The date as the server gave it, with its own offset from UTC.
static std::string rfc3339_date(const ipp_uchar_t *date)
{
    if (!date)
        return "";
    char text[64];
    int length = snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02u",
                          (date[0] << 8) | date[1], date[2], date[3], date[4], date[5], date[6]);
    if (date[7] != 0)
        length += snprintf(text + length, sizeof(text) - static_cast<std::size_t>(length), ".%u",
                           date[7]);
    if (date[9] == 0 && date[10] == 0)
        snprintf(text + length, sizeof(text) - static_cast<std::size_t>(length), "Z");
    else
        snprintf(text + length, sizeof(text) - static_cast<std::size_t>(length), "%c%02u:%02u",
                 date[8] == '-' ? '-' : '+', date[9], date[10]);
    return text;
}

// JSON escapes only C0 controls; what else drives or reorders a terminal
// line (DEL, the C1 controls, the line and paragraph separators, the
// bidirectional controls) is escaped as well (\u007f ...), which a JSON
// reader reads back as the same characters. The text is valid UTF-8 here.
static void escape_terminal_controls(std::string &text)
{
    std::string out;
    out.reserve(text.size());
    char escape[8];
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        std::size_t n = utf8_character(text.data() + i, text.size() - i, &c);
        if (n == 0)
            n = 1; // not reached: the writer gives valid UTF-8
        if (c >= 0x20 && terminal::isTerminalControl(c)) {
            snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    text.swap(out);
}

static void write_json(const json_value &document)
{
    const std::string text = json_text(document);
    fwrite(text.data(), 1, text.size(), stdout);
}
