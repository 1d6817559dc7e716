/*
 * Ends the process through SIGPIPE when the error is EPIPE, and otherwise just returns.
 */
#include <printserver/output.h>

#include <cerrno>
#include <csignal>

namespace printserver {

void endOnClosedPipe(int error)
{
    if (error != EPIPE)
        return;
    // While SIGPIPE is ignored, raise would have no effect.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
}

} // namespace printserver
