// The console of sealprint: every text leaves as one line (or one prompt) in
// the locale's 8-bit encoding, flushed at once, and answers come in as lines.
// A table leaves whole, as the same lines in one write and one flush.
#ifndef SEALPRINT_CONSOLE_H
#define SEALPRINT_CONSOLE_H

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <optional>

namespace Console {

// Makes the 8-bit conversions follow the encoding of the process locale as
// the C library reports it (Qt's own choice here is UTF-8 whatever the
// locale says). Call once, after the application object set the locale.
void useLocaleEncoding();

// Text from the server as the terminal may see it: every character that
// could drive the terminal or reorder the line (C0, DEL, C1, bidirectional
// controls) is shown as "?". When the locale's charset is not UTF-8, so is
// every character that it cannot encode or that it encodes as a byte
// 0x80-0x9F, which an 8-bit terminal reads as a C1 control. One "?" per
// character, so widths counted on the result hold on the terminal.
QString printable(QString text);

// The text, a line end, and a flush.
void writeLine(std::FILE *stream, const QString &text);

// The text and one blank on standard output, flushed; the answer is typed on
// the same line.
void writePrompt(const QString &text);

// Lines gathered as writeLine would write them, and written together: a table
// of thousands of rows costs one write and one flush, not one per row.
class LineBlock
{
public:
    // The line, already in the locale's encoding, and its line end, kept
    // for writeTo.
    void append(const QByteArray &line);

    // What was gathered, written to stream and flushed; the block is empty
    // afterwards.
    void writeTo(std::FILE *stream);

private:
    QByteArray m_bytes;
};

// 0 while everything written to standard output reached it; otherwise the
// error number of the first write that failed (a full device, a closed
// pipe). Flushes standard output first.
int outputError();

// The most of one typed line that is kept.
constexpr int kLineBytes = 64 * 1024;

// A typed line as text, converted from the locale's character set as
// quillset converts its arguments; none when the line is no valid text
// there (a decoder's replacement character would reach the server).
std::optional<QString> typedText(const QByteArray &line);

// One line of standard input without its line end; empty at end of input.
// A line longer than kLineBytes gives its first kLineBytes and a DEL.
// The stream's error state is cleared so that the next read tries again.
QByteArray readLine();

} // namespace Console

#endif
