// The command line: the state it fills and the one action it chooses,
// observed without connecting.
#include <quillset/options.h>
#include <quillset/state.h>
#include <quillset/testsupport/state_reset.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What one command line gave back directly. Its other results are in the global state, which the
// next parse() resets, so they must be checked before that.
struct Parsed
{
    // OPTIONS_CONTINUE when the program should go on, otherwise its exit status: 0 after the help
    // or the version, 2 after a refusal.
    int status;
    std::string out;
    std::string err;
};

// Runs parse_options on a command line as main would, with both output streams captured. The
// arguments are taken by value because the program name is put in front of them and getopt gets
// pointers to writable text.
Parsed parse(std::vector<std::string> args)
{
    // The options live in globals, so without this a value from the previous call would remain,
    // for instance a job number in a case that expects none.
    reset_state();
    // Must come before any pointer is taken: inserting moves the strings, and the text of a short
    // string can lie inside the string object itself.
    args.insert(args.begin(), "/usr/bin/quillset");
    std::vector<char *> argv;
    for (auto &arg : args)
        argv.push_back(arg.data());
    // argv ends with a null pointer, as main's does, but args.size() does not count it.
    argv.push_back(nullptr);
    program_path = argv[0];

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = parse_options(static_cast<int>(args.size()), argv.data());
    // stdout is buffered, and what is still in the buffer belongs to the captured text.
    fflush(stdout);
    Parsed parsed{status, testing::internal::GetCapturedStdout(),
                  testing::internal::GetCapturedStderr()};
    return parsed;
}

// The command line of a case, for the message of a failed check.
std::string joined(const std::vector<std::string> &args)
{
    std::string line;
    for (const auto &arg : args)
        line += arg + " ";
    return line;
}

std::string option_value(const option_list &list, const char *name)
{
    const char *value = cupsGetOption(name, list.num_options, list.options);
    return value ? value : "<none>";
}

// Follows the refusals of a command line. The complaint about a missing password file is compared
// without it.
const char *const kHint = "Try `quillset --help' for more information.\n";

struct ActionCase
{
    // Without the program name, which parse() puts in front.
    std::vector<std::string> args;
    quillset_action action;
};

class ActionTable : public testing::TestWithParam<ActionCase>
{};

