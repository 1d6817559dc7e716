// quillset's JSON output (--json): each read written as one JSON document
// for scripts. Values are as their IPP types say and exactly as the server
// sent them; the text is UTF-8 in every locale, an invalid sequence from the
// server becoming U+FFFD, the one change to a value.
#ifndef QUILLSET_JSON_OUTPUT_H
#define QUILLSET_JSON_OUTPUT_H

#include "job_entries.h"

#include <cups/cups.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>

using json_value = nlohmann::ordered_json;

// The attribute's value, or an array of its values when it has several;
// null for an out-of-band value (no-value, unknown, ...).
json_value attribute_json(ipp_attribute_t *attribute);

// The attributes of the first group of the kind (job, printer) in the
// server's order, those named by -q only when -q was given.
json_value group_json(ipp_t *response, ipp_tag_t group);

// The held jobs in their two lists, and the marked job with the held jobs
// that the server derived from it (null when they could not be read),
// written to out a job at a time.
void write_job_lists_json(FILE *out, const std::deque<held_row> &to_print,
                          const std::deque<held_row> &to_mark);
void write_marking_json(FILE *out, int marked_job, const std::deque<held_row> *derived);

// The most bytes of owners and names a JSON listing keeps to write: the
// values go out whole, so a listing past it ends with an error instead.
constexpr std::size_t kJsonTextBytes = std::size_t{64} << 20;

// Jobs kept for a JSON list, within kJsonTextBytes.
struct json_rows
{
    std::deque<held_row> rows;
    std::size_t text_bytes = 0;
    bool too_large = false; // then rows is empty
    // False, and no row kept from then on, once the texts pass the bound.
    bool add(held_row row);
};

// Says on standard error that a listing passed kJsonTextBytes.
void report_json_too_large();

// The document as written: indented, UTF-8, a line end at its end.
std::string json_text(const json_value &document);

// The document on one line, a line end at its end: one event of --watch,
// for a script that reads line by line.
std::string json_line(const json_value &document);

// A job that joined or left one of the two lists.
json_value wait_change_json(bool joined, bool to_print, const held_row &row);

// The reads written to standard output: the attributes of the answer, the
// held jobs in their lists, and the jobs derived from the job just marked.
void print_attributes_json(ipp_t *response);
void print_job_lists_json(const std::deque<held_row> &to_print,
                          const std::deque<held_row> &to_mark);
// Null derived: the jobs could not be read after the marking.
void print_marking_json(int marked_job, const std::deque<held_row> *derived);

#endif
