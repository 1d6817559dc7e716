/*
 * Builds the lines of a text table of jobs, without line ends. Header, rows and borders work from
 * a list of widths, each counting the characters between two bars, blanks included; 0 means as
 * wide as the content. Header and row calls append a 0 for each column the list lacks, so a border
 * drawn before them can have fewer columns.
 */
#include "JobTable.h"

#include "Console.h"

namespace JobTable {

namespace {

void extendWidths(QList<int> &widths, int cellCount)
{
    while (widths.size() < cellCount)
        widths.append(0);
}

} // namespace

QList<int> standardWidths()
{
    return {10, 30, 42, 13};
}

QString borderLine(const QList<int> &widths)
{
    QString line = QStringLiteral("+");
    for (int width : widths) {
        // A column of width 0 still gets one dash: {3, 0} gives +---+-+.
        line += QString(width > 0 ? width : 1, QLatin1Char('-'));
        line += QLatin1Char('+');
    }
    return line;
}

QString headerLine(QList<int> &widths, const QStringList &headers)
{
    extendWidths(widths, headers.size());
    QString line = QStringLiteral("|");
    for (int i = 0; i < headers.size(); ++i) {
        QString cell = QLatin1Char(' ') + headers.at(i) + QLatin1Char(' ');
        // This only pads: a header too long for its column stays whole and pushes the bars right.
        if (widths.at(i) > 0)
            cell = cell.leftJustified(widths.at(i), QLatin1Char(' '));
        line += cell + QLatin1Char('|');
    }
    return line;
}

// Built in one string: a table of many rows is printed row by row, and
// temporaries per cell would cost more than the row itself.
QString rowLine(QList<int> &widths, const QStringList &cells, int wholeColumn)
{
    extendWidths(widths, cells.size());
    int capacity = 1;
    // Each cell takes its width and one bar: 10, 30, 42 and 13 give 1 + 11 + 31 + 43 + 14 = 100.
    for (int i = 0; i < cells.size(); ++i)
        capacity += (widths.at(i) > 0 ? widths.at(i) : cells.at(i).size() + 2) + 1;
    QString line;
    line.reserve(capacity);
    line += QLatin1Char('|');
    for (int i = 0; i < cells.size(); ++i) {
        const int width = widths.at(i);
        const int start = line.size();
        line += QLatin1Char(' ');
        line += Console::printable(cells.at(i));
        if (width > 0) {
            // Exactly width - 1 units; a cut never leaves half a surrogate pair.
            const int end = start + width - 1;
            // With width 10, blank and text fill 9 units and the closing blank makes 10. The whole
            // column is never cut: 2147483647 takes 11 units before its closing blank and shifts
            // the bars instead of losing digits.
            if (line.size() < end) {
                line.resize(end, QLatin1Char(' '));
            } else if (line.size() > end && i != wholeColumn) {
                line.truncate(end);
                // With width 1, end equals start and the unit before it is the bar, hence the
                // first test.
                if (end > start && line.at(end - 1).isHighSurrogate())
                    line[end - 1] = QLatin1Char(' ');
            }
        }
        line += QLatin1String(" |");
    }
    return line;
}

QString jobRow(QList<int> &widths, const JobInfo &job, const QString &hidden)
{
    return rowLine(widths,
                   {QString::number(job.id), job.owner.isEmpty() ? hidden : job.owner,
                    job.name.isEmpty() ? hidden : job.name, QString::number(job.size)},
                   kJobIdColumn);
}

} // namespace JobTable
