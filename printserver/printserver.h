// The contract with the labelled print server: the operations, attributes,
// value tags, job states and label values that both programs and the
// simulated server share. Defined once so that they cannot drift apart.
#ifndef PRINTSERVER_PRINTSERVER_H
#define PRINTSERVER_PRINTSERVER_H

#include <cups/ipp.h>

#include <cstddef>
#include <string_view>

namespace printserver {

// Operations. The last two are the server's own.
constexpr ipp_op_t kGetJobAttributes = IPP_OP_GET_JOB_ATTRIBUTES;         // 0x0009
constexpr ipp_op_t kGetJobs = IPP_OP_GET_JOBS;                            // 0x000A
constexpr ipp_op_t kGetPrinterAttributes = IPP_OP_GET_PRINTER_ATTRIBUTES; // 0x000B
constexpr ipp_op_t kReleaseJob = IPP_OP_RELEASE_JOB;                      // 0x000D
constexpr ipp_op_t kCancelJob = IPP_OP_CANCEL_JOB;                        // 0x0008
constexpr ipp_op_t kSetJobAttributes = IPP_OP_SET_JOB_ATTRIBUTES;         // 0x0014
constexpr ipp_op_t kAddModifyPrinter = IPP_OP_CUPS_ADD_MODIFY_PRINTER;    // 0x4003
// The server's news of its jobs (RFC 3995, pulled as RFC 3996 says).
constexpr ipp_op_t kCreatePrinterSubscriptions = IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS; // 0x0016
constexpr ipp_op_t kRenewSubscription = IPP_OP_RENEW_SUBSCRIPTION;                    // 0x001A
constexpr ipp_op_t kCancelSubscription = IPP_OP_CANCEL_SUBSCRIPTION;                  // 0x001B
constexpr ipp_op_t kGetNotifications = IPP_OP_GET_NOTIFICATIONS;                      // 0x001C
constexpr ipp_op_t kMacSetJobAttributes = static_cast<ipp_op_t>(0x5000);
constexpr ipp_op_t kMacMarkJob = static_cast<ipp_op_t>(0x5001);

// Standard attributes.
constexpr const char *kAttrRequestingUserName = "requesting-user-name";
constexpr const char *kAttrPrinterUri = "printer-uri";
constexpr const char *kAttrJobUri = "job-uri";
constexpr const char *kAttrJobId = "job-id";
constexpr const char *kAttrRequestedAttributes = "requested-attributes";
constexpr const char *kAttrWhichJobs = "which-jobs";
constexpr const char *kAttrLimit = "limit";
constexpr const char *kAttrFirstJobId = "first-job-id";
constexpr const char *kAttrFirstIndex = "first-index";
constexpr const char *kAttrJobIds = "job-ids";
constexpr const char *kAttrPurgeJob = "purge-job";
constexpr const char *kAttrJobName = "job-name";
constexpr const char *kAttrCopies = "copies";
constexpr const char *kAttrJobKOctets = "job-k-octets";
constexpr const char *kAttrJobState = "job-state";
constexpr const char *kAttrJobOriginatingUserName = "job-originating-user-name";
constexpr const char *kAttrJobPrinterUri = "job-printer-uri";
constexpr const char *kAttrJobPriority = "job-priority";

// Subscription and event attributes.
constexpr const char *kAttrNotifyPullMethod = "notify-pull-method";
constexpr const char *kAttrNotifyEvents = "notify-events";
constexpr const char *kAttrNotifyLeaseDuration = "notify-lease-duration";
constexpr const char *kAttrNotifySubscriptionId = "notify-subscription-id";
constexpr const char *kAttrNotifySubscriptionIds = "notify-subscription-ids";
constexpr const char *kAttrNotifySequenceNumber = "notify-sequence-number";
constexpr const char *kAttrNotifySequenceNumbers = "notify-sequence-numbers";
constexpr const char *kAttrNotifySubscribedEvent = "notify-subscribed-event";
constexpr const char *kAttrNotifyJobId = "notify-job-id";

// The one pull method both sides speak, and the events of jobs that may
// start or end a job's wait.
constexpr const char *kPullMethodIppget = "ippget";
constexpr const char *kJobEvents[] = {
    "job-created",
    "job-state-changed",
    "job-config-changed",
    "job-completed",
};
constexpr std::size_t kJobEventCount = sizeof(kJobEvents) / sizeof(kJobEvents[0]);

// The server's own job attributes.
constexpr const char *kAttrMacJobMac = "mac-job-mac";
constexpr const char *kAttrMacJobMarked = "mac-job-marked";
constexpr const char *kAttrMacJobOrigin = "mac-job-origin";
constexpr const char *kAttrMacInvNum = "mac-inv-num";
constexpr const char *kAttrMacOwnerPhone = "mac-owner-phone";
constexpr const char *kAttrMacWorkplaceId = "mac-workplace-id";
constexpr const char *kAttrMacDistribution = "mac-distribution";

// The four accounting values that a job must hold before it is marked, in
// the order the console asks for them.
constexpr const char *kMarkingValueAttributes[] = {kAttrMacInvNum, kAttrMacOwnerPhone,
                                                   kAttrMacWorkplaceId, kAttrMacDistribution};

// Options that begin with this prefix go to MAC-Set-Job-Attributes.
constexpr std::string_view kMacPrefix = "mac-";

// Value tags under which the attributes travel.
constexpr ipp_tag_t kTagJobId = IPP_TAG_INTEGER;
constexpr ipp_tag_t kTagJobKOctets = IPP_TAG_INTEGER;
constexpr ipp_tag_t kTagCopies = IPP_TAG_INTEGER;
constexpr ipp_tag_t kTagJobState = IPP_TAG_ENUM;
constexpr ipp_tag_t kTagJobName = IPP_TAG_NAME;
constexpr ipp_tag_t kTagJobOriginatingUserName = IPP_TAG_NAME;
constexpr ipp_tag_t kTagMacJobMac = IPP_TAG_TEXTLANG;
constexpr ipp_tag_t kTagMacJobMarked = IPP_TAG_BOOLEAN;
constexpr ipp_tag_t kTagMacJobOrigin = IPP_TAG_INTEGER;
constexpr ipp_tag_t kTagMacValue = IPP_TAG_TEXT; // the four marking values

// Whether the values under the tag are texts, as ippGetString reads them:
// text and name with and without language, and the tags from text to
// mimeMediaType (keyword, uri, charset, naturalLanguage, ...).
constexpr bool carriesText(ipp_tag_t tag)
{
    return tag == IPP_TAG_TEXTLANG || tag == IPP_TAG_NAMELANG ||
           (tag >= IPP_TAG_TEXT && tag <= IPP_TAG_MIMETYPE);
}

// Job states the programs act on (RFC 8011 numbering).
constexpr int kJobStatePending = IPP_JSTATE_PENDING; // 3
constexpr int kJobStateHeld = IPP_JSTATE_HELD;       // 4

// What both programs ask for when they read jobs, in this order.
constexpr const char *kRequestedJobAttributes[] = {
    kAttrCopies,
    kAttrJobId,
    kAttrJobKOctets,
    kAttrJobName,
    kAttrJobOriginatingUserName,
    kAttrJobPrinterUri,
    kAttrJobPriority,
    kAttrJobState,
    kAttrMacJobMac,
    kAttrMacJobMarked,
    kAttrMacJobOrigin,
};
constexpr std::size_t kRequestedJobAttributeCount =
    sizeof(kRequestedJobAttributes) / sizeof(kRequestedJobAttributes[0]);

// Job requests are posted here, printer requests to "/".
constexpr const char *kJobsResource = "/jobs";
constexpr const char *kRootResource = "/";

// Labels that stand for "no label": such a job needs no marking.
constexpr std::string_view kUnlabelledShort = "0:0";
constexpr std::string_view kUnlabelledLong = "0:0:0x0:0x0!:";

// True when a held, unmarked job with this label must be marked before it
// may print. Whole-string and case-sensitive; a null label is empty.
bool labelNeedsMarking(std::string_view label);
bool labelNeedsMarking(const char *label);

} // namespace printserver

#endif
