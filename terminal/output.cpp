#include <terminal/output.h>

#include <cerrno>
#include <csignal>

namespace terminal {

void endOnClosedPipe(int error)
{
    if (error != EPIPE)
        return;
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
}

} // namespace terminal
