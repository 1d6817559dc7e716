// SIGINT, SIGTERM, SIGHUP and SIGQUIT held back while a sequence of requests
// changes a job, and a standard output whose reader has gone noted instead
// of ending the program, so that the program stops between two requests,
// where it knows which were done, instead of in the middle of one. One
// object at a time, on the main thread.
#ifndef SEALPRINT_DEFERREDSIGNALS_H
#define SEALPRINT_DEFERREDSIGNALS_H

#include <terminal/output.h>

#include <csignal>

class DeferredSignals
{
public:
    // From here on the first of the four signals is only noted; a second
    // one of the same kind ends the process at once, for an operator who
    // will not wait for the request in flight.
    DeferredSignals();
    // Restores what was there before; a noted signal then takes effect.
    ~DeferredSignals();
    DeferredSignals(const DeferredSignals &) = delete;
    DeferredSignals &operator=(const DeferredSignals &) = delete;

    // The signal noted; else SIGPIPE once a write found standard output's
    // reader gone; else 0.
    int pending() const;
    // Ends the process by the pending signal, as its default action would,
    // so that a shell or script sees that it was interrupted (status 128+N).
    [[noreturn]] void endProcess() const;

    // "SIGINT" and so on, for a signal that pending() gives.
    static const char *signalName(int signalNumber);

    // What must still be done on the server before a pending signal ends
    // the process (the watching console's subscription is cancelled); null
    // for nothing.
    static void setBeforeEnd(void (*beforeEnd)());

private:
    static constexpr int kSignalCount = 4;
    struct sigaction m_previous[kSignalCount] = {};
    terminal::ClosedPipeHold m_closedPipe;
};

#endif
