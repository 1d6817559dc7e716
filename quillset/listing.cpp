// The held jobs in two tables, and the marking command.
#include "quillset.h"

#include "job_pages.h"
#include "jobs.h"
#include "request.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

struct held_lists
{
    std::deque<held_row> to_print;
    std::deque<held_row> to_mark;
};

static void take_held_job(const job_entry *entry, void *lists);
static void print_group(const std::deque<held_row> &rows, const char *heading);
static void take_attribute(job_entry *entry, ipp_attribute_t *attr);
static std::string cell_text(const char *text);

static const int kColumnWidths[] = {10, 30, 42, 13};
static const int kColumnCount = 4;
static const int kJobIdColumn = 0;
static const int kSizeColumn = 3;

int send_mark_command()
{
    ipp_t *response;
    if (do_request(printserver::kMacMarkJob, nullptr, &response) != 0)
        return 2;
    printserver::releaseAnswer(response);
    return json_output ? print_marking_json() : 0;
}

// The held jobs waiting to be printed, then those waiting to be marked;
// a group without jobs is not shown at all. Only what the tables show is
// kept of each page.
int list_held_jobs()
{
    held_lists lists;
    if (read_job_pages(take_held_job, &lists) != 0)
        return 2;
    if (json_output) {
        print_job_lists_json(lists.to_print, lists.to_mark);
    } else {
        print_group(lists.to_print, _("Jobs waiting to be printed:\n"));
        print_group(lists.to_mark, _("Jobs waiting to be marked:\n"));
    }
    return 0;
}

// The server's jobs are asked for page by page, so that no answer grows with
// the number of jobs; a job that a page repeats is handed on once.
int read_job_pages(void (*take)(const job_entry *entry, void *context), void *context)
{
    printserver::JobPages pages;
    bool more = true;
    while (more) {
        ipp_t *response;
        if (do_request(printserver::kGetJobs, nullptr, &response, &pages) != 0)
            return 2;
        more = pages.next(response);
        cups_array_t *entries = split_job_entries(response);
        for (auto *entry = static_cast<job_entry *>(cupsArrayFirst(entries)); entry;
             entry = static_cast<job_entry *>(cupsArrayNext(entries)))
            if (pages.belongs(entry->id))
                take(entry, context);
        free_job_entries(entries);
        printserver::releaseAnswer(response);
    }
    return 0;
}

held_row held_row_of(const job_entry *entry)
{
    return {entry->id, entry->size, entry->owner ? entry->owner : "",
            entry->name ? entry->name : ""};
}

static void take_held_job(const job_entry *entry, void *lists)
{
    auto *held = static_cast<held_lists *>(lists);
    if (job_waits_for_printing(entry))
        held->to_print.push_back(held_row_of(entry));
    else if (job_waits_for_marking(entry))
        held->to_mark.push_back(held_row_of(entry));
}

static void print_group(const std::deque<held_row> &rows, const char *heading)
{
    if (rows.empty())
        return;
    fputs(heading, stdout);
    print_table_header();
    for (const held_row &row : rows) {
        const job_entry entry = {row.id,           row.size, 0, 0, row.owner.c_str(),
                                 row.name.c_str(), nullptr,  0};
        print_table_row(&entry);
    }
    print_table_border();
}

// One entry per job group of a Get-Jobs response, in the response's order.
// The texts of the entries point into the response.
cups_array_t *split_job_entries(ipp_t *response)
{
    cups_array_t *entries = cupsArrayNew(nullptr, nullptr);
    job_entry *entry = nullptr;

    for (ipp_attribute_t *attr = ippFirstAttribute(response); attr;
         attr = ippNextAttribute(response)) {
        if (!ippGetName(attr)) {
            if (entry)
                cupsArrayAdd(entries, entry);
            entry = nullptr;
            continue;
        }
        if (!entry)
            entry = static_cast<job_entry *>(calloc(1, sizeof(job_entry)));
        take_attribute(entry, attr);
    }
    if (entry)
        cupsArrayAdd(entries, entry);
    return entries;
}

void free_job_entries(cups_array_t *entries)
{
    for (void *entry = cupsArrayFirst(entries); entry; entry = cupsArrayNext(entries))
        free(entry);
    cupsArrayDelete(entries);
}

