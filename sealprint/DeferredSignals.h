// SIGINT and SIGTERM held back while a sequence of requests changes a job,
// so that the program stops between two requests, where it knows which were
// done, instead of in the middle of one. One object at a time, on the main
// thread.
#ifndef SEALPRINT_DEFERREDSIGNALS_H
#define SEALPRINT_DEFERREDSIGNALS_H

#include <csignal>

class DeferredSignals
{
public:
    // From here on the first SIGINT or SIGTERM is only noted; a second one
    // of the same kind ends the process at once, for an operator who will
    // not wait for the request in flight.
    DeferredSignals();
    // Restores what was there before; a noted signal then takes effect.
    ~DeferredSignals();
    DeferredSignals(const DeferredSignals &) = delete;
    DeferredSignals &operator=(const DeferredSignals &) = delete;

    // The signal noted, or 0.
    int pending() const;
    // Ends the process by the noted signal, as its default action would, so
    // that a shell or script sees that it was interrupted (status 128+N).
    [[noreturn]] void endProcess() const;

private:
    struct sigaction m_previousInterrupt = {};
    struct sigaction m_previousTerminate = {};
};

#endif
