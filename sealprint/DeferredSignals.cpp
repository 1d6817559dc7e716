#include "DeferredSignals.h"

#include <cstdlib>

namespace {

// A hang-up (the operator's connection dropped) and a quit end a marking as
// an interrupt does.
constexpr int kDeferred[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t g_pending = 0;
void (*g_beforeEnd)() = nullptr;

extern "C" void noteSignal(int signalNumber)
{
    if (g_pending == 0)
        g_pending = signalNumber;
}

} // namespace

DeferredSignals::DeferredSignals()
{
    static_assert(sizeof kDeferred / sizeof kDeferred[0] == kSignalCount, "one per signal");
    g_pending = 0;
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // The library waits again after an interrupted wait; SA_RESTART does the
    // same for the calls that can be restarted.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kDeferred[i], &action, &m_previous[i]);
        // A signal ignored by whoever started the program stays ignored.
        if (m_previous[i].sa_handler == SIG_IGN)
            sigaction(kDeferred[i], &m_previous[i], nullptr);
    }
}

DeferredSignals::~DeferredSignals()
{
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kDeferred[i], &m_previous[i], nullptr);
    if (pending() != 0)
        endProcess();
}

int DeferredSignals::pending() const
{
    if (g_pending != 0)
        return g_pending;
    return m_closedPipe.pipeClosed() ? SIGPIPE : 0;
}

void DeferredSignals::setBeforeEnd(void (*beforeEnd)())
{
    g_beforeEnd = beforeEnd;
}

void DeferredSignals::endProcess() const
{
    const int signalNumber = pending();
    if (g_beforeEnd)
        g_beforeEnd();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signalNumber);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    std::raise(signalNumber);
    std::abort(); // not reached: the default action of each ends the process
}

const char *DeferredSignals::signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGQUIT:
        return "SIGQUIT";
    case SIGPIPE:
        return "SIGPIPE";
    default:
        return "?";
    }
}
