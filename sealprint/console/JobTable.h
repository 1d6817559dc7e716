// The lines of the fixed-width job table. The column widths are the caller's:
// header and row lines lengthen them with zeros for extra cells.
#ifndef SEALPRINT_CONSOLE_JOBTABLE_H
#define SEALPRINT_CONSOLE_JOBTABLE_H

#include <sealprint/client/JobInfo.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace JobTable {

// "Job ID", "Owner", "Name", "Total Size".
QList<int> standardWidths();

QString borderLine(const QList<int> &widths);

// A header cell is its text between blanks, padded to the width in
// columns, never cut.
QString headerLine(QList<int> &widths, const QStringList &headers);

// The columns of the job number and the size: a number cut short would
// name another job or a wrong size.
constexpr int kJobIdColumn = 0;
constexpr int kSizeColumn = 3;

// Widths count the columns a text takes on the terminal: a wide (CJK)
// character takes two, a combining mark none. A row cell of width w takes
// exactly w columns: a blank, at most w - 2 columns of the text (shown
// through Console::printable; a cut never splits a character), blanks to
// fill. A cell of wholeColumns is never cut: a longer text stands whole
// between blanks, and only this line's later separators move.
QString rowLine(QList<int> &widths, const QStringList &cells, const QList<int> &wholeColumns = {});

// The row of one job: its number and size whole, an owner or a name that
// the server did not show as hidden.
QString jobRow(QList<int> &widths, const JobInfo &job, const QString &hidden);

} // namespace JobTable

#endif
