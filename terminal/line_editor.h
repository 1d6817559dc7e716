// A typed line with the editing that people expect of a terminal: arrow
// keys, Home and End, Backspace, Ctrl-U, Ctrl-W, and the lines typed before
// in this run (Up and Down). Built on libedit, read one character at a
// time, so that the program can wait for the keyboard and the server at
// once; text that arrives meanwhile is written above the line being typed,
// which is drawn again as it was, the cursor where it was. libedit's own
// interface, not its readline emulation: only its own tells where the
// cursor stands while a line is read that way.
//
// Only for standard input and output that are both terminals (see
// onTerminal); through a pipe or into a file a program reads its lines as
// they come. Prompts, typed lines and announcements are in the locale's
// encoding (the program has called setlocale).
//
// One editor at a time in a process, on one thread. While a line is being
// read the terminal is in libedit's mode; finishing the line or the
// destructor gives it back, so a program that ends on a signal ends through
// one of them.
#ifndef TERMINAL_LINE_EDITOR_H
#define TERMINAL_LINE_EDITOR_H

#include <optional>
#include <string>

struct editline;
struct history;

namespace terminal {

class LineEditor
{
public:
    // Whether standard input and standard output are both terminals.
    static bool onTerminal();

    // The columns of the terminal on standard output; 0 when it is none or
    // does not say.
    static int terminalColumns();

    LineEditor();
    ~LineEditor();
    LineEditor(const LineEditor &) = delete;
    LineEditor &operator=(const LineEditor &) = delete;

    // Shows the prompt (one line, no line end) and starts a line.
    void begin(const std::string &prompt);

    // Reads what standard input holds now (call it when poll says it is
    // readable); true once the line has ended with Enter, Ctrl-D on an
    // empty line or the end of input.
    bool feed();

    // The line that ended, without its line end; empty at the end of
    // input or Ctrl-D on an empty line. A line typed is kept for Up/Down.
    // A key that is not a character of the locale's encoding is dropped.
    std::optional<std::string> line() const
    {
        return m_line;
    }

    // Waits for a whole line after the prompt, as begin and feed do.
    std::optional<std::string> readLine(const std::string &prompt);

    // Writes text (lines, each ending in a line end) above the line being
    // typed, which is then drawn again with the cursor where it was.
    // Between lines, writes the text as it is.
    void announce(const std::string &text);

private:
    void finish(std::optional<std::string> line);

    editline *m_editor = nullptr;
    history *m_history = nullptr;
    bool m_reading = false;
    std::string m_prompt;
    std::optional<std::string> m_line;
};

} // namespace terminal

#endif
