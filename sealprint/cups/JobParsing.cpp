// Reading IPP responses into job records, and selecting held jobs.
#include "CupsClient.h"

#include <printserver.h>

#include <cstring>

namespace {

QString stringValue(ipp_attribute_t *attribute)
{
    // A string attribute without a value reads as empty.
    return QString::fromUtf8(ippGetString(attribute, 0, nullptr));
}

// Name and value tag must both match. An attribute of the right name but another type is passed
// over, so its field keeps the default and no getter is used on a type it does not fit.
bool is(const char *name, ipp_tag_t tag, const char *wantedName, ipp_tag_t wantedTag)
{
    return tag == wantedTag && std::strcmp(name, wantedName) == 0;
}

} // namespace

// Attributes are gathered into one record until a separator closes it, so two separators give
// three records. A group with none of the attributes looked for still gives a record, with
// JobInfo's defaults.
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
            // Starts afresh, or a job lacking an attribute would show the previous job's value.
            job = JobInfo();
            continue;
        }
        // Only the first value of an attribute is read, and unknown attributes are ignored. The
        // size is widened before it is multiplied: 3000000 units give 3072000000 bytes, more than
        // a 32-bit int holds.
        const ipp_tag_t tag = ippGetValueTag(attribute);
        if (is(name, tag, ps::kAttrJobOriginatingUserName, ps::kTagJobOriginatingUserName))
            job.owner = stringValue(attribute);
        else if (is(name, tag, ps::kAttrJobId, ps::kTagJobId))
            job.id = ippGetInteger(attribute, 0);
        else if (is(name, tag, ps::kAttrJobName, ps::kTagJobName))
            job.name = stringValue(attribute).trimmed();
        else if (is(name, tag, ps::kAttrJobKOctets, ps::kTagJobKOctets))
            job.size = qint64(ippGetInteger(attribute, 0)) * 1024;
        else if (is(name, tag, ps::kAttrJobState, ps::kTagJobState))
            job.state = ippGetInteger(attribute, 0);
        else if (is(name, tag, ps::kAttrCopies, ps::kTagCopies))
            job.copies = ippGetInteger(attribute, 0);
        else if (is(name, tag, ps::kAttrMacJobOrigin, ps::kTagMacJobOrigin))
            job.originJobId = ippGetInteger(attribute, 0);
        else if (is(name, tag, ps::kAttrMacJobMac, ps::kTagMacJobMac))
            job.macLabel = stringValue(attribute);
        else if (is(name, tag, ps::kAttrMacJobMarked, ps::kTagMacJobMarked))
            job.marked = ippGetBoolean(attribute, 0) != 0;
    }
    // No separator follows the last group, so its record is added here.
    jobs.append(job);
    return jobs;
}

// Keeps the order of the list and takes held jobs only. WaitingForMarking and WaitingForPrinting
// split these between them without overlap; DerivedFrom disregards marking and is the only filter
// that uses jobId. Any other filter value selects nothing.
JobList CupsClient::filterJobs(const JobList &jobs, int filter, int jobId)
{
    JobList selected;
    for (const JobInfo &job : jobs) {
        if (job.state != printserver::kJobStateHeld)
            continue;
        // A job already marked counts as ready whatever its label, and the label is then not
        // looked at.
        const bool needsMarking =
            !job.marked && printserver::labelNeedsMarking(job.macLabel.toUtf8().toStdString());
        bool take = false;
        switch (filter) {
        case WaitingForMarking:
            take = needsMarking;
            break;
        case WaitingForPrinting:
            take = !needsMarking;
            break;
        case DerivedFrom:
            take = job.originJobId == jobId;
            break;
        default:
            break;
        }
        if (take)
            selected.append(job);
    }
    return selected;
}
