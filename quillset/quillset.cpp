// quillset: the scriptable attribute tool of the labelled print server.
//
// Reads its options into the process-wide state, connects, runs exactly one
// action and ends with 0 (success), 1 (a password was needed and none could
// be given) or 2 (any other failure).
#include "quillset.h"

#include "printserver.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <libgen.h>
#include <sys/prctl.h>
#include <unistd.h>

static int connect_and_run();
static int run_action(quillset_action action);
static int finish(int status);

// Long options without a short form.
enum
{
    OPTION_PASS_FILE = 256
};

int quillset_main(int argc, char *argv[])
{
    // The password, from the file or in the library's copies, must not end
    // up in a core file or be read by another process of the same user.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    program_path = argv[0];
    // A reader that went away is a write error to report, not a silent death.
    signal(SIGPIPE, SIG_IGN);
    setlocale(LC_ALL, "");
    bindtextdomain("quillset", QUILLSET_LOCALEDIR);
    textdomain("quillset");

    int status = parse_options(argc, argv);
    if (status == OPTIONS_CONTINUE)
        status = connect_and_run();
    free_state();
    return finish(status);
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

    connection = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              30000, nullptr);
    if (!connection) {
        const char *reason = cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
                                 ? _("Server unavailable")
                                 : cupsLastErrorString();
        fprintf(stderr, _("Unable to connect to server \"%s\" on port %d - %s\n"), cupsServer(),
                ippPort(), reason);
        return 2;
    }

    cupsSetPasswordCB(password_callback);
    return run_action(choose_action());
}

// The status to end with: status, or 2 once standard output has turned out
// unwritable (a full device, a reader that went away), which is said on
// standard error: a result nobody could read is no success.
static int finish(int status)
{
    errno = 0;
    if (fflush(stdout) == 0 && !ferror(stdout))
        return status;
    fprintf(stderr, _("Unable to write to standard output: %s\n"), strerror(errno ? errno : EIO));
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
    case ACTION_PRINT_PRINTER:
    case ACTION_PRINT_JOB:
        break;
    }
    return print_attributes();
}

// Reads the command line into the state. Gives OPTIONS_CONTINUE, or the
// status to end with once help, the version or an error has been written.
int parse_options(int argc, char *argv[])
{
    static const struct option long_options[] = {
        {"host", required_argument, nullptr, 'H'},
        {"mark", no_argument, nullptr, 'm'},
        {"ssl", no_argument, nullptr, 'E'},
        {"set", required_argument, nullptr, 's'},
        {"user", required_argument, nullptr, 'u'},
        {"query", required_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},
        {"job", required_argument, nullptr, 'j'},
        {"printer", required_argument, nullptr, 'p'},
        {"pass-file", required_argument, nullptr, OPTION_PASS_FILE},
        {"list", no_argument, nullptr, 'l'},
        {"version", no_argument, nullptr, 'v'},
        {nullptr, 0, nullptr, 0},
    };

    optind = 0; // a fresh scan, also when called again in one process
    int c;
    while ((c = getopt_long(argc, argv, "mj:p:Eu:H:s:q:lhv", long_options, nullptr)) != -1) {
        switch (c) {
        case 'H':
            free(server_name);
            server_name = strdup(optarg);
            break;
        case 'm':
            mark_job = true;
            break;
        case 'E':
            use_ssl = true;
            break;
        case 's': {
            option_list *list = &general_options;
            int kind = OPTION_KIND_GENERAL;
            if (strncmp(optarg, printserver::kMacPrefix.data(), printserver::kMacPrefix.size()) ==
                0) {
                list = &mac_options;
                kind = OPTION_KIND_MAC;
            }
            set_mode = true;
            list->num_options = cupsParseOptions(optarg, list->num_options, &list->options);
            option_kinds |= kind;
            if (general_options.num_options < 0 || mac_options.num_options < 0) {
                fprintf(stderr, _("Error while parsing options: %s\n"), cupsLastErrorString());
                return 2;
            }
            break;
        }
        case 'u':
            free(user_name);
            user_name = strdup(optarg);
            break;
        case 'q':
            if (!query_names)
                query_names = cupsArrayNew3(
                    [](void *a, void *b, void *) {
                        return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
                    },
                    nullptr, nullptr, 0,
                    [](void *text, void *) -> void * {
                        return strdup(static_cast<const char *>(text));
                    },
                    [](void *text, void *) { free(text); });
            set_mode = false;
            cupsArrayAdd(query_names, optarg);
            break;
        case 'h':
            usage(0);
            return 0;
        case 'j': {
            // A number that does not fit would silently name another job.
            errno = 0;
            long value = strtol(optarg, nullptr, 10);
            if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
                usage(2);
                return 2;
            }
            job_id = static_cast<int>(value);
            break;
        }
        case 'p':
            free(printer_name);
            printer_name = strdup(optarg);
            break;
        case OPTION_PASS_FILE:
            if (access(optarg, F_OK) != 0) {
                fprintf(stderr, _("File '%s' does not exists: %s\n"), optarg, strerror(errno));
                return 2;
            }
            free(password_file);
            password_file = strdup(optarg);
            break;
        case 'l':
            list_jobs = true;
            break;
        case 'v':
            puts(QUILLSET_VERSION);
            return 0;
        default:
            // getopt_long has already said what is wrong.
            usage(2);
            return 2;
        }
    }

    if (!printer_name && job_id == -1 && !list_jobs) {
        usage(2);
        return 2;
    }
    return OPTIONS_CONTINUE;
}

