// The scenario loader: what a bad scenario file is told, as a table, and a
// few files it accepts.
#include <simserver/scenario.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using simserver::parseScenario;
using simserver::ScenarioError;

// Feeds scenario texts to the parser and checks the messages for those it refuses and the
// resulting Scenario for those it accepts. Two tables drive parameterised tests: a row of the
// first is a bad text with a piece of its message, a row of the second is one fault with the field
// values it must give. The other tests parse longer texts or load files, and read job attributes
// through the CUPS ipp calls. Some limits, such as the range of HTTP statuses, are tested from
// both sides, with refused values in one table and accepted ones in the other, so a changed limit
// touches both.
struct BadScenario
{
    const char *text;
    const char *message; // what follows "file.json: "
};

// The fixture holds no state; it only gives TEST_P its parameter type, so that each row of the
// table runs as a test of its own.
class BadScenarioTest : public testing::TestWithParam<BadScenario>
{};

TEST_P(BadScenarioTest, NamesTheFileAndTheProblem)
{
    try {
        parseScenario(GetParam().text, "file.json");
        // FAIL records the failure and returns from the test. It does not throw a ScenarioError,
        // so the handler below is not entered for an accepted text.
        FAIL() << "accepted: " << GetParam().text;
    } catch (const ScenarioError &error) {
        const std::string message = error.what();
        // Searching backwards from position 0 can only match at the start, so this checks the
        // prefix without scanning the rest.
        EXPECT_EQ(message.rfind("file.json: ", 0), 0u) << message;
        // The piece may stand anywhere after the prefix, which lets a row leave out the place, as
        // the one for "mac-job-marked" does, or the end of a long message.
        EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
    }
}