// The table fixes which option wins. A printer goes before a job and before -l, and marking goes
// before listing. With a printer -q wins over -s, but with a job -s wins over -q, whatever the
// order in which they were typed.
TEST_P(ActionTable, ChoosesTheFirstRowThatApplies)
{
    Parsed parsed = parse(GetParam().args);
    // A refused line leaves the state unfinished, so choose_action is not asked about it.
    ASSERT_EQ(parsed.status, OPTIONS_CONTINUE) << parsed.err;
    EXPECT_EQ(choose_action(), GetParam().action);
    EXPECT_EQ(parsed.out, "");
    EXPECT_EQ(parsed.err, "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ActionTable,
    testing::Values(
        ActionCase{{"-p", "office", "-s", "printer-info=x"}, ACTION_UPDATE_PRINTER},
        ActionCase{{"-p", "office"}, ACTION_PRINT_PRINTER},
        ActionCase{{"-p", "office", "-j", "5", "-l"}, ACTION_PRINT_PRINTER},
        ActionCase{{"-p", "office", "-s", "a=1", "-q", "a"}, ACTION_PRINT_PRINTER},
        ActionCase{{"-j", "5", "-q", "a", "-s", "a=1"}, ACTION_UPDATE_JOB},
        ActionCase{{"-j", "5", "-m"}, ACTION_MARK_JOB},
        ActionCase{{"-l", "-m", "-j", "5"}, ACTION_MARK_JOB},
        ActionCase{{"-l"}, ACTION_LIST_JOBS},
        ActionCase{{"--list", "-j", "3"}, ACTION_LIST_JOBS},
        ActionCase{{"-l", "--watch"}, ACTION_WATCH_JOBS},
        ActionCase{{"--wat", "--json", "--list"}, ACTION_WATCH_JOBS},
        ActionCase{{"-j", "5"}, ACTION_PRINT_JOB},
        ActionCase{{"-j", "5", "-q", "job-name"}, ACTION_PRINT_JOB},
        ActionCase{{"--job=017"}, ACTION_PRINT_JOB},
        ActionCase{{"--pri", "office", "--se", "printer-info=x"}, ACTION_UPDATE_PRINTER},
        ActionCase{{"extra", "-j", "1", "arguments"}, ACTION_PRINT_JOB}));
// clang-format on

TEST(Options, FillTheState)
{
    Parsed parsed =
        parse({"--host", "print.example:8631", "-E", "-u", "first", "--user=admin", "-j", "42",
               "-p", "a", "--printer", "office", "-q", "job-name", "-q", "copies", "-q", "copies"});
    ASSERT_EQ(parsed.status, OPTIONS_CONTINUE);
    EXPECT_STREQ(server_name, "print.example:8631");
    EXPECT_STREQ(user_name, "admin"); // the last of a repeated option counts
    EXPECT_STREQ(printer_name, "office");
    EXPECT_EQ(job_id, 42);
    EXPECT_TRUE(use_ssl);
    EXPECT_FALSE(updates_attributes);
    ASSERT_NE(query_names, nullptr);
    // A repeated query name is kept twice: job-name, copies and copies make three.
    EXPECT_EQ(cupsArrayCount(query_names), 3);
    // The names are sorted, so "copies" comes first although job-name was typed first.
    EXPECT_STREQ(static_cast<char *>(cupsArrayFirst(query_names)), "copies");
    EXPECT_NE(cupsArrayFind(query_names, const_cast<char *>("job-name")), nullptr);
}

// --json changes only how the result is written, never the action; it has
// no short letter (-j is the job), and "--j" no longer abbreviates --job.
TEST(Options, JsonChangesNoAction)
{
    for (const char *json : {"--json", "--js"}) {
        Parsed parsed = parse({"-j", "5", json, "-m"});
        ASSERT_EQ(parsed.status, OPTIONS_CONTINUE) << json;
        EXPECT_TRUE(json_output);
        EXPECT_EQ(choose_action(), ACTION_MARK_JOB);
    }
    Parsed parsed = parse({"-l"});
    // The parse before had set json_output, so this also shows that the option does not carry over
    // to the next command line.
    EXPECT_FALSE(json_output);
    // "--j" begins both --job and --json, which getopt_long refuses; one more letter, "--jo",
    // leaves only --job.
    parsed = parse({"--j", "5"});
    EXPECT_EQ(parsed.status, 2);
    EXPECT_NE(parsed.err.find("ambiguous"), std::string::npos) << parsed.err;
    parsed = parse({"--jo", "5"});
    EXPECT_EQ(parsed.status, OPTIONS_CONTINUE);
    EXPECT_EQ(job_id, 5);
}

TEST(Options, SetArgumentsGoToTheListTheirPrefixChooses)
{
    // The start of each -s argument chooses the list for everything in it. "mac-inv-num=77
    // copies=2" begins with "mac-", so copies goes to the mac list too, and job-priority follows
    // MAC-x into the general one. That makes three options in each list.
    Parsed parsed = parse({"-j", "5", "-s", "mac-inv-num=77 copies=2", "-s", "job-name=a", "-s",
                           "mac-owner-phone='1 2'", "-s", "MAC-x=1 job-priority=3"});
    ASSERT_EQ(parsed.status, OPTIONS_CONTINUE);
    // The kinds are flags joined with "|", one for each list that got an argument.
    EXPECT_EQ(option_kinds, OPTION_KIND_GENERAL | OPTION_KIND_MAC);
    EXPECT_TRUE(updates_attributes);
    EXPECT_EQ(mac_options.num_options, 3);
    EXPECT_EQ(option_value(mac_options, "mac-inv-num"), "77");
    EXPECT_EQ(option_value(mac_options, "copies"), "2");
    // The quotes only hold the value together and are not part of it.
    EXPECT_EQ(option_value(mac_options, "mac-owner-phone"), "1 2");
    EXPECT_EQ(general_options.num_options, 3); // the prefix test is case-sensitive
    EXPECT_EQ(option_value(general_options, "job-name"), "a");
    EXPECT_EQ(option_value(general_options, "MAC-x"), "1");

    parsed = parse({"-j", "5", "-s", "mac-a=1"});
    EXPECT_EQ(option_kinds, OPTION_KIND_MAC);
    // The general options of the parse before are gone, not merely unused.
    EXPECT_EQ(general_options.num_options, 0);
}

TEST(Options, JobNumbers)
{
    struct
    {
        const char *value;
        // No job number that is accepted is negative, so -1 is free to mark a refusal. "017" is
        // read as decimal 17, not as octal 15.
        int job; // -1: refused
    } cases[] = {
        {"17", 17},
        {"017", 17},
        {"1", 1},
        {"2147483647", 2147483647},
        // Anything else would name job 0, a negative job, or another job.
        {"abc", -1},
        {"", -1},
        {"12abc", -1},
        {"0", -1},
        {"-1", -1},
        {"-5", -1},
        {"+5", -1},
        {" 5", -1},
        {"0x11", -1},
        {"1.5", -1},
        {"4294967313", -1}, // would be job 17 if cut to 32 bits
        {"2147483648", -1},
        {"-2147483649", -1},
        {"99999999999999999999999", -1},
    };
    // What was typed is shown back without its control characters.
    Parsed shown = parse({"-j", "1\x1b[2J"});
    EXPECT_EQ(shown.err, std::string("Invalid job ID \"1?[2J\": a whole number from 1 up is "
                                     "expected\n") +
                             kHint);
    for (const auto &c : cases) {
        Parsed parsed = parse({"-j", c.value});
        EXPECT_EQ(parsed.out, "") << c.value;
        if (c.job == -1) {
            EXPECT_EQ(parsed.status, 2) << c.value;
            // None of the refused values in the table holds a control character, so each must come
            // back exactly as typed; the empty one shows as a pair of quotes.
            EXPECT_EQ(parsed.err, std::string("Invalid job ID \"") + c.value +
                                      "\": a whole number from 1 up is expected\n" + kHint)
                << c.value;
        } else {
            EXPECT_EQ(parsed.status, OPTIONS_CONTINUE) << c.value;
            EXPECT_EQ(job_id, c.job) << c.value;
            EXPECT_EQ(parsed.err, "") << c.value;
        }
    }
}

TEST(Options, CommandLinesThatCannotMeanWhatTheySay)
{
    // This reason goes before the next one: "-p office -m" has no job either, but is told that -m
    // cannot be combined.
    const std::string mark_alone =
        "Option -m only marks the job given with -j; it cannot be combined with -s, -q or -p\n";
    const std::string mark_needs_job = "Option -m needs the job to mark, given with -j\n";
    // Listing does not serve as a target, so "-l -q a" is refused for this reason as well.
    const std::string needs_target = "Options -s and -q need a job (-j) or a printer (-p)\n";
    const std::string nothing = "Nothing to do: name a job with -j or a printer with -p, or list "
                                "the held jobs with -l\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-j", "5", "-s", "a=1", "-m"}, mark_alone},
        {{"-m", "-j", "5", "-q", "job-name"}, mark_alone},
        {{"-m", "-j", "5", "-s", "mac-inv-num=1", "-q", "x"}, mark_alone},
        {{"-p", "office", "-m"}, mark_alone},
        {{"-m"}, mark_needs_job},
        {{"-l", "-m"}, mark_needs_job},
        {{"-q", "a"}, needs_target},
        {{"-s", "a=1"}, needs_target},
        {{"-l", "-s", "a=1"}, needs_target},
        {{"-l", "-q", "a"}, needs_target},
        {{}, nothing},
        {{"-u", "x", "-H", "h", "-E"}, nothing},
    };
    // The whole of stderr is compared, so a command line with several mistakes must still give a
    // single reason and one hint.
    for (const auto &[args, reason] : cases) {
        Parsed parsed = parse(args);
        EXPECT_EQ(parsed.status, 2) << joined(args);
        EXPECT_EQ(parsed.out, "") << joined(args);
        EXPECT_EQ(parsed.err, reason + kHint) << joined(args);
    }
}

