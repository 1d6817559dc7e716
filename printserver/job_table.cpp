/*
 * Turns a job's fields into the text cells of a table row; an empty owner or name shows the
 * caller's hidden text instead.
 */
#include <printserver/job_table.h>

namespace printserver {

namespace {

std::string shownText(std::string_view text, std::string_view hidden)
{
    return std::string(text.empty() ? hidden : text);
}

} // namespace

JobTableCells jobTableCells(long long id, std::string_view owner, std::string_view name,
                            long long size, std::string_view hidden)
{
    return {std::to_string(id), shownText(owner, hidden), shownText(name, hidden),
            std::to_string(size)};
}

} // namespace printserver