// Misspelt keys and names such as "jbos" and "Get-Jbos" are the point of their rows and must stay
// misspelt. Places count from 0, so jobs[1] is the second job, but the JSON error counts columns
// from 1: the stray brace is the 11th character. The history rows work by arithmetic: three jobs
// from 5 take 5, 6 and 7, so job 7 collides, and three from 2147483647 would run past the largest
// 32-bit int. A row should hold one mistake only, or the message may be about another one.
const BadScenario kBadScenarios[] = {
    {"{\"jobs\": [}", "not valid JSON: parse error at line 1, column 11"},
    {"", "not valid JSON"},
    {"[]", "the top level: must be an object"},
    {"{\"jbos\": []}", "the top level: unknown key \"jbos\""},
    {"{\"printers\": []}", "printers: must be a non-empty array"},
    {"{\"printers\": [{\"name\": \"a/b\"}]}", "printers[0]: \"a/b\" is not a valid printer name"},
    {"{\"printers\": [{\"name\": \"a\"}, {\"name\": \"a\"}]}",
     "printers[1]: a second printer called \"a\""},
    {"{\"jobs\": {}}", "jobs: must be an array"},
    {"{\"jobs\": [{\"name\": \"x\"}]}", "jobs[0]: a job needs an \"id\""},
    {"{\"jobs\": [{\"id\": 0}]}", "jobs[0]: \"id\" must be a positive integer"},
    {"{\"jobs\": [{\"id\": 1}, {\"id\": 1}]}", "jobs[1]: a second job with id 1"},
    {"{\"jobs\": [{\"id\": 1, \"colour\": 1}]}", "jobs[0]: unknown key \"colour\""},
    {"{\"jobs\": [{\"id\": 1, \"printer\": \"nowhere\"}]}",
     "jobs[0]: no printer is called \"nowhere\""},
    {"{\"jobs\": [{\"id\": 1, \"state\": 2}]}",
     "jobs[0]: \"state\" must be a job state from 3 to 9"},
    {"{\"jobs\": [{\"id\": 1, \"copies\": \"2\"}]}",
     "jobs[0]: attribute \"copies\": value \"2\" is not an integer"},
    {"{\"jobs\": [{\"id\": 1, \"mac-job-marked\": 1}]}",
     "attribute \"mac-job-marked\": value 1 is not true or false"},
    {"{\"jobs\": [{\"id\": 1, \"attributes\": {}}]}", "jobs[0]: \"attributes\" must be an array"},
    {"{\"jobs\": [{\"id\": 1, \"attributes\": [{\"tag\": \"integer\"}]}]}",
     "jobs[0].attributes[0]: an attribute must be an object with a \"name\""},
    {"{\"jobs\": [{\"id\": 1, \"attributes\": [{\"name\": \"x\", \"tag\": \"integr\", \"values\": "
     "[1]}]}]}",
     "jobs[0]: attribute \"x\": \"integr\" is not a value tag"},
    {"{\"jobs\": [{\"id\": 1, \"attributes\": [{\"name\": \"x\", \"tag\": \"no-value\", "
     "\"values\": [1]}]}]}",
     "attribute \"x\": the out-of-band tag no-value takes no values"},
    {"{\"jobs\": [{\"id\": 1, \"attributes\": [{\"name\": \"x\", \"tag\": \"keyword\", \"values\": "
     "[]}]}]}",
     "attribute \"x\": needs at least one value"},
    {"{\"jobs\": [{\"id\": 1, \"attributes\": [{\"name\": \"x\", \"tag\": \"keyword\", \"values\": "
     "[\"a\"], "
     "\"language\": \"en\"}]}]}",
     "attribute \"x\": only textWithLanguage and nameWithLanguage take a \"language\""},
    {"{\"jobs\": [{\"id\": 1, \"attributes\": [{\"name\": \"x\", \"tag\": \"rangeOfInteger\", "
     "\"values\": [[1]]}]}]}",
     "attribute \"x\": value [1] is not [lower, upper]"},
    {"{\"jobs\": [{\"id\": 1, \"name\": {\"hex\": \"zz\"}}]}",
     "attribute \"job-name\": \"hex\" holds a character that is not a hex digit"},
    {"{\"jobs\": [{\"id\": 1, \"name\": {\"hex\": \"6100\"}}]}",
     "attribute \"job-name\": a nameWithoutLanguage value cannot hold a NUL byte"},
    {"{\"jobs\": [{\"id\": 1, \"name\": 5}]}",
     "attribute \"job-name\": value 5 is neither a string nor {\"hex\""},
    {"{\"auth\": {\"user\": \"admin\"}}", "auth: needs a \"user\" and a \"password\""},
    {"{\"auth\": {\"user\": \"admin\", \"password\": \"x\", \"operations\": [\"Get-Jbos\"]}}",
     "auth: unknown operation \"Get-Jbos\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\"}]}",
     "faults[0]: a fault needs either a \"status\" or an \"action\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"status\": \"client-error-nope\"}]}",
     "faults[0]: unknown status \"client-error-nope\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"explode\"}]}",
     "faults[0]: unknown action \"explode\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"close\", \"count\": 0}]}",
     "faults[0]: \"count\" must be a positive integer"},
    {"{\"faults\": [{\"operation\": \"Fly\", \"action\": \"close\"}]}",
     "faults[0]: unknown operation \"Fly\""},
    // The keys of the actions that shape the HTTP answer.
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"http-status\"}]}",
     "faults[0]: the action \"http-status\" needs \"http-status\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"http-status\", \"http-status\": "
     "99}]}",
     "faults[0]: \"http-status\" must be an HTTP status from 100 to 599"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"http-status\", \"http-status\": "
     "600}]}",
     "faults[0]: \"http-status\" must be an HTTP status from 100 to 599"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"http-status\", \"http-status\": "
     "\"302\"}]}",
     "faults[0]: \"http-status\" must be an HTTP status from 100 to 599"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"close\", \"http-status\": 302}]}",
     "faults[0]: only the action \"http-status\" takes \"http-status\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"status\": 1024, \"http-status\": 302}]}",
     "faults[0]: only the action \"http-status\" takes \"http-status\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"chunked\", \"chunks\": []}]}",
     "faults[0]: \"chunks\" must be a non-empty array of chunk sizes"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"chunked\", \"chunks\": 4}]}",
     "faults[0]: \"chunks\" must be a non-empty array of chunk sizes"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"chunked\", \"chunks\": [1, 0]}]}",
     "faults[0]: \"chunks\" must be a positive integer"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"chunked\", \"chunks\": [1.5]}]}",
     "faults[0]: \"chunks\" must be a positive integer"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"endless\", \"chunks\": [1]}]}",
     "faults[0]: only the action \"chunked\" takes \"chunks\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"misstate-length\"}]}",
     "faults[0]: the action \"misstate-length\" needs \"by\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"misstate-length\", \"by\": 0}]}",
     "faults[0]: \"by\" must be a number of bytes other than 0"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"close\", \"by\": 3}]}",
     "faults[0]: only the action \"misstate-length\" takes \"by\""},
    {"{\"auth\": {\"user\": \"a\", \"password\": \"p\", \"challenge-body\": \"slow\"}}",
     "auth: \"challenge-body\" must be \"text\", \"trickle\" or \"endless\""},
    {"{\"auth\": {\"user\": \"a\", \"password\": \"p\", \"challenge-seconds\": 0}}",
     "auth: \"challenge-seconds\" must be a number of seconds above 0"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"truncate\", \"bytes\": -1}]}",
     "faults[0]: \"bytes\" must be a number of bytes, 0 or more"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"truncate\", \"bytes\": \"8\"}]}",
     "faults[0]: \"bytes\" must be a number of bytes, 0 or more"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"stall\", \"bytes\": 8}]}",
     "faults[0]: only the action \"truncate\" takes \"bytes\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"trickle\", \"seconds\": 0}]}",
     "faults[0]: \"seconds\" must be more than 0 for this action"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"continue-forever\", \"seconds\": "
     "0}]}",
     "faults[0]: \"seconds\" must be more than 0 for this action"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"trickle\", \"seconds\": \"1\"}]}",
     "faults[0]: \"seconds\" must be a number of seconds"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"endless\", \"size\": 1}]}",
     "faults[0]: unknown key \"size\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"stall\", \"until\": "
     "\"Release-Job\"}]}",
     "faults[0]: only the action \"silent\" takes \"until\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"silent\", \"until\": "
     "\"Relase-Job\"}]}",
     "faults[0]: unknown operation \"Relase-Job\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"user\": 7}]}",
     "faults[0]: \"user\" must be a string"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"endless\", \"jobs\": 3}]}",
     "faults[0]: only the action \"made-up-jobs\" takes \"jobs\""},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"made-up-jobs\", \"repeat\": "
     "0}]}",
     "faults[0]: \"repeat\" must be a positive integer"},
    {"{\"faults\": [{\"operation\": \"Get-Jobs\", \"action\": \"made-up-jobs\", "
     "\"name-bytes\": 32768}]}",
     "faults[0]: \"name-bytes\" must be at most 32767"},
    {"{\"history\": []}", "history: must be an object"},
    {"{\"history\": {}}", "history: needs \"jobs\", how many"},
    {"{\"history\": {\"jobs\": 3, \"state\": 4}}",
     "history: \"state\" must be a finished job state, 7 to 9"},
    {"{\"history\": {\"jobs\": 3, \"owner\": \"x\"}}", "history: unknown key \"owner\""},
    {"{\"history\": {\"jobs\": 3, \"first-id\": 2147483647}}",
     "history: the job numbers pass 2147483647"},
    {"{\"history\": {\"jobs\": 3, \"first-id\": 5}, \"jobs\": [{\"id\": 7}]}",
     "history: job 7 of \"jobs\" has a number of the history"},
    {"{\"history\": {\"jobs\": 3, \"printer\": \"lab\"}}", "history: no printer is called \"lab\""},
    {"{\"marking\": {\"x\": []}}", "marking[\"x\"]: the key must be a job number"},
    {"{\"marking\": {\"17\": [{\"id\": 30, \"state\": \"held\"}]}}",
     "marking[\"17\"][0]: \"state\" must be a job state"},
    {"{\"arrivals\": {}}", "arrivals: must be an array"},
    {"{\"arrivals\": [{\"id\": 40}]}", "arrivals[0]: \"after\" must be a number of seconds"},
    {"{\"arrivals\": [{\"after\": -1}]}", "arrivals[0]: \"after\" must be a number of seconds"},
    {"{\"arrivals\": [{\"after\": 1, \"nmae\": \"x\"}]}", "arrivals[0]: unknown key \"nmae\""},
    {"{\"preserve-job-files\": 1}", "preserve-job-files: must be true or false"},
};

