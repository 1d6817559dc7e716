#include "JobTable.h"

#include "Console.h"

#include <terminal/display.h>

namespace JobTable {

namespace {

void extendWidths(QList<int> &widths, int cellCount)
{
    while (widths.size() < cellCount)
        widths.append(0);
}

// The code point at i and how many UTF-16 units it takes; a lone surrogate
// stands for itself (Console::printable has made it "?").
char32_t codePointAt(const QString &text, int i, int &units)
{
    const QChar unit = text.at(i);
    units = 1;
    if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(unit, text.at(i + 1));
    }
    return unit.unicode();
}

// Appends the text, or as many of its first characters as take at most
// maxColumns columns (all when maxColumns is negative); gives the columns
// appended. A character is never split, and a combining mark stays with the
// character before it.
int appendColumns(QString &line, const QString &text, int maxColumns)
{
    int columns = 0;
    for (int i = 0; i < text.size();) {
        int units = 1;
        const int width = terminal::displayWidth(codePointAt(text, i, units));
        if (maxColumns >= 0 && columns + width > maxColumns)
            break;
        line.append(text.constData() + i, units);
        columns += width;
        i += units;
    }
    return columns;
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
        line += QLatin1Char(' ');
        const int columns = 2 + appendColumns(line, headers.at(i), -1);
        line += QLatin1Char(' ');
        if (widths.at(i) > columns)
            line += QString(widths.at(i) - columns, QLatin1Char(' '));
        line += QLatin1Char('|');
    }
    return line;
}

// Built in one string: a table of many rows is printed row by row, and
// temporaries per cell would cost more than the row itself.
QString rowLine(QList<int> &widths, const QStringList &cells, const QList<int> &wholeColumns)
{
    extendWidths(widths, cells.size());
    int capacity = 1;
    for (int i = 0; i < cells.size(); ++i)
        capacity += qMax(widths.at(i), cells.at(i).size() + 2) + 1;
    QString line;
    line.reserve(capacity);
    line += QLatin1Char('|');
    for (int i = 0; i < cells.size(); ++i) {
        const int width = widths.at(i);
        const bool cut = width > 0 && !wholeColumns.contains(i);
        if (cut && width < 2) {
            line += QLatin1String(" |"); // no room for any text
            continue;
        }
        line += QLatin1Char(' ');
        const int columns =
            1 + appendColumns(line, Console::printable(cells.at(i)), cut ? width - 2 : -1);
        // A blank after the text, and blanks to fill the cell.
        line += QString(qMax(width - columns, 1), QLatin1Char(' '));
        line += QLatin1Char('|');
    }
    return line;
}

QString jobRow(QList<int> &widths, const JobInfo &job, const QString &hidden)
{
    return rowLine(widths,
                   {QString::number(job.id), job.owner.isEmpty() ? hidden : job.owner,
                    job.name.isEmpty() ? hidden : job.name, QString::number(job.size)},
                   {kJobIdColumn, kSizeColumn});
}

} // namespace JobTable
