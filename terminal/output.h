// What both programs do when their standard output has gone away.
#ifndef TERMINAL_OUTPUT_H
#define TERMINAL_OUTPUT_H

namespace terminal {

// For a write that failed with EPIPE (the reader of the pipe has gone):
// ends the process as the writer of a pipeline ends, by SIGPIPE, without a
// message. The programs ignore SIGPIPE so that a server dropping the
// connection is a failed request, not a death; only standard output ends
// them this way. Returns for any other error. While SIGPIPE is blocked, the
// process ends when it is unblocked.
void endOnClosedPipe(int error);

} // namespace terminal

#endif
