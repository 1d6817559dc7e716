// line_editor_driver PROMPT ANNOUNCEMENT: see CMakeLists.txt.
#include <terminal/line_editor.h>

#include <poll.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>

namespace {

// The handler only sets this flag, because announce allocates and uses stdio, which a signal
// handler must not do.
volatile std::sig_atomic_t announcing = 0;

void onSignal(int)
{
    announcing = 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3 || !terminal::LineEditor::onTerminal()) {
        std::fputs("usage: line_editor_driver PROMPT ANNOUNCEMENT, on a terminal\n", stderr);
        return 2;
    }
    std::setlocale(LC_ALL, "");
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);

    terminal::LineEditor editor;
    for (;;) {
        editor.begin(argv[1]);
        bool ended = false;
        while (!ended) {
            struct pollfd input = {0, POLLIN, 0};
            // A signal that lands after the check of announcing but before poll does not interrupt
            // the wait, so the timeout limits the delay to about 50 ms.
            const int ready = poll(&input, 1, 50);
            // Checked after an interrupted poll too, and before feed, so the text is written while
            // the line is still being read.
            if (announcing) {
                announcing = 0;
                editor.announce(std::string(argv[2]) + "\n");
            }
            if (ready > 0)
                ended = editor.feed();
            else if (ready < 0 && errno != EINTR)
                return 1;
        }
        if (!editor.line()) {
            std::puts("end");
            return 0;
        }
        std::printf("line: [%s]\n", editor.line()->c_str());
        std::fflush(stdout);
    }
}
