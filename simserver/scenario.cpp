// Reading and checking a scenario; see scenario.h and README.md.
#include "scenario.h"

#include <printserver/printserver.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace simserver {

using json = nlohmann::ordered_json;

namespace {

// A problem at one place in the scenario ("jobs[2]"); the origin is added
// when it reaches parseScenario.
struct Problem
{
    std::string where;
    std::string what;
};

// Problem is not derived from std::exception, and only parseScenario catches it, so the helpers
// that call this must run inside its try block.
[[noreturn]] void fail(const std::string &where, const std::string &what)
{
    throw Problem{where, what};
}

// An unknown key is an error so that a misspelt one is reported instead of silently having no
// effect. A key added to a parser must be added to the list it passes here too. The callers check
// first that the value is an object.
void allowOnlyKeys(const json &object, const std::string &where,
                   std::initializer_list<const char *> keys)
{
    for (const auto &item : object.items()) {
        bool known = false;
        for (const char *key : keys)
            known = known || item.key() == key;
        if (!known)
            fail(where, "unknown key \"" + item.key() + "\"");
    }
}

// The range is checked as long long before the value is narrowed to int: 2147483648 is refused,
// not wrapped. An unsigned number too large for long long turns negative in the conversion and
// fails the lower bound. A number written 3.0 is a float to the JSON library and is refused as
// well.
int positiveInteger(const json &value, const std::string &where, const char *what)
{
    if (!value.is_number_integer() || value.get<long long>() < 1 ||
        value.get<long long>() > INT32_MAX)
        fail(where, std::string("\"") + what + "\" must be a positive integer");
    return value.get<int>();
}

std::string text(const json &value, const std::string &where, const char *what)
{
    if (!value.is_string())
        fail(where, std::string("\"") + what + "\" must be a string");
    return value.get<std::string>();
}

// The limit of 127 counts bytes, not characters. The loop variable is unsigned so that the bytes
// of a UTF-8 name, 0x80 and up, pass the test against the space; as signed chars they would be
// negative and be refused.
bool validPrinterName(const std::string &name)
{
    if (name.empty() || name.size() > 127)
        return false;
    for (unsigned char c : name) {
        if (c <= ' ' || c == 0x7f || c == '/' || c == '#' || c == '\\' || c == '?' || c == '\'' ||
            c == '"')
            return false;
    }
    return true;
}

// Builds an attribute set from descriptions in order; a description in
// "attributes" replaces the one of the same name that a key gave.
AttributeSet buildAttributes(std::vector<json> made, const json &object, ipp_tag_t group,
                             const std::string &where)
{
    // The list made is a copy owned by this function, so it can be changed freely. parsePrinters
    // passes an empty one, and a printer's attributes then come from this key alone.
    if (object.contains("attributes")) {
        const json &extra = object["attributes"];
        if (!extra.is_array())
            fail(where, "\"attributes\" must be an array");
        for (std::size_t i = 0; i < extra.size(); ++i) {
            const json &entry = extra[i];
            const std::string place = where + ".attributes[" + std::to_string(i) + "]";
            if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string())
                fail(place, "an attribute must be an object with a \"name\"");
            bool replaced = false;
            // Entries already taken from "attributes" are in the list as well, so of two entries
            // there with one name the later wins. The replacement keeps the position of the one it
            // replaces.
            for (json &existing : made) {
                if (existing["name"] == entry["name"]) {
                    existing = entry;
                    replaced = true;
                }
            }
            if (!replaced)
                made.push_back(entry);
        }
    }
    AttributeSet attributes;
    for (const json &description : made) {
        try {
            // The whole set is built only after all replacements, so a description that was
            // replaced is never checked. An error found here names the job or printer, not the
            // index within "attributes".
            addAttributeFromJson(attributes, group, description);
        } catch (const AttributeError &error) {
            fail(where, error.what());
        }
    }
    return attributes;
}

// Gives a plain key the same form as an entry of "attributes", with the value as the single
// element of "values", so that buildAttributes can treat both alike. The value's type is not
// checked here; that is left to addAttributeFromJson.
json describe(const char *name, const char *tag, const json &value)
{
    return json{{"name", name}, {"tag", tag}, {"values", json::array({value})}};
}

