// The scenario: what the simulated server serves (printers, jobs,
// authentication, faults, marking results), read from JSON as README.md
// describes it. Loading checks everything, so that a bad file stops the
// server at start with a message naming the problem.
#ifndef SIMSERVER_SCENARIO_H
#define SIMSERVER_SCENARIO_H

#include "ipp_json.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace simserver {

// A scenario that cannot be used; what() names the file and the problem.
class ScenarioError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct PrinterSpec
{
    std::string name;
    AttributeSet attributes; // printer group; replace those the server makes
};

struct JobSpec
{
    int id = 0;              // 0: the next free number (derived jobs only)
    std::string printer;     // empty: the first printer (or the marked job's)
    AttributeSet attributes; // job group, from the keys and "attributes"
};

// How the body of a 401 challenge goes out.
enum class ChallengeBody
{
    Text,    // cupsd's short HTML page
    Trickle, // Content-Length 1000000000, one byte per pause
    Endless  // Content-Length 10^15, bytes as fast as the client reads
};

struct AuthSpec
{
    bool enabled = false;
    ChallengeBody challengeBody = ChallengeBody::Text;
    double challengeSeconds = 5; // the pause of a Trickle
    std::string user;
    std::string password;
    bool allOperations = false;
    std::set<int> operations;

    bool required(int operation) const
    {
        return enabled && (allOperations || operations.count(operation) != 0);
    }
};

enum class FaultAction
{
    Status,
    Close,
    CloseAfter,
    Truncate,
    Silent,
    Stall,
    HttpStatus,
    Trickle,
    ContinueForever,
    Endless,
    Chunked,
    MisstateLength,
    MadeUpJobs
};

struct FaultSpec
{
    int operation = 0;
    FaultAction action = FaultAction::Status;
    int status = 0;          // for FaultAction::Status
    std::string message;     // its status-message; empty: none
    int httpStatus = 0;      // for HttpStatus: 100 to 599
    double seconds = 0;      // for Silent, Stall, Trickle and ContinueForever
    long long bytes = -1;    // for Truncate: body bytes sent; -1: half
    std::vector<int> chunks; // for Chunked: chunk sizes, used in turn
    long long by = 0;        // for MisstateLength: Content-Length minus the body's length
    int jobs = 0;            // for MadeUpJobs: jobs numbered from 1; 0: without end
    int repeat = 1;          // for MadeUpJobs: times each job is sent
    int nameBytes = 0;       // for MadeUpJobs: bytes of each name; 0: "jobN"
    int until = -1;          // for Silent: the wait also ends once a request of
                             // this operation has been carried out; -1: none
    int count = -1;          // matching requests it applies to; -1: all
    std::string user;        // only requests of this requesting-user-name; empty: any
};

// Who may act on jobs that are not theirs and purge jobs, and who sees
// their private values. Without the scenario key every user may act, so
// that tests need not name one; root alone sees everything.
struct AdminSpec
{
    bool restricted = false;
    std::set<std::string> users;

    // May act on any job: everyone unless the scenario names administrators.
    bool mayActOnAnyJob(const std::string &user) const
    {
        return !restricted || seesPrivateValues(user);
    }
    // Sees every job's private values: root and the named administrators,
    // as the scheduler's SystemGroup (root lpadmin on Debian).
    bool seesPrivateValues(const std::string &user) const
    {
        return user == "root" || users.count(user) != 0;
    }
};

// A job that arrives a while after the server started.
struct ArrivalSpec
{
    double after = 0; // seconds after the start
    JobSpec job;
};

struct Scenario
{
    std::vector<PrinterSpec> printers;
    std::vector<JobSpec> jobs;
    std::vector<JobSpec> history; // finished jobs, held before the jobs
    AuthSpec auth;
    AdminSpec admins;
    std::vector<FaultSpec> faults;
    std::map<int, std::vector<JobSpec>> marking; // marked job -> derived jobs
    bool preserveJobFiles = false;               // finished jobs keep their documents
    std::vector<ArrivalSpec> arrivals;           // in the order they arrive
};

// Reads a scenario file. Throws ScenarioError.
Scenario loadScenario(const std::string &path);
// Parses scenario text; origin names it in messages. Throws ScenarioError.
Scenario parseScenario(const std::string &text, const std::string &origin);
// The built-in demo scenario (--demo).
Scenario demoScenario();

} // namespace simserver

#endif
