/*
 * Turns EPIPE from a failed write into death by SIGPIPE, or, during a hold, into a flag that
 * pipeClosed reports.
 */
#include <terminal/output.h>

#include <cerrno>
#include <csignal>

namespace terminal {

namespace {

bool g_held = false;
bool g_closed = false;

} // namespace

void endOnClosedPipe(int error)
{
    if (error != EPIPE)
        return;
    if (g_held) {
        g_closed = true;
        return;
    }
    // An ignored SIGPIPE would make raise do nothing.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
}

ClosedPipeHold::ClosedPipeHold()
{
    g_held = true;
    g_closed = false;
}

ClosedPipeHold::~ClosedPipeHold()
{
    g_held = false;
}

bool ClosedPipeHold::pipeClosed() const
{
    return g_closed;
}

} // namespace terminal