// The server's rule decides which attribute fills which field.
static void take_attribute(job_entry *entry, ipp_attribute_t *attr)
{
    namespace ps = printserver;
    switch (ps::jobField(ippGetName(attr), ippGetValueTag(attr))) {
    case ps::JobField::Id:
        entry->id = ippGetInteger(attr, 0);
        break;
    case ps::JobField::KOctets:
        entry->size = static_cast<long long>(ippGetInteger(attr, 0)) * 1024;
        break;
    case ps::JobField::MacJobMarked:
        entry->marked = ippGetBoolean(attr, 0);
        break;
    case ps::JobField::State:
        entry->state = ippGetInteger(attr, 0);
        break;
    case ps::JobField::OriginatingUserName:
        entry->owner = ippGetString(attr, 0, nullptr);
        break;
    case ps::JobField::Name:
        entry->name = ippGetString(attr, 0, nullptr);
        break;
    case ps::JobField::MacJobMac:
        entry->mac_label = ippGetString(attr, 0, nullptr);
        break;
    case ps::JobField::MacJobOrigin:
        entry->origin = ippGetInteger(attr, 0);
        break;
    default:
        break; // not shown in the tables
    }
}

bool job_waits_for_printing(const job_entry *entry)
{
    return printserver::heldJobWait(entry->state, entry->marked != 0, entry->mac_label) ==
           printserver::JobWait::Printing;
}

bool job_waits_for_marking(const job_entry *entry)
{
    return printserver::heldJobWait(entry->state, entry->marked != 0, entry->mac_label) ==
           printserver::JobWait::Marking;
}

// One line of the table, in the locale's character set; widths count the
// columns its characters take on the terminal (a wide one two, a combining
// mark none). Header cells (cut false) keep their whole text and may push
// the next separator right; row cells are cut to fit their column, except
// the job number and the size: a cut one would name another job or a
// wrong size. A cut never splits a character. The line grows as needed, so
// no text is too long for it.
std::string format_table_line(const char *const cells[], int count, bool cut)
{
    std::string line = "|";
    std::size_t columns = 1;
    std::size_t end = 1;

    for (int i = 0; i < count; i++) {
        const std::size_t length = strlen(cells[i]);
        line += ' ';
        line.append(cells[i], length);
        columns += 1 + text_columns(cells[i], length);
        end += static_cast<std::size_t>(i < kColumnCount ? kColumnWidths[i] : 0);

        if (cut && i != kJobIdColumn && i != kSizeColumn && end >= 2 && columns >= end) {
            // Keep the characters that fit in the first end - 2 columns.
            const std::size_t keep = end - 2;
            std::size_t pos = 0;
            columns = 0;
            while (pos < line.size()) {
                std::size_t n = character_bytes(line.data() + pos, line.size() - pos);
                std::size_t width = character_columns(line.data() + pos, n);
                if (columns + width > keep)
                    break;
                columns += width;
                pos += n;
            }
            line.resize(pos);
        }
        while (columns < end) {
            line += ' ';
            columns++;
        }
        line += '|';
        columns++;
        end++;
    }
    return line;
}

void print_table_border()
{
    std::string line = "+";
    for (int width : kColumnWidths) {
        line.append(static_cast<std::size_t>(width), '-');
        line += '+';
    }
    printf("%s\n", line.c_str());
}

void print_table_header()
{
    const char *cells[] = {_("Job ID"), _("Owner"), _("Name"), _("Total Size")};
    print_table_border();
    printf("%s\n", format_table_line(cells, kColumnCount, false).c_str());
    print_table_border();
}

void print_table_row(const job_entry *entry)
{
    char id[32];
    char size[32];
    snprintf(id, sizeof(id), "%d", entry->id);
    snprintf(size, sizeof(size), "%lld", entry->size);
    const std::string owner = cell_text(entry->owner);
    const std::string name = cell_text(entry->name);

    const char *cells[] = {id, owner.c_str(), name.c_str(), size};
    printf("%s\n", format_table_line(cells, kColumnCount, true).c_str());
}

// What a job's owner or name shows: "<hidden>" when there is none, and
// never a control character.
static std::string cell_text(const char *text)
{
    if (!text || !*text)
        return _("<hidden>");
    return printable_text(text, strlen(text));
}