// ValuesIn takes its rows from the array when the tests are registered, so a new row needs no
// other change. Tests are numbered by position, and a row put in the middle renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(Table, BadScenarioTest, testing::ValuesIn(kBadScenarios));

// The text is built here rather than kept as a row of the table because a row holds a plain
// literal. 40000 characters are well past the limit of 32767 that the message names.
TEST(BadScenarioFile, TooLongAText)
{
    const std::string text =
        "{\"jobs\": [{\"id\": 1, \"name\": \"" + std::string(40000, 'x') + "\"}]}";
    // Two checks are nested: the inner handler looks at the message, the outer macro at the type
    // of the exception.
    EXPECT_THROW(
        {
            try {
                parseScenario(text, "file.json");
            } catch (const ScenarioError &error) {
                EXPECT_NE(std::string(error.what()).find("longer than 32767 bytes"),
                          std::string::npos)
                    << error.what();
                // Without this rethrow the exception would end in the inner handler, and
                // EXPECT_THROW would report that nothing was thrown.
                throw;
            }
        },
        ScenarioError);
}

TEST(BadScenarioFile, MissingFileAndDirectory)
{
    // The test relies on no file of this name being in the temporary directory.
    const std::string missing = testing::TempDir() + "/no-such-scenario.json";
    try {
        simserver::loadScenario(missing);
        FAIL();
    } catch (const ScenarioError &error) {
        // The whole message is compared, and its last part is the system's own wording for a
        // missing file, so this expectation depends on the platform's error text.
        EXPECT_EQ(std::string(error.what()),
                  missing + ": cannot be read: No such file or directory");
    }
    // A directory is a case apart from a missing file: the path exists, and on Linux even opening
    // it for reading can succeed, so the failure has to be told in its own words.
    try {
        simserver::loadScenario(testing::TempDir());
        FAIL();
    } catch (const ScenarioError &error) {
        EXPECT_EQ(std::string(error.what()),
                  testing::TempDir() + ": is a directory, not a scenario file");
    }
}

