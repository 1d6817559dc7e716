/*
 * Qt texts become the byte strings that the terminal library lays out, and its finished lines come
 * back as QByteArray. Cells, owners and names pass through shown first, while headers are only
 * converted to the locale's encoding. Drawing a header or a row may lengthen the layout passed in,
 * so appendTable draws its header before its border and keeps that one layout for the rest of the
 * table.
 */
#include "JobTable.h"

#include "Console.h"

#include <printserver/job_table.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace JobTable {

namespace {

namespace ps = printserver;

const terminal::TableStyle kStyle = {/*blanksAfterCut=*/1, /*blankAfterLongText=*/true,
                                     /*separatorsReturn=*/false};

// Only ever grows the widths: {6, 10} with four cells becomes {6, 10, 0, 0}, and a layout with
// widths to spare keeps them.
void extendWidths(terminal::TableLayout &layout, int cellCount)
{
    while (static_cast<int>(layout.widths.size()) < cellCount)
        layout.widths.push_back(0);
}

std::string bytes(const QByteArray &text)
{
    return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

QByteArray fromBytes(const std::string &line)
{
    return QByteArray(line.data(), static_cast<int>(line.size()));
}

// What the terminal gets of a server's text.
QByteArray shown(const QString &text)
{
    return Console::printable(text).toLocal8Bit();
}

} // namespace

terminal::TableLayout layout(std::vector<int> widths, std::vector<std::size_t> uncutColumns)
{
    return {std::move(widths), std::move(uncutColumns), kStyle};
}

terminal::TableLayout standardLayout()
{
    return layout({ps::kJobTableWidths.begin(), ps::kJobTableWidths.end()},
                  {ps::kUncutJobTableColumns.begin(), ps::kUncutJobTableColumns.end()});
}

terminal::TableLayout fittedLayout(int terminalColumns)
{
    terminal::TableLayout fitted = standardLayout();
    if (terminalColumns <= 0)
        return fitted;
    std::vector<terminal::Narrowing> narrowings;
    for (const ps::JobTableNarrowing &narrowing : ps::kJobTableNarrowing)
        narrowings.push_back({narrowing.column, narrowing.minimum});
    // Without a result the standard widths stay. Only the widths are replaced, so the uncut
    // columns and the style are those of the standard layout.
    if (std::optional<std::vector<int>> widths =
            terminal::narrowedWidths(fitted.widths, narrowings, terminalColumns))
        fitted.widths = std::move(*widths);
    return fitted;
}

QByteArray borderLine(const terminal::TableLayout &layout)
{
    return fromBytes(terminal::borderLine(layout));
}

QByteArray headerLine(terminal::TableLayout &layout, const QStringList &headers)
{
    extendWidths(layout, headers.size());
    std::vector<std::string> texts;
    for (const QString &header : headers)
        texts.push_back(bytes(header.toLocal8Bit()));
    return fromBytes(terminal::headerLine(layout, texts));
}

QByteArray rowLine(terminal::TableLayout &layout, const QStringList &cells)
{
    extendWidths(layout, cells.size());
    std::vector<std::string> texts;
    for (const QString &cell : cells)
        texts.push_back(bytes(shown(cell)));
    return fromBytes(terminal::rowLine(layout, texts));
}

// Owner and name are made printable here, but hidden goes in as it is, so the caller must have
// passed it through shown.
QByteArray jobRow(const terminal::TableLayout &layout, const JobInfo &job, const QByteArray &hidden)
{
    const ps::JobTableCells cells = ps::jobTableCells(
        job.id, bytes(shown(job.owner)), bytes(shown(job.name)), job.size, bytes(hidden));
    return fromBytes(terminal::rowLine(layout, {cells.begin(), cells.end()}));
}

void appendTable(Console::LineBlock &lines, terminal::TableLayout table, const JobList &jobs,
                 const QStringList &headers, const QString &hidden)
{
    // Has to come before the border, which is drawn from widths that this call may lengthen. The
    // table is a copy, so the caller's layout does not change.
    const QByteArray header = JobTable::headerLine(table, headers);
    const QByteArray border = JobTable::borderLine(table);
    lines.append(border);
    lines.append(header);
    lines.append(border);
    // Converted once, since the same text serves every row.
    const QByteArray hiddenText = shown(hidden);
    for (const JobInfo &job : jobs)
        lines.append(jobRow(table, job, hiddenText));
    lines.append(border);
}

} // namespace JobTable
