// Lines typed at a terminal, each with line editing and this run's earlier
// lines to go back to. Only for standard input and output that are both
// terminals (atTerminal); through a pipe or a file the console reads lines
// as they come (Console::readLine). One at a time, on the main thread.
#ifndef SEALPRINT_CONSOLE_TYPEDLINES_H
#define SEALPRINT_CONSOLE_TYPEDLINES_H

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace terminal {
class LineEditor;
}

class TypedLines
{
public:
    // Whether standard input and standard output are both terminals.
    static bool atTerminal();
    // The columns of the terminal; 0 when it does not say.
    static int terminalColumns();

    TypedLines();
    ~TypedLines();
    TypedLines(const TypedLines &) = delete;
    TypedLines &operator=(const TypedLines &) = delete;

    // The prompt and one blank, then the line typed after it, in the
    // locale's encoding; nothing for Ctrl-D on an empty line or the end of
    // input. SIGINT, SIGTERM, SIGHUP or SIGQUIT while the line is typed
    // ends the process by that signal, the terminal given back first; one
    // that the program catches itself ends the line as the end of input
    // does.
    std::optional<QByteArray> read(const QString &prompt);

    // The editor, for a caller that reads a line while it waits for more
    // than the keyboard; its earlier lines are those of read.
    terminal::LineEditor &editor();

private:
    std::unique_ptr<terminal::LineEditor> m_editor;
};

#endif
