/*
 * Builds the lines of a table as strings and prints nothing. headerLine and rowLine share
 * tableLine, which measures each text in terminal columns, cuts it through appendFitting where
 * allowed, and pads up to the separator. lineColumns counts what borderLine draws, and
 * narrowedWidths shrinks the widths against that count.
 */
#include <terminal/table.h>

#include <terminal/display.h>

#include <algorithm>

namespace terminal {

namespace {

int widthOf(const TableLayout &layout, std::size_t column)
{
    return column < layout.widths.size() ? layout.widths[column] : 0;
}

bool isCut(const TableLayout &layout, std::size_t column)
{
    return widthOf(layout, column) > 0 &&
           std::find(layout.uncutColumns.begin(), layout.uncutColumns.end(), column) ==
               layout.uncutColumns.end();
}

// Appends as many of the text's first characters as take at most
// maxColumns columns; gives the columns appended. A combining mark stays
// with the character before it.
int appendFitting(std::string &line, const std::string &text, int maxColumns)
{
    int columns = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = characterBytes(text.data() + i, text.size() - i);
        const int width = static_cast<int>(characterColumns(text.data() + i, n));
        // A zero-width mark still passes when the room is full. A wide character with one column
        // left does not, so the result can be one short of maxColumns.
        if (columns + width > maxColumns)
            break;
        columns += width;
        i += n;
    }
    line.append(text, 0, i);
    return columns;
}

// One header or row line. A cell's room is its width less what the cells
// before it overfilled, when the separators return to their places.
std::string tableLine(const TableLayout &layout, const std::vector<std::string> &texts, bool cut)
{
    const TableStyle &style = layout.style;
    std::string line = "|";
    int overfilled = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int width = widthOf(layout, i);
        const int room = width - overfilled;
        line += ' ';
        int columns = static_cast<int>(textColumns(texts[i]));
        int blanks;
        if (cut && isCut(layout, i) && columns > room - 2) {
            // With room 10 and one blank after a cut, 8 columns may stay; if a wide character
            // leaves only 7, blanks becomes 2 and the separator keeps its place.
            columns = appendFitting(line, texts[i], std::max(room - 1 - style.blanksAfterCut, 0));
            blanks = std::max(room - 1 - columns, 0);
        } else {
            line += texts[i];
            blanks = std::max(room - 1 - columns, style.blankAfterLongText ? 1 : 0);
        }
        line.append(static_cast<std::size_t>(blanks), ' ');
        line += '|';
        // An uncut text of 7 columns in a width of 5, with one blank after it, overfills by 4, so
        // a next cell of width 10 has room 6.
        if (style.separatorsReturn)
            overfilled = std::max(overfilled + 1 + columns + blanks - width, 0);
    }
    return line;
}

} // namespace

std::string borderLine(const TableLayout &layout)
{
    std::string line = "+";
    for (int width : layout.widths) {
        line.append(static_cast<std::size_t>(width > 0 ? width : 1), '-');
        line += '+';
    }
    return line;
}

std::string headerLine(const TableLayout &layout, const std::vector<std::string> &texts)
{
    return tableLine(layout, texts, false);
}

std::string rowLine(const TableLayout &layout, const std::vector<std::string> &cells)
{
    return tableLine(layout, cells, true);
}

int lineColumns(const std::vector<int> &widths)
{
    int columns = 1;
    for (int width : widths)
        columns += std::max(width, 1) + 1;
    return columns;
}

std::optional<std::vector<int>>
narrowedWidths(std::vector<int> widths, const std::vector<Narrowing> &narrowings, int columns)
{
    // Widths 10 and 20 take 33 columns. To reach 25, the second, listed first with minimum 15,
    // gives 5, then the first gives 3.
    for (const Narrowing &narrowing : narrowings) {
        const int excess = lineColumns(widths) - columns;
        if (excess <= 0)
            break;
        if (narrowing.column >= widths.size())
            continue;
        int &width = widths[narrowing.column];
        width -= std::min(excess, std::max(width - narrowing.minimum, 0));
    }
    if (lineColumns(widths) > columns)
        return std::nullopt;
    return widths;
}

} // namespace terminal
