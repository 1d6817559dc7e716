#include <terminal/line_editor.h>

#include <terminal/display.h>

#include <editline/readline.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace terminal {
namespace {

// What libedit's call-backs report to the editor reading a line.
bool lineEnded = false;
bool inputEnded = false;
std::optional<std::string> endedLine;
cc_t endOfFileKey = 4; // Ctrl-D, unless the terminal says otherwise

// libedit sees the end of input, and Ctrl-D on an empty line, as nothing
// at all in its callback interface: both are read here and end the line.
int readKey(FILE *)
{
    unsigned char key = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, &key, 1);
        if (got == 1)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        inputEnded = true;
        return '\n';
    }
    if (key == endOfFileKey && rl_end == 0) {
        inputEnded = true;
        return '\n';
    }
    return key;
}

void onLine(char *line)
{
    lineEnded = true;
    if (line && !inputEnded)
        endedLine = std::string(line);
    else
        endedLine.reset();
    std::free(line);
}

// The columns that text in the locale's encoding takes as libedit shows
// it: a control character as ^X, an undecodable byte as one column.
std::size_t columnsOf(const char *text, std::size_t length)
{
    std::mbstate_t state{};
    std::size_t columns = 0;
    while (length > 0) {
        wchar_t c = 0;
        std::size_t n = std::mbrtowc(&c, text, length, &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            state = std::mbstate_t{};
            n = 1;
            columns += 1;
        } else {
            if (n == 0)
                n = 1;
            const auto code = static_cast<char32_t>(c);
            columns +=
                code < 0x20 || code == 0x7f ? 2 : static_cast<std::size_t>(displayWidth(code));
        }
        text += n;
        length -= n;
    }
    return columns;
}

std::size_t terminalColumns()
{
    struct winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void writeOut(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

bool LineEditor::onTerminal()
{
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

LineEditor::LineEditor()
{
    // The program keeps its own signal handlers: libedit would put its own
    // in their place while it reads.
    rl_catch_signals = 0;
    rl_getc_function = readKey;
    rl_instream = stdin;
    rl_outstream = stdout;
    using_history();
    struct termios modes = {};
    if (tcgetattr(STDIN_FILENO, &modes) == 0 && modes.c_cc[VEOF] != _POSIX_VDISABLE)
        endOfFileKey = modes.c_cc[VEOF];
}

LineEditor::~LineEditor()
{
    if (m_reading)
        rl_callback_handler_remove();
    clear_history();
}

void LineEditor::begin(const std::string &prompt)
{
    if (m_reading)
        rl_callback_handler_remove();
    m_prompt = prompt;
    m_line.reset();
    lineEnded = false;
    inputEnded = false;
    endedLine.reset();
    std::fflush(stdout);
    rl_callback_handler_install(m_prompt.c_str(), onLine);
    m_reading = true;
}

bool LineEditor::feed()
{
    if (!m_reading)
        return true;
    rl_callback_read_char();
    if (!lineEnded && !inputEnded)
        return false;
    m_line = endedLine;
    if (m_line && !m_line->empty())
        add_history(m_line->c_str());
    rl_callback_handler_remove();
    m_reading = false;
    std::fflush(stdout);
    return true;
}

std::optional<std::string> LineEditor::readLine(const std::string &prompt)
{
    begin(prompt);
    for (;;) {
        struct pollfd input = {STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, -1) < 0 && errno != EINTR)
            break;
        if (feed())
            return m_line;
    }
    rl_callback_handler_remove();
    m_reading = false;
    return std::nullopt;
}

// libedit redraws the prompt and the line from where the cursor stands, so
// the cursor is first taken to the start of the prompt's row: as many rows
// up as the prompt and the text before the cursor fill.
void LineEditor::announce(const std::string &text)
{
    if (!m_reading) {
        writeOut(text);
        return;
    }
    const std::size_t point = rl_point > 0 ? static_cast<std::size_t>(rl_point) : 0;
    const std::size_t before =
        columnsOf(m_prompt.data(), m_prompt.size()) +
        columnsOf(rl_line_buffer ? rl_line_buffer : "",
                  rl_line_buffer ? std::min(point, std::strlen(rl_line_buffer)) : 0);
    const std::size_t rows = before / terminalColumns();
    std::string out = "\r";
    if (rows > 0)
        out += "\033[" + std::to_string(rows) + "A";
    out += "\033[J";
    out += text;
    writeOut(out);
    rl_forced_update_display();
    std::fflush(stdout);
}

} // namespace terminal
