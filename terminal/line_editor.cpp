#include <terminal/line_editor.h>

#include <terminal/display.h>

#include <histedit.h>
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <sys/ioctl.h>
#include <unistd.h>

namespace terminal {
namespace {

// What libedit's call-backs share with the editor reading a line; one
// editor at a time.
std::string shownPrompt;
bool inputEnded = false;

char *promptOf(EditLine *)
{
    return shownPrompt.data();
}

// One character of the locale's encoding from standard input. The end of
// input is kept apart from a line, which libedit cannot tell in this mode.
int readKey(EditLine *, wchar_t *key)
{
    std::mbstate_t state{};
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1) {
            inputEnded = true;
            *key = L'\0';
            return 0;
        }
        wchar_t c = L'\0';
        const std::size_t n = std::mbrtowc(&c, &byte, 1, &state);
        if (n == static_cast<std::size_t>(-2))
            continue; // more bytes of the character follow
        if (n == static_cast<std::size_t>(-1)) {
            state = std::mbstate_t{};
            continue;
        }
        *key = c;
        return 1;
    }
}

// The keys of emacs mode, and those that terminals send for Home, End and
// Delete, which libedit's tables do not all know.
const char *const kBindings[][2] = {
    {"^W", "ed-delete-prev-word"},     {"^U", "em-kill-line"},
    {"\\e[H", "ed-move-to-beg"},       {"\\eOH", "ed-move-to-beg"},
    {"\\e[1~", "ed-move-to-beg"},      {"\\e[7~", "ed-move-to-beg"},
    {"\\e[F", "ed-move-to-end"},       {"\\eOF", "ed-move-to-end"},
    {"\\e[4~", "ed-move-to-end"},      {"\\e[8~", "ed-move-to-end"},
    {"\\e[3~", "ed-delete-next-char"},
};

// The columns that text in the locale's encoding takes as libedit shows
// it: a control character as ^X.
std::size_t columnsOf(const char *text, std::size_t length)
{
    std::mbstate_t state{};
    std::size_t columns = 0;
    while (length > 0) {
        wchar_t c = L'\0';
        std::size_t n = std::mbrtowc(&c, text, length, &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            state = std::mbstate_t{};
            n = 1;
            columns += 1;
        } else {
            n = n == 0 ? 1 : n;
            const auto code = static_cast<char32_t>(c);
            columns +=
                code < 0x20 || code == 0x7f ? 2 : static_cast<std::size_t>(displayWidth(code));
        }
        text += n;
        length -= n;
    }
    return columns;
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

int LineEditor::terminalColumns()
{
    struct winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
        return size.ws_col;
    return 0;
}

LineEditor::LineEditor()
{
    m_history = history_init();
    HistEvent event;
    history(m_history, &event, H_SETSIZE, 500);
    history(m_history, &event, H_SETUNIQUE, 1);

    m_editor = el_init("line", stdin, stdout, stderr);
    el_set(m_editor, EL_EDITOR, "emacs");
    // The program keeps its own signal handlers.
    el_set(m_editor, EL_SIGNAL, 0);
    el_set(m_editor, EL_PROMPT, promptOf);
    el_set(m_editor, EL_GETCFN, readKey);
    el_set(m_editor, EL_HIST, history, m_history);
    for (const auto &binding : kBindings)
        el_set(m_editor, EL_BIND, binding[0], binding[1], nullptr);
}

LineEditor::~LineEditor()
{
    if (m_reading)
        el_set(m_editor, EL_UNBUFFERED, 0);
    el_end(m_editor);
    history_end(m_history);
}

void LineEditor::begin(const std::string &prompt)
{
    if (m_reading)
        el_set(m_editor, EL_UNBUFFERED, 0);
    shownPrompt = prompt;
    m_prompt = prompt;
    m_line.reset();
    inputEnded = false;
    std::fflush(stdout);
    // Raw mode, a fresh line and the prompt shown.
    el_set(m_editor, EL_UNBUFFERED, 1);
    m_reading = true;
}

bool LineEditor::feed()
{
    if (!m_reading)
        return true;
    int count = 0;
    const char *text = el_gets(m_editor, &count);
    if (inputEnded) {
        finish(std::nullopt);
        return true;
    }
    // An empty line comes back as nothing: only readKey knows the end.
    if (!text)
        return false;
    // Ctrl-D on an empty line: libedit gives the key itself as the line.
    if (count == 1 && text[0] == '\x04') {
        finish(std::nullopt);
        return true;
    }
    if (count > 0 && text[count - 1] == '\n') {
        finish(std::string(text, static_cast<std::size_t>(count - 1)));
        return true;
    }
    return false;
}

void LineEditor::finish(std::optional<std::string> line)
{
    el_set(m_editor, EL_UNBUFFERED, 0);
    m_reading = false;
    // A line ended without Enter leaves the cursor after it.
    if (!line)
        writeOut("\n");
    else if (!line->empty()) {
        HistEvent event;
        history(m_history, &event, H_ENTER, line->c_str());
    }
    m_line = std::move(line);
    std::fflush(stdout);
}

std::optional<std::string> LineEditor::readLine(const std::string &prompt)
{
    begin(prompt);
    for (;;) {
        struct pollfd input = {STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, -1) < 0 && errno != EINTR) {
            finish(std::nullopt);
            return m_line;
        }
        if (feed())
            return m_line;
    }
}

// libedit draws the prompt and the line again from where the cursor
// stands, so the cursor is first taken to the start of the prompt's row:
// as many rows up as the prompt and the text before the cursor fill.
void LineEditor::announce(const std::string &text)
{
    if (!m_reading) {
        writeOut(text);
        return;
    }
    el_resize(m_editor);
    const LineInfo *line = el_line(m_editor);
    const std::size_t before =
        columnsOf(m_prompt.data(), m_prompt.size()) +
        columnsOf(line->buffer, static_cast<std::size_t>(line->cursor - line->buffer));
    const int columns = terminalColumns();
    const std::size_t rows = before / static_cast<std::size_t>(columns > 0 ? columns : 80);
    std::string out = "\r";
    if (rows > 0)
        out += "\033[" + std::to_string(rows) + "A";
    out += "\033[J";
    out += text;
    writeOut(out);
    el_set(m_editor, EL_REFRESH);
    std::fflush(stdout);
}

} // namespace terminal