// One job of "jobs" (idRequired) or of "marking" (derived).
JobSpec parseJob(const json &object, const std::string &where, bool idRequired,
                 const std::vector<PrinterSpec> &printers)
{
    if (!object.is_object())
        fail(where, "a job must be an object");
    allowOnlyKeys(object, where,
                  {"id", "printer", "name", "owner", "job-k-octets", "state", "copies",
                   "mac-job-mac", "mac-job-marked", "mac-job-origin", "attributes"});
    JobSpec job;
    if (object.contains("id"))
        job.id = positiveInteger(object["id"], where, "id");
    else if (idRequired)
        fail(where, "a job needs an \"id\"");

    // A printer that is named must be known in either case. When none is named, a job that
    // requires an id goes to the first printer, while the others keep the printer field as JobSpec
    // sets it up.
    if (object.contains("printer")) {
        job.printer = text(object["printer"], where, "printer");
        bool known = false;
        for (const PrinterSpec &printer : printers)
            known = known || printer.name == job.printer;
        if (!known)
            fail(where, "no printer is called \"" + job.printer + "\"");
    } else if (idRequired) {
        // Calling front() is valid because parsePrinters returns at least one printer or fails.
        job.printer = printers.front().name;
    }

    json state = printserver::kJobStateHeld; // null: no job-state at all
    // Leaving "state" out and giving null differ: the first makes a held job, the second a job
    // whose description gets no state from this key.
    if (object.contains("state")) {
        state = object["state"];
        if (!state.is_null() &&
            (!state.is_number_integer() || state.get<long long>() < IPP_JSTATE_PENDING ||
             state.get<long long>() > IPP_JSTATE_COMPLETED))
            fail(where, "\"state\" must be a job state from 3 to 9, or null");
    }

    std::vector<json> made;
    // Only a key that is present makes an attribute, so a job without "copies", for example, gets
    // none from here and no default is filled in. The state is handled apart because it does have
    // a default.
    const auto given = [&](const char *key, const char *name, const char *tag) {
        if (object.contains(key))
            made.push_back(describe(name, tag, object[key]));
    };
    given("name", printserver::kAttrJobName, "nameWithoutLanguage");
    given("owner", printserver::kAttrJobOriginatingUserName, "nameWithoutLanguage");
    given("job-k-octets", printserver::kAttrJobKOctets, "integer");
    if (!state.is_null())
        made.push_back(describe(printserver::kAttrJobState, "enum", state));
    given("copies", printserver::kAttrCopies, "integer");
    given("mac-job-mac", printserver::kAttrMacJobMac, "textWithLanguage");
    given("mac-job-marked", printserver::kAttrMacJobMarked, "boolean");
    given("mac-job-origin", printserver::kAttrMacJobOrigin, "integer");
    job.attributes = buildAttributes(std::move(made), object, IPP_TAG_JOB, where);
    return job;
}

// The result is never empty: without the key there is one printer, "office", and an empty array is
// refused. parseJob relies on this when it picks the first printer.
std::vector<PrinterSpec> parsePrinters(const json &root)
{
    std::vector<PrinterSpec> printers;
    if (!root.contains("printers")) {
        printers.push_back(PrinterSpec{"office", AttributeSet()});
        return printers;
    }
    const json &list = root["printers"];
    if (!list.is_array() || list.empty())
        fail("printers", "must be a non-empty array");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = "printers[" + std::to_string(i) + "]";
        const json &object = list[i];
        if (!object.is_object())
            fail(where, "a printer must be an object");
        allowOnlyKeys(object, where, {"name", "attributes"});
        if (!object.contains("name"))
            fail(where, "a printer needs a \"name\"");
        PrinterSpec printer;
        printer.name = text(object["name"], where, "name");
        if (!validPrinterName(printer.name))
            fail(where, "\"" + printer.name + "\" is not a valid printer name");
        // Names are compared byte for byte, so "Office" and "office" count as two printers.
        for (const PrinterSpec &other : printers) {
            if (other.name == printer.name)
                fail(where, "a second printer called \"" + printer.name + "\"");
        }
        printer.attributes = buildAttributes({}, object, IPP_TAG_PRINTER, where);
        printers.push_back(std::move(printer));
    }
    return printers;
}

