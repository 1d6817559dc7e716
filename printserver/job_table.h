// The job table that both programs show: its four columns, their widths,
// which of them is never cut, and what a cell shows for a text the server
// left empty. Data only: each program draws it with the terminal's table
// writer, in its own style.
#ifndef PRINTSERVER_JOB_TABLE_H
#define PRINTSERVER_JOB_TABLE_H

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace printserver {

// "Job ID", "Owner", "Name", "Total Size", in this order.
enum JobTableColumn : std::size_t
{
    kJobIdColumn,
    kOwnerColumn,
    kNameColumn,
    kSizeColumn,
    kJobTableColumns
};

// In terminal columns, the separators not counted.
constexpr std::array<int, kJobTableColumns> kJobTableWidths = {10, 30, 42, 13};

// At a terminal narrower than the table the name column gives up width
// first, then the owner column, each down to its minimum here.
struct JobTableNarrowing
{
    JobTableColumn column;
    int minimum;
};
constexpr std::array<JobTableNarrowing, 2> kJobTableNarrowing = {
    {{kNameColumn, 20}, {kOwnerColumn, 16}}};

// The columns of a line of the job table at its narrowest.
constexpr int narrowestJobTableColumns()
{
    std::array<int, kJobTableColumns> widths = kJobTableWidths;
    for (const JobTableNarrowing &narrowing : kJobTableNarrowing)
        widths[narrowing.column] = narrowing.minimum;
    int columns = 1;
    for (int width : widths)
        columns += width + 1;
    return columns;
}
// The Linux text console.
static_assert(narrowestJobTableColumns() <= 80, "the job table fits an 80-column terminal");

// A job number or a size cut short would name another job or a wrong size.
constexpr std::array<std::size_t, 2> kUncutJobTableColumns = {kJobIdColumn, kSizeColumn};

using JobTableCells = std::array<std::string, kJobTableColumns>;

// The cells of one job's row: the number and the size in decimal, the
// owner and the name as given, or hidden where the server sent none or an
// empty one (it hides them from users who may not see them).
JobTableCells jobTableCells(long long id, std::string_view owner, std::string_view name,
                            long long size, std::string_view hidden);

} // namespace printserver

#endif
