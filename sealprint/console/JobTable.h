// The lines of sealprint's job table, drawn by the terminal's table writer
// in this program's style: every text between blanks, a cut one with one
// blank after it, and a longer cell moving the separators after it. Lines
// are in the locale's encoding, as the console writes them.
#ifndef SEALPRINT_CONSOLE_JOBTABLE_H
#define SEALPRINT_CONSOLE_JOBTABLE_H

#include <sealprint/client/JobInfo.h>
#include <sealprint/client/JobList.h>

#include <terminal/table.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace Console {
class LineBlock;
}

namespace JobTable {

// A table of these widths in this program's style.
terminal::TableLayout layout(std::vector<int> widths, std::vector<std::size_t> uncutColumns = {});

// The server's job table: "Job ID", "Owner", "Name", "Total Size".
terminal::TableLayout standardLayout();

// The standard layout narrowed to a terminal of these columns, the name
// column first, then the owner column; the standard layout itself when the
// terminal is wide enough, narrower than the narrowest table, or its
// columns are not known (0).
terminal::TableLayout fittedLayout(int terminalColumns);

QByteArray borderLine(const terminal::TableLayout &layout);

// Header and row lines lengthen the widths with zeros for cells beyond
// them, so that the closing border spans every cell.
QByteArray headerLine(terminal::TableLayout &layout, const QStringList &headers);

// Every cell is shown through Console::printable.
QByteArray rowLine(terminal::TableLayout &layout, const QStringList &cells);

// The row of one job in the standard layout; hidden, in the locale's
// encoding, stands for an owner or a name that the server did not show.
QByteArray jobRow(const terminal::TableLayout &layout, const JobInfo &job,
                  const QByteArray &hidden);

// The whole table of the jobs in a layout of the job table's columns, in
// list order: border, header line, border, a row for each job, border.
void appendTable(Console::LineBlock &lines, terminal::TableLayout table, const JobList &jobs,
                 const QStringList &headers, const QString &hidden);

} // namespace JobTable

#endif
