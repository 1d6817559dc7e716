// The lines of the fixed-width job table. The column widths are the caller's:
// header and row lines lengthen them with zeros for extra cells.
#ifndef SEALPRINT_JOBTABLE_H
#define SEALPRINT_JOBTABLE_H

#include "cups/JobInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace JobTable {

// "Job ID", "Owner", "Name", "Total Size".
QList<int> standardWidths();

QString borderLine(const QList<int> &widths);

// A header cell is its text between blanks, padded to the width, never cut.
QString headerLine(QList<int> &widths, const QStringList &headers);

// The column of the job number: a number cut short would name another job.
constexpr int kJobIdColumn = 0;

// A row cell of width w is exactly w characters: a blank, at most w - 2
// characters of the text (shown through Console::printable), blanks to
// fill. The cell of wholeColumn is never cut: a longer text stands whole
// between blanks, and only this line's later separators move.
QString rowLine(QList<int> &widths, const QStringList &cells, int wholeColumn = -1);

// The row of one job: its number whole, an owner or a name that the server
// did not show as hidden, and its size.
QString jobRow(QList<int> &widths, const JobInfo &job, const QString &hidden);

} // namespace JobTable

#endif