TEST(Options, GetoptComplaintsEndWithTheHintAndStatus2)
{
    // In the second case the unknown option ends the parsing before -h is reached, so no help is
    // printed and the status is 2, not 0.
    const std::vector<std::vector<std::string>> cases = {
        {"-x"}, {"--bogus", "-h"}, {"-j"}, {"--pass"}, // an abbreviation of --pass-file
                                                       // without its argument
    };
    for (const auto &args : cases) {
        Parsed parsed = parse(args);
        EXPECT_EQ(parsed.status, 2) << joined(args);
        EXPECT_EQ(parsed.out, "") << joined(args);
        // getopt_long's own complaint comes first.
        ASSERT_GT(parsed.err.size(), std::string(kHint).size()) << joined(args);
        EXPECT_EQ(parsed.err.substr(parsed.err.size() - std::string(kHint).size()), kHint)
            << joined(args);
    }
}

TEST(Options, SetArgumentsNameAValueForEveryAttribute)
{
    // Builds the whole expected message for one bare name, the hint included.
    const auto refusal = [](const std::string &name) {
        return "Option \"" + name +
               "\" of -s has no value: write name=value, and quote a value with blanks inside "
               "the argument, as in -s \"job-name='my report'\"\n" +
               kHint;
    };
    // (argument, the bare name it holds, or "" when every name has a value)
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"job-name=my report", "report"},
        {"job-name=a copies", "copies"},
        {"nocopies", "nocopies"},
        {"{job-name=a flag}", "flag"},
        {"{", "{"},
        {"job-name", "job-name"},
        {"a=1 b =2", ""}, // blanks before "=" are the library's too
        {"job-name='my report'", ""},
        {"job-name=\"my report\" copies=2", ""},
        {"job-name=my\\ report", ""},
        {"job-name=it's copies=2", ""}, // a quote inside a plain value is no quote
        {"a='y z','w v' b=1", ""},
        {"a=x,'y z'", "z'"}, // a quote after a plain part is no quote
        {"a={x=1 y=2} b=1", ""},
        {"a='unclosed b", ""},
        {"", ""},
        {"   ", ""},
        {"=", ""}, // an empty name ends the list, as in the library
    };
    // A blank outside quotes ends a value. In "job-name=my report" the value is "my", and "report"
    // begins a new name that has no "=", so that is the name the message must give.
    for (const auto &[argument, bare] : cases) {
        Parsed parsed = parse({"-j", "5", "-s", argument});
        if (bare.empty()) {
            EXPECT_EQ(parsed.status, OPTIONS_CONTINUE) << argument;
            EXPECT_EQ(parsed.err, "") << argument;
        } else {
            EXPECT_EQ(parsed.status, 2) << argument;
            EXPECT_EQ(parsed.err, refusal(bare)) << argument;
        }
    }

    // The scan agrees with the library: where it finds no bare name, every
    // option the library makes was written with its "=".
    for (const auto &[argument, bare] : cases) {
        // For a bare name the library makes up a value itself, "true" or, after "no", "false", so
        // the refused arguments cannot pass this check.
        if (!bare.empty())
            continue;
        // cupsParseOptions adds to the list it is given, so a new list starts as a null pointer
        // with a count of 0.
        cups_option_t *options = nullptr;
        const int count = cupsParseOptions(argument.c_str(), 0, &options);
        for (int i = 0; i < count; i++) {
            const std::string name = options[i].name;
            // The second form is for "b =2", where the library allows the blank before the sign.
            EXPECT_TRUE(argument.find(name + "=") != std::string::npos ||
                        argument.find(name + " =") != std::string::npos)
                << argument << ": " << name;
        }
        cupsFreeOptions(count, options);
    }
}

