// Reading IPP responses into job records, and selecting held jobs.
#include "CupsClient.h"

#include <printserver/jobs.h>

#include <QByteArray>

#include <string_view>

namespace {

// Decodes only the first value of the attribute.
QString stringValue(ipp_attribute_t *attribute)
{
    // A string attribute without a value reads as empty.
    return QString::fromUtf8(ippGetString(attribute, 0, nullptr));
}

} // namespace

// Builds one record for each job group, with its texts at full length. Attributes that jobField
// does not recognise change nothing, and when a field occurs twice in a group the later value
// stands.
JobList CupsClient::parseJobs(ipp_t *response)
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
            // Without a fresh record, a job whose group lacks a field would show the value of the
            // job before it.
            job = JobInfo();
            continue;
        }
        // Name and tag together choose the field, so a known name under an unexpected tag need not
        // reach a getter of the wrong type.
        switch (ps::jobField(name, ippGetValueTag(attribute))) {
        case ps::JobField::OriginatingUserName:
            job.owner = stringValue(attribute);
            break;
        case ps::JobField::Id:
            job.id = ippGetInteger(attribute, 0);
            break;
        case ps::JobField::Name:
            // White space is trimmed here for showing; takeHeldName keeps the untrimmed bytes.
            job.name = stringValue(attribute).trimmed();
            break;
        case ps::JobField::KOctets:
            // Converted to 64 bits before multiplying: 3 units give 3072 bytes, and 2097152 units
            // give 2147483648, which a 32-bit int could not hold.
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
            job.macLabel = stringValue(attribute);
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
    // The last group has no separator after it. This also means that the list has at least one
    // record, a default one with id -1 when the answer holds no attributes.
    jobs.append(job);
    return jobs;
}

// Copies the first record's name as raw bytes, with its language, into the job. Without a job-name
// there, the job's fields stay as they were.
void CupsClient::takeHeldName(ipp_t *response, JobInfo &job)
{
    // Within the first record, the last one counts, as in parseJobs.
    for (ipp_attribute_t *attribute = ippFirstAttribute(response);
         attribute != nullptr && ippGetName(attribute) != nullptr;
         attribute = ippNextAttribute(response)) {
        if (printserver::jobField(ippGetName(attribute), ippGetValueTag(attribute)) !=
            printserver::JobField::Name)
            continue;
        // Starts as null, which gives an empty language if the library supplies none.
        const char *language = nullptr;
        job.heldName = QByteArray(ippGetString(attribute, 0, &language));
        job.heldNameLanguage =
            ippGetValueTag(attribute) == IPP_TAG_NAMELANG ? QByteArray(language) : QByteArray();
    }
}

// Selects jobs in the order of the list. The job number matters for DerivedFrom only.
JobList CupsClient::filterJobs(const JobList &jobs, int filter, int jobId)
{
    using printserver::JobWait;
    JobList selected;
    for (const JobInfo &job : jobs) {
        // Must outlive the call below, which gets a view into these bytes and not a copy.
        const QByteArray label = job.macLabel.toUtf8();
        const JobWait wait = printserver::heldJobWait(
            job.state, job.marked, std::string_view(label.constData(), std::size_t(label.size())));
        if (wait == JobWait::None)
            continue; // only held jobs are ever selected
        bool take = false;
        switch (filter) {
        case WaitingForMarking:
            take = wait == JobWait::Marking;
            break;
        case WaitingForPrinting:
            take = wait == JobWait::Printing;
            break;
        case DerivedFrom:
            // A derived job has to pass both tests: it is held, by the check above, and
            // derivedFrom ties it to the given job number.
            take = printserver::derivedFrom(job.state, job.originJobId, jobId);
            break;
        // An unknown filter value leaves take false, so the result is an empty list.
        default:
            break;
        }
        if (take)
            selected.append(job);
    }
    return selected;
}
