// simserver: the simulated labelled print server. Reads the command line and
// the scenario, listens on 127.0.0.1, writes the port file and serves until
// SIGTERM or SIGINT. See README.md.
#include "scenario.h"
#include "server.h"
#include "service.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Starts the simulated server from its command line. parseOptions fills an Options or ends the
// process; main then creates the server, routes the stop signals to it, loads the scenario, opens
// the port and builds the Service that the server runs. The signal handler reaches the server
// through one global pointer, which a SignalRoute sets and clears. The port file comes last before
// serving, after the port is open and the state is written, so a script that waits for it finds
// both.
const char kUsage[] = "Usage: simserver [--port N] [--port-file FILE] [--scenario FILE | --demo]\n"
                      "                 [--log FILE] [--state FILE] [--help]\n"
                      "\n"
                      "A simulated labelled print server speaking IPP on 127.0.0.1.\n"
                      "\n"
                      "  --port N          listen on port N; 0 (the default) picks a free port\n"
                      "  --port-file FILE  write the port there once connections are accepted\n"
                      "  --scenario FILE   printers, jobs, authentication, faults, marking (JSON)\n"
                      "  --demo            the built-in demo scenario\n"
                      "  --log FILE        one JSON line for every request received\n"
                      "  --state FILE      the job and printer state, rewritten after each change\n"
                      "  --help            show this help\n";

// An empty string means the option was not given. With neither scenario nor demo set, main parses
// an empty JSON object as the scenario.
struct Options
{
    int port = 0;
    std::string portFile;
    std::string scenario;
    bool demo = false;
    std::string log;
    std::string state;
};

// Not owned. It is null unless a SignalRoute exists, which is why the handler tests it.
simserver::Server *g_server = nullptr;

void onSignal(int)
{
    if (g_server)
        g_server->requestStop();
}

// Routes SIGTERM and SIGINT to the server while it exists: from the start,
// so that a stop asked for while a large scenario loads is not lost (a
// shell starts background programs with SIGINT ignored), and run() ends at
// once when it comes to it.
class SignalRoute
{
public:
    explicit SignalRoute(simserver::Server &server)
    {
        // The pointer is set first, since a signal may arrive as soon as the handler is installed.
        g_server = &server;
        route(onSignal);
    }
    ~SignalRoute()
    {
        // The default action returns before the pointer is cleared, so a signal arriving in
        // between ends the process instead of being swallowed by the handler's null test.
        route(SIG_DFL);
        g_server = nullptr;
    }
    SignalRoute(const SignalRoute &) = delete;
    SignalRoute &operator=(const SignalRoute &) = delete;

private:
    static void route(void (*handler)(int))
    {
        struct sigaction action
        {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }
};

[[noreturn]] void usageError(const std::string &message)
{
    // Exit status 2 marks a bad command line; failures after parsing end main with 1.
    std::fprintf(stderr, "simserver: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

Options parseOptions(int argc, char **argv)
{
    static const option longOptions[] = {{"port", required_argument, nullptr, 'p'},
                                         {"port-file", required_argument, nullptr, 'f'},
                                         {"scenario", required_argument, nullptr, 's'},
                                         {"demo", no_argument, nullptr, 'd'},
                                         {"log", required_argument, nullptr, 'l'},
                                         {"state", required_argument, nullptr, 't'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {nullptr, 0, nullptr, 0}};
    Options options;
    // getopt_long prints nothing of its own, and the leading colon in ":h" makes it return ':' for
    // a missing value, so that a missing value and an unknown option get separate messages below.
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":h", longOptions, nullptr)) != -1) {
        switch (c) {
        case 'p': {
            char *end = nullptr;
            errno = 0;
            const long port = std::strtol(optarg, &end, 10);
            // strtol by itself would read "80x" as 80. The tests refuse an empty value, trailing
            // characters, a number too large for long (errno) and one outside 0 to 65535, such as
            // 70000.
            if (!*optarg || *end || errno || port < 0 || port > 65535)
                usageError(std::string("bad port \"") + optarg + "\"");
            options.port = static_cast<int>(port);
            break;
        }
        case 'f':
            options.portFile = optarg;
            break;
        case 's':
            options.scenario = optarg;
            break;
        case 'd':
            options.demo = true;
            break;
        case 'l':
            options.log = optarg;
            break;
        case 't':
            options.state = optarg;
            break;
        case 'h':
            std::fputs(kUsage, stdout);
            std::exit(0);
        case ':':
            usageError(std::string(argv[optind - 1]) + " needs a value");
        default:
            usageError(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    if (optind < argc)
        usageError(std::string("unexpected argument \"") + argv[optind] + "\"");
    if (options.demo && !options.scenario.empty())
        usageError("--scenario and --demo exclude each other");
    return options;
}

// Writes the port through a temporary file and a rename, so that a reader
// never sees a partial number.
bool writePortFile(const std::string &path, int port)
{
    const std::string temporary = path + ".tmp." + std::to_string(getpid());
    std::FILE *file = std::fopen(temporary.c_str(), "w");
    if (!file)
        return false;
    std::fprintf(file, "%d\n", port);
    // Buffered output may fail only when the file is closed, so a full disk can show here; the
    // rename is then skipped and an existing port file keeps its content.
    if (std::fclose(file) != 0)
        return false;
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parseOptions(argc, argv);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        simserver::Server server;
        // Declared after server and so destroyed before it: the handler cannot reach a server that
        // is gone.
        const SignalRoute signals(server);
        simserver::Scenario scenario = options.demo ? simserver::demoScenario()
                                       : options.scenario.empty()
                                           ? simserver::parseScenario("{}", "the empty scenario")
                                           : simserver::loadScenario(options.scenario);
        // With port 0 the result is the port the system chose, which the service and the port file
        // both need.
        const int port = server.listen(options.port);
        simserver::StopSignal stop;
        simserver::Service service(std::move(scenario), port, options.log, options.state, stop);
        if (!service.writeState())
            return 1;
        if (!options.portFile.empty() && !writePortFile(options.portFile, port)) {
            std::fprintf(stderr, "simserver: %s: cannot be written: %s\n", options.portFile.c_str(),
                         std::strerror(errno));
            return 1;
        }
        server.run(service, stop);
        return 0;
    } catch (const simserver::ScenarioError &error) {
        std::fprintf(stderr, "simserver: scenario %s\n", error.what());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "simserver: %s\n", error.what());
    }
    return 1;
}
