// The console of sealprint: every text leaves as one line (or one prompt) in
// the locale's 8-bit encoding, flushed at once, and answers come in as lines.
#ifndef SEALPRINT_CONSOLE_H
#define SEALPRINT_CONSOLE_H

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace Console {

// The text, a line end, and a flush.
void writeLine(std::FILE *stream, const QString &text);

// The text and one blank on standard output, flushed; the answer is typed on
// the same line.
void writePrompt(const QString &text);

// One line of standard input without its line end; empty at end of input.
// The stream's error state is cleared so that the next read tries again.
QByteArray readLine();

} // namespace Console

#endif