TEST(Scenario, EmptyHasTheOfficePrinterAndNothingElse)
{
    const simserver::Scenario scenario = parseScenario("{}", "x");
    // ASSERT rather than EXPECT, because the next line reads element 0 and must not run on an
    // empty vector.
    ASSERT_EQ(scenario.printers.size(), 1u);
    EXPECT_EQ(scenario.printers[0].name, "office");
    EXPECT_TRUE(scenario.jobs.empty());
    EXPECT_FALSE(scenario.auth.enabled);
}

// A state left out and a state of null differ: job 17 has no "state" and gets 4 (held), while job
// 18 has null and ends up with no job-state attribute at all.
TEST(Scenario, JobsGetTheirKeysAndAHeldStateByDefault)
{
    const simserver::Scenario scenario = parseScenario(
        R"({"jobs": [{"id": 17, "name": "a", "mac-job-mac": "S:1"}, {"id": 18, "state": null}]})",
        "x");
    ipp_t *first = scenario.jobs[0].attributes.get();
    // ippGetInteger gives 0 for a null attribute, so a missing job-state fails here as 0 against 4
    // instead of crashing.
    EXPECT_EQ(ippGetInteger(ippFindAttribute(first, "job-state", IPP_TAG_ENUM), 0), 4);
    const char *language = nullptr;
    EXPECT_STREQ(
        ippGetString(ippFindAttribute(first, "mac-job-mac", IPP_TAG_TEXTLANG), 0, &language),
        "S:1");
    // The key was given as a plain string, so the language is the default one.
    EXPECT_STREQ(language, "en");
    EXPECT_EQ(ippFindAttribute(first, "copies", IPP_TAG_ZERO), nullptr); // only when given
    // IPP_TAG_ZERO matches any value tag. Asking for IPP_TAG_ENUM would also find nothing if the
    // attribute were there under another tag, and the check would prove less.
    EXPECT_EQ(ippFindAttribute(scenario.jobs[1].attributes.get(), "job-state", IPP_TAG_ZERO),
              nullptr);
}