std::vector<JobSpec> parseJobs(const json &root, const std::vector<PrinterSpec> &printers)
{
    std::vector<JobSpec> jobs;
    if (!root.contains("jobs"))
        return jobs;
    const json &list = root["jobs"];
    if (!list.is_array())
        fail("jobs", "must be an array");
    std::set<int> ids;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = "jobs[" + std::to_string(i) + "]";
        JobSpec job = parseJob(list[i], where, true, printers);
        // insert reports false in second when the number is already in the set. Numbers shared
        // with the history are looked for in parseHistory, which gets this finished list.
        if (!ids.insert(job.id).second)
            fail(where, "a second job with id " + std::to_string(job.id));
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// The finished jobs a server keeps, made up: "jobs" of them numbered from
// "first-id" on, in "state" (7 to 9), on "printer".
std::vector<JobSpec> parseHistory(const json &root, const std::vector<PrinterSpec> &printers,
                                  const std::vector<JobSpec> &jobs)
{
    std::vector<JobSpec> history;
    if (!root.contains("history"))
        return history;
    const json &object = root["history"];
    if (!object.is_object())
        fail("history", "must be an object");
    allowOnlyKeys(object, "history", {"jobs", "first-id", "state", "printer"});
    if (!object.contains("jobs"))
        fail("history", "needs \"jobs\", how many");
    const int count = positiveInteger(object["jobs"], "history", "jobs");
    const int first = object.contains("first-id")
                          ? positiveInteger(object["first-id"], "history", "first-id")
                          : 1;
    // The last number is first + count - 1, computed as long long because the int sum could
    // overflow. With "first-id" 2147483647, one job is accepted, while two would end at 2147483648
    // and are refused.
    if (static_cast<long long>(first) + count - 1 > INT32_MAX)
        fail("history", "the job numbers pass 2147483647");
    json state = IPP_JSTATE_COMPLETED;
    // Unlike the "state" of a single job, null is refused here, since a made-up job must be a
    // finished one.
    if (object.contains("state")) {
        state = object["state"];
        if (!state.is_number_integer() || state.get<long long>() < IPP_JSTATE_CANCELED ||
            state.get<long long>() > IPP_JSTATE_COMPLETED)
            fail("history", "\"state\" must be a finished job state, 7 to 9");
    }
    for (const JobSpec &job : jobs) {
        // The difference is used because first + count may pass the int range even when the last
        // number does not. With first 10 and count 5 the history has 10 to 14: job 14 gives 4,
        // which is below 5 and clashes, and job 15 gives 5 and does not. The first comparison
        // keeps the difference from being negative.
        if (job.id >= first && job.id - first < count)
            fail("history",
                 "job " + std::to_string(job.id) + " of \"jobs\" has a number of the history");
    }
    // The history is written as job descriptions and sent through parseJob, so it gets the same
    // attributes as jobs of the scenario. The printer is not checked here: parseJob refuses an
    // unknown one at the first job.
    json made = {{"state", state}, {"owner", "history"}, {"job-k-octets", 1}};
    if (object.contains("printer"))
        made["printer"] = object["printer"];
    history.reserve(static_cast<std::size_t>(count));
    // Only the number and the name change from job to job; the other keys stay in made. The sum
    // cannot overflow, because the last number was checked above.
    for (int i = 0; i < count; ++i) {
        made["id"] = first + i;
        made["name"] = "job " + std::to_string(first + i);
        history.push_back(parseJob(made, "history", true, printers));
    }
    return history;
}

// Returns the codes of the named operations. A "*" adds no code but sets *all, and the names after
// it are still checked. *all is never cleared here, so the caller's value stands when there is no
// "*".
std::set<int> parseOperations(const json &list, const std::string &where, bool *all)
{
    if (!list.is_array())
        fail(where, "\"operations\" must be an array of operation names");
    std::set<int> operations;
    for (const json &entry : list) {
        const std::string name = text(entry, where, "operations");
        if (name == "*") {
            *all = true;
            continue;
        }
        const int code = operationCode(name);
        if (code < 0)
            fail(where, "unknown operation \"" + name + "\"");
        operations.insert(code);
    }
    return operations;
}

AuthSpec parseAuth(const json &root)
{
    AuthSpec auth;
    if (!root.contains("auth"))
        return auth;
    const json &object = root["auth"];
    const std::string where = "auth";
    if (!object.is_object())
        fail(where, "must be an object");
    allowOnlyKeys(object, where,
                  {"user", "password", "operations", "challenge-body", "challenge-seconds"});
    if (!object.contains("user") || !object.contains("password"))
        fail(where, "needs a \"user\" and a \"password\"");
    auth.enabled = true;
    auth.user = text(object["user"], where, "user");
    auth.password = text(object["password"], where, "password");
    // In HTTP Basic credentials the first ':' ends the user name, so a name with one in it could
    // not be told from the start of the password. The password has no such limit.
    if (auth.user.empty() || auth.user.find(':') != std::string::npos)
        fail(where, "\"user\" must be a non-empty name without ':'");
    // No key and an empty array differ: without the key every operation is covered, while an empty
    // array names none.
    if (object.contains("operations"))
        auth.operations = parseOperations(object["operations"], where, &auth.allOperations);
    else
        auth.allOperations = true;
    if (object.contains("challenge-body")) {
        const std::string body = text(object["challenge-body"], where, "challenge-body");
        // "text" is accepted but assigns nothing, so it means the same as leaving the key out.
        if (body == "trickle")
            auth.challengeBody = ChallengeBody::Trickle;
        else if (body == "endless")
            auth.challengeBody = ChallengeBody::Endless;
        else if (body != "text")
            fail(where, "\"challenge-body\" must be \"text\", \"trickle\" or \"endless\"");
    }
    if (object.contains("challenge-seconds")) {
        const json &seconds = object["challenge-seconds"];
        if (!seconds.is_number() || seconds.get<double>() <= 0)
            fail(where, "\"challenge-seconds\" must be a number of seconds above 0");
        auth.challengeSeconds = seconds.get<double>();
    }
    return auth;
}

// A new action needs a line here and its name in the error text below, and a case in
// defaultSeconds if 10 seconds does not suit it. No return follows the last call because fail
// never returns.
FaultAction actionOf(const std::string &name, const std::string &where)
{
    if (name == "close")
        return FaultAction::Close;
    if (name == "close-after")
        return FaultAction::CloseAfter;
    if (name == "truncate")
        return FaultAction::Truncate;
    if (name == "silent")
        return FaultAction::Silent;
    if (name == "stall")
        return FaultAction::Stall;
    if (name == "http-status")
        return FaultAction::HttpStatus;
    if (name == "trickle")
        return FaultAction::Trickle;
    if (name == "continue-forever")
        return FaultAction::ContinueForever;
    if (name == "endless")
        return FaultAction::Endless;
    if (name == "chunked")
        return FaultAction::Chunked;
    if (name == "misstate-length")
        return FaultAction::MisstateLength;
    if (name == "made-up-jobs")
        return FaultAction::MadeUpJobs;
    fail(where, "unknown action \"" + name +
                    "\" (close, close-after, truncate, silent, stall, http-status, trickle, "
                    "continue-forever, "
                    "endless, chunked, misstate-length, made-up-jobs)");
}

// parseFaults sets this as soon as the action is known; a "seconds" key in the scenario then
// replaces it.
double defaultSeconds(FaultAction action)
{
    switch (action) {
    case FaultAction::Stall:
        return 3600;
    case FaultAction::ContinueForever:
        return 1;
    default:
        return 10;
    }
}

// A key that only one action takes: required by it (when required), an
// error on any other fault.
bool actionKey(const json &object, const std::string &where, const FaultSpec &fault,
               const char *key, FaultAction owner, const char *ownerName, bool required)
{
    // When this returns true, the key is present and the fault has the owning action, so the
    // caller can read the value without checking either again.
    const bool given = object.contains(key);
    if (given && fault.action != owner)
        fail(where, std::string("only the action \"") + ownerName + "\" takes \"" + key + "\"");
    if (!given && required && fault.action == owner)
        fail(where, std::string("the action \"") + ownerName + "\" needs \"" + key + "\"");
    return given;
}

// The action must already be set in the fault, because each key is checked against it. This runs
// for "status" faults too, so that a key belonging to some action is not silently ignored there.
void parseActionKeys(const json &object, const std::string &where, FaultSpec &fault)
{
    if (actionKey(object, where, fault, "http-status", FaultAction::HttpStatus, "http-status",
                  true)) {
        const json &status = object["http-status"];
        if (!status.is_number_integer() || status.get<long long>() < 100 ||
            status.get<long long>() > 599)
            fail(where, "\"http-status\" must be an HTTP status from 100 to 599");
        fault.httpStatus = status.get<int>();
    }
    if (actionKey(object, where, fault, "bytes", FaultAction::Truncate, "truncate", false)) {
        const json &bytes = object["bytes"];
        // The unsigned test comes first because a number above the long long range would look
        // negative after conversion. Such a number is then cut down to the largest long long:
        // 18446744073709551615 becomes 9223372036854775807.
        if (!bytes.is_number_integer() ||
            (!bytes.is_number_unsigned() && bytes.get<long long>() < 0))
            fail(where, "\"bytes\" must be a number of bytes, 0 or more");
        fault.bytes = static_cast<long long>(
            std::min<unsigned long long>(bytes.get<unsigned long long>(), INT64_MAX));
    }
    if (actionKey(object, where, fault, "by", FaultAction::MisstateLength, "misstate-length",
                  true)) {
        const json &by = object["by"];
        // Both signs are allowed, up to 1073741824 (1 << 30) either way, the limits included.
        if (!by.is_number_integer() || by.get<long long>() == 0 ||
            by.get<long long>() < -(1LL << 30) || by.get<long long>() > (1LL << 30))
            fail(where, "\"by\" must be a number of bytes other than 0");
        fault.by = by.get<long long>();
    }
    if (actionKey(object, where, fault, "until", FaultAction::Silent, "silent", false)) {
        const std::string until = text(object["until"], where, "until");
        fault.until = operationCode(until);
        if (fault.until < 0)
            fail(where, "unknown operation \"" + until + "\"");
    }
    if (actionKey(object, where, fault, "jobs", FaultAction::MadeUpJobs, "made-up-jobs", false))
        fault.jobs = positiveInteger(object["jobs"], where, "jobs");
    if (actionKey(object, where, fault, "repeat", FaultAction::MadeUpJobs, "made-up-jobs", false))
        fault.repeat = positiveInteger(object["repeat"], where, "repeat");
    if (actionKey(object, where, fault, "name-bytes", FaultAction::MadeUpJobs, "made-up-jobs",
                  false)) {
        fault.nameBytes = positiveInteger(object["name-bytes"], where, "name-bytes");
        // An IPP value has a two-byte length that CUPS limits to 32767, so a longer name could not
        // be encoded.
        if (fault.nameBytes > IPP_MAX_LENGTH)
            fail(where, "\"name-bytes\" must be at most 32767");
    }
    // The default sizes are set before the key is looked at, so that "chunks" can replace them.
    if (fault.action == FaultAction::Chunked)
        fault.chunks = {1, 2, 3, 7, 4093};
    if (actionKey(object, where, fault, "chunks", FaultAction::Chunked, "chunked", false)) {
        const json &chunks = object["chunks"];
        if (!chunks.is_array() || chunks.empty())
            fail(where, "\"chunks\" must be a non-empty array of chunk sizes");
        // Without this, the given sizes would follow the default ones: [5] would give 1, 2, 3, 7,
        // 4093, 5 in place of just 5.
        fault.chunks.clear();
        for (const json &size : chunks)
            fault.chunks.push_back(positiveInteger(size, where, "chunks"));
    }
}

// The steps for each fault depend on their order: the action is set first, then its default
// seconds, then the keys that belong to it, and last "seconds", which overrides the default. The
// faults are returned in the order of the scenario.
std::vector<FaultSpec> parseFaults(const json &root)
{
    std::vector<FaultSpec> faults;
    if (!root.contains("faults"))
        return faults;
    const json &list = root["faults"];
    if (!list.is_array())
        fail("faults", "must be an array");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = "faults[" + std::to_string(i) + "]";
        const json &object = list[i];
        if (!object.is_object())
            fail(where, "a fault must be an object");
        allowOnlyKeys(object, where,
                      {"operation", "status", "message", "action", "http-status", "seconds", "jobs",
                       "repeat", "name-bytes", "bytes", "chunks", "by", "count", "until", "user"});
        FaultSpec fault;
        if (!object.contains("operation"))
            fail(where, "a fault needs an \"operation\"");
        const std::string operation = text(object["operation"], where, "operation");
        // -1 stands for any operation, but operationCode also gives a negative number for an
        // unknown name. The check below therefore looks at the name again to tell the two apart.
        fault.operation = operation == "*" ? -1 : operationCode(operation);
        if (object.contains("user"))
            fault.user = text(object["user"], where, "user");
        if (operation != "*" && fault.operation < 0)
            fail(where, "unknown operation \"" + operation + "\"");
        // The two sides are equal when both keys are present or both are missing, and either case
        // is an error.
        if (object.contains("status") == object.contains("action"))
            fail(where, "a fault needs either a \"status\" or an \"action\"");
        if (object.contains("status")) {
            const json &status = object["status"];
            // A number needs no known name, so any code from 0 to 65535 can be given. A string
            // must be a name that statusCode knows. Anything else, such as 1.5 or 70000, ends in
            // the error.
            if (status.is_number_integer() && status.get<long long>() >= 0 &&
                status.get<long long>() <= 0xffff)
                fault.status = status.get<int>();
            else if (status.is_string() && statusCode(status.get<std::string>()) >= 0)
                fault.status = statusCode(status.get<std::string>());
            else
                fail(where, "unknown status " + status.dump());
            if (object.contains("message"))
                fault.message = text(object["message"], where, "message");
        } else {
            if (object.contains("message"))
                fail(where, "only a \"status\" fault takes a \"message\"");
            fault.action = actionOf(text(object["action"], where, "action"), where);
            fault.seconds = defaultSeconds(fault.action);
        }
        parseActionKeys(object, where, fault);
        // This key is not tied to one action, and a "status" fault may have it too. Zero is
        // accepted except for the two actions checked below.
        if (object.contains("seconds")) {
            if (!object["seconds"].is_number() || object["seconds"].get<double>() < 0)
                fail(where, "\"seconds\" must be a number of seconds");
            fault.seconds = object["seconds"].get<double>();
            // Zero would send without a pause, as fast as the socket takes it.
            if (fault.seconds == 0 && (fault.action == FaultAction::Trickle ||
                                       fault.action == FaultAction::ContinueForever))
                fail(where, "\"seconds\" must be more than 0 for this action");
        }
        if (object.contains("count"))
            fault.count = positiveInteger(object["count"], where, "count");
        faults.push_back(fault);
    }
    return faults;
}

