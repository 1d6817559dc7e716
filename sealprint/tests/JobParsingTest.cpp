// parseJobs on responses built with libcups, encoded and read back as the
// programs read an answer, so the group separators are the ones a client sees.
#include <sealprint/client/JobList.h>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <ippclient/testsupport/ipp_memory.h>

#include <cups/ipp.h>

#include <memory>
#include <string>

namespace {

// Checks how the attributes of an IPP response become JobInfo records: where one record ends,
// which value wins and which defaults remain. Each test starts from newResponse, adds job
// attributes and separators, and compares what comes out. Some pass the message through
// overTheWire, which frees it and hands back a decoded copy owned by Ipp; the others parse the
// built message directly and free it themselves. takeStoredName then reads the raw job name from
// the same response, a field parseJobs leaves null.
struct IppDeleter
{
    void operator()(ipp_t *ipp) const
    {
        ippDelete(ipp);
    }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// Encodes the message and decodes it again, as it would arrive from a server.
Ipp overTheWire(ipp_t *message)
{
    const std::string bytes = testsupport::encodeIpp(message);
    // Takes over the caller's message: its pointer is dead from here on, and only the returned
    // copy may be used.
    ippDelete(message);
    // EXPECT rather than ASSERT, because a fatal check returns void and cannot stand in a function
    // with a result; after a failure the code runs on.
    EXPECT_FALSE(bytes.empty());
    ipp_t *received = testsupport::decodeIpp(bytes);
    EXPECT_NE(received, nullptr);
    return Ipp(received);
}

// The caller owns the result and must pass it to overTheWire or ippDelete, not both.
ipp_t *newResponse()
{
    ipp_t *response = ippNew();
    ippSetVersion(response, 2, 0);
    ippSetStatusCode(response, IPP_STATUS_OK);
    ippSetRequestId(response, 1);
    // IPP wants the charset first and the natural language second in the operation group, so keep
    // this order.
    ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
                 "utf-8");
    ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language",
                 nullptr, "en");
    ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr,
                 "successful-ok");
    return response;
}

// Adds no separator, so a caller with several jobs puts one between them; without it the next
// job's attributes would land in the same record.
void addFullJob(ipp_t *response, int id, const char *name, int kOctets)
{
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", id);
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, name);
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_NAME, "job-originating-user-name", nullptr,
                 " alice ");
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-k-octets", kOctets);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_HELD);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", 3);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "mac-job-origin", 7);
    // Sent as text with a language: the same label as plain text is refused, as
    // IgnoresAttributesWithTheWrongValueTag shows.
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXTLANG, "mac-job-mac", "en", "SECRET:1");
    ippAddBoolean(response, IPP_TAG_JOB, "mac-job-marked", 1);
}

// The ids 17, 4, 30 are deliberately unsorted, so sorting by number would fail here.
TEST(ParseJobs, ReadsEveryJobInTheServersOrder)
{
    ipp_t *response = newResponse();
    addFullJob(response, 17, "  report.odt \t", 5);
    ippAddSeparator(response);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 4);
    ippAddSeparator(response);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 30);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-k-octets", 0);
    Ipp received = overTheWire(response);

    const JobList jobs = parseJobs(received.get());

    ASSERT_EQ(jobs.size(), 3);
    const JobInfo &first = jobs.at(0);
    EXPECT_EQ(first.id, 17);
    EXPECT_EQ(first.name, QStringLiteral("report.odt")); // trimmed
    EXPECT_EQ(first.owner, QStringLiteral(" alice "));   // as sent
    // Kilobytes become bytes: 5 * 1024 = 5120.
    EXPECT_EQ(first.size, 5120);
    EXPECT_EQ(first.state, 4);
    EXPECT_EQ(first.copies, 3);
    EXPECT_EQ(first.originJobId, 7);
    EXPECT_EQ(first.macLabel, QStringLiteral("SECRET:1"));
    EXPECT_TRUE(first.marked);
    EXPECT_TRUE(first.inventoryNumber.isEmpty());

    EXPECT_EQ(jobs.at(1).id, 4);
    EXPECT_EQ(jobs.at(1).size, 0); // no job-k-octets sent
    // With no job-state sent, the record keeps its default of 3.
    EXPECT_EQ(jobs.at(1).state, 3);
    EXPECT_TRUE(jobs.at(1).name.isEmpty());
    EXPECT_EQ(jobs.at(2).id, 30);
}

// The product needs 64 bits: 4194304 * 1024 is already 2^32, which would wrap to 0 in 32 bits. A
// negative size is multiplied like any other, not clamped to 0.
TEST(ParseJobs, SizesDoNotOverflow)
{
    ipp_t *response = newResponse();
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-k-octets", 4194304);
    ippAddSeparator(response);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-k-octets", 2147483647);
    ippAddSeparator(response);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-k-octets", -1);
    Ipp received = overTheWire(response);

    const JobList jobs = parseJobs(received.get());

    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs.at(0).size, Q_INT64_C(4294967296));
    EXPECT_EQ(jobs.at(1).size, Q_INT64_C(2199023254528));
    EXPECT_EQ(jobs.at(2).size, -1024);
}

