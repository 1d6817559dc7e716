#include "JobTable.h"

#include "Console.h"
#include "JobMarker.h"

#include <cstdio>

namespace JobTable {

namespace {

void extendWidths(QList<int> &widths, int cellCount)
{
    while (widths.size() < cellCount)
        widths.append(0);
}

// Exactly `length` UTF-16 units; a cut never leaves half a surrogate pair.
QString fitted(const QString &text, int length)
{
    if (text.size() <= length)
        return text.leftJustified(length, QLatin1Char(' '));
    QString cut = text.left(length);
    if (length > 0 && cut.at(length - 1).isHighSurrogate())
        cut[length - 1] = QLatin1Char(' ');
    return cut;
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
        QString cell = QLatin1Char(' ') + headers.at(i) + QLatin1Char(' ');
        if (widths.at(i) > 0)
            cell = cell.leftJustified(widths.at(i), QLatin1Char(' '));
        line += cell + QLatin1Char('|');
    }
    return line;
}

QString rowLine(QList<int> &widths, const QStringList &cells)
{
    extendWidths(widths, cells.size());
    QString line = QStringLiteral("|");
    for (int i = 0; i < cells.size(); ++i) {
        QString cell = QLatin1Char(' ') + Console::printable(cells.at(i));
        if (widths.at(i) > 0)
            cell = fitted(cell, widths.at(i) - 1);
        line += cell + QLatin1Char(' ') + QLatin1Char('|');
    }
    return line;
}

} // namespace JobTable

void JobMarker::printJobTable(const JobList &jobs)
{
    m_columnWidths = JobTable::standardWidths();
    printTableHeader({tr("Job ID"), tr("Owner"), tr("Name"), tr("Total Size")});
    for (const JobInfo &job : jobs) {
        printTableRow({QString::number(job.id),
                       job.owner.isEmpty() ? tr("<hidden>") : job.owner,
                       job.name.isEmpty() ? tr("<hidden>") : job.name,
                       QString::number(job.size)});
    }
    printTableBorder();
}

void JobMarker::printTableHeader(const QStringList &headers)
{
    const QString header = JobTable::headerLine(m_columnWidths, headers);
    const QString border = JobTable::borderLine(m_columnWidths);
    Console::writeLine(stdout, border);
    Console::writeLine(stdout, header);
    Console::writeLine(stdout, border);
}

void JobMarker::printTableRow(const QStringList &cells)
{
    Console::writeLine(stdout, JobTable::rowLine(m_columnWidths, cells));
}

void JobMarker::printTableBorder()
{
    Console::writeLine(stdout, JobTable::borderLine(m_columnWidths));
}