AdminSpec parseAdmins(const json &root)
{
    AdminSpec admins;
    if (!root.contains("admins"))
        return admins;
    const json &list = root["admins"];
    if (!list.is_array())
        fail("admins", "must be an array of user names");
    // Set as soon as the key is present, so an empty array still restricts, with no user listed.
    // Without the key the default AdminSpec is returned.
    admins.restricted = true;
    for (const json &entry : list) {
        const std::string name = text(entry, "admins", "admins");
        if (name.empty())
            fail("admins", "a user name must not be empty");
        admins.users.insert(name);
    }
    return admins;
}

std::map<int, std::vector<JobSpec>> parseMarking(const json &root,
                                                 const std::vector<PrinterSpec> &printers)
{
    std::map<int, std::vector<JobSpec>> marking;
    if (!root.contains("marking"))
        return marking;
    const json &object = root["marking"];
    if (!object.is_object())
        fail("marking", "must be an object of job numbers");
    for (const auto &item : object.items()) {
        const std::string where = "marking[\"" + item.key() + "\"]";
        char *end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old error would
        // otherwise make a good key fail.
        errno = 0;
        const long id = std::strtol(item.key().c_str(), &end, 10);
        // Each test catches something different: *end a key with trailing characters such as
        // "12x", errno a number too large for long, and the upper bound a number that fits a
        // 64-bit long but not an int.
        if (item.key().empty() || *end || errno || id < 1 || id > INT32_MAX)
            fail(where, "the key must be a job number");
        if (!item.value().is_array())
            fail(where, "must be an array of jobs");
        // An empty array is kept as an entry with no jobs, which differs from a number that has no
        // entry at all. The jobs may leave out "id" and "printer".
        std::vector<JobSpec> derived;
        for (std::size_t i = 0; i < item.value().size(); ++i)
            derived.push_back(
                parseJob(item.value()[i], where + "[" + std::to_string(i) + "]", false, printers));
        marking[static_cast<int>(id)] = std::move(derived);
    }
    return marking;
}