// The key "copies" alone would give one integer, 2. The entry of the same name differs in both tag
// and count, so the checks can tell which of the two was kept.
TEST(Scenario, AnAttributeEntryReplacesTheKey)
{
    const simserver::Scenario scenario = parseScenario(
        R"({"jobs": [{"id": 1, "copies": 2,
                    "attributes": [{"name": "copies", "tag": "keyword", "values": ["two", "three"]}]}]})",
        "x");
    // The search accepts any tag, so that an integer left over from the key is found too and shows
    // up in the tag check.
    ipp_attribute_t *copies =
        ippFindAttribute(scenario.jobs[0].attributes.get(), "copies", IPP_TAG_ZERO);
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(ippGetValueTag(copies), IPP_TAG_KEYWORD);
    EXPECT_EQ(ippGetCount(copies), 2);
    // This search goes on from where the last one in the same set stopped, so no other search of
    // this set may come between them. Finding nothing shows that the key's value was replaced and
    // not kept beside the entry's.
    EXPECT_EQ(ippFindNextAttribute(scenario.jobs[0].attributes.get(), "copies", IPP_TAG_ZERO),
              nullptr);
}

// One text covers three sections, and the checks on its faults are mostly about what is filled in
// for keys left out: the stall gives neither seconds nor count.
TEST(Scenario, AuthFaultsAndMarking)
{
    const simserver::Scenario scenario = parseScenario(
        R"({"auth": {"user": "admin", "password": "pw", "operations": ["MAC-Mark-Job"]},
          "faults": [{"operation": "Get-Jobs", "action": "stall"},
                     {"operation": "Release-Job", "status": "0x0507", "count": 2}],
          "marking": {"17": [{"name": "a"}, {"id": 40}]}})",
        "x");
    // Operations are asked for by code: 0x5001 is MAC-Mark-Job, the one listed. Get-Jobs is not in
    // the list and so needs no password.
    EXPECT_TRUE(scenario.auth.required(0x5001));
    EXPECT_FALSE(scenario.auth.required(IPP_OP_GET_JOBS));
    EXPECT_EQ(scenario.faults[0].action, simserver::FaultAction::Stall);
    EXPECT_EQ(scenario.faults[0].seconds, 3600);
    // -1 stands for a count not given; a count of 0 is refused by the parser, so the two cannot be
    // confused.
    EXPECT_EQ(scenario.faults[0].count, -1);
    // The status was written as a hex string, which is accepted in place of a status name.
    EXPECT_EQ(scenario.faults[1].status, 0x0507);
    EXPECT_EQ(scenario.faults[1].count, 2);
    // The key "17" is text in the JSON and an int in the map. The size is asserted before the
    // entries are read by index.
    ASSERT_EQ(scenario.marking.at(17).size(), 2u);
    // An entry without an id gets 0, which no job can have, since the parser refuses ids below 1.
    EXPECT_EQ(scenario.marking.at(17)[0].id, 0);
    EXPECT_EQ(scenario.marking.at(17)[1].id, 40);
}

// The file lists the arrival at 2.5 seconds before the one at 0.5, and the result has them the
// other way round: they are sorted by "after", not kept in file order. Code that reads them by
// index must count on the sorted order.
TEST(Scenario, ArrivalsComeInTheirOrderAndKeepTheKeysOfJobs)
{
    const simserver::Scenario scenario = parseScenario(
        R"({"arrivals": [{"after": 2.5, "name": "b.pdf"}, {"after": 0.5, "id": 40}],
            "preserve-job-files": true})",
        "x");
    ASSERT_EQ(scenario.arrivals.size(), 2u);
    EXPECT_DOUBLE_EQ(scenario.arrivals[0].after, 0.5);
    EXPECT_EQ(scenario.arrivals[0].job.id, 40);
    EXPECT_EQ(scenario.arrivals[1].job.id, 0); // the next free number
    // The "name" key becomes a job-name attribute, just as it does for an entry of "jobs"; the
    // search gives null, and so false, if it is missing.
    EXPECT_TRUE(
        ippFindAttribute(scenario.arrivals[1].job.attributes.get(), "job-name", IPP_TAG_NAME));
    EXPECT_TRUE(scenario.preserveJobFiles);
}

