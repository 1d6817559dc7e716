// The held jobs in two tables, and the marking command.
#include "listing.h"

#include "catalogue.h"
#include "job_entries.h"
#include "json_output.h"
#include "paged_jobs.h"
#include "request.h"
#include "state.h"
#include "terminal.h"

#include <printserver/printserver.h>
#include <ippclient/request.h>

#include <cstdio>
#include <cstring>
#include <deque>

struct held_lists
{
    std::deque<held_row> to_print;
    std::deque<held_row> to_mark;
};

static void take_held_job(const job_entry *entry, void *lists);
static void print_group(const std::deque<held_row> &rows, const char *heading);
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
    ippclient::releaseAnswer(response);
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
    for (const held_row &row : rows)
        print_table_row(row);
    print_table_border();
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

void print_table_row(const held_row &row)
{
    printf("%s\n", table_row(row).c_str());
}

std::string table_row(const held_row &row)
{
    char id[32];
    char size[32];
    snprintf(id, sizeof(id), "%d", row.id);
    snprintf(size, sizeof(size), "%lld", row.size);
    const std::string owner = cell_text(row.owner.c_str());
    const std::string name = cell_text(row.name.c_str());

    const char *cells[] = {id, owner.c_str(), name.c_str(), size};
    return format_table_line(cells, kColumnCount, true);
}

// What a job's owner or name shows: "<hidden>" when there is none, and
// never a control character.
static std::string cell_text(const char *text)
{
    if (!text || !*text)
        return _("<hidden>");
    return printable_text(text, strlen(text));
}