// Jobs that arrive later: the keys of "jobs" ("id" optional) and "after".
std::vector<ArrivalSpec> parseArrivals(const json &root, const std::vector<PrinterSpec> &printers)
{
    std::vector<ArrivalSpec> arrivals;
    if (!root.contains("arrivals"))
        return arrivals;
    const json &list = root["arrivals"];
    if (!list.is_array())
        fail("arrivals", "must be an array");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = "arrivals[" + std::to_string(i) + "]";
        if (!list[i].is_object())
            fail(where, "a job must be an object");
        // Works on a copy because "after" has to be removed before parseJob, which would refuse it
        // as an unknown key.
        json object = list[i];
        // The upper limit is 86400 * 365 = 31536000 seconds. Fractions are allowed, and so is 0.
        if (!object.contains("after") || !object["after"].is_number() ||
            object["after"].get<double>() < 0 || object["after"].get<double>() > 86400.0 * 365)
            fail(where, "\"after\" must be a number of seconds from 0 to a year");
        ArrivalSpec arrival;
        arrival.after = object["after"].get<double>();
        object.erase("after");
        arrival.job = parseJob(object, where, false, printers);
        arrivals.push_back(std::move(arrival));
    }
    // Sorted by time, with arrivals of the same time left in the order of the scenario: times 5,
    // 2, 5 give the second, the first, then the third. Sorting comes after parsing, so the indexes
    // in error messages are those of the scenario.
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const ArrivalSpec &a, const ArrivalSpec &b) { return a.after < b.after; });
    return arrivals;
}

} // namespace

