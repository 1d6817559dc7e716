// The command line: read into the process-wide state, and the one action it
// chooses.
#ifndef QUILLSET_OPTIONS_H
#define QUILLSET_OPTIONS_H

enum quillset_action
{
    ACTION_UPDATE_PRINTER,
    ACTION_PRINT_PRINTER,
    ACTION_UPDATE_JOB,
    ACTION_MARK_JOB,
    ACTION_LIST_JOBS,
    ACTION_WATCH_JOBS,
    ACTION_PRINT_JOB
};

// parse_options gives this when the program is to go on; any other value is
// the status to end with.
constexpr int OPTIONS_CONTINUE = -1;

int parse_options(int argc, char *argv[]);
quillset_action choose_action();
void usage(int status);

#endif
