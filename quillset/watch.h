// -l --watch: the held jobs followed through the server's news, one line
// for each job that joins or leaves one of the two lists.
#ifndef QUILLSET_WATCH_H
#define QUILLSET_WATCH_H

// Runs until SIGINT, SIGTERM or SIGHUP, which then end the program as they
// would have (the subscription cancelled first); gives 2 when the server
// has not answered for longer than a request may take.
int watch_held_jobs();

#endif