Scenario parseScenario(const std::string &text, const std::string &origin)
{
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error &error) {
        std::string message = error.what();
        // The library starts its messages with a tag such as "[json.exception.parse_error.101] ".
        // The part up to and including "] " is cut off, leaving the text with the line and column;
        // a message without the tag is kept whole.
        const auto bracket = message.find("] ");
        if (message.rfind("[json.exception", 0) == 0 && bracket != std::string::npos)
            message.erase(0, bracket + 2);
        throw ScenarioError(origin + ": not valid JSON: " + message);
    }
    try {
        if (!root.is_object())
            fail("the top level", "must be an object");
        allowOnlyKeys(root, "the top level",
                      {"printers", "jobs", "history", "auth", "admins", "faults", "marking",
                       "preserve-job-files", "arrivals"});
        Scenario scenario;
        // The printers come first because jobs, history, marking and arrivals check printer names
        // against them. The history comes after the jobs because it must not share a number with
        // them.
        scenario.printers = parsePrinters(root);
        scenario.jobs = parseJobs(root, scenario.printers);
        scenario.history = parseHistory(root, scenario.printers, scenario.jobs);
        scenario.auth = parseAuth(root);
        scenario.admins = parseAdmins(root);
        scenario.faults = parseFaults(root);
        scenario.marking = parseMarking(root, scenario.printers);
        scenario.arrivals = parseArrivals(root, scenario.printers);
        if (root.contains("preserve-job-files")) {
            if (!root["preserve-job-files"].is_boolean())
                fail("preserve-job-files", "must be true or false");
            scenario.preserveJobFiles = root["preserve-job-files"].get<bool>();
        }
        return scenario;
    } catch (const Problem &problem) {
        // Here the origin is put in front, giving for example "origin: jobs[2]: a job needs an
        // "id"". Callers see a ScenarioError for bad JSON and for bad content alike.
        throw ScenarioError(origin + ": " + problem.where + ": " + problem.what);
    }
}

Scenario loadScenario(const std::string &path)
{
    std::error_code ignored;
    // On some systems a directory can be opened as a file and fails only on reading, so it is
    // refused first with a clear message. The error code keeps is_directory from throwing; a path
    // that does not exist gives false and is reported by the open below.
    if (std::filesystem::is_directory(path, ignored))
        throw ScenarioError(path + ": is a directory, not a scenario file");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw ScenarioError(path + ": cannot be read: " + std::strerror(errno));
    std::ostringstream content;
    // With an empty file this sets the fail bit of content, not of file. The text is then empty,
    // and parseScenario reports it as invalid JSON.
    content << file.rdbuf();
    if (file.bad())
        throw ScenarioError(path + ": cannot be read: " + std::strerror(errno));
    return parseScenario(content.str(), path);
}

} // namespace simserver
