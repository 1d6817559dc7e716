/*
 * Reads an IPP answer into JobInfo records and selects among them. parseJobs walks the attributes
 * once, closing a record at each nameless separator and once more at the end, and notes in
 * shownFields which fields arrived. jobWait then judges a record by its state, marked flag and
 * label, and jobSelected and filterJobs build on that judgement. takeStoredName is a separate
 * walk, for callers that will write a name back unchanged. No state is kept between calls, though
 * walking an answer moves its current attribute.
 */
#include "JobList.h"

#include <terminal/display.h>

#include <QByteArray>

#include <string_view>

namespace {

QString stringValue(ipp_attribute_t *attribute)
{
    // A string attribute without a value reads as empty.
    return QString::fromUtf8(ippGetString(attribute, 0, nullptr));
}

// A name's leading ASCII white space is trimmed off before it is cut, so
// that it does not count.
QString keptValue(ipp_attribute_t *attribute, std::size_t keptCharacters, bool trimmed)
{
    // Zero means no limit: the whole value is kept.
    if (keptCharacters == 0)
        return trimmed ? stringValue(attribute).trimmed() : stringValue(attribute);
    const char *value = ippGetString(attribute, 0, nullptr);
    std::string_view text = value ? value : "";
    if (trimmed) {
        // The range from tab to carriage return also covers line feed, vertical tab and form feed.
        while (!text.empty() &&
               (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
            text.remove_prefix(1);
    }
    // Cutting before the conversion means that only the kept part of a long text is decoded.
    text = terminal::leadingCharacters(text, keptCharacters);
    const QString kept = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    // The cut can leave a space at the end, so the name is trimmed again: "  Report May" kept to 7
    // characters becomes "Report " and then "Report".
    return trimmed ? kept.trimmed() : kept;
}

} // namespace

JobList parseJobs(ipp_t *response, std::size_t keptCharacters)
{
    namespace ps = printserver;
    JobList jobs;
    JobInfo job;
    for (ipp_attribute_t *attribute = ippFirstAttribute(response); attribute != nullptr;
         attribute = ippNextAttribute(response)) {
        const char *name = ippGetName(attribute);
        if (name == nullptr) {
            // libcups separates consecutive job groups by a nameless attribute.
            jobs.append(job);
            // Starts from defaults, so a field missing from the next group does not inherit the
            // previous job's value or its shown bit.
            job = JobInfo();
            continue;
        }
        // The value tag takes part in the choice along with the name, so the getters below run on
        // the type that the field expects.
        const ps::JobField field = ps::jobField(name, ippGetValueTag(attribute));
        // One bit for each field, so the enumerators must stay below 32 to fit the mask.
        job.shownFields |= 1u << static_cast<unsigned>(field);
        switch (field) {
        case ps::JobField::OriginatingUserName:
            job.owner = keptValue(attribute, keptCharacters, false);
            break;
        case ps::JobField::Id:
            job.id = ippGetInteger(attribute, 0);
            break;
        case ps::JobField::Name:
            job.name = keptValue(attribute, keptCharacters, true);
            break;
        case ps::JobField::KOctets:
            // The server counts in units of 1024 bytes. Widening comes before the multiplication,
            // because 2097152 units make 2147483648 bytes, one more than a 32-bit int holds.
            job.size = qint64(ippGetInteger(attribute, 0)) * 1024;
            break;
        case ps::JobField::State:
            job.state = ippGetInteger(attribute, 0);
            break;
        case ps::JobField::Copies:
            job.copies = ippGetInteger(attribute, 0);
            break;
        case ps::JobField::MacJobOrigin:
            job.originJobId = ippGetInteger(attribute, 0);
            break;
        case ps::JobField::MacJobMac:
            job.macLabel = keptValue(attribute, keptCharacters, false);
            break;
        case ps::JobField::MacJobMarked:
            job.marked = ippGetBoolean(attribute, 0) != 0;
            break;
        case ps::JobField::MacInvNum:
            job.inventoryNumber = stringValue(attribute);
            break;
        case ps::JobField::MacOwnerPhone:
            job.ownerPhone = stringValue(attribute);
            break;
        case ps::JobField::MacWorkplaceId:
            job.workplaceId = stringValue(attribute);
            break;
        case ps::JobField::MacDistribution:
            job.distribution = stringValue(attribute);
            break;
        case ps::JobField::None:
            break;
        }
    }
    // No separator follows the last group, so its record is added here. An answer without
    // attributes therefore gives one default record, never an empty list, and callers rely on that
    // when they take the first.
    jobs.append(job);
    return jobs;
}

// Leaves the job's stored name untouched when the first record has no job-name. The loop ends at
// the first nameless attribute, so a later job's name cannot slip in.
void takeStoredName(ipp_t *response, JobInfo &job)
{
    // Within the first record, the last one counts, as in parseJobs.
    for (ipp_attribute_t *attribute = ippFirstAttribute(response);
         attribute != nullptr && ippGetName(attribute) != nullptr;
         attribute = ippNextAttribute(response)) {
        if (printserver::jobField(ippGetName(attribute), ippGetValueTag(attribute)) !=
            printserver::JobField::Name)
            continue;
        const char *language = nullptr;
        job.storedName = QByteArray(ippGetString(attribute, 0, &language));
        // The language counts only under the name-with-language tag; otherwise it is left empty,
        // which addJobName reads as a plain name.
        job.storedNameLanguage =
            ippGetValueTag(attribute) == IPP_TAG_NAMELANG ? QByteArray(language) : QByteArray();
    }
}

printserver::JobWait jobWait(const JobInfo &job)
{
    // Kept in a variable because the view passed below points into these bytes. In a listing the
    // label may already be cut to the kept length, and it is judged as kept.
    const QByteArray label = job.macLabel.toUtf8();
    return printserver::heldJobWait(job.state, job.marked,
                                    std::string_view(label.constData(), std::size_t(label.size())));
}

bool jobSelected(const JobInfo &job, JobFilter filter, int markedJobId)
{
    using printserver::JobWait;
    switch (filter) {
    case JobFilter::WaitingForMarking:
        return jobWait(job) == JobWait::Marking;
    case JobFilter::WaitingForPrinting:
        return jobWait(job) == JobWait::Printing;
    // This case does not go through jobWait: derivedFrom decides from the state and the origin
    // number. A job may thus be selected here and by one of the kinds above.
    case JobFilter::DerivedFrom:
        return printserver::derivedFrom(job.state, job.originJobId, markedJobId);
    }
    return false; // a kind that is none of these selects nothing
}

JobList filterJobs(const JobList &jobs, JobFilter filter, int markedJobId)
{
    JobList selected;
    for (const JobInfo &job : jobs) {
        if (jobSelected(job, filter, markedJobId))
            selected.append(job);
    }
    return selected;
}

std::optional<JobInfo> findJob(const JobList &jobs, int jobId)
{
    for (const JobInfo &job : jobs) {
        // The job is returned as a copy, so it stays valid when the list goes away.
        if (job.id == jobId)
            return job;
    }
    return std::nullopt;
}