// The first fault sets the keys under test and the second leaves them out, so their defaults are
// checked in the same text.
TEST(Scenario, SilentFaultMayEndOnAnotherRequest)
{
    const simserver::Scenario scenario =
        parseScenario(R"({"faults": [{"operation": "Set-Job-Attributes", "action": "silent",
                                      "seconds": 20, "until": "MAC-Mark-Job", "count": 1,
                                      "user": "alice"},
                                     {"operation": "Get-Jobs", "action": "silent"}]})",
                      "x");
    // "until" is kept as an operation code, here that of MAC-Mark-Job. Without the key it is -1,
    // as the second fault shows.
    EXPECT_EQ(scenario.faults[0].until, 0x5001);
    EXPECT_EQ(scenario.faults[0].seconds, 20);
    EXPECT_EQ(scenario.faults[0].user, "alice");
    EXPECT_EQ(scenario.faults[1].until, -1);
    // An empty user is what a fault without a "user" key has, so it means that no user was named.
    EXPECT_EQ(scenario.faults[1].user, "");
}

// One accepted fault and the value each listed field must have after parsing, including fields its
// action does not use.
struct GoodFault
{
    const char *fault; // one entry of "faults"
    simserver::FaultAction action;
    // 0 in the rows whose action is not http-status.
    int httpStatus;
    double seconds;
    // -1 means that "bytes" was not given. It has to differ from 0, which is a valid value for
    // truncate.
    long long bytes;
    // Empty for all actions but chunked, which has default sizes of its own.
    std::vector<int> chunks;
};

class GoodFaultTest : public testing::TestWithParam<GoodFault>
{};

TEST_P(GoodFaultTest, KeysAndDefaults)
{
    // The row's fragment is put inside a "faults" array to make a whole scenario, so a row must be
    // exactly one JSON object.
    const simserver::Scenario scenario =
        parseScenario(std::string("{\"faults\": [") + GetParam().fault + "]}", "x");
    ASSERT_EQ(scenario.faults.size(), 1u);
    const simserver::FaultSpec &fault = scenario.faults[0];
    // All five fields are compared for every row, so a default that spills over from one action to
    // another is caught, not just a wrong value of the key under test.
    EXPECT_EQ(fault.action, GetParam().action);
    EXPECT_EQ(fault.httpStatus, GetParam().httpStatus);
    // Exact comparison of doubles works here because the values in the table, such as 0.5, 0.25
    // and 3600, have exact binary forms. A row with 0.1 would rest on both sides rounding alike.
    EXPECT_EQ(fault.seconds, GetParam().seconds);
    EXPECT_EQ(fault.bytes, GetParam().bytes);
    EXPECT_EQ(fault.chunks, GetParam().chunks);
}

using simserver::FaultAction;

// The fields after the text are action, HTTP status, seconds, bytes and chunks. The seconds show
// that the default depends on the action: 3600 for stall, 1 for continue-forever and 10 for the
// others here. The statuses 100 and 599 are the ends of the accepted range, next to the refused 99
// and 600. Truncate has three rows because "bytes" left out (-1), 0 and 37 must stay distinct.
// Chunk sizes keep their order: [5, 1] is not sorted.
const GoodFault kGoodFaults[] = {
    {R"({"operation": "Get-Jobs", "action": "http-status", "http-status": 100})",
     FaultAction::HttpStatus,
     100,
     10,
     -1,
     {}},
    {R"({"operation": "*", "action": "http-status", "http-status": 599})",
     FaultAction::HttpStatus,
     599,
     10,
     -1,
     {}},
    {R"({"operation": "Get-Jobs", "action": "trickle"})", FaultAction::Trickle, 0, 10, -1, {}},
    {R"({"operation": "Get-Jobs", "action": "trickle", "seconds": 0.5})",
     FaultAction::Trickle,
     0,
     0.5,
     -1,
     {}},
    {R"({"operation": "Get-Jobs", "action": "continue-forever"})",
     FaultAction::ContinueForever,
     0,
     1,
     -1,
     {}},
    {R"({"operation": "Get-Jobs", "action": "continue-forever", "seconds": 0.25})",
     FaultAction::ContinueForever,
     0,
     0.25,
     -1,
     {}},
    {R"({"operation": "Get-Jobs", "action": "endless"})", FaultAction::Endless, 0, 10, -1, {}},
    {R"({"operation": "Get-Jobs", "action": "chunked"})",
     FaultAction::Chunked,
     0,
     10,
     -1,
     {1, 2, 3, 7, 4093}},
    {R"({"operation": "Get-Jobs", "action": "chunked", "chunks": [5, 1]})",
     FaultAction::Chunked,
     0,
     10,
     -1,
     {5, 1}},
    {R"({"operation": "Get-Jobs", "action": "truncate"})", FaultAction::Truncate, 0, 10, -1, {}},
    {R"({"operation": "Get-Jobs", "action": "truncate", "bytes": 0})",
     FaultAction::Truncate,
     0,
     10,
     0,
     {}},
    {R"({"operation": "Get-Jobs", "action": "truncate", "bytes": 37})",
     FaultAction::Truncate,
     0,
     10,
     37,
     {}},
    {R"({"operation": "Get-Jobs", "action": "stall"})", FaultAction::Stall, 0, 3600, -1, {}},
};

