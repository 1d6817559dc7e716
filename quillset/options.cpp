// The command line: read into the process-wide state, checked, and the one
// action it chooses.
#include "options.h"

#include "arguments.h"
#include "catalogue.h"
#include "state.h"
#include "terminal.h"

#include <printserver/printserver.h>

#include <cups/cups.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <langinfo.h>
#include <libgen.h>
#include <string>
#include <unistd.h>

static bool text_option(int option, const char *argument, std::string &utf8);
static bool add_set_argument(const char *argument);
static bool command_line_makes_sense();
static bool refuse(const char *reason);

// Long options without a short form.
enum
{
    // Numbered from 256, above any character code, so that getopt_long's result cannot be mistaken
    // for a short option's letter.
    OPTION_PASS_FILE = 256,
    OPTION_JSON,
    OPTION_WATCH
};

// Reads the command line into the state. Gives OPTIONS_CONTINUE, or the
// status to end with once help, the version or an error has been written.
int parse_options(int argc, char *argv[])
{
    // A null flag makes getopt_long return the last field, so a long option with a letter shares
    // the case of its short form. The row of zeros ends the table.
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
        {"json", no_argument, nullptr, OPTION_JSON},
        {"watch", no_argument, nullptr, OPTION_WATCH},
        {nullptr, 0, nullptr, 0},
    };

    optind = 0;       // a fresh scan, also when called again in one process
    std::string text; // an argument in UTF-8
    int c;
    // A colon marks a letter that takes an argument; it has to agree with required_argument in the
    // table above, or -j and --job would be read differently.
    while ((c = getopt_long(argc, argv, "mj:p:Eu:H:s:q:lhv", long_options, nullptr)) != -1) {
        switch (c) {
        case 'H':
            // The state owns a heap copy, freed before it is replaced, so the last -H wins. The
            // other string options below work the same way.
            free(server_name);
            server_name = strdup(optarg);
            break;
        case 'm':
            mark_job = true;
            break;
        case 'E':
            use_ssl = true;
            break;
        case 's':
            if (!add_set_argument(optarg))
                return 2;
            break;
        case 'u':
            // text holds the converted argument only until the next text option overwrites it,
            // hence the copy.
            if (!text_option(c, optarg, text))
                return 2;
            free(user_name);
            user_name = strdup(text.c_str());
            break;
        case 'q':
            if (!text_option(c, optarg, text))
                return 2;
            // Created at the first -q, so a null array means that no query was given. Names are
            // kept sorted by their bytes, not in command-line order. The array makes its own copy
            // of each name and frees it, which it must, as text is reused for later options.
            if (!query_names)
                query_names = cupsArrayNew3(
                    [](void *a, void *b, void *) {
                        return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
                    },
                    nullptr, nullptr, 0,
                    [](void *name, void *) -> void * {
                        return strdup(static_cast<const char *>(name));
                    },
                    [](void *name, void *) { free(name); });
            // add_set_argument sets this flag again, so the later of -q and -s decides whether
            // choose_action prints or updates.
            updates_attributes = false;
            cupsArrayAdd(query_names, const_cast<char *>(text.c_str()));
            break;
        case 'h':
            usage(0);
            return 0;
        case 'j':
            if (!parse_job_number(optarg, &job_id)) {
                fprintf(stderr, _("Invalid job ID \"%s\": a whole number from 1 up is expected\n"),
                        shown_argument(optarg).c_str());
                usage(2);
                return 2;
            }
            break;
        case 'p':
            if (!text_option(c, optarg, text))
                return 2;
            free(printer_name);
            printer_name = strdup(text.c_str());
            break;
        case OPTION_PASS_FILE:
            // Tests only that the path exists, not that it can be read; password_callback opens
            // the file when the server asks for a password. The path keeps the bytes it was given,
            // as the file system needs them.
            if (access(optarg, F_OK) != 0) {
                fprintf(stderr, _("File '%s' does not exists: %s\n"),
                        shown_argument(optarg).c_str(), strerror(errno));
                return 2;
            }
            free(password_file);
            password_file = strdup(optarg);
            break;
        case 'l':
            list_jobs = true;
            break;
        case OPTION_JSON:
            json_output = true;
            break;
        case OPTION_WATCH:
            watch_jobs = true;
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

    // Checked only after the whole scan, because options may come in any order: -m may stand
    // before its -j.
    if (!command_line_makes_sense())
        return 2;
    return OPTIONS_CONTINUE;
}

// The argument of a text option in UTF-8; false, said with the hint, when
// it is not valid in the locale's character set.
static bool text_option(int option, const char *argument, std::string &utf8)
{
    if (command_text_to_utf8(argument, utf8))
        return true;
    // The option is written with %c, so callers must pass a letter; a bad --user argument is
    // reported as -u.
    fprintf(stderr,
            _("The argument of -%c is not valid text in the locale's character set %s; set "
              "LC_ALL or LANG to the locale it is written in\n"),
            option, nl_langinfo(CODESET));
    usage(2);
    return false;
}

// Parses one -s argument into the list its prefix chooses. Every name must
// have its value: a bare name is refused, with the quoting that was meant.
static bool add_set_argument(const char *argument)
{
    std::string text;
    if (!text_option('s', argument, text))
        return false;
    // This has to come before the parsing: cupsParseOptions takes a bare name as a boolean, so
    // job-name=my report would become job-name "my" and a second option, report, with the value
    // "true".
    const std::string bare = bare_option_name(text.c_str());
    if (!bare.empty()) {
        fprintf(stderr,
                _("Option \"%s\" of -s has no value: write name=value, and quote a value with "
                  "blanks inside the argument, as in -s \"job-name='my report'\"\n"),
                printable_text(bare.data(), bare.size()).c_str());
        usage(2);
        return false;
    }

    option_list *list = &general_options;
    int kind = OPTION_KIND_GENERAL;
    // Only the beginning of the argument is tested, so all the options in one -s go to the same
    // list. A text shorter than the prefix compares as unequal.
    if (text.compare(0, printserver::kMacPrefix.size(), printserver::kMacPrefix.data(),
                     printserver::kMacPrefix.size()) == 0) {
        list = &mac_options;
        kind = OPTION_KIND_MAC;
    }
    updates_attributes = true;
    // The count and array so far are passed in, so repeated -s arguments add up, and a name given
    // again replaces its earlier value: copies=1 and then copies=2 leaves one option, 2.
    list->num_options = cupsParseOptions(text.c_str(), list->num_options, &list->options);
    option_kinds |= kind;
    if (general_options.num_options < 0 || mac_options.num_options < 0) {
        fprintf(stderr, _("Error while parsing options: %s\n"), cupsLastErrorString());
        return false;
    }
    return true;
}

// Refuses, before anything is sent, a command line whose action would
// silently leave out part of what it asks for.
static bool command_line_makes_sense()
{
    // Uses option_kinds and not updates_attributes, which a later -q clears: -s a=1 -q b still
    // counts as setting.
    const bool sets_or_queries = option_kinds != 0 || query_names;
    if (watch_jobs && (!list_jobs || sets_or_queries || printer_name || job_id != -1 || mark_job))
        return refuse(_("Option --watch follows the held jobs of -l; it cannot be combined with "
                        "-j, -p, -s, -q or -m\n"));
    if (mark_job && (sets_or_queries || printer_name))
        return refuse(_("Option -m only marks the job given with -j; it cannot be combined with "
                        "-s, -q or -p\n"));
    // A job_id of -1 stands for no -j.
    if (mark_job && job_id == -1)
        return refuse(_("Option -m needs the job to mark, given with -j\n"));
    // -l does not count as a target here: -l -q name is refused as well.
    if (sets_or_queries && !printer_name && job_id == -1)
        return refuse(_("Options -s and -q need a job (-j) or a printer (-p)\n"));
    // Reached with no target and no -s, -q or -m, for example when only --json or -H was given.
    if (!printer_name && job_id == -1 && !list_jobs)
        return refuse(_("Nothing to do: name a job with -j or a printer with -p, or list the held "
                        "jobs with -l\n"));
    return true;
}

// Says why the command line is refused, then the usual hint.
static bool refuse(const char *reason)
{
    // The reason is already translated and is written as it stands, not as a format.
    fputs(reason, stderr);
    usage(2);
    return false;
}

// The first row of the table that applies wins.
quillset_action choose_action()
{
    // Relies on parse_options having given OPTIONS_CONTINUE, which rules out the conflicting
    // combinations. A printer comes before a job: with -p and -j 5 the printer is acted on.
    if (printer_name && updates_attributes)
        return ACTION_UPDATE_PRINTER;
    if (printer_name)
        return ACTION_PRINT_PRINTER;
    // With no printer, the checks have made sure that -s comes with a job.
    if (updates_attributes)
        return ACTION_UPDATE_JOB;
    if (mark_job)
        return ACTION_MARK_JOB;
    if (list_jobs && watch_jobs)
        return ACTION_WATCH_JOBS;
    if (list_jobs)
        return ACTION_LIST_JOBS;
    // What is left is a job given with -j and neither -s, -m nor -l, with or without -q.
    return ACTION_PRINT_JOB;
}

// The help text for status 0, the hint for any other.
void usage(int status)
{
    // basename may change the string it is given and return a pointer into it, so it works on a
    // copy, which must last as long as name is used.
    char path[4096];
    snprintf(path, sizeof(path), "%s", program_path);
    const char *name = basename(path);

    // The hint goes to standard error, the full help to standard output, where it can be piped.
    if (status != 0) {
        fprintf(stderr, _("Try `%s --help' for more information.\n"), name);
        return;
    }

    // A new option needs its line here as well as its row in long_options and, if it has a letter,
    // its place in the getopt_long string.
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
    fputs(_("  --watch        With -l: one line for each job that starts or stops waiting, "
            "until interrupted.\n"),
          stdout);
    fputs(_("  -m, --mark     Send mark command to CUPS; job identifier should be specified by -j "
            "option.\n"),
          stdout);
    fputs(_("  --pass-file    Password file for CUPS authentication.\n"), stdout);
    fputs(_("  --json         Write what was read as JSON.\n"), stdout);
    fputs(_("  -v, --version  Print version and exit.\n"), stdout);
    fputs(_("  -h, --help     Print this help and exit.\n"), stdout);
    fputs(_("Attributes are:\n"), stdout);
    // This is the form -s takes, and the bare name below is the one for -q; add_set_argument
    // refuses a bare name.
    fputs(_("  name=value     for set attributes operation.\n"), stdout);
    fputs(_("Or:\n"), stdout);
    fputs(_("  name           for get attributes operation.\n"), stdout);
}