TEST(Options, TextsAreSentInUtf8)
{
    // "Отчёт" in KOI8-R, and as the server must get it.
    const std::string koi8 = "\xef\xd4\xde\xa3\xd4";
    const std::string utf8 = "\xd0\x9e\xd1\x82\xd1\x87\xd1\x91\xd1\x82";
    // Copied into a string, because a later setlocale may overwrite the text its pointer leads to.
    const std::string before = setlocale(LC_ALL, nullptr);
    // Without this locale the bytes could not be converted, and the checks below would fail for a
    // reason that has nothing to do with the options.
    ASSERT_NE(setlocale(LC_ALL, "ru_RU.KOI8-R"), nullptr) << "locale ru_RU.KOI8-R is missing";
    Parsed parsed = parse(
        {"-j", "5", "-s", "job-name=" + koi8, "-s", "mac-inv-num=" + koi8, "-u", koi8, "-q", koi8});
    EXPECT_EQ(parsed.status, OPTIONS_CONTINUE) << parsed.err;
    // The conversion must reach every place a text is kept: both option lists, the user, the query
    // names and, in a second parse, the printer.
    EXPECT_EQ(option_value(general_options, "job-name"), utf8);
    EXPECT_EQ(option_value(mac_options, "mac-inv-num"), utf8);
    EXPECT_STREQ(user_name, utf8.c_str());
    EXPECT_NE(cupsArrayFind(query_names, const_cast<char *>(utf8.c_str())), nullptr);
    parsed = parse({"-p", koi8});
    EXPECT_STREQ(printer_name, utf8.c_str());

    // Bytes that are no text of the locale are refused, whatever option.
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
    for (const std::string option : {"-s", "-q", "-p", "-u"}) {
        // -s gets "a=" in front, so that its argument has the form name=value and only the bytes
        // are wrong.
        parsed = parse({"-j", "5", option, option == "-s" ? "a=" + koi8 : koi8});
        EXPECT_EQ(parsed.status, 2) << option;
        EXPECT_EQ(parsed.err, "The argument of " + option +
                                  " is not valid text in the locale's character set UTF-8; set "
                                  "LC_ALL or LANG to the locale it is written in\n" +
                                  kHint)
            << option;
    }
    // A sequence cut off at the end is no text either.
    parsed = parse({"-j", "5", "-q", "ab\xd0"});
    // The byte D0 opens a two-byte character whose second byte never comes.
    EXPECT_EQ(parsed.status, 2);
    // The locale belongs to the whole process, so the tests that run later need the old one back.
    setlocale(LC_ALL, before.c_str());
}

