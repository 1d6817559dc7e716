#include "DeferredSignals.h"

#include <cstdlib>

namespace {

volatile std::sig_atomic_t g_pending = 0;

extern "C" void noteSignal(int signalNumber)
{
    if (g_pending == 0)
        g_pending = signalNumber;
}

} // namespace

DeferredSignals::DeferredSignals()
{
    g_pending = 0;
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // The library waits again after an interrupted wait; SA_RESTART does the
    // same for the calls that can be restarted.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &m_previousInterrupt);
    sigaction(SIGTERM, &action, &m_previousTerminate);
    // A signal ignored by whoever started the program stays ignored.
    if (m_previousInterrupt.sa_handler == SIG_IGN)
        sigaction(SIGINT, &m_previousInterrupt, nullptr);
    if (m_previousTerminate.sa_handler == SIG_IGN)
        sigaction(SIGTERM, &m_previousTerminate, nullptr);
}

DeferredSignals::~DeferredSignals()
{
    sigaction(SIGINT, &m_previousInterrupt, nullptr);
    sigaction(SIGTERM, &m_previousTerminate, nullptr);
    if (g_pending != 0)
        endProcess();
}

int DeferredSignals::pending() const
{
    return g_pending;
}

void DeferredSignals::endProcess() const
{
    const int signalNumber = g_pending;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signalNumber);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    std::raise(signalNumber);
    std::abort(); // not reached: the default action of both ends the process
}
