// What both programs do when their standard output has gone away.
#ifndef TERMINAL_OUTPUT_H
#define TERMINAL_OUTPUT_H

namespace terminal {

// For a write that failed with EPIPE (the reader of the pipe has gone):
// ends the process as the writer of a pipeline ends, by SIGPIPE, without a
// message. The programs ignore SIGPIPE so that a server dropping the
// connection is a failed request, not a death; only standard output ends
// them this way. Returns for any other error, and while a ClosedPipeHold
// lives.
void endOnClosedPipe(int error);

// While one lives, a gone reader only marks the pipe closed: a program in
// the middle of steps that belong together stops between two of them, says
// what was done, and ends by SIGPIPE there. One at a time, on the main
// thread.
class ClosedPipeHold
{
public:
    ClosedPipeHold();
    ~ClosedPipeHold();
    ClosedPipeHold(const ClosedPipeHold &) = delete;
    ClosedPipeHold &operator=(const ClosedPipeHold &) = delete;

    // Whether a write found the reader gone since the hold began.
    bool pipeClosed() const;
};

} // namespace terminal

#endif
