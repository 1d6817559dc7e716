// quillset: the scriptable attribute tool of the labelled print server.
//
// Reads its options into the process-wide state, connects, runs exactly one
// action and ends with 0 (success), 1 (a password was needed and none could
// be given) or 2 (any other failure).
#include "quillset.h"

#include "arguments.h"
#include "attributes.h"
#include "catalogue.h"
#include "listing.h"
#include "marking.h"
#include "options.h"
#include "password.h"
#include "state.h"
#include "watch.h"

#include <ippclient/connection.h>
#include <terminal/output.h>

#include <cups/cups.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <climits>
#include <libgen.h>
#include <string>
#include <sys/prctl.h>
#include <utility>
#include <unistd.h>

// The directory the program binds its text domain to.
#ifndef QUILLSET_LOCALEDIR
#define QUILLSET_LOCALEDIR "/usr/share/locale"
#endif

// How long quillset waits for each connection to the server.
static const int kConnectTimeoutMsec = 30000;

static const char *catalogue_directory();
static int connect_and_run();
static int run_action(quillset_action action);
static int finish(int status);

int quillset_main(int argc, char *argv[])
{
    // The password, from the file or in the library's copies, must not end
    // up in a core file or be read by another process of the same user.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    program_path = argv[0];
    // A server that drops the connection is a failed request, not a death;
    // a closed standard output ends the program in finish.
    signal(SIGPIPE, SIG_IGN);
    setlocale(LC_ALL, "");
    bindtextdomain("quillset", catalogue_directory());
    textdomain("quillset");

    int status = parse_options(argc, argv);
    if (status == OPTIONS_CONTINUE)
        status = connect_and_run();
    free_state();
    return finish(status);
}

// Where the catalogues are: where they are installed or, for the program
// run from its build tree while none is installed, the ones built beside
// it. An installed program never reads the build tree.
static const char *catalogue_directory()
{
#ifdef QUILLSET_BUILD_DIR
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return QUILLSET_LOCALEDIR;
    path[length] = '\0';
    if (strcmp(dirname(path), QUILLSET_BUILD_DIR) != 0)
        return QUILLSET_LOCALEDIR;
    for (const char *language : {"de", "ru"}) {
        const std::string installed =
            std::string(QUILLSET_LOCALEDIR "/") + language + "/LC_MESSAGES/quillset.mo";
        if (access(installed.c_str(), F_OK) == 0)
            return QUILLSET_LOCALEDIR;
    }
    return QUILLSET_BUILD_DIR "/locale";
#else
    return QUILLSET_LOCALEDIR;
#endif
}

// Connects as the options say and runs the one action they choose.
static int connect_and_run()
{
    if (user_name)
        cupsSetUser(user_name);
    if (server_name)
        cupsSetServer(server_name);
    if (use_ssl)
        cupsSetEncryption(HTTP_ENCRYPTION_REQUIRED);

    auto opened = ippclient::Connection::open(ippclient::Timeouts{kConnectTimeoutMsec});
    if (!opened) {
        const ippclient::ConnectFailure &failure = opened.failure();
        const std::string server = shown_argument(failure.server.c_str());
        if (failure.localSocket)
            fprintf(stderr, _("Unable to connect to server \"%s\" - %s\n"), server.c_str(),
                    failure.reason.c_str());
        else
            fprintf(stderr, _("Unable to connect to server \"%s\" on port %d - %s\n"),
                    server.c_str(), failure.port, failure.reason.c_str());
        fputs(_("Name the print server with -H HOST[:PORT] or in the CUPS_SERVER variable\n"),
              stderr);
        return 2;
    }
    connection.emplace(std::move(opened.value()));

    cupsSetPasswordCB(password_callback);
    return run_action(choose_action());
}

// The status to end with: status, or 2 once standard output has turned out
// unwritable (a full device), which is said on standard error: a result
// nobody could read is no success. A reader that went away ends the program
// as it ends a pipeline's writer, by SIGPIPE and without a word.
static int finish(int status)
{
    errno = 0;
    if (fflush(stdout) == 0 && !ferror(stdout))
        return status;
    const int error = errno ? errno : EIO;
    terminal::endOnClosedPipe(error);
    fprintf(stderr, _("Unable to write to standard output: %s\n"), strerror(error));
    return 2;
}

static int run_action(quillset_action action)
{
    switch (action) {
    case ACTION_UPDATE_PRINTER:
        return update_printer_attributes();
    case ACTION_UPDATE_JOB:
        return update_job_attributes();
    case ACTION_MARK_JOB:
        return send_mark_command();
    case ACTION_LIST_JOBS:
        return list_held_jobs();
    case ACTION_WATCH_JOBS:
        return watch_held_jobs();
    case ACTION_PRINT_PRINTER:
    case ACTION_PRINT_JOB:
        break;
    }
    return print_attributes();
}
