// The held jobs in two tables.
#include "listing.h"

#include "catalogue.h"
#include "job_entries.h"
#include "json_output.h"
#include "paged_jobs.h"
#include "state.h"
#include "terminal.h"

#include <printserver/job_table.h>
#include <terminal/table.h>

#include <cstdio>
#include <deque>

// The tables keep only what they show of each job; the JSON lists keep
// their values whole, within their bound.
struct held_lists
{
    json_rows to_print;
    json_rows to_mark;
};

static bool take_held_job(const job_entry *entry, void *lists);
static void print_group(const std::deque<held_row> &rows, const char *heading);

namespace ps = printserver;

// The held jobs waiting to be printed, then those waiting to be marked;
// a group without jobs is not shown at all.
int list_held_jobs()
{
    held_lists lists;
    if (read_job_pages(take_held_job, &lists) != 0)
        return 2;
    if (lists.to_print.too_large || lists.to_mark.too_large) {
        report_json_too_large();
        return 2;
    }
    if (json_output) {
        print_job_lists_json(lists.to_print.rows, lists.to_mark.rows);
    } else {
        print_group(lists.to_print.rows, _("Jobs waiting to be printed:\n"));
        print_group(lists.to_mark.rows, _("Jobs waiting to be marked:\n"));
    }
    return 0;
}

static bool take_held_job(const job_entry *entry, void *lists)
{
    auto *held = static_cast<held_lists *>(lists);
    json_rows *group = nullptr;
    if (job_waits_for_printing(entry))
        group = &held->to_print;
    else if (job_waits_for_marking(entry))
        group = &held->to_mark;
    else
        return true;
    if (!json_output) {
        group->rows.push_back(shown_row_of(entry));
        return true;
    }
    // One bound for both lists.
    if (!group->add(shown_row_of(entry)))
        return false;
    const json_rows &other = group == &held->to_print ? held->to_mark : held->to_print;
    if (group->text_bytes + other.text_bytes > kJsonTextBytes) {
        group->too_large = true;
        return false;
    }
    return true;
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

// The server's job table in this program's style: every cell ends at its
// place. A cut text closes with two blanks, a text that fills its cell
// meets the separator, and the separators after a longer one return as far
// as the next texts allow.
const terminal::TableLayout &job_table_layout()
{
    static const terminal::TableLayout layout = {
        {ps::kJobTableWidths.begin(), ps::kJobTableWidths.end()},
        {ps::kUncutJobTableColumns.begin(), ps::kUncutJobTableColumns.end()},
        {/*blanksAfterCut=*/2, /*blankAfterLongText=*/false, /*separatorsReturn=*/true}};
    return layout;
}

void print_table_border()
{
    printf("%s\n", terminal::borderLine(job_table_layout()).c_str());
}

void print_table_header()
{
    print_table_border();
    printf("%s\n", terminal::headerLine(job_table_layout(),
                                        {_("Job ID"), _("Owner"), _("Name"), _("Total Size")})
                       .c_str());
    print_table_border();
}

void print_table_row(const held_row &row)
{
    printf("%s\n", table_row(row).c_str());
}

// The owner and the name never with a control character.
std::string table_row(const held_row &row)
{
    const ps::JobTableCells cells = ps::jobTableCells(
        row.id, printable_text(row.owner.data(), row.owner.size()),
        printable_text(row.name.data(), row.name.size()), row.size, _("<hidden>"));
    return terminal::rowLine(job_table_layout(), {cells.begin(), cells.end()});
}
