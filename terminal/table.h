// Fixed-width text tables on the terminal: a border line, a header line and
// row lines whose cells are padded and cut by the columns their characters
// take there (a wide character two, a combining mark none). A cut never
// splits a character. The layout is the caller's data: the widths, the
// columns never cut and the style of the program that draws it.
#ifndef TERMINAL_TABLE_H
#define TERMINAL_TABLE_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace terminal {

// Where two tables of the same widths may differ.
struct TableStyle
{
    // The blanks after a text that was cut, before the separator.
    int blanksAfterCut = 1;
    // Whether a text that fills or overfills its cell (a header, a column
    // never cut) still has a blank before the separator, or meets it.
    bool blankAfterLongText = true;
    // Whether the separators after an overfilled cell return to their
    // places, the next cells giving up the room as far as their texts
    // allow; otherwise every later separator of that line moves right.
    bool separatorsReturn = false;
};

struct TableLayout
{
    // The columns of each cell, the separators not counted. A cell beyond
    // them, or of width 0 or less, is its text between blanks, never cut.
    std::vector<int> widths;
    // Indexes of the cells that row lines never cut.
    std::vector<std::size_t> uncutColumns;
    TableStyle style;
};

// Texts and lines are in the locale's character set, as the terminal gets
// them; the caller has made every text harmless there.

// "+", and for each width that many "-" (one for a width of 0 or less) and "+".
std::string borderLine(const TableLayout &layout);

// The header texts, padded to their widths and never cut.
std::string headerLine(const TableLayout &layout, const std::vector<std::string> &texts);

// The cells, padded to their widths. A text of up to width - 2 columns
// stands whole between blanks; a longer one keeps what fits before the
// blanks that close a cut, except in the columns never cut.
std::string rowLine(const TableLayout &layout, const std::vector<std::string> &cells);

// The columns a border line of these widths takes; so does every line whose
// cells do not overfill.
int lineColumns(const std::vector<int> &widths);

// A column that may give up width for a narrow terminal, down to its minimum.
struct Narrowing
{
    std::size_t column;
    int minimum;
};

// The widths narrowed until a line takes at most columns: each narrowing in
// turn gives up what is still needed, down to its minimum, before the next
// gives any. Nothing when even the minimums take more.
std::optional<std::vector<int>>
narrowedWidths(std::vector<int> widths, const std::vector<Narrowing> &narrowings, int columns);

} // namespace terminal

#endif
