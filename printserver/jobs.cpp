/*
 * Classifies what the server reports about a job. An attribute's name and value tag are looked up
 * together in one constant table that gives the field to fill. A job's state, mark and label then
 * decide where it waits, with the label judged by labelNeedsMarking. No function keeps state
 * between calls, so they can be called in any order.
 */
#include <printserver/jobs.h>

#include <cstring>

namespace printserver {

namespace {

struct JobAttribute
{
    const char *name;
    ipp_tag_t tag;
    JobField field;
};

// The four marking values share one tag, so only their names tell them apart.
constexpr JobAttribute kJobAttributes[] = {
    {kAttrJobId, kTagJobId, JobField::Id},
    {kAttrJobKOctets, kTagJobKOctets, JobField::KOctets},
    {kAttrJobState, kTagJobState, JobField::State},
    {kAttrCopies, kTagCopies, JobField::Copies},
    {kAttrJobName, kTagJobName, JobField::Name},
    // A name with its language is still the job's name.
    {kAttrJobName, IPP_TAG_NAMELANG, JobField::Name},
    {kAttrJobOriginatingUserName, kTagJobOriginatingUserName, JobField::OriginatingUserName},
    {kAttrMacJobMac, kTagMacJobMac, JobField::MacJobMac},
    {kAttrMacJobMarked, kTagMacJobMarked, JobField::MacJobMarked},
    {kAttrMacJobOrigin, kTagMacJobOrigin, JobField::MacJobOrigin},
    {kAttrMacInvNum, kTagMacValue, JobField::MacInvNum},
    {kAttrMacOwnerPhone, kTagMacValue, JobField::MacOwnerPhone},
    {kAttrMacWorkplaceId, kTagMacValue, JobField::MacWorkplaceId},
    {kAttrMacDistribution, kTagMacValue, JobField::MacDistribution},
};

} // namespace

JobField jobField(const char *name, ipp_tag_t tag)
{
    if (name == nullptr)
        return JobField::None;
    // Both comparisons are exact: "JOB-ID" under the integer tag matches no row and ends as None.
    for (const JobAttribute &attribute : kJobAttributes)
        if (attribute.tag == tag && std::strcmp(attribute.name, name) == 0)
            return attribute.field;
    return JobField::None;
}

JobWait heldJobWait(int state, bool marked, std::string_view label)
{
    if (state != kJobStateHeld)
        return JobWait::None;
    // A held job labelled "SECRET:1" moves from Marking to Printing once it is marked; one
    // labelled "0:0" is Printing either way.
    return !marked && labelNeedsMarking(label) ? JobWait::Marking : JobWait::Printing;
}

JobWait heldJobWait(int state, bool marked, const char *label)
{
    // A string_view must not be built from a null pointer, so null becomes the empty text first.
    return heldJobWait(state, marked, std::string_view(label != nullptr ? label : ""));
}

bool derivedFrom(int state, int originJobId, int markedJobId)
{
    return state == kJobStateHeld && originJobId == markedJobId;
}

} // namespace printserver