// Which pairs count is printserver's rule (jobs_test); here only that a
// value the rule refuses leaves the record's default.
TEST(ParseJobs, IgnoresAttributesWithTheWrongValueTag)
{
    ipp_t *response = newResponse();
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 5);
    // An integer where an enum is expected: the value 4 is ignored and the state stays 3.
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-state", IPP_JSTATE_HELD);
    // Plain text, without the language the label needs.
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXT, "mac-job-mac", nullptr, "SECRET:1");
    ippAddOutOfBand(response, IPP_TAG_JOB, IPP_TAG_NOVALUE, "copies");
    Ipp received = overTheWire(response);

    const JobList jobs = parseJobs(received.get());

    ASSERT_EQ(jobs.size(), 1);
    const JobInfo &job = jobs.at(0);
    EXPECT_EQ(job.id, 5);
    EXPECT_EQ(job.state, 3);
    EXPECT_TRUE(job.macLabel.isEmpty());
    EXPECT_EQ(job.copies, 0);
}

TEST(ParseJobs, LaterAttributeOfTheSameNameWins)
{
    ipp_t *response = newResponse();
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 5);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 6);
    const JobList jobs = parseJobs(response);
    // The list is read after the message is gone, so its records must hold copies, not pointers
    // into it.
    ippDelete(response);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.at(0).id, 6);
}

// The record exists before any job attribute is seen, so an answer without jobs gives a list of
// one, not an empty one; id -1 tells it apart.
TEST(ParseJobs, OperationAttributesFallIntoTheFirstRecord)
{
    // Only operation attributes: one record with the defaults.
    Ipp received = overTheWire(newResponse());
    const JobList jobs = parseJobs(received.get());
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.at(0).id, -1);
    EXPECT_EQ(jobs.at(0).state, 3);
}

// A separator opens the next record at once, even if nothing follows it: one job and one separator
// give two records.
TEST(ParseJobs, TrailingSeparatorGivesADefaultRecord)
{
    ipp_t *response = newResponse();
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 9);
    ippAddSeparator(response);
    const JobList jobs = parseJobs(response);
    ippDelete(response);
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs.at(0).id, 9);
    EXPECT_EQ(jobs.at(1).id, -1);
}

TEST(ParseJobs, StringsAreDecodedAndMissingValuesAreEmpty)
{
    ipp_t *response = newResponse();
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_NAME, "job-originating-user-name", nullptr,
                 "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd"); // Иван
    // These first two bytes are not valid UTF-8; only the tail is checked below, not what the
    // decoder puts in their place.
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, "\xff\xfe bad");
    const JobList jobs = parseJobs(response);
    ippDelete(response);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.at(0).owner, QString::fromUtf8("\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd"));
    EXPECT_TRUE(jobs.at(0).name.endsWith(QStringLiteral(" bad")));
}

// What the marking writes back and checks: the name exactly as held, and
// the marking values as the server gives them.
TEST(ParseJobs, OneJobKeepsItsNameAsHeldAndItsMarkingValues)
{
    ipp_t *response = newResponse();
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 17);
    // The outer blanks and the invalid byte tell the two forms of the name apart: name is trimmed
    // and decoded, storedName keeps the bytes.
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_NAMELANG, "job-name", "ru", " \xff report ");
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXT, "mac-inv-num", nullptr, "INV");
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXT, "mac-owner-phone", nullptr, "+7");
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXT, "mac-workplace-id", nullptr, "WP");
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXTLANG, "mac-distribution", "en", "a^b");
    ippAddSeparator(response);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 18);
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, "second");
    const Ipp received = overTheWire(response);

    const JobList jobs = parseJobs(received.get());
    ASSERT_EQ(jobs.size(), 2);
    JobInfo job = jobs.at(0);
    EXPECT_EQ(job.name, QString::fromUtf8("\xff report"));
    EXPECT_EQ(job.inventoryNumber, QStringLiteral("INV"));
    EXPECT_EQ(job.ownerPhone, QStringLiteral("+7"));
    EXPECT_EQ(job.workplaceId, QStringLiteral("WP"));
    EXPECT_TRUE(job.distribution.isEmpty()); // sent as text without language only
    EXPECT_TRUE(job.storedName.isNull());    // not for a listing

    // The response holds two jobs, and the name taken is that of the first, not "second".
    takeStoredName(received.get(), job);
    // Compared as bytes, since decoding to QString would lose the \xff.
    EXPECT_EQ(job.storedName, QByteArray(" \xff report "));
    EXPECT_EQ(job.storedNameLanguage, QByteArray("ru"));
}

// Works on a default JobInfo and a response without job-id; a plain name leaves the language
// empty, and the blanks stay.
TEST(ParseJobs, NameWithoutLanguageIsHeldWithoutOne)
{
    ipp_t *response = newResponse();
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, "  a  ");
    const Ipp received = overTheWire(response);
    JobInfo job;
    takeStoredName(received.get(), job);
    EXPECT_EQ(job.storedName, QByteArray("  a  "));
    EXPECT_TRUE(job.storedNameLanguage.isEmpty());
}

} // namespace