TEST(Options, HelpAndVersionEndAtOnce)
{
    // The version is printed as soon as -v is met, so the unknown -x behind it causes no
    // complaint.
    Parsed parsed = parse({"-v", "-x"});
    EXPECT_EQ(parsed.status, 0);
    EXPECT_EQ(parsed.out, "1.0\n");
    EXPECT_EQ(parsed.err, "");

    parsed = parse({"-j", "5", "--help", "-v"});
    EXPECT_EQ(parsed.status, 0);
    EXPECT_EQ(parsed.err, "");
    // rfind from position 0 finds the text only at the very start, so nothing may come before the
    // usage line.
    EXPECT_EQ(parsed.out.rfind("Usage: quillset [OPTION]... [attributes...]\n", 0), 0u);
}

// Every option a user can give is described in the help, on standard
// output, whichever way the help is asked for.
TEST(Options, HelpDescribesEveryOption)
{
    // The two blanks in front, with the newline put before them below, tie each option to the
    // start of a line, so a mention within another option's description does not count. The blank
    // at the end keeps a longer name from matching.
    const char *const described[] = {
        "  -H, --host ",  "  -E, --ssl ",     "  -u, --user ", "  -j, --job ",  "  -p, --printer ",
        "  -q, --query ", "  -s, --set ",     "  -l, --list ", "  -m, --mark ", "  --pass-file ",
        "  --json ",      "  -v, --version ", "  -h, --help ",
    };
    for (const char *asked : {"-h", "--help"}) {
        const Parsed parsed = parse({asked});
        EXPECT_EQ(parsed.status, 0) << asked;
        EXPECT_EQ(parsed.err, "") << asked;
        for (const char *option : described)
            EXPECT_NE(parsed.out.find(std::string("\n") + option), std::string::npos)
                << asked << ": " << option;
        // The positional arguments too.
        EXPECT_NE(parsed.out.find("\n  name "), std::string::npos) << asked;
    }
}

TEST(Options, PasswordFileMustExist)
{
    Parsed parsed = parse({"-j", "1", "--pass-file", "/nonexistent/pw"});
    EXPECT_EQ(parsed.status, 2);
    EXPECT_EQ(parsed.err, "File '/nonexistent/pw' does not exists: No such file or directory\n");
    // The refused path is not stored, so nothing can later take it for a usable file.
    EXPECT_EQ(password_file, nullptr);

    // The check comes at the option, before the missing job is noticed.
    parsed = parse({"--pass-file=/nonexistent/pw"});
    EXPECT_EQ(parsed.err.rfind("File '/nonexistent/pw'", 0), 0u);

    // A path is shown back without the control characters typed into it.
    parsed = parse({"--pass-file", "/nonexistent/\x1b]0;x\x07pw"});
    EXPECT_EQ(parsed.err,
              "File '/nonexistent/?]0;x?pw' does not exists: No such file or directory\n");

    // An array and not a pointer to a literal, since mkstemp writes the name it chose over the
    // X's.
    char path[] = "/tmp/quillset-pw-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // With no permissions at all the file is still accepted: parsing checks that it exists, not
    // that it can be read.
    chmod(path, 0);
    parsed = parse({"--pass-f", path, "-l"});
    EXPECT_EQ(parsed.status, OPTIONS_CONTINUE);
    EXPECT_STREQ(password_file, path);
    unlink(path);
}

TEST(Options, FreeOptionSetsEmptiesBothLists)
{
    // One argument for each list, so that both have something to free.
    parse({"-j", "1", "-s", "a=1", "-s", "mac-b=2"});
    free_option_sets();
    EXPECT_EQ(general_options.num_options, 0);
    // The pointer must be cleared along with the count, or the second call below would have freed
    // memory in hand.
    EXPECT_EQ(general_options.options, nullptr);
    EXPECT_EQ(mac_options.num_options, 0);
    EXPECT_EQ(mac_options.options, nullptr);
    free_option_sets(); // again: nothing left to free
}

} // namespace