// The first row of the table that applies wins.
quillset_action choose_action()
{
    if (printer_name && set_mode)
        return ACTION_UPDATE_PRINTER;
    if (printer_name)
        return ACTION_PRINT_PRINTER;
    if (set_mode)
        return ACTION_UPDATE_JOB;
    if (mark_job)
        return ACTION_MARK_JOB;
    if (list_jobs)
        return ACTION_LIST_JOBS;
    return ACTION_PRINT_JOB;
}

// The help text for status 0, the hint for any other.
void usage(int status)
{
    char path[4096];
    snprintf(path, sizeof(path), "%s", program_path);
    const char *name = basename(path);

    if (status != 0) {
        fprintf(stderr, _("Try `%s --help' for more information.\n"), name);
        return;
    }

    printf(_("Usage: %s [OPTION]... [attributes...]\n"), name);
    fputs(_("Where options are:\n"), stdout);
    fputs(_("  -H, --host     Connect to the named server and port.\n"), stdout);
    fputs(_("  -E, --ssl      Use SSL when connect.\n"), stdout);
    fputs(_("  -u, --user     Set username for connect.\n"), stdout);
    fputs(_("  -j, --job      Specify job identifier; prints all attributes without -q,-s,-m "
            "options.\n"),
          stdout);
    fputs(_("  -p, --printer  Specify printer name; prints all attributes without -q,-s "
            "options.\n"),
          stdout);
    fputs(_("  -q, --query    Prints job/printer attribute; job identifier/printer name should be "
            "specified by -j/-p option.\n"),
          stdout);
    fputs(_("  -s, --set      Set job/printer attributes; job identifier/printer name should be "
            "specified by -j/-p option.\n"),
          stdout);
    fputs(_("  -l, --list     Print waiting jobs on screen.\n"), stdout);
    fputs(_("  -m, --mark     Send mark command to CUPS; job identifier should be specified by -j "
            "option.\n"),
          stdout);
    fputs(_("  --pass-file    Password file for CUPS authentication.\n"), stdout);
    fputs(_("  -v, --version  Print version and exit.\n"), stdout);
    fputs(_("  -h, --help     Print this help and exit.\n"), stdout);
    fputs(_("Attributes are:\n"), stdout);
    fputs(_("  name=value     for set attributes operation.\n"), stdout);
    fputs(_("Or:\n"), stdout);
    fputs(_("  name           for get attributes operation.\n"), stdout);
}
