#include "TypedLines.h"

#include <terminal/line_editor.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The signals whose default action ends the process while a line is typed.
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kEndingCount = sizeof kEnding / sizeof kEnding[0];

volatile std::sig_atomic_t g_signal = 0;

extern "C" void noteSignalWhileTyping(int signalNumber)
{
    if (g_signal == 0)
        g_signal = signalNumber;
}

// While a line is typed the terminal is in the editor's mode, which a
// process ended by a signal would leave behind (no echo, no line
// buffering). The signals are taken here instead, and arrive only while
// the reader waits, so that none is missed between a look and the wait.
class EndingSignals
{
public:
    EndingSignals()
    {
        g_signal = 0;
        sigset_t taken;
        sigemptyset(&taken);
        struct sigaction action = {};
        action.sa_handler = noteSignalWhileTyping;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < kEndingCount; ++i) {
            sigaction(kEnding[i], nullptr, &m_previous[i]);
            // An ignored signal stays ignored, a handler of the program's stays.
            if (m_previous[i].sa_handler != SIG_DFL)
                continue;
            sigaction(kEnding[i], &action, nullptr);
            sigaddset(&taken, kEnding[i]);
        }
        sigprocmask(SIG_BLOCK, &taken, &m_waiting);
    }

    ~EndingSignals()
    {
        for (int i = 0; i < kEndingCount; ++i)
            sigaction(kEnding[i], &m_previous[i], nullptr);
        sigprocmask(SIG_SETMASK, &m_waiting, nullptr);
    }

    EndingSignals(const EndingSignals &) = delete;
    EndingSignals &operator=(const EndingSignals &) = delete;

    // Waits until standard input can be read or a signal came: false when
    // the wait failed or was ended by a signal that the program catches
    // itself, which it acts on once the line is given up.
    bool wait()
    {
        if (g_signal != 0)
            return true;
        struct pollfd input = {STDIN_FILENO, POLLIN, 0};
        return ppoll(&input, 1, nullptr, &m_waiting) >= 0 || (errno == EINTR && g_signal != 0);
    }

    static int signalled()
    {
        return g_signal;
    }

    // Ends the process by the signal, as its default action would.
    [[noreturn]] void end(int signalNumber)
    {
        for (int i = 0; i < kEndingCount; ++i)
            sigaction(kEnding[i], &m_previous[i], nullptr);
        sigprocmask(SIG_SETMASK, &m_waiting, nullptr);
        std::raise(signalNumber);
        std::abort(); // not reached: the default action of each ends the process
    }

private:
    struct sigaction m_previous[kEndingCount] = {};
    sigset_t m_waiting;
};

} // namespace

bool TypedLines::atTerminal()
{
    return terminal::LineEditor::onTerminal();
}

int TypedLines::terminalColumns()
{
    return terminal::LineEditor::terminalColumns();
}

TypedLines::TypedLines() : m_editor(std::make_unique<terminal::LineEditor>())
{
}

TypedLines::~TypedLines() = default;

terminal::LineEditor &TypedLines::editor()
{
    return *m_editor;
}

std::optional<QByteArray> TypedLines::read(const QString &prompt)
{
    EndingSignals signals;
    const QByteArray shown = prompt.toLocal8Bit() + ' ';
    m_editor->begin(std::string(shown.constData(), static_cast<std::size_t>(shown.size())));
    for (;;) {
        const bool waited = signals.wait();
        if (const int signalNumber = EndingSignals::signalled()) {
            // The editor gives the terminal back as it goes.
            m_editor.reset();
            std::fputs("\n", stdout);
            std::fflush(stdout);
            signals.end(signalNumber);
        }
        if (!waited) {
            // Given up as at the end of input, the terminal given back.
            m_editor.reset();
            m_editor = std::make_unique<terminal::LineEditor>();
            std::fputs("\n", stdout);
            std::fflush(stdout);
            return std::nullopt;
        }
        if (m_editor->feed())
            break;
    }
    const std::optional<std::string> line = m_editor->line();
    if (!line)
        return std::nullopt;
    return QByteArray(line->data(), static_cast<int>(line->size()));
}