// The instance name "Table" may be used again because it belongs to another fixture; the two
// together make up the test's full name.
INSTANTIATE_TEST_SUITE_P(Table, GoodFaultTest, testing::ValuesIn(kGoodFaults));

// The first fault gives none of the three keys and the second all of them. 32767 is the largest
// "name-bytes" accepted; the table of bad scenarios has 32768 refused.
TEST(Scenario, MadeUpJobsTakeTheirKeysOrTheirDefaults)
{
    const simserver::Scenario scenario = parseScenario(
        R"({"faults": [{"operation": "Get-Jobs", "action": "made-up-jobs"},
                       {"operation": "Get-Jobs", "action": "made-up-jobs", "jobs": 7,
                        "repeat": 3, "name-bytes": 32767}]})",
        "x");
    ASSERT_EQ(scenario.faults.size(), 2u);
    EXPECT_EQ(scenario.faults[0].action, FaultAction::MadeUpJobs);
    // Only leaving the key out is tested as a way to get 0 here, and its meaning differs from that
    // of "repeat", whose default is 1.
    EXPECT_EQ(scenario.faults[0].jobs, 0); // without end
    EXPECT_EQ(scenario.faults[0].repeat, 1);
    EXPECT_EQ(scenario.faults[0].nameBytes, 0);
    EXPECT_EQ(scenario.faults[1].jobs, 7);
    EXPECT_EQ(scenario.faults[1].repeat, 3);
    EXPECT_EQ(scenario.faults[1].nameBytes, 32767);
}

// Three jobs from 10 take 10, 11 and 12. The jobs 9 and 13 lie directly on either side, so an
// error of one at either end of the clash check would refuse this text.
TEST(Scenario, AHistoryOfFinishedJobsBeforeTheJobs)
{
    const simserver::Scenario scenario = parseScenario(
        R"({"printers": [{"name": "office"}, {"name": "lab"}],
            "history": {"jobs": 3, "first-id": 10, "state": 7, "printer": "lab"},
            "jobs": [{"id": 9}, {"id": 13}]})",
        "x");
    ASSERT_EQ(scenario.history.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The index is an int because the expected job number is worked out from it; the cast
        // avoids a mix of signed and unsigned.
        const simserver::JobSpec &job = scenario.history[static_cast<std::size_t>(i)];
        EXPECT_EQ(job.id, 10 + i);
        EXPECT_EQ(job.printer, "lab");
        ipp_attribute_t *state = ippFindAttribute(job.attributes.get(), "job-state", IPP_TAG_ENUM);
        // Asserted so that a missing attribute is reported as such, and not as a state of 0.
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(ippGetInteger(state, 0), 7);
    }
    // With only "jobs" given, the numbers start at 1, the printer is the default "office" and the
    // state is 9, completed.
    const simserver::Scenario completed = parseScenario(R"({"history": {"jobs": 2}})", "x");
    ASSERT_EQ(completed.history.size(), 2u);
    EXPECT_EQ(completed.history[0].id, 1);
    EXPECT_EQ(completed.history[0].printer, "office");
    EXPECT_EQ(
        ippGetInteger(
            ippFindAttribute(completed.history[1].attributes.get(), "job-state", IPP_TAG_ENUM), 0),
        9);
}

TEST(Scenario, DemoLoads)
{
    const simserver::Scenario scenario = simserver::demoScenario();
    EXPECT_EQ(scenario.jobs.size(), 6u);
    // at() throws when job 102 has no marking entry, and the test then fails, whereas a lookup
    // with [] would not even compile on the const scenario.
    EXPECT_EQ(scenario.marking.at(102).size(), 2u);
}

} // namespace
