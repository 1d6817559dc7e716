// The IPP operations; see operations.h. Statuses and messages follow the
// CUPS 2.4 scheduler (scheduler/ipp.c) wherever the contract touches them.
#include "operations.h"

#include "cupsd_model.h"
#include <printserver/printserver.h>

#include <cups/cups.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>
#include <utility>

namespace simserver {

namespace {

// Carries out one IPP request against the job store and the subscriptions and builds its response.
// carryOut puts the state of the request into a Call, lets checkRequest test it and fill in the
// target URI, and passes the Call to one handler. A handler typically finds its job or printer,
// asks mayActOn, changes the store, sets changed and posts an event through notify. Failures go
// into the response by Call::fail, while a missing right is reported apart as an HTTP status in
// refused. Neither stops a handler, which must return by itself.
constexpr int kLastActiveState = IPP_JSTATE_STOPPED; // 6: not completed

// cupsd's event bits (see subscriptions.cpp).
constexpr unsigned kJobStateChanged = 0x0400;
// Each event is one bit, so a subscription can hold several in one mask: created and completed
// together are 0x0800 | 0x1000 = 0x1800.
constexpr unsigned kJobCreated = 0x0800;
// Stands for every way a job can end: notifyState picks it for canceled (7) and aborted (8) as
// well as completed (9).
constexpr unsigned kJobCompleted = 0x1000;
constexpr unsigned kJobConfigChanged = 0x4000;
// Seconds, so 24 hours. Used when a printer subscription is created or renewed without
// notify-lease-duration; a job's subscription gets lease 0 instead.
constexpr int kDefaultLease = 86400; // cupsd's DefaultLeaseDuration
constexpr int kGetInterval = 60;     // the notify-get-interval cupsd suggests

// Attributes that Set-Job-Attributes may not change (as cupsd).
const char *const kReadOnlyJobAttributes[] = {"attributes-charset",
                                              "attributes-natural-language",
                                              "job-detailed-status-messages",
                                              "job-document-access-errors",
                                              "job-id",
                                              "job-impressions-completed",
                                              "job-k-octets",
                                              "job-originating-host-name",
                                              "job-originating-user-name",
                                              "job-pages-completed",
                                              "job-printer-up-time",
                                              "job-printer-uri",
                                              "job-sheets",
                                              "job-state-message",
                                              "job-state-reasons",
                                              "job-uri",
                                              "number-of-documents",
                                              "number-of-intervening-jobs",
                                              "output-device-assigned",
                                              "job-k-octets-completed",
                                              "job-media-sheets-completed"};

// Tests the name prefixes first, then the exact list; the comparison is case-sensitive.
// "document-format-supplied" is caught by the prefix "document-format" though the list does not
// have it. Set-Job-Attributes answers such a name with an error, while createJob just leaves the
// attribute out of the new job.
bool isReadOnlyJobAttribute(const char *name)
{
    // cupsd also refuses whole families by their beginning.
    for (const char *prefix :
         {"date-time-at-", "time-at-", "document-compression", "document-format"}) {
        if (!std::strncmp(name, prefix, std::strlen(prefix)))
            return true;
    }
    return std::any_of(std::begin(kReadOnlyJobAttributes), std::end(kReadOnlyJobAttributes),
                       [name](const char *readOnly) { return !std::strcmp(name, readOnly); });
}

// Replaces the first "%s" and no other; a text without one comes back unchanged. The value is
// inserted as plain text, so a percent sign sent by a client has no meaning here. format("Job #%s
// is not held.", "17") gives "Job #17 is not held."
std::string format(const char *text, const std::string &value)
{
    std::string out = text;
    const auto at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, value);
    return out;
}

// The number goes in as text, so the message must contain "%s" and not "%d".
std::string jobMessage(const char *text, int id)
{
    return format(text, std::to_string(id));
}

// Can be called more than once for a response: the earlier status-message is removed first, so the
// last status and message stand and the attribute does not appear twice. An empty message leaves
// the response without one.
void setStatus(ipp_t *response, ipp_status_t status, const std::string &message)
{
    ippSetStatusCode(response, status);
    deleteAttributes(response, "status-message");
    if (!message.empty())
        ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr,
                     message.c_str());
}

// The resource part of a URI ("/jobs/17"), or empty.
std::string resourceOf(const char *uri)
{
    // HTTP_URI_CODING_ALL undoes percent escapes, so "/printers/My%20Queue" is returned as
    // "/printers/My Queue". Only results below HTTP_URI_STATUS_OK are errors, a part too long for
    // its buffer among them; the values above it are warnings, and such a URI is still used.
    char scheme[256], userpass[256], host[256], resource[1024];
    int port = 0;
    if (!uri || httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof(scheme), userpass,
                                sizeof(userpass), host, sizeof(host), &port, resource,
                                sizeof(resource)) < HTTP_URI_STATUS_OK)
        return std::string();
    return resource;
}

bool startsWith(const std::string &text, const char *prefix)
{
    // Starting the backward search at position 0 leaves that as the only place a match can be
    // found, so the rest of the text is not scanned.
    return text.rfind(prefix, 0) == 0;
}

// An array rather than a pointer, so that sizeof gives its length: 11 with the terminator, hence
// the 10 characters that printerName cuts off.
constexpr char kPrinterPrefix[] = "/printers/";

// The queue a resource "/printers/NAME" names; empty for any other resource.
std::string printerName(const std::string &resource)
{
    // "/printers/label" gives "label". "/printers/" also gives an empty name, so an empty result
    // does not tell the two cases apart.
    return startsWith(resource, kPrinterPrefix) ? resource.substr(sizeof(kPrinterPrefix) - 1)
                                                : std::string();
}

// The names that requested-attributes asks for, with the groups ("all",
// "job-template", "printer-description", ...) as libcups and cupsd read them.
class Requested
{
public:
    // There are three outcomes. Without requested-attributes, the defaults decide, and an empty
    // list of defaults means everything. With it, libcups turns the names and groups into an
    // array, and a null array means everything. The presence test comes first because a null array
    // alone would not show whether the client had asked at all.
    Requested(ipp_t *request, std::initializer_list<const char *> defaults)
    {
        if (!ippFindAttribute(request, printserver::kAttrRequestedAttributes, IPP_TAG_ZERO)) {
            all_ = defaults.size() == 0;
            defaults_.assign(defaults.begin(), defaults.end());
            return;
        }
        names_ = ippCreateRequestedArray(request);
        all_ = names_ == nullptr;
    }
    ~Requested()
    {
        // names_ stays null when the defaults apply or everything is wanted; cupsArrayDelete
        // accepts null.
        cupsArrayDelete(names_);
    }
    // A copy would delete the same array a second time.
    Requested(const Requested &) = delete;
    Requested &operator=(const Requested &) = delete;

    bool all() const
    {
        return all_;
    }
    // Whether every name asked for is one of these; true when none was asked.
    bool onlyAmong(std::initializer_list<const char *> names) const
    {
        // A null array also stands for "all", so a request for everything counts as "only among"
        // as well. getJobs relies on this: "all" does not bring the history limit into play.
        if (!names_)
            return true;
        for (auto *name = static_cast<const char *>(cupsArrayFirst(names_)); name;
             name = static_cast<const char *>(cupsArrayNext(names_))) {
            if (std::none_of(names.begin(), names.end(),
                             [name](const char *known) { return !std::strcmp(known, name); }))
                return false;
        }
        return true;
    }
    // Answers for one attribute name. Attributes without a name, such as the separators between
    // groups, are not wanted even when everything is. The defaults are looked at only when the
    // request had no requested-attributes.
    bool wants(const char *name) const
    {
        if (!name)
            return false;
        if (all_)
            return true;
        if (names_) {
            // As cupsd: "printer-defaults" names every printer default.
            const std::size_t length = std::strlen(name);
            // "-default" has 8 characters, and the length must be greater, so at least one
            // character has to precede it. "media-default" (13) is compared from position 5.
            if (length > 8 && !std::strcmp(name + length - 8, "-default") &&
                cupsArrayFind(names_, const_cast<char *>("printer-defaults")))
                return true;
            return cupsArrayFind(names_, const_cast<char *>(name)) != nullptr;
        }
        for (const char *wanted : defaults_) {
            if (!std::strcmp(wanted, name))
                return true;
        }
        return false;
    }

private:
    bool all_ = false;
    cups_array_t *names_ = nullptr; // points into the request
    // Holds the pointers and not the text, so the names passed to the constructor must outlive the
    // object; the callers pass constants.
    std::vector<const char *> defaults_;
};

// Copies the requested attributes of a job; without showPrivate, not those
// that cupsd's policy keeps private.
void copyJob(ipp_t *response, ipp_t *source, const Requested &requested, bool showPrivate)
{
    // The place of the loop is kept inside source, so nothing in the body may search source or
    // start another loop over it.
    for (ipp_attribute_t *attr = ippFirstAttribute(source); attr; attr = ippNextAttribute(source)) {
        const char *name = ippGetName(attr);
        // A private name is left out even when the client asked for it by name, and the response
        // does not say so.
        if (requested.wants(name) && (showPrivate || !isPrivateJobAttribute(name)))
            copyAttribute(response, attr, IPP_TAG_ZERO, nullptr);
    }
}

// Replaces (or, for delete-attribute, removes) the attribute of that name.
void storeAttribute(AttributeSet &target, ipp_attribute_t *attr, ipp_tag_t group)
{
    // Removing first serves both cases: for delete-attribute that is the whole work, and otherwise
    // the set does not end up with two attributes of one name. attr belongs to the request, so
    // clearing the target leaves it intact.
    deleteAttributes(target.get(), ippGetName(attr));
    if (ippGetValueTag(attr) == IPP_TAG_DELETEATTR)
        return;
    // The target's own string arena is passed because the attribute must outlive the request; with
    // null, as in createJob, the strings are shared with the source.
    copyAttribute(target.get(), attr, group, target.strings.get());
}

// The same ending that Requested::wants tests; storePrinterAttribute uses it to group the
// defaults.
bool isDefault(const char *name)
{
    const std::size_t length = std::strlen(name);
    return length > 8 && !std::strcmp(name + length - 8, "-default");
}

// Stores a printer attribute where cupsd lists it: in the place of the one
// it replaces, and a default that was not there before the others, where
// cupsd lists the defaults an administrator set. delete-attribute removes it.
void storePrinterAttribute(AttributeSet &printer, ipp_attribute_t *attr)
{
    // Builds the whole set anew, because the position of the attribute matters and not only its
    // value. The old attributes are copied in their order, and the new one is put in at the first
    // place that suits it. The loop keeps its place in the old set, so present is found out
    // beforehand.
    const char *name = ippGetName(attr);
    const bool remove = ippGetValueTag(attr) == IPP_TAG_DELETEATTR;
    const bool present = ippFindAttribute(printer.get(), name, IPP_TAG_ZERO) != nullptr;
    AttributeSet rebuilt;
    // The arena moves to the new set at once, so the strings of old and new attributes live in one
    // place. Until the two assignments at the end, the printer has no arena, so no return may be
    // added in between.
    rebuilt.strings = std::move(printer.strings);
    // For delete-attribute the value counts as placed from the start. Nothing is inserted, and the
    // old attribute disappears because the loop does not copy one of the same name.
    bool placed = remove;
    for (ipp_attribute_t *old = ippFirstAttribute(printer.get()); old;
         old = ippNextAttribute(printer.get())) {
        const char *oldName = ippGetName(old);
        const bool same = oldName && !std::strcmp(oldName, name);
        // With media-default and sides-default present, a new copies-default goes in before
        // media-default, the first default found. An attribute already there takes its old place,
        // whether it is a default or not.
        if (!placed && (same || (!present && isDefault(name) && oldName && isDefault(oldName)))) {
            copyAttribute(rebuilt.get(), attr, IPP_TAG_PRINTER, rebuilt.strings.get());
            placed = true;
        }
        if (!same)
            copyAttribute(rebuilt.get(), old, IPP_TAG_ZERO, rebuilt.strings.get());
    }
    // Reached by a new attribute that is not a default, or by a default where the printer has none
    // yet: it goes to the end.
    if (!placed)
        copyAttribute(rebuilt.get(), attr, IPP_TAG_PRINTER, rebuilt.strings.get());
    // The old set is released here, so a pointer to one of the printer's attributes taken before
    // the call is no longer valid.
    printer.ipp = std::move(rebuilt.ipp);
    printer.strings = std::move(rebuilt.strings);
}

// As cupsd: a stopped printer has the reason "paused", one set idle loses it.
void setPausedReason(AttributeSet &printer, bool paused)
{
    // Drops "paused" and "none", keeps the other reasons, and adds what the new state calls for.
    // On stopping, "none" becomes "paused". On setting idle, "media-low, paused" becomes
    // "media-low", and "paused" alone becomes "none", because the list must not be empty.
    ipp_attribute_t *reasons =
        ippFindAttribute(printer.get(), "printer-state-reasons", IPP_TAG_ZERO);
    std::vector<std::string> kept;
    for (int i = 0; reasons && i < ippGetCount(reasons); ++i) {
        const char *reason = ippGetString(reasons, i, nullptr);
        if (reason && std::strcmp(reason, "paused") && std::strcmp(reason, "none"))
            kept.emplace_back(reason);
    }
    if (paused)
        kept.emplace_back("paused");
    if (kept.empty())
        kept.emplace_back("none");
    std::vector<const char *> values;
    // The attribute is added with IPP_TAG_CUPS_CONST, which makes libcups store the pointer
    // instead of a copy. The text must therefore live in the printer's arena and not in the local
    // vector kept.
    for (const std::string &reason : kept)
        values.push_back(printer.strings->keep(reason.c_str()));
    // Keeps its place among the printer's attributes.
    if (reasons && ippGetValueTag(reasons) == IPP_TAG_KEYWORD) {
        const int before = ippGetCount(reasons);
        // Writing at the index just past the last value appends one, and the attribute may move in
        // memory as it grows, which is why reasons is passed by address and updated. Surplus
        // values are cut off afterwards; at least one is left, as kept is not empty.
        for (std::size_t i = 0; i < values.size(); ++i)
            ippSetString(printer.get(), &reasons, static_cast<int>(i), values[i]);
        const int now = static_cast<int>(values.size());
        if (before > now)
            ippDeleteValues(printer.get(), &reasons, now, before - now);
    } else {
        // Taken when the attribute is missing or holds something other than keywords, where its
        // values cannot be overwritten in place.
        deleteAttributes(printer.get(), "printer-state-reasons");
        ippAddStrings(printer.get(), IPP_TAG_PRINTER,
                      static_cast<ipp_tag_t>(IPP_TAG_KEYWORD | IPP_TAG_CUPS_CONST),
                      "printer-state-reasons", static_cast<int>(values.size()), nullptr,
                      values.data());
    }
}

void reportUnsupported(ipp_t *response, ipp_attribute_t *attr)
{
    // The attribute keeps its name and value under the unsupported group, so the client can see
    // what was refused.
    copyAttribute(response, attr, IPP_TAG_UNSUPPORTED_GROUP, nullptr);
}

// Gives an empty string for a job without an owner. Callers that compare it with a user must rule
// out an empty user first, or a nameless request would own such a job.
std::string jobOwner(const Job &job)
{
    ipp_attribute_t *owner = ippFindAttribute(
        job.attributes.get(), printserver::kAttrJobOriginatingUserName, IPP_TAG_ZERO);
    const char *name = owner ? ippGetString(owner, 0, nullptr) : nullptr;
    return name ? name : "";
}

// Only a boolean counts. An attribute of that name with another type is treated as missing and
// gives the fallback, which is true for purge-jobs and false for my-jobs.
bool isTrue(ipp_t *request, const char *name, bool fallback)
{
    ipp_attribute_t *attr = ippFindAttribute(request, name, IPP_TAG_BOOLEAN);
    return attr ? ippGetBoolean(attr, 0) != 0 : fallback;
}

// which-jobs keyword -> does a job in that state match? Empty: unknown keyword.
bool whichJobsMatches(const std::string &which, int state, bool *known)
{
    *known = true;
    // The comparisons rest on the IPP numbering: 3 pending, 4 held, 5 processing, 6 stopped, 7
    // canceled, 8 aborted, 9 completed. "completed" thus takes in canceled and aborted jobs. A job
    // without a usable state has 0 and falls under "not-completed".
    if (which == "not-completed")
        return state <= kLastActiveState;
    if (which == "completed")
        return state >= IPP_JSTATE_CANCELED;
    if (which == "all")
        return true;
    if (which == "aborted")
        return state == IPP_JSTATE_ABORTED;
    if (which == "canceled")
        return state == IPP_JSTATE_CANCELED;
    if (which == "pending")
        return state == IPP_JSTATE_PENDING;
    if (which == "pending-held")
        return state == IPP_JSTATE_HELD;
    if (which == "processing")
        return state == IPP_JSTATE_PROCESSING;
    if (which == "processing-stopped")
        return state == IPP_JSTATE_STOPPED;
    *known = false;
    return false;
}

// A job-hold-until that cupsd takes: one keyword or name, valid in its
// syntax (so "23:59" only as a name).
bool isHoldUntil(ipp_attribute_t *attr)
{
    // holdJob and setJobAttributes use this test; createJob does not, as it takes more forms of
    // the value.
    const ipp_tag_t tag = ippGetValueTag(attr);
    return (tag == IPP_TAG_KEYWORD || tag == IPP_TAG_NAME || tag == IPP_TAG_NAMELANG) &&
           ippGetCount(attr) == 1 && ippValidateAttribute(attr);
}

} // namespace

// Makes a response without a Call, for use even where there is no request: a null one gives
// version 2.0 and request-id 0.
IppPtr statusResponse(ipp_t *request, ipp_status_t status, const std::string &message)
{
    IppPtr response(ippNew());
    int minor = 0;
    const int major = request ? ippGetVersion(request, &minor) : 0;
    // The client's version is echoed only if its major number is 1 or 2. A request of version 3.0
    // is answered as 2.0, since a reply should not claim a version the server does not speak.
    if (major == 1 || major == 2)
        ippSetVersion(response.get(), major, minor);
    else
        ippSetVersion(response.get(), 2, 0);
    ippSetRequestId(response.get(), request ? ippGetRequestId(request) : 0);
    // IPP requires the charset and then the language as the first two attributes of a message, so
    // both are added before the status-message.
    ippAddString(response.get(), IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
                 "utf-8");
    ippAddString(response.get(), IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language",
                 nullptr, "en");
    setStatus(response.get(), status, message);
    return response;
}

// The state of one request, shared by carryOut, the checks and the handler, and gone when carryOut
// returns. checkRequest fills uri and resource, so they mean nothing before it has run.
struct Operations::Call
{
    // Not owned; the caller of carryOut keeps it alive. uri points into it.
    ipp_t *request = nullptr;
    IppPtr response;
    std::string user;               // authenticated user, or empty
    ipp_attribute_t *uri = nullptr; // printer-uri, else job-uri
    std::string resource;           // of that URI
    // Set by a handler once it has altered a job or printer, and handed to the caller of carryOut.
    // It may be true although the status is an error, because Set-Job-Attributes keeps what it did
    // before a refusal.
    bool changed = false;
    // HTTP_STATUS_OK means not refused. With any other value the IPP status may still be
    // successful, so the caller has to look at this one as well.
    http_status_t refused = HTTP_STATUS_OK;
    // Size of the document sent with the request. The content itself does not reach this code;
    // only job-k-octets is worked out from the size.
    long long documentBytes = 0;

    // False for a job-uri and also when the request had no URI. If true, the job must be named by
    // job-id.
    bool byPrinterUri() const
    {
        return uri && !std::strcmp(ippGetName(uri), printserver::kAttrPrinterUri);
    }
    // Only records the failure, replacing an earlier one; the handler has to return by itself if
    // it should stop.
    void fail(ipp_status_t status, const std::string &message)
    {
        setStatus(response.get(), status, message);
    }
    // Lets a handler that goes on after a failure see that an earlier attribute was refused.
    ipp_status_t status() const
    {
        return ippGetStatusCode(response.get());
    }
    std::string requester; // see requestingUser()
    // The user the request acts for: authenticated, else requesting-user-name.
    // Read once: a search of the request would move the place of a loop
    // over its attributes.
    const std::string &requestingUser() const
    {
        return requester;
    }
};

// Runs one request from start to end: work out the user, expire old subscriptions, check the
// request, call the handler for its operation, and give back the response with the two results
// that do not fit in it. A failed check skips the handler but still returns a full response.
IppPtr Operations::carryOut(ipp_t *request, const std::string &user, long long documentBytes,
                            bool *changed, http_status_t *httpStatus)
{
    // Clears the counts of the last listing, so that they do not seem to belong to a request that
    // examines no jobs.
    examined_ = Examined();
    Call call;
    call.request = request;
    call.user = user;
    call.documentBytes = documentBytes;
    // An authenticated name wins; the name the client merely states is read only without one. It
    // stays empty if neither exists, and the handlers decide whether that is refused or becomes
    // "anonymous".
    call.requester = user;
    if (call.requester.empty()) {
        ipp_attribute_t *name =
            ippFindAttribute(request, printserver::kAttrRequestingUserName, IPP_TAG_NAME);
        const char *text = name ? ippGetString(name, 0, nullptr) : nullptr;
        call.requester = text ? text : "";
    }
    // Done before the handler runs, so that it works with the subscriptions as they stand now. The
    // function passed in lets the expiry look up the job of a subscription by its number.
    subscriptions_.expire(std::time(nullptr), [this](int id) { return store_.findJob(id); });
    // Only a listing leaves every job as it was.
    if (ippGetOperation(request) != IPP_OP_GET_JOBS)
        store_.orderMayHaveChanged();
    // ippNewResponse takes the version, the request-id, the charset and the language over from the
    // request. The status starts as successful, so a handler with nothing to report need not set
    // one.
    call.response.reset(ippNewResponse(request));
    ippSetStatusCode(call.response.get(), IPP_STATUS_OK);
    if (checkRequest(call)) {
        // Switching on an int lets the two operation codes defined by printserver stand beside the
        // enumerators of libcups.
        switch (static_cast<int>(ippGetOperation(request))) {
        case IPP_OP_GET_JOBS:
            getJobs(call);
            break;
        case IPP_OP_GET_JOB_ATTRIBUTES:
            getJobAttributes(call);
            break;
        case IPP_OP_GET_PRINTER_ATTRIBUTES:
            getPrinterAttributes(call);
            break;
        case IPP_OP_CUPS_GET_DEFAULT:
            getDefault(call);
            break;
        case IPP_OP_CUPS_GET_PRINTERS:
            getPrinters(call);
            break;
        case IPP_OP_CUPS_GET_CLASSES:
            break; // no classes: successful-ok without groups, as cupsd
        case IPP_OP_RELEASE_JOB:
            releaseJob(call);
            break;
        case IPP_OP_HOLD_JOB:
            holdJob(call);
            break;
        case IPP_OP_RESTART_JOB:
            restartJob(call);
            break;
        case IPP_OP_VALIDATE_JOB:
            validateJob(call);
            break;
        case IPP_OP_PRINT_JOB:
            createJob(call, true);
            break;
        case IPP_OP_CREATE_JOB:
            createJob(call, false);
            break;
        case IPP_OP_SEND_DOCUMENT:
            sendDocument(call);
            break;
        case IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS:
        case IPP_OP_CREATE_JOB_SUBSCRIPTIONS:
            createSubscriptions(call);
            break;
        case IPP_OP_GET_SUBSCRIPTIONS:
            getSubscriptions(call);
            break;
        case IPP_OP_GET_SUBSCRIPTION_ATTRIBUTES:
            getSubscriptionAttributes(call);
            break;
        case IPP_OP_RENEW_SUBSCRIPTION:
            renewSubscription(call);
            break;
        case IPP_OP_CANCEL_SUBSCRIPTION:
            cancelSubscription(call);
            break;
        case IPP_OP_GET_NOTIFICATIONS:
            getNotifications(call);
            break;
        case IPP_OP_CANCEL_JOB:
            cancelJob(call);
            break;
        case IPP_OP_PURGE_JOBS:
            purgeJobs(call);
            break;
        case IPP_OP_SET_JOB_ATTRIBUTES:
            setJobAttributes(call);
            break;
        case IPP_OP_CUPS_ADD_MODIFY_PRINTER:
            addModifyPrinter(call);
            break;
        case printserver::kMacSetJobAttributes:
            macSetJobAttributes(call);
            break;
        case printserver::kMacMarkJob:
            macMarkJob(call);
            break;
        default:
            // An unknown operation gets this answer only after checkRequest has passed; a
            // malformed request is reported as such first.
            call.fail(IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED,
                      format("%s not supported.", operationName(ippGetOperation(request))));
            break;
        }
    }
    *changed = call.changed;
    *httpStatus = call.refused;
    // A return moves a local variable by itself but not a member of one, hence the explicit move.
    return std::move(call.response);
}

// The checks cupsd makes of every request before it looks at the operation.
bool Operations::checkRequest(Call &call)
{
    // The first failed check decides the answer, so the order of the checks is visible to clients.
    // On the way it stores the target URI and its resource in the Call, which the handlers depend
    // on.
    ipp_t *request = call.request;
    int minor = 0;
    const int major = ippGetVersion(request, &minor);
    if (major < 1 || major > 2) {
        call.fail(IPP_STATUS_ERROR_VERSION_NOT_SUPPORTED, "Bad request version number " +
                                                              std::to_string(major) + "." +
                                                              std::to_string(minor) + ".");
        return false;
    }
    if (ippGetRequestId(request) <= 0) {
        call.fail(IPP_STATUS_ERROR_BAD_REQUEST,
                  "Bad request-id " + std::to_string(ippGetRequestId(request)) + ".");
        return false;
    }
    ipp_attribute_t *first = ippFirstAttribute(request);
    if (!first) {
        call.fail(IPP_STATUS_ERROR_BAD_REQUEST, "No attributes in request.");
        return false;
    }
    // Group tags may stay equal or rise but not fall: a job group (2) after a printer group (4) is
    // refused. A separator has tag 0, is let through and resets the comparison, so several groups
    // of one kind can follow each other with separators between them.
    ipp_tag_t group = ippGetGroupTag(first);
    for (ipp_attribute_t *attr = first; attr; attr = ippNextAttribute(request)) {
        const ipp_tag_t tag = ippGetGroupTag(attr);
        if (tag < group && tag != IPP_TAG_ZERO) {
            call.fail(IPP_STATUS_ERROR_BAD_REQUEST, "Attribute groups are out of order.");
            return false;
        }
        group = tag;
    }
    // The attribute must match in name, value type and group and hold exactly one value; a null
    // attribute simply fails.
    const auto isOperationAttribute = [](ipp_attribute_t *attr, const char *name, ipp_tag_t tag) {
        return attr && ippGetName(attr) && !std::strcmp(ippGetName(attr), name) &&
               ippGetValueTag(attr) == tag && ippGetGroupTag(attr) == IPP_TAG_OPERATION &&
               ippGetCount(attr) == 1;
    };
    // ippFirstAttribute goes back to the start after the loop above, so these are the first and
    // second attributes of the request. The position is part of the check: with the two swapped,
    // both count as missing.
    ipp_attribute_t *charset = ippFirstAttribute(request);
    ipp_attribute_t *language = ippNextAttribute(request);
    const bool haveCharset = isOperationAttribute(charset, "attributes-charset", IPP_TAG_CHARSET);
    const bool haveLanguage =
        isOperationAttribute(language, "attributes-natural-language", IPP_TAG_LANGUAGE);

    // printer-uri wins if both are sent, and byPrinterUri then makes findTargetJob ask for a
    // job-id.
    call.uri = ippFindAttribute(request, printserver::kAttrPrinterUri, IPP_TAG_URI);
    if (!call.uri)
        call.uri = ippFindAttribute(request, printserver::kAttrJobUri, IPP_TAG_URI);
    // A URI that cannot be split leaves the resource empty. The request still passes here, and the
    // handler then finds no printer or job by it.
    if (call.uri)
        call.resource = resourceOf(ippGetString(call.uri, 0, nullptr));
    const int op = ippGetOperation(request);
    // These operations concern the whole server and so have no target. CUPS-Get-Devices and
    // CUPS-Get-PPDs pass this test too but end as not supported in carryOut.
    const bool needsUri = op != IPP_OP_CUPS_GET_DEFAULT && op != IPP_OP_CUPS_GET_PRINTERS &&
                          op != IPP_OP_CUPS_GET_CLASSES && op != IPP_OP_CUPS_GET_DEVICES &&
                          op != IPP_OP_CUPS_GET_PPDS;

    // An unknown character set is reported before missing attributes are, so a request with both
    // faults gets the charset error. The names are compared without regard to case.
    if (haveCharset) {
        const char *value = ippGetString(charset, 0, nullptr);
        if (!value || (strcasecmp(value, "us-ascii") && strcasecmp(value, "utf-8"))) {
            call.fail(IPP_STATUS_ERROR_CHARSET,
                      format("Unsupported character set \"%s\".", value ? value : ""));
            return false;
        }
    }
    if (!haveCharset || !haveLanguage || (!call.uri && needsUri)) {
        call.fail(IPP_STATUS_ERROR_BAD_REQUEST, "Missing required attributes.");
        return false;
    }
    return true;
}

// The job named by job-uri, or by printer-uri with job-id (as cupsd).
bool Operations::findTargetJob(Call &call, Job **job)
{
    // When this returns false the failure is already in the response, so callers only return. No
    // rights are checked here.
    int id = 0;
    if (call.byPrinterUri()) {
        ipp_attribute_t *jobId =
            ippFindAttribute(call.request, printserver::kAttrJobId, IPP_TAG_INTEGER);
        if (!jobId) {
            call.fail(IPP_STATUS_ERROR_BAD_REQUEST, "Got a printer-uri attribute but no job-id.");
            return false;
        }
        id = ippGetInteger(jobId, 0);
    } else {
        if (!startsWith(call.resource, "/jobs/")) {
            call.fail(IPP_STATUS_ERROR_BAD_REQUEST,
                      format("Bad job-uri \"%s\".", ippGetString(call.uri, 0, nullptr)));
            return false;
        }
        // The number starts after the 6 characters of "/jobs/": "/jobs/17" gives 17. Text that is
        // not a number gives 0 and is looked up like any other number.
        id = std::atoi(call.resource.c_str() + 6);
    }
    *job = store_.findJob(id);
    if (!*job) {
        call.fail(IPP_STATUS_ERROR_NOT_FOUND, jobMessage("Job #%s does not exist.", id));
        return false;
    }
    return true;
}

// The printer a resource "/printers/NAME" names, or nullptr.
Printer *Operations::printerAt(const std::string &resource)
{
    // Null means either that the resource names no printer or that the printer does not exist.
    // purgeJobs, which must tell these apart, looks at the resource again.
    return startsWith(resource, kPrinterPrefix) ? store_.findPrinter(printerName(resource))
                                                : nullptr;
}

// The owner or an administrator (cupsd's default policy, @OWNER @SYSTEM);
// job null: administrators only. Anyone else is refused at the HTTP level.
bool Operations::mayActOn(Call &call, const Job *job)
{
    // Compares the requesting user, authenticated or merely stated, with the administrators and
    // then with the job's owner. An empty user is not taken for the owner. When it returns false,
    // call.refused is set and the caller should return without changing anything.
    const std::string user = call.requestingUser();
    if (admins_.mayActOnAnyJob(user) || (job && !user.empty() && jobOwner(*job) == user))
        return true;
    // Without authentication the answer is 401, which invites the client to send credentials; an
    // authenticated user who lacks the right gets 403, since asking again would not help.
    call.refused = call.user.empty() ? HTTP_STATUS_UNAUTHORIZED : HTTP_STATUS_FORBIDDEN;
    return false;
}

// cupsd's default policy shows job-name and the job's user and host only to
// the job's owner and the administrators.
bool Operations::showsPrivate(const std::string &user, const Job &job)
{
    // Unlike mayActOn this refuses nothing: the result only decides whether copyJob leaves out the
    // private attributes.
    return (!user.empty() && jobOwner(job) == user) || admins_.seesPrivateValues(user);
}

// Settles the filters first (printer, which-jobs, owner, limit), then lists by one of four routes:
// the numbers in job-ids, the whole store by number, the finished jobs in store order, or the
// cached list of active jobs. Each route but the first passes its jobs to take, which applies the
// filters and copies the job.
void Operations::getJobs(Call &call)
{
    if (!call.byPrinterUri()) {
        call.fail(IPP_STATUS_ERROR_BAD_REQUEST, "No printer-uri in request.");
        return;
    }
    // Which printer: "/" and "/jobs" mean all of them, as cupsd.
    std::string printer;
    const std::string &resource = call.resource;
    // The empty branch is deliberate: printer stays empty, which the filter in take reads as every
    // printer.
    if (resource == "/" || resource == "/jobs" || resource == "/jobs/" || resource == "/printers" ||
        resource == "/printers/" || resource == "/classes" || resource == "/classes/") {
    } else if (const Printer *named = printerAt(resource)) {
        printer = named->name;
    } else {
        call.fail(IPP_STATUS_ERROR_NOT_FOUND, "The printer or class does not exist.");
        return;
    }

    // As cupsd: job-ids names the jobs, and nothing may choose others.
    ipp_attribute_t *jobIds =
        ippFindAttribute(call.request, printserver::kAttrJobIds, IPP_TAG_INTEGER);
    // Returns true once it has reported a conflict, so the chain of tests below stops at the first
    // one and the message names that attribute. Without job-ids it is false for every name.
    const auto conflicts = [&](const char *name, ipp_tag_t tag) {
        if (!jobIds || !ippFindAttribute(call.request, name, tag))
            return false;
        call.fail(IPP_STATUS_ERROR_CONFLICTING,
                  format("The %s attribute cannot be provided with job-ids.", name));
        return true;
    };
    if (conflicts(printserver::kAttrWhichJobs, IPP_TAG_KEYWORD) ||
        conflicts(printserver::kAttrLimit, IPP_TAG_INTEGER) ||
        conflicts(printserver::kAttrFirstIndex, IPP_TAG_INTEGER) ||
        (!ippFindAttribute(call.request, printserver::kAttrFirstIndex, IPP_TAG_INTEGER) &&
         conflicts(printserver::kAttrFirstJobId, IPP_TAG_INTEGER)) ||
        conflicts("my-jobs", IPP_TAG_BOOLEAN))
        return;

    std::string which = "not-completed";
    if (ipp_attribute_t *attr =
            ippFindAttribute(call.request, printserver::kAttrWhichJobs, IPP_TAG_KEYWORD)) {
        const char *value = ippGetString(attr, 0, nullptr);
        which = value ? value : "";
        bool known = false;
        // Called with state 0 only to learn whether the keyword is known; the result is not used.
        whichJobsMatches(which, 0, &known);
        if (!known) {
            call.fail(IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES,
                      format("The which-jobs value \"%s\" is not supported.", which));
            reportUnsupported(call.response.get(), attr);
            return;
        }
    }
    std::string owner;
    // An empty owner means no filter. "anonymous" is also the owner createJob gives to a job from
    // a nameless user, so such a user finds those jobs again.
    if (isTrue(call.request, "my-jobs", false)) {
        owner = call.requestingUser();
        if (owner.empty())
            owner = "anonymous"; // as cupsd names a user it does not know
    }
    ipp_attribute_t *limitAttr =
        ippFindAttribute(call.request, printserver::kAttrLimit, IPP_TAG_INTEGER);
    // 0 means no limit, whether it was sent or the attribute is missing.
    int limit = limitAttr ? ippGetInteger(limitAttr, 0) : 0;
    // A client that names no attributes gets only the number and the URI of each job.
    const Requested requested(call.request, {printserver::kAttrJobId, printserver::kAttrJobUri});
    // cupsd lists at most 500 jobs from its whole history, and says so, when
    // it must read the jobs' files for an attribute asked for (not for
    // these, which it holds in memory; not for "all" either); a larger
    // limit asked for comes back unsupported.
    constexpr int kHistoryLimit = 500;
    // The keywords that can match a finished job. The others are answered further down from the
    // active list and have no limit of their own.
    const bool history =
        which == "completed" || which == "all" || which == "aborted" || which == "canceled";
    const bool readsFiles = !requested.onlyAmong(
        {"job-id", "job-k-octets", "job-media-progress", "job-more-info", "job-name",
         "job-originating-user-name", "job-preserved", "job-printer-up-time", "job-printer-uri",
         "job-state", "job-state-reasons", "job-uri", "time-at-completed", "time-at-creation",
         "number-of-documents"});
    // A limit of 800 puts 500 in the operation group and 800 in the unsupported group, and at most
    // 500 jobs follow; a limit of 20 is left alone. Both are written before the first job, because
    // these groups come ahead of the job groups in a response.
    if (history && readsFiles && (limit == 0 || limit > kHistoryLimit)) {
        ippAddInteger(call.response.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER,
                      printserver::kAttrLimit, kHistoryLimit);
        if (limit)
            ippAddInteger(call.response.get(), IPP_TAG_UNSUPPORTED_GROUP, IPP_TAG_INTEGER,
                          printserver::kAttrLimit, limit);
        limit = kHistoryLimit;
    }
    const std::string user = call.requestingUser();
    examined_.jobs = 0;
    // Counts the jobs looked at, not those listed. Jobs passed over by first-index are not
    // counted, as take skips them before calling this.
    const auto examine = [this](const Job &job) {
        ++examined_.jobs;
        if (JobStore::jobState(job) > kLastActiveState)
            ++examined_.finished;
    };

    if (jobIds) {
        // cupsd finds each job by its number, finished or not; one it does
        // not know refuses them all.
        for (int i = 0; i < ippGetCount(jobIds); ++i) {
            // Every number is checked before anything is copied, so the not-found answer does not
            // carry some of the jobs. The second loop can therefore use findJob without testing
            // the result.
            if (!store_.findJob(ippGetInteger(jobIds, i))) {
                call.fail(IPP_STATUS_ERROR_NOT_FOUND,
                          jobMessage("Job #%s does not exist.", ippGetInteger(jobIds, i)));
                return;
            }
        }
        for (int i = 0; i < ippGetCount(jobIds); ++i) {
            Job &job = *store_.findJob(ippGetInteger(jobIds, i));
            examine(job);
            // Separators go between jobs, not before the first, or the response would hold an
            // empty group.
            if (i > 0)
                ippAddSeparator(call.response.get());
            copyJob(call.response.get(), job.attributes.get(), requested, showsPrivate(user, job));
        }
        return;
    }

    // As cupsd: first-index counts every job of the list, matching or not;
    // without it, first-job-id leaves out the jobs numbered below it.
    ipp_attribute_t *firstAttr =
        ippFindAttribute(call.request, printserver::kAttrFirstIndex, IPP_TAG_INTEGER);
    // first-index counts from 1, so a value of 3 skips two jobs and a value of 1 none.
    int skip = firstAttr ? ippGetInteger(firstAttr, 0) - 1 : 0;
    ipp_attribute_t *firstIdAttr =
        firstAttr ? nullptr
                  : ippFindAttribute(call.request, printserver::kAttrFirstJobId, IPP_TAG_INTEGER);
    const int firstJobId = firstIdAttr ? ippGetInteger(firstIdAttr, 0) : 1;

    int count = 0;
    // False once the answer holds limit jobs.
    const auto take = [&](Job &job) {
        // The limit is tested before the job is examined, so the job after the last one listed
        // does not count as examined.
        if (limit > 0 && count >= limit)
            return false;
        // Skipped jobs are not tested against the filters; this is what makes first-index count
        // matching and other jobs alike.
        if (skip > 0) {
            --skip;
            return true;
        }
        examine(job);
        bool known = true;
        // Returns true for a job that is filtered out: the loop must go on, and only the limit
        // ends it.
        if ((!printer.empty() && job.printer != printer) ||
            !whichJobsMatches(which, JobStore::jobState(job), &known) ||
            (!owner.empty() && jobOwner(job) != owner) || job.id < firstJobId)
            return true;
        if (count++ > 0)
            ippAddSeparator(call.response.get());
        copyJob(call.response.get(), job.attributes.get(), requested, showsPrivate(user, job));
        return true;
    };
    // The loop stops when take reports the limit. first-job-id does not move the starting point;
    // jobs below it are examined and then left out by take.
    if (which == "all") {
        // cupsd walks every job it knows in job-number order, from the
        // first, so that a client can page through them with first-job-id.
        for (auto it = store_.jobsFrom(0); it != store_.jobsEnd() && take(*it->second); ++it) {
        }
    } else if (history) {
        // Follows the order in which the jobs were added, which need not be the order of their
        // numbers.
        for (Job &job : store_.jobs()) {
            if (!take(job))
                break;
        }
    } else {
        // cupsd answers the others from its list of the jobs not finished,
        // by priority, and finds the place first-index names at once.
        const std::vector<Job *> &active = store_.activeJobs();
        // The clamp keeps the start inside the list: a first-index beyond the end lists nothing,
        // and 0, which gives a skip of -1, starts at the first job. skip is then set to 0, or take
        // would skip the same number again.
        auto it = active.begin() + std::clamp<std::ptrdiff_t>(skip, 0, active.size());
        skip = 0;
        for (; it != active.end() && take(**it); ++it) {
        }
    }
}

void Operations::getJobAttributes(Call &call)
{
    // Works for finished jobs as well, and for anyone: a user without rights is not refused but
    // gets the job without its private attributes. With no names asked for, everything is sent.
    Job *job = nullptr;
    if (!findTargetJob(call, &job))
        return;
    copyJob(call.response.get(), job->attributes.get(), Requested(call.request, {}),
            showsPrivate(call.requestingUser(), *job));
}

// Goes through the stored attributes and replaces some values as it copies. A value worked out
// here appears only if the printer has an attribute of that name stored, and it takes that
// attribute's place in the order.
void Operations::copyPrinter(Call &call, Printer &printer)
{
    ipp_t *response = call.response.get();
    const Requested requested(call.request, {});
    ipp_t *own = printer.attributes.get();
    for (ipp_attribute_t *attr = ippFirstAttribute(own); attr; attr = ippNextAttribute(own)) {
        const char *name = ippGetName(attr);
        if (!requested.wants(name))
            continue;
        // What the scenario gives stands; cupsd works out the rest of these
        // when it is asked.
        if (printer.given.count(name)) {
            copyAttribute(response, attr, IPP_TAG_ZERO, nullptr);
        } else if (!std::strcmp(name, "queued-job-count")) {
            // Counts the printer's jobs up to state 6 (stopped) at each request instead of keeping
            // a counter, so no job change has to update it. The cost is a pass over every job in
            // the store for each printer.
            int queued = 0;
            for (const Job &job : store_.jobs()) {
                if (job.printer == printer.name && JobStore::jobState(job) <= kLastActiveState)
                    ++queued;
            }
            ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_INTEGER, name, queued);
        } else if (!std::strcmp(name, "printer-up-time")) {
            // The value is the current Unix time and not the time since the start;
            // Get-Notifications reports the same clock under this name.
            ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_INTEGER, name,
                          static_cast<int>(std::time(nullptr)));
        } else if (!std::strcmp(name, "printer-current-time")) {
            // ippTimeToDate returns a buffer that its next call overwrites; ippAddDate copies it
            // at once.
            ippAddDate(response, IPP_TAG_PRINTER, name, ippTimeToDate(std::time(nullptr)));
        } else if (!std::strcmp(name, "uri-authentication-supported")) {
            ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, name, nullptr,
                         authEnabled_ ? "basic" : "requesting-user-name");
        } else {
            copyAttribute(response, attr, IPP_TAG_ZERO, nullptr);
        }
    }
}

void Operations::getPrinterAttributes(Call &call)
{
    // Resources such as "/" that name no printer are not found here, whereas a listing takes them
    // for all printers.
    Printer *printer = printerAt(call.resource);
    if (!printer) {
        call.fail(IPP_STATUS_ERROR_NOT_FOUND, "The printer or class does not exist.");
        return;
    }
    copyPrinter(call, *printer);
}

// The server has no default destination, as a scheduler where none was set.
void Operations::getDefault(Call &call)
{
    call.fail(IPP_STATUS_ERROR_NOT_FOUND, "No default printer.");
}

void Operations::getPrinters(Call &call)
{
    // A server without printers answers successfully with no printer group.
    bool first = true;
    for (const auto &printer : store_.printers()) {
        if (!first)
            ippAddSeparator(call.response.get());
        first = false;
        copyPrinter(call, *printer);
    }
}

// The state is tested before the right, so a job that is not held gives "not held" to any user,
// and only a held one leads to a question of rights.
void Operations::releaseJob(Call &call)
{
    Job *job = nullptr;
    if (!findTargetJob(call, &job))
        return;
    if (JobStore::jobState(*job) != IPP_JSTATE_HELD) {
        call.fail(IPP_STATUS_ERROR_NOT_POSSIBLE, jobMessage("Job #%s is not held.", job->id));
        return;
    }
    if (!mayActOn(call, job))
        return;
    // As cupsd: the hold changed (said while the job is still held), then
    // the state, said twice.
    if (ippFindAttribute(job->attributes.get(), "job-hold-until", IPP_TAG_ZERO))
        notify(kJobConfigChanged, *job, "Job job-hold-until value changed by user.");
    // Comes before the search for job-hold-until: setJobState rebuilds the job's attributes, and a
    // pointer taken earlier would be left dangling.
    store_.setJobState(*job, IPP_JSTATE_PENDING);
    ipp_attribute_t *holdUntil =
        ippFindAttribute(job->attributes.get(), "job-hold-until", IPP_TAG_KEYWORD);
    if (holdUntil && ippGetCount(holdUntil) == 1) // cupsd releases a job by clearing its hold
        ippSetString(job->attributes.get(), &holdUntil, 0, "no-hold");
    call.changed = true;
    notifyState(*job, "Job released by user.");
    notifyState(*job, "Job released by user.");
}

void Operations::holdJob(Call &call)
{
    // findTargetJob must stand first in the condition, as mayActOn reads the owner from the job it
    // finds.
    Job *job = nullptr;
    if (!findTargetJob(call, &job) || !mayActOn(call, job))
        return;
    // Only finished jobs (7 and above) are refused. A job that is processing or stopped passes and
    // is set to held.
    if (JobStore::jobState(*job) > kLastActiveState) {
        call.fail(IPP_STATUS_ERROR_NOT_POSSIBLE,
                  jobMessage("Job #%s is finished and cannot be altered.", job->id));
        return;
    }
    ipp_attribute_t *until = ippFindAttribute(call.request, "job-hold-until", IPP_TAG_ZERO);
    // The value is checked before the job is touched, so a refused request leaves the old hold in
    // place.
    if (until && !isHoldUntil(until)) {
        call.fail(IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES, "Unsupported 'job-hold-until' value.");
        copyAttribute(call.response.get(), until, IPP_TAG_ZERO, nullptr);
        return;
    }
    // Valid only until setJobState below, which replaces the set; the hold is therefore written
    // first.
    ipp_t *attributes = job->attributes.get();
    deleteAttributes(attributes, "job-hold-until");
    // Without a time in the request the job is held until somebody releases it, which the keyword
    // "indefinite" says.
    if (until)
        copyAttribute(attributes, until, IPP_TAG_JOB, job->attributes.strings.get());
    else
        ippAddString(attributes, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr,
                     "indefinite");
    store_.setJobState(*job, IPP_JSTATE_HELD);
    call.changed = true;
    notifyState(*job, "Job held by \"" + call.requestingUser() + "\".");
}

// As cupsd: a job that ended and kept its documents (job-preserved) prints
// again, or is held when a job-hold-until other than no-hold comes with it.
void Operations::restartJob(Call &call)
{
    Job *job = nullptr;
    if (!findTargetJob(call, &job))
        return;
    // Refuses states up to 5 (processing). A stopped job (6) passes this test and is then judged,
    // like the finished ones, by whether its documents were kept.
    if (JobStore::jobState(*job) <= IPP_JSTATE_PROCESSING) {
        call.fail(IPP_STATUS_ERROR_NOT_POSSIBLE, jobMessage("Job #%s is not complete.", job->id));
        return;
    }
    if (!JobStore::preserved(*job)) {
        call.fail(IPP_STATUS_ERROR_NOT_POSSIBLE,
                  jobMessage("Job #%s cannot be restarted - no files.", job->id));
        return;
    }
    if (!mayActOn(call, job))
        return;
    // Searched as a keyword and then as a name. A value of any other type is not refused but
    // ignored, and the job restarts as pending.
    ipp_attribute_t *until = ippFindAttribute(call.request, "job-hold-until", IPP_TAG_KEYWORD);
    if (!until)
        until = ippFindAttribute(call.request, "job-hold-until", IPP_TAG_NAME);
    // Points into the request, so it is still usable for the event text after the job's own
    // attributes have been deleted and rebuilt.
    const char *when = until ? ippGetString(until, 0, nullptr) : nullptr;
    if (when && std::strcmp(when, "no-hold")) {
        deleteAttributes(job->attributes.get(), "job-hold-until");
        copyAttribute(job->attributes.get(), until, IPP_TAG_JOB, job->attributes.strings.get());
        store_.setJobState(*job, IPP_JSTATE_HELD);
        notifyState(*job, std::string("Job restarted by user with job-hold-until=") + when);
    } else {
        // Null leaves job-state-reasons as they were instead of giving the usual reason of a
        // pending job.
        store_.setJobState(*job, IPP_JSTATE_PENDING, nullptr);
        notifyState(*job, "Job restarted by user.");
    }
    call.changed = true;
}

// Stores nothing and posts no event. If the format passes, the successful status set by carryOut
// is the whole answer.
void Operations::validateJob(Call &call)
{
    Printer *printer = printerAt(call.resource);
    if (!printer) {
        call.fail(IPP_STATUS_ERROR_NOT_FOUND, "The printer or class does not exist.");
        return;
    }
    checkDocumentFormat(call, *printer);
}

// As cupsd: document-format must read as type/subtype (parameters after
// ";" aside) and name a type the printer takes.
bool Operations::checkDocumentFormat(Call &call, Printer &printer)
{
    // A request without document-format passes. When this returns false the response already holds
    // the failure, so the caller only has to return.
    ipp_attribute_t *given = ippFindAttribute(call.request, "document-format", IPP_TAG_MIMETYPE);
    const char *value = given ? ippGetString(given, 0, nullptr) : nullptr;
    if (!value)
        return true;
    char super[16], type[256];
    // The widths 15 and 255 leave room for the terminator in each buffer.
    // "text/plain;charset=utf-8" gives "text" and "plain"; "plain" without a slash fills only one
    // field and is refused, as is a first part longer than 15 characters, since no slash follows
    // the fifteenth.
    if (std::sscanf(value, "%15[^/]/%255[^;]", super, type) != 2) {
        call.fail(IPP_STATUS_ERROR_BAD_REQUEST,
                  format("Bad 'document-format' value \"%s\".", value));
        return false;
    }
    ipp_attribute_t *supported =
        ippFindAttribute(printer.attributes.get(), "document-format-supported", IPP_TAG_MIMETYPE);
    const std::string wanted = std::string(super) + "/" + type;
    // Types are compared without regard to case. A printer without document-format-supported takes
    // no format that is named, not even a common one.
    for (int i = 0; supported && i < ippGetCount(supported); ++i) {
        const char *known = ippGetString(supported, i, nullptr);
        if (known && !strcasecmp(known, wanted.c_str()))
            return true;
    }
    call.fail(IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED,
              format("Unsupported 'document-format' value \"%s\".", value));
    reportUnsupported(call.response.get(), given);
    return false;
}

// Picks the job, checks the right, and then cancels it or, with purge-job, removes it from the
// store. A finished job can be purged but not canceled again.
void Operations::cancelJob(Call &call)
{
    Job *job = nullptr;
    if (call.byPrinterUri()) {
        ipp_attribute_t *jobId =
            ippFindAttribute(call.request, printserver::kAttrJobId, IPP_TAG_INTEGER);
        if (jobId && ippGetInteger(jobId, 0) == 0) {
            // job-id 0: the current job of the printer, as cupsd.
            Printer *printer = printerAt(call.resource);
            if (!printer) {
                call.fail(IPP_STATUS_ERROR_NOT_FOUND, "The printer or class does not exist.");
                return;
            }
            // The first pass looks for a job that is pending, held or processing, the second for a
            // stopped one. A stopped job is thus chosen only if nothing else is active, even when
            // it stands earlier in the store.
            for (int pass = 0; pass < 2 && !job; ++pass) {
                for (Job &candidate : store_.jobs()) {
                    const int state = JobStore::jobState(candidate);
                    if (candidate.printer == printer->name &&
                        (pass == 0 ? state <= IPP_JSTATE_PROCESSING
                                   : state == IPP_JSTATE_STOPPED)) {
                        job = &candidate;
                        break;
                    }
                }
            }
            if (!job) {
                call.fail(IPP_STATUS_ERROR_NOT_POSSIBLE,
                          format("No active jobs on %s.", printer->name));
                return;
            }
        }
    }
    // Skipped if job-id 0 has already led to a job; the ordinary search would look for a job
    // numbered 0.
    if (!job && !findTargetJob(call, &job))
        return;
    if (!mayActOn(call, job))
        return;

    const bool purge = isTrue(call.request, printserver::kAttrPurgeJob, false);
    const int state = JobStore::jobState(*job);
    // Says which end the job came to. Only 7 and 8 have a message of their own; what remains is
    // reported as completed.
    if (state >= IPP_JSTATE_CANCELED && !purge) {
        const char *text =
            state == IPP_JSTATE_CANCELED  ? "Job #%s is already canceled - can't cancel."
            : state == IPP_JSTATE_ABORTED ? "Job #%s is already aborted - can't cancel."
                                          : "Job #%s is already completed - can't cancel.";
        call.fail(IPP_STATUS_ERROR_NOT_POSSIBLE, jobMessage(text, job->id));
        return;
    }
    const std::string text = "Job canceled by \"" + call.requestingUser() + "\"";
    if (purge) {
        // The event is posted while the job still exists, since notify reads its attributes. The
        // reason is passed in because the job's state was not changed before the removal.
        notify(kJobCompleted, *job, text, "job-canceled-by-user");
        store_.removeJob(job->id);
    } else {
        // Here the state changes first, so that the event carries the state canceled.
        store_.setJobState(*job, IPP_JSTATE_CANCELED);
        notify(kJobCompleted, *job, text, "job-canceled-by-user");
    }
    call.changed = true;
}

// As cupsd's cancel_all_jobs(): with a printer-uri that names no printer
// ("ipp://localhost/") every job on the server goes, and job-id is not read.
void Operations::purgeJobs(Call &call)
{
    // First works out whose jobs, which printer and which numbers are meant, then checks the
    // right, and only then alters jobs. With purge-jobs false they are canceled and stay in the
    // store.
    std::string owner;
    // The owner for my-jobs comes from requesting-user-name, and the request fails without that
    // attribute even when the user is authenticated.
    if (isTrue(call.request, "my-jobs", false)) {
        ipp_attribute_t *name =
            ippFindAttribute(call.request, printserver::kAttrRequestingUserName, IPP_TAG_NAME);
        const char *text = name ? ippGetString(name, 0, nullptr) : nullptr;
        if (!text) {
            call.fail(IPP_STATUS_ERROR_BAD_REQUEST, "Missing requesting-user-name attribute.");
            return;
        }
        owner = text;
    }
    // Missing means true, so a plain Purge-Jobs removes the jobs.
    const bool purge = isTrue(call.request, "purge-jobs", true);
    ipp_attribute_t *jobIds = ippFindAttribute(call.request, "job-ids", IPP_TAG_INTEGER);
    if (!call.byPrinterUri()) {
        call.fail(IPP_STATUS_ERROR_BAD_REQUEST, "The printer-uri attribute is required.");
        return;
    }
    std::string printer; // empty: all printers
    const std::string &resource = call.resource;
    // Three cases: a known printer limits the purge to its jobs, a name that is not known is an
    // error, and any other resource means the whole server. "/classes/" has 9 characters, so a
    // longer resource names a class; the server has none.
    if (const Printer *named = printerAt(resource)) {
        printer = named->name;
    } else if (!printerName(resource).empty() ||
               (startsWith(resource, "/classes/") && resource.size() > 9)) {
        call.fail(IPP_STATUS_ERROR_NOT_FOUND, "The printer or class does not exist.");
        return;
    }
    if (!mayActOn(call, nullptr))
        return;

    // Ends one job. An unfinished job is canceled or announced, and with purge every job given is
    // then removed, a finished one without an event. After a removal the reference is dead, so
    // neither this function nor its caller may use the job again.
    const auto finish = [&](Job &job) {
        if (JobStore::jobState(job) < IPP_JSTATE_CANCELED) {
            if (!purge)
                store_.setJobState(job, IPP_JSTATE_CANCELED);
            notify(kJobCompleted, job, "Job canceled by user.", "job-canceled-by-user");
        }
        if (purge)
            store_.removeJob(job.id);
    };
    // All numbers are checked before the first job changes, so one unknown number leaves
    // everything as it was. A job on a printer other than the one named counts as unknown.
    if (jobIds) {
        for (int i = 0; i < ippGetCount(jobIds); ++i) {
            const int id = ippGetInteger(jobIds, i);
            Job *job = store_.findJob(id);
            if (!job || (!printer.empty() && job->printer != printer)) {
                call.fail(IPP_STATUS_ERROR_NOT_FOUND, jobMessage("Job #%s does not exist.", id));
                return;
            }
        }
        for (int i = 0; i < ippGetCount(jobIds); ++i) {
            // Searched again and tested, because a number that occurs twice may already have been
            // removed in its first round.
            if (Job *job = store_.findJob(ippGetInteger(jobIds, i)))
                finish(*job);
        }
    } else {
        const auto matches = [&](const Job &job) {
            return (printer.empty() || job.printer == printer) &&
                   (owner.empty() || jobOwner(job) == owner);
        };
        // finish would erase entries from the list this loop walks. The events are therefore
        // posted for all matching jobs first, and removeJobsIf, which steps past the entries it
        // erases, takes them out together.
        if (purge) {
            for (Job &job : store_.jobs()) {
                if (matches(job) && JobStore::jobState(job) < IPP_JSTATE_CANCELED)
                    notify(kJobCompleted, job, "Job canceled by user.", "job-canceled-by-user");
            }
            store_.removeJobsIf(matches);
        } else {
            // Without purge, finish only changes states, so the list keeps its entries while the
            // loop runs.
            for (Job &job : store_.jobs()) {
                if (matches(job))
                    finish(job);
            }
        }
    }
    call.changed = true;
}

// Changes the job attribute by attribute in the order of the request. What is refused depends on
// the attribute: some failures are noted and the loop goes on, while others end the request at
// once.
void Operations::setJobAttributes(Call &call)
{
    Job *job = nullptr;
    if (!findTargetJob(call, &job))
        return;
    if (JobStore::jobState(*job) > kLastActiveState) {
        call.fail(IPP_STATUS_ERROR_NOT_POSSIBLE,
                  jobMessage("Job #%s is finished and cannot be altered.", job->id));
        return;
    }
    if (!mayActOn(call, job))
        return;
    // As cupsd, attribute by attribute: what comes before a refusal stays
    // done, and after one only a job-hold-until still takes effect. The
    // events follow the changes.
    ipp_t *request = call.request;
    bool configChanged = false;
    bool stateChanged = false;

    // The loop's place is kept in the request itself, so no function called in the body may search
    // the request. This is why changeJobState uses the user name read beforehand.
    for (ipp_attribute_t *attr = ippFirstAttribute(request); attr;
         attr = ippNextAttribute(request)) {
        const char *name = ippGetName(attr);
        // Operation attributes such as the URI and the user name belong to the request and are
        // passed over.
        if (ippGetGroupTag(attr) != IPP_TAG_JOB || !name)
            continue;
        if (isReadOnlyJobAttribute(name)) {
            call.fail(IPP_STATUS_ERROR_ATTRIBUTES_NOT_SETTABLE,
                      format("%s cannot be changed.", name));
            reportUnsupported(call.response.get(), attr);
            continue;
        }
        // False once anything before this attribute was refused. It holds back the plain
        // attributes and job-priority; changeJobState makes the same test for itself.
        const bool ok = call.status() == IPP_STATUS_OK;
        if (!std::strcmp(name, "job-hold-until")) {
            if (!isHoldUntil(attr)) {
                call.fail(IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES,
                          "Unsupported 'job-hold-until' value.");
                copyAttribute(call.response.get(), attr, IPP_TAG_ZERO, nullptr);
                return;
            }
            setHoldUntil(*job, attr);
            call.changed = configChanged = stateChanged = true;
        } else if (!std::strcmp(name, printserver::kAttrJobPriority)) {
            if (ippGetValueTag(attr) != IPP_TAG_INTEGER) {
                call.fail(IPP_STATUS_ERROR_REQUEST_VALUE, "Bad job-priority value.");
                reportUnsupported(call.response.get(), attr);
            } else if (JobStore::jobState(*job) >= IPP_JSTATE_PROCESSING) {
                call.fail(IPP_STATUS_ERROR_NOT_POSSIBLE, "Job is completed and cannot be changed.");
                return;
            } else if (ok) {
                storeAttribute(job->attributes, attr, IPP_TAG_JOB);
                call.changed = configChanged = true;
            }
        } else if (!std::strcmp(name, printserver::kAttrJobState)) {
            if (ippGetValueTag(attr) != IPP_TAG_ENUM) {
                call.fail(IPP_STATUS_ERROR_REQUEST_VALUE, "Bad job-state value.");
                reportUnsupported(call.response.get(), attr);
            } else if (!changeJobState(call, *job, ippGetInteger(attr, 0))) {
                return;
            }
        } else if (ok) {
            // Everything without a rule of its own is stored as sent, or removed if its value is
            // delete-attribute.
            storeAttribute(job->attributes, attr, IPP_TAG_JOB);
            call.changed = configChanged = true;
        }
    }
    // One event stands for however many attributes changed.
    if (configChanged)
        notify(kJobConfigChanged, *job, "Job options changed by user.");
    if (stateChanged)
        notifyState(*job, "Job state changed by user.");
}

// job-state set by Set-Job-Attributes, as cupsd allows it: a job not yet
// printing may be made pending or held, one not yet done may be finished,
// and a printing or stopped job keeps its state. The reasons stay as they
// were, but for a finished job; false when refused.
bool Operations::changeJobState(Call &call, Job &job, int state)
{
    // Sorts the request by the state asked for and judges it by the present one. Held (4) to
    // pending is possible, processing (5) to held is not. Processing to canceled is possible,
    // stopped (6) to canceled is not. Asking for the processing state a job already has succeeds
    // and changes nothing.
    const int now = JobStore::jobState(job);
    bool possible = true;
    bool changes = true;
    switch (state) {
    case IPP_JSTATE_PENDING:
    case IPP_JSTATE_HELD:
        possible = now <= IPP_JSTATE_HELD;
        break;
    case IPP_JSTATE_PROCESSING:
    case IPP_JSTATE_STOPPED:
        possible = now == state;
        changes = false;
        break;
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
    case IPP_JSTATE_COMPLETED:
        possible = now <= IPP_JSTATE_PROCESSING;
        break;
    default:
        changes = false; // cupsd does nothing with another value
        break;
    }
    if (!possible) {
        call.fail(IPP_STATUS_ERROR_NOT_POSSIBLE, "Job state cannot be changed.");
        return false;
    }
    // If an earlier attribute was refused, the change is left out but the result is still true, so
    // that the loop in setJobAttributes goes on.
    if (changes && call.status() == IPP_STATUS_OK) {
        // The reason is a string literal because setJobState needs text that lives on.
        store_.setJobState(job, state,
                           state >= IPP_JSTATE_CANCELED ? "processing-to-stop-point" : nullptr);
        call.changed = true;
        notifyState(job, "Job state changed by \"" + call.requestingUser() + "\"");
    }
    return true;
}

// As cupsd: no-hold releases the job; any other time holds it and leaves
// the job-hold-until it had.
void Operations::setHoldUntil(Job &job, ipp_attribute_t *attr)
{
    // Expects a value that isHoldUntil has accepted. when points into the request, so it does not
    // suffer when the job's attributes are rebuilt.
    const char *when = ippGetString(attr, 0, nullptr);
    const int state = JobStore::jobState(job);
    if (when && !std::strcmp(when, "no-hold")) {
        // The value is stored whether or not the job is held; only a held job also becomes pending
        // and posts an event.
        storeAttribute(job.attributes, attr, IPP_TAG_JOB);
        if (state == IPP_JSTATE_HELD) {
            store_.setJobState(job, IPP_JSTATE_PENDING);
            notifyState(job, "Job released by user.");
        }
    } else if (state == IPP_JSTATE_PENDING || state == IPP_JSTATE_HELD) {
        store_.setJobState(job, IPP_JSTATE_HELD);
        notifyState(job, "Job held by user.");
    } else {
        // A job that is processing or stopped keeps its state, and only the attribute is recorded.
        storeAttribute(job.attributes, attr, IPP_TAG_JOB);
    }
}

// Creates the printer if it does not exist and then stores the printer attributes of the request.
// The name, the right and the printer-state are all checked before that, so a refused request does
// not leave a new printer behind.
void Operations::addModifyPrinter(Call &call)
{
    const std::string &resource = call.resource;
    const std::string name = printerName(resource);
    bool valid = call.byPrinterUri() && !name.empty() && name.size() <= 127;
    // The characters are read as unsigned, so that the bytes of UTF-8 names, from 0x80 up, count
    // as greater than a space. The resource has been decoded before, so a name sent with "%20"
    // holds a space and is refused.
    for (unsigned char c : name)
        valid = valid && c > ' ' && c != 0x7f && c != '/' && c != '#' && c != '\\';
    if (!valid) {
        call.fail(IPP_STATUS_ERROR_BAD_REQUEST,
                  "The printer-uri must be of the form \"ipp://HOSTNAME/printers/PRINTERNAME\".");
        return;
    }
    // Printer administration is for the administrators (cupsd's default
    // policy: Require user @SYSTEM; cupsd also asks them to authenticate).
    if (!mayActOn(call, nullptr))
        return;
    ipp_t *request = call.request;
    // Only idle (3) and stopped (5) can be set; processing (4) is refused like any unknown number.
    // The lookup stands before the loop, as a search inside it would move the loop's place.
    ipp_attribute_t *state = ippFindAttribute(request, "printer-state", IPP_TAG_ENUM);
    const int newState = state ? ippGetInteger(state, 0) : 0;
    if (state && newState != IPP_PSTATE_IDLE && newState != IPP_PSTATE_STOPPED) {
        call.fail(IPP_STATUS_ERROR_BAD_REQUEST, "Attempt to set " + name +
                                                    " printer-state to bad value " +
                                                    std::to_string(newState) + ".");
        return;
    }
    Printer *printer = store_.findPrinter(name);
    if (!printer)
        printer = &store_.addPrinter(name, nullptr);
    for (ipp_attribute_t *attr = ippFirstAttribute(request); attr;
         attr = ippNextAttribute(request)) {
        const char *attrName = ippGetName(attr);
        if (ippGetGroupTag(attr) != IPP_TAG_PRINTER || !attrName)
            continue;
        // Rebuilds the printer's set for each attribute, so pointers into that set must not be
        // kept from one round to the next.
        storePrinterAttribute(printer->attributes, attr);
    }
    // Runs after the loop, so that reasons sent in the same request are kept and "paused" is added
    // to them or taken away.
    if (state)
        setPausedReason(printer->attributes, newState == IPP_PSTATE_STOPPED);
    call.changed = true;
}

// Stores the job group's mac- attributes; others are reported unsupported
// (successful-ok-ignored-or-substituted-attributes) and not stored.
void Operations::macSetJobAttributes(Call &call)
{
    Job *job = nullptr;
    if (!findTargetJob(call, &job))
        return;
    ipp_t *request = call.request;
    for (ipp_attribute_t *attr = ippFirstAttribute(request); attr;
         attr = ippNextAttribute(request)) {
        const char *name = ippGetName(attr);
        if (ippGetGroupTag(attr) != IPP_TAG_JOB || !name)
            continue;
        // substr shortens itself to the length of the name, so a name shorter than the prefix
        // simply does not match.
        if (std::string_view(name).substr(0, printserver::kMacPrefix.size()) ==
            printserver::kMacPrefix) {
            storeAttribute(job->attributes, attr, IPP_TAG_JOB);
            // changed is still false at the first attribute stored, so one event is posted however
            // many follow.
            if (!call.changed)
                notify(kJobConfigChanged, *job, "Job label attributes changed.");
            call.changed = true;
        } else {
            // Set directly and not through fail: the request goes on, the attributes with the
            // right prefix are stored, and no status-message is added.
            ippSetStatusCode(call.response.get(), IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED);
            reportUnsupported(call.response.get(), attr);
        }
    }
}

// Marks the job; the first time, creates the scenario's derived jobs.
void Operations::macMarkJob(Call &call)
{
    Job *job = nullptr;
    if (!findTargetJob(call, &job))
        return;
    ipp_t *attributes = job->attributes.get();
    ipp_attribute_t *marked =
        ippFindAttribute(attributes, printserver::kAttrMacJobMarked, IPP_TAG_BOOLEAN);
    // Read before the attribute is deleted, since marked points into the job's set. A value of
    // false counts as not marked.
    const bool wasMarked = marked && ippGetBoolean(marked, 0);
    // Removing and adding leaves exactly one attribute with the value true, however often the job
    // is marked.
    deleteAttributes(attributes, printserver::kAttrMacJobMarked);
    ippAddBoolean(attributes, IPP_TAG_JOB, printserver::kAttrMacJobMarked, 1);
    call.changed = true;
    notify(kJobConfigChanged, *job, "Job marked.");
    const auto derived = marking_.find(job->id);
    // A repeated mark still counts as a change and posts an event, but it does not create the
    // derived jobs a second time.
    if (wasMarked || derived == marking_.end())
        return;
    const int origin = job->id;
    const std::string printer = job->printer; // job may move no more, but keep a copy
    for (const JobSpec &derivedJob : derived->second) {
        IppPtr given(ippNew()); // shares the strings of the scenario, which lives on
        for (ipp_attribute_t *attr = ippFirstAttribute(derivedJob.attributes.get()); attr;
             attr = ippNextAttribute(derivedJob.attributes.get()))
            copyAttribute(given.get(), attr, IPP_TAG_ZERO, nullptr);
        // The derived job points back to the marked one unless the scenario gives an origin of its
        // own. This addition is the reason for copying the attributes first: the scenario's set
        // stays as it is.
        if (!ippFindAttribute(given.get(), printserver::kAttrMacJobOrigin, IPP_TAG_ZERO))
            ippAddInteger(given.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, printserver::kAttrMacJobOrigin,
                          origin);
        // A derived job without a printer goes to that of the marked job. Its number is a wish: if
        // it is 0 or taken, addJob gives the next free one, so later code must use added.id.
        const Job &added = store_.addJob(
            derivedJob.id, derivedJob.printer.empty() ? printer : derivedJob.printer, given.get());
        notify(kJobCreated, added, "Job created.");
    }
}

void Operations::notify(unsigned bit, const Job &job, const std::string &text, const char *reasons)
{
    // Null if the store does not know the job's printer; the event then goes out without the
    // printer's attributes.
    const Printer *printer = store_.findPrinter(job.printer);
    // Writes the content of an event into the set that post supplies. It refers to the locals of
    // notify, so it must not be kept for use after notify returns. The values are those of the
    // moment, so callers change the job before or after this call depending on which state the
    // event should show.
    const auto fill = [&](AttributeSet &event) {
        ipp_t *ipp = event.get();
        StringArena *arena = event.strings.get();
        const ipp_tag_t group = IPP_TAG_EVENT_NOTIFICATION;
        // An attribute that is missing at the source is left out of the event.
        const auto copy = [&](ipp_t *from, const char *name) {
            if (ipp_attribute_t *attr = ippFindAttribute(from, name, IPP_TAG_ZERO))
                copyAttribute(ipp, attr, group, arena);
        };
        if (printer) {
            ippAddString(ipp, group, IPP_TAG_URI, "notify-printer-uri", nullptr,
                         store_.printerUri(printer->name).c_str());
            ippAddString(ipp, group, IPP_TAG_NAME, "printer-name", nullptr, printer->name.c_str());
            for (const char *name :
                 {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs"})
                copy(printer->attributes.get(), name);
        }
        ippAddInteger(ipp, group, IPP_TAG_INTEGER, "notify-job-id", job.id);
        copy(job.attributes.get(), printserver::kAttrJobState);
        copy(job.attributes.get(), printserver::kAttrJobName);
        // A pending job of a stopped printer waits for it, as cupsd says.
        if (!reasons && printer && JobStore::jobState(job) == IPP_JSTATE_PENDING &&
            ippGetInteger(
                ippFindAttribute(printer->attributes.get(), "printer-state", IPP_TAG_ENUM), 0) ==
                IPP_PSTATE_STOPPED)
            reasons = "printer-stopped";
        // The order of choice is a reason passed by the caller, then "printer-stopped" for a
        // pending job whose printer is stopped, then the job's own reasons.
        if (reasons)
            ippAddString(ipp, group, IPP_TAG_KEYWORD, "job-state-reasons", nullptr, reasons);
        else
            copy(job.attributes.get(), "job-state-reasons");
        copy(job.attributes.get(), "job-impressions-completed");
    };
    subscriptions_.post(bit, job.printer, job.id, text, std::time(nullptr), fill);
}

void Operations::notifyState(const Job &job, const std::string &text, const char *reasons)
{
    // Reads the state when called, so it belongs after setJobState. A job now canceled (7) posts a
    // completed event; one that is held posts a state change.
    notify(JobStore::jobState(job) >= IPP_JSTATE_CANCELED ? kJobCompleted : kJobStateChanged, job,
           text, reasons);
}

// Adds a job from a JobSpec as if it had just come in. If it names no printer, it goes to the
// first one, so the store must then hold at least one. No order is passed, so it is laid out like
// a job of the scenario.
void Operations::jobArrived(const JobSpec &arrival)
{
    const Job &job = store_.addJob(
        arrival.id, arrival.printer.empty() ? store_.printers().front()->name : arrival.printer,
        arrival.attributes.get());
    notify(kJobCreated, job, "Job created.");
}

// The order cupsd gives the attributes of a job it was sent: the client's
// attributes after job-name (Print-Job: after the document-format), a
// job-hold-until it adds itself late, and Send-Document's document
// attributes last.
static std::vector<std::string> submittedOrder(bool withDocument, bool holdSent)
{
    std::vector<std::string> order = {
        "number-of-documents",       "job-media-progress",     "job-more-info", "job-preserved",
        "job-printer-up-time",       "job-printer-uri",        "job-uri",       "printer-uri",
        "job-originating-user-name", printserver::kAttrJobName};
    if (withDocument)
        order.push_back("document-format");
    order.push_back(""); // the client's attributes
    // With a document the format stands among the first names and the supplied format here;
    // without one both follow at the very end, as Send-Document brings them later.
    if (withDocument)
        order.push_back("document-format-supplied");
    for (const char *name :
         {"job-priority", "job-uuid", "job-originating-host-name", "date-time-at-completed",
          "date-time-at-creation", "date-time-at-processing", "time-at-completed",
          "time-at-creation", "time-at-processing", "job-id", "job-state", "job-state-reasons",
          "job-impressions-completed", "job-media-sheets-completed", "job-k-octets"})
        order.push_back(name);
    // A hold sent by the client is not named in the list and so falls under the empty entry with
    // the client's other attributes.
    if (!holdSent)
        order.push_back("job-hold-until");
    order.push_back("job-sheets");
    if (!withDocument) {
        order.push_back("document-format-supplied");
        order.push_back("document-format");
    }
    return order;
}

// Print-Job (withDocument) and Create-Job: a job with the attributes as
// sent (the job group, and job-name), owned by the requesting user.
// Print-Job's document is counted (job-k-octets) and dropped; Create-Job's
// job waits for Send-Document (job-incoming).
void Operations::createJob(Call &call, bool withDocument)
{
    // Collects the new job's attributes in given, adds the job and answers with its number, URI
    // and state. All checks come before addJob, so a refused request uses up no job number.
    Printer *printer = printerAt(call.resource);
    if (!printer) {
        call.fail(IPP_STATUS_ERROR_NOT_FOUND, "The printer or class does not exist.");
        return;
    }
    if (!checkDocumentFormat(call, *printer))
        return;
    ipp_t *request = call.request;
    // cupsd takes any job-hold-until with a new job, "23:59" as a keyword too.
    ipp_attribute_t *until = ippFindAttribute(request, "job-hold-until", IPP_TAG_ZERO);
    IppPtr given(ippNew()); // shares the strings of the request, copied by addJob
    // Read-only names are dropped without a word here, whereas Set-Job-Attributes reports them.
    // The search for the hold stands before the loop, because it would move the loop's place.
    for (ipp_attribute_t *attr = ippFirstAttribute(request); attr;
         attr = ippNextAttribute(request)) {
        if (ippGetGroupTag(attr) == IPP_TAG_JOB && ippGetName(attr) &&
            !isReadOnlyJobAttribute(ippGetName(attr)))
            copyAttribute(given.get(), attr, IPP_TAG_JOB, nullptr);
    }
    // Takes an attribute from the operation group into the job under the name as, replacing one of
    // that name from the job group. Nothing happens if the request has it elsewhere or not at all.
    const auto fromOperation = [&](const char *name, const char *as) {
        ipp_attribute_t *attr = ippFindAttribute(request, name, IPP_TAG_ZERO);
        if (attr && ippGetGroupTag(attr) == IPP_TAG_OPERATION) {
            deleteAttributes(given.get(), as);
            copyAttribute(given.get(), attr, IPP_TAG_JOB, nullptr);
            // For the supplied format, given briefly holds document-format twice, and the first
            // one found is renamed. Both carry the same value, so one of each name remains
            // whichever is renamed.
            ipp_attribute_t *copied = ippFindAttribute(given.get(), name, IPP_TAG_ZERO);
            if (copied && std::strcmp(name, as))
                ippSetName(given.get(), &copied, as);
        }
    };
    fromOperation(printserver::kAttrJobName, printserver::kAttrJobName);
    fromOperation(printserver::kAttrPrinterUri, printserver::kAttrPrinterUri);
    ipp_attribute_t *format = ippFindAttribute(request, "document-format", IPP_TAG_MIMETYPE);
    // Create-Job leaves both names out; sendDocument sets them when the document comes.
    if (withDocument && format) {
        fromOperation("document-format", "document-format");
        fromOperation("document-format", "document-format-supplied");
    }
    std::string owner = call.requestingUser();
    if (owner.empty())
        owner = "anonymous";
    ippAddString(given.get(), IPP_TAG_JOB, IPP_TAG_NAME, printserver::kAttrJobOriginatingUserName,
                 nullptr, owner.c_str());
    if (!ippFindAttribute(given.get(), printserver::kAttrJobName, IPP_TAG_ZERO))
        ippAddString(given.get(), IPP_TAG_JOB, IPP_TAG_NAME, printserver::kAttrJobName, nullptr,
                     "Untitled");
    const char *when = until ? ippGetString(until, 0, nullptr) : nullptr;
    // A Create-Job starts held in any case, as its document is still to come. A Print-Job is held
    // only for a time other than no-hold: "indefinite" holds it, while "no-hold" or no attribute
    // makes it pending.
    const bool held = !withDocument || (when && std::strcmp(when, "no-hold"));
    if (!until)
        ippAddString(given.get(), IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr,
                     "no-hold");
    ippAddInteger(given.get(), IPP_TAG_JOB, IPP_TAG_ENUM, printserver::kAttrJobState,
                  held ? IPP_JSTATE_HELD : IPP_JSTATE_PENDING);
    if (withDocument)
        ippAddInteger(given.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, printserver::kAttrJobKOctets,
                      static_cast<int>((call.documentBytes + 1023) / 1024));
    else
        ippAddInteger(given.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "number-of-documents", 0);
    // Number 0 asks for the next free one. The strings in given still belong to the request and
    // are copied in this call.
    Job &job = store_.addJob(0, printer->name, given.get(),
                             submittedOrder(withDocument, until != nullptr));
    // Covers the Create-Job that is held without a time to wait for. The created event below thus
    // shows "job-hold-until-specified", and only after it does the reason become "job-incoming",
    // which the response shows.
    if (held && (!when || !std::strcmp(when, "no-hold")))
        store_.setJobState(job, IPP_JSTATE_HELD, "job-hold-until-specified");
    call.changed = true;
    notify(kJobCreated, job, "Job created.");
    if (!withDocument)
        store_.setJobState(job, IPP_JSTATE_HELD, "job-incoming");

    ipp_t *response = call.response.get();
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_URI, printserver::kAttrJobUri, nullptr,
                 store_.jobUri(job.id).c_str());
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, printserver::kAttrJobId, job.id);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, printserver::kAttrJobState,
                  JobStore::jobState(job));
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXT, "job-state-message", nullptr, "");
    // Looked up in the job at this point, after the last setJobState, since that call replaces the
    // attributes.
    copyAttribute(response,
                  ippFindAttribute(job.attributes.get(), "job-state-reasons", IPP_TAG_ZERO),
                  IPP_TAG_JOB, nullptr);
}

// The document of a Create-Job: counted and dropped. The last one lets the
// job go on: held when it has a job-hold-until, else pending.
void Operations::sendDocument(Call &call)
{
    // Adds the size to the job, records the format, raises the number of documents and, with
    // last-document, ends the wait. The job may be in any unfinished state.
    Job *job = nullptr;
    if (!findTargetJob(call, &job))
        return;
    if (!mayActOn(call, job))
        return;
    if (JobStore::jobState(*job) > kLastActiveState) {
        call.fail(IPP_STATUS_ERROR_NOT_POSSIBLE,
                  jobMessage("Job #%s is not in a pending state.", job->id));
        return;
    }
    // If the job's printer is not in the store, there is no list of formats to compare with and
    // the check is left out.
    if (Printer *printer = store_.findPrinter(job->printer)) {
        if (!checkDocumentFormat(call, *printer))
            return;
    }
    ipp_t *attributes = job->attributes.get();
    ipp_attribute_t *octets =
        ippFindAttribute(attributes, printserver::kAttrJobKOctets, IPP_TAG_INTEGER);
    // Read before the attribute is deleted. Each document is rounded up by itself: 1500 and 100
    // bytes count as 2 + 1 = 3.
    const long long before = octets ? ippGetInteger(octets, 0) : 0;
    deleteAttributes(attributes, printserver::kAttrJobKOctets);
    ippAddInteger(attributes, IPP_TAG_JOB, IPP_TAG_INTEGER, printserver::kAttrJobKOctets,
                  static_cast<int>(before + (call.documentBytes + 1023) / 1024));
    ipp_attribute_t *format = ippFindAttribute(call.request, "document-format", IPP_TAG_MIMETYPE);
    const char *type = format ? ippGetString(format, 0, nullptr) : nullptr;
    // The later document replaces the format of the one before, so the job shows that of the last;
    // a document without a format counts as application/octet-stream.
    for (const char *name : {"document-format-supplied", "document-format"}) {
        deleteAttributes(attributes, name);
        ippAddString(attributes, IPP_TAG_JOB, IPP_TAG_MIMETYPE, name, nullptr,
                     type ? type : "application/octet-stream");
    }
    ipp_attribute_t *documents = ippFindAttribute(attributes, "number-of-documents", IPP_TAG_ZERO);
    const int count = documents ? ippGetInteger(documents, 0) : 0;
    deleteAttributes(attributes, "number-of-documents");
    ippAddInteger(attributes, IPP_TAG_JOB, IPP_TAG_INTEGER, "number-of-documents", count + 1);
    // A missing last-document counts as false, so the job goes on waiting for another document.
    if (isTrue(call.request, "last-document", false)) {
        ipp_attribute_t *until = ippFindAttribute(attributes, "job-hold-until", IPP_TAG_ZERO);
        // Points into the job's own attributes, so it may be used only until setJobState replaces
        // them.
        const char *when = until ? ippGetString(until, 0, nullptr) : nullptr;
        if (when && std::strcmp(when, "no-hold"))
            store_.setJobState(*job, IPP_JSTATE_HELD, "job-hold-until-specified");
        else
            store_.setJobState(*job, IPP_JSTATE_PENDING, "none");
    } else {
        store_.setJobState(*job, JobStore::jobState(*job), nullptr); // keeps cupsd's order
    }
    call.changed = true;
    ipp_t *response = call.response.get();
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_URI, printserver::kAttrJobUri, nullptr,
                 store_.jobUri(job->id).c_str());
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, printserver::kAttrJobId, job->id);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, printserver::kAttrJobState,
                  JobStore::jobState(*job));
    // setJobState rebuilt the job's attributes: attributes is gone.
    copyAttribute(response,
                  ippFindAttribute(job->attributes.get(), "job-state-reasons", IPP_TAG_ZERO),
                  IPP_TAG_JOB, nullptr);
}

// Create-Printer-Subscriptions (printer-uri "/" for every printer) and
// Create-Job-Subscriptions (notify-job-id): one subscription for each
// subscription group, by the ippget pull method only.
void Operations::createSubscriptions(Call &call)
{
    // Both operations share this code. forJobs decides about the lease, the extra checks and
    // whether a subscription is tied to a job or to a printer.
    const bool forJobs = ippGetOperation(call.request) == IPP_OP_CREATE_JOB_SUBSCRIPTIONS;
    std::string printer;
    if (call.resource != "/" && call.resource != "/printers" && call.resource != "/printers/") {
        Printer *named = printerAt(call.resource);
        if (!named) {
            call.fail(IPP_STATUS_ERROR_NOT_FOUND, "The printer or class does not exist.");
            return;
        }
        printer = named->name;
    }
    // Gathers the attributes of each subscription group in a vector of its own. An attribute of
    // another group, a separator among them, ends the current group, and the next named
    // subscription attribute opens a new one. Two groups with a separator between them therefore
    // give two vectors.
    std::vector<std::vector<ipp_attribute_t *>> groups;
    bool inGroup = false;
    for (ipp_attribute_t *attr = ippFirstAttribute(call.request); attr;
         attr = ippNextAttribute(call.request)) {
        if (ippGetGroupTag(attr) != IPP_TAG_SUBSCRIPTION) {
            inGroup = false;
            continue;
        }
        if (!inGroup || !ippGetName(attr))
            groups.emplace_back();
        inGroup = ippGetName(attr) != nullptr;
        if (ippGetName(attr))
            groups.back().push_back(attr);
    }
    ipp_t *response = call.response.get();
    const std::string owner = call.requestingUser().empty() ? "anonymous" : call.requestingUser();
    // Each group is judged alone: a bad one gets a notify-status-code in its place, and the next
    // is still tried. A missing right or an unusable job ends the whole request instead, with the
    // subscriptions made so far kept.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        Subscription sub;
        sub.owner = owner;
        sub.printer = printer;
        // The default if the group has no notify-events.
        sub.events = Subscriptions::eventBits("job-completed");
        sub.lease = forJobs ? 0 : kDefaultLease;
        ipp_status_t status = IPP_STATUS_OK;
        // Must become true for the group to count: one without a notify-pull-method is a bad
        // request, even if no other attribute is at fault.
        bool pull = false;
        for (ipp_attribute_t *attr : groups[g]) {
            const char *name = ippGetName(attr);
            if (!std::strcmp(name, "notify-pull-method")) {
                const char *method = ippGetString(attr, 0, nullptr);
                pull = method && !std::strcmp(method, "ippget");
                if (!pull)
                    status = IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES;
            } else if (!std::strcmp(name, "notify-recipient-uri")) {
                status = IPP_STATUS_ERROR_URI_SCHEME; // only ippget is carried out here
            } else if (!std::strcmp(name, "notify-events")) {
                // Clears the default before the bits are collected. One unknown event refuses the
                // whole group, though the loop runs to its end.
                sub.events = 0;
                for (int i = 0; i < ippGetCount(attr); ++i) {
                    const unsigned bits = Subscriptions::eventBits(ippGetString(attr, i, nullptr));
                    if (!bits)
                        status = IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES;
                    sub.events |= bits;
                }
            } else if (!std::strcmp(name, "notify-lease-duration") &&
                       ippGetValueTag(attr) == IPP_TAG_INTEGER) {
                if (forJobs)
                    status = IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES; // a job's lasts as long as it
                else
                    sub.lease = ippGetInteger(attr, 0);
            } else if (!std::strcmp(name, "notify-time-interval") &&
                       ippGetValueTag(attr) == IPP_TAG_INTEGER) {
                sub.timeInterval = ippGetInteger(attr, 0);
            } else if (!std::strcmp(name, "notify-user-data")) {
                int length = 0;
                const void *data = ippGetOctetString(attr, 0, &length);
                // At most 63 octets are taken. The data is copied with its length, because it may
                // contain zero bytes.
                if (!data || length > 63)
                    status = IPP_STATUS_ERROR_REQUEST_VALUE;
                else
                    sub.userData.assign(static_cast<const char *>(data),
                                        static_cast<std::size_t>(length));
            } else if (!std::strcmp(name, "notify-job-id") &&
                       ippGetValueTag(attr) == IPP_TAG_INTEGER) {
                sub.jobId = ippGetInteger(attr, 0);
            }
        }
        // Answers come in the order of the groups with a separator between them, so the client can
        // match them by position.
        if (g > 0)
            ippAddSeparator(response);
        if (status == IPP_STATUS_OK && !pull)
            status = IPP_STATUS_ERROR_BAD_REQUEST;
        Job *job = nullptr;
        if (status == IPP_STATUS_OK && forJobs) {
            // cupsd's default policy asks a job's subscriber to authenticate
            // as an administrator.
            if (!mayActOn(call, nullptr))
                return;
            // Without notify-job-id the number is 0, which counts as no job and ends as not found.
            job = sub.jobId ? store_.findJob(sub.jobId) : nullptr;
            if (!job) {
                call.fail(IPP_STATUS_ERROR_NOT_FOUND,
                          jobMessage("Job #%s does not exist.", sub.jobId));
                return;
            }
            if (!mayActOn(call, job))
                return;
            // A finished job has no more events to wait for, so it is refused.
            if (JobStore::jobState(*job) > kLastActiveState) {
                call.fail(IPP_STATUS_ERROR_NOT_POSSIBLE,
                          jobMessage("Job #%s is finished and cannot be altered.", sub.jobId));
                return;
            }
            sub.printer.clear(); // a job's subscription follows the job wherever it is
        }
        if (status != IPP_STATUS_OK) {
            ippAddInteger(response, IPP_TAG_SUBSCRIPTION, IPP_TAG_ENUM, "notify-status-code",
                          status);
            continue;
        }
        // A lease of 0 gets no time of expiry, which is so for every job subscription.
        if (sub.lease)
            sub.expire = std::time(nullptr) + sub.lease;
        // sub is moved from here on; the number is read from the stored subscription, as add
        // assigns it.
        const Subscription &added = subscriptions_.add(std::move(sub));
        ippAddInteger(response, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-subscription-id",
                      added.id);
    }
}

// The subscription named by notify-subscription-id, or a failure.
Subscription *Operations::targetSubscription(Call &call)
{
    // A missing number is looked up as 0. The result points into the stored subscriptions and is
    // valid only as long as that one is not removed.
    ipp_attribute_t *id = ippFindAttribute(call.request, "notify-subscription-id", IPP_TAG_INTEGER);
    const int number = id ? ippGetInteger(id, 0) : 0;
    Subscription *sub = subscriptions_.find(number);
    if (!sub)
        call.fail(IPP_STATUS_ERROR_NOT_FOUND,
                  format("Subscription #%s does not exist.", std::to_string(number)));
    return sub;
}

// The owner and the administrators (cupsd's policy for the subscription
// operations); anyone else is refused at the HTTP level.
bool Operations::maySee(Call &call, const Subscription &subscription)
{
    // Besides the administrators and the owner, anybody passes if admins_ is not restricted. On
    // false, call.refused is set and the caller returns without an answer of its own.
    const std::string user = call.requestingUser();
    if (admins_.seesPrivateValues(user) || user == subscription.owner || !admins_.restricted)
        return true;
    call.refused = call.user.empty() ? HTTP_STATUS_UNAUTHORIZED : HTTP_STATUS_FORBIDDEN;
    return false;
}

namespace {

// A subscription's attributes as cupsd sends them; without showPrivate, not those cupsd keeps
// private (SubscriptionPrivateValues default).
void copySubscription(ipp_t *response, const Subscription &sub, const Requested &requested,
                      bool showPrivate, const std::string &printerUri)
{
    const ipp_tag_t group = IPP_TAG_SUBSCRIPTION;
    // An attribute is sent if the client wants it and it is either public or open to this user. A
    // private one is left out silently.
    const auto wants = [&](const char *name, bool isPrivate) {
        return requested.wants(name) && (showPrivate || !isPrivate);
    };
    if (wants("notify-events", true)) {
        const std::vector<const char *> names = Subscriptions::eventNames(sub.events);
        ippAddStrings(response, group, IPP_TAG_KEYWORD, "notify-events",
                      static_cast<int>(names.size()), nullptr, names.data());
    }
    // Lease and job number exclude each other: a subscription to a job shows the job, and any
    // other shows its lease.
    if (!sub.jobId && wants("notify-lease-duration", false))
        ippAddInteger(response, group, IPP_TAG_INTEGER, "notify-lease-duration", sub.lease);
    // A constant, as createSubscriptions accepts no other method.
    if (wants("notify-pull-method", true))
        ippAddString(response, group, IPP_TAG_KEYWORD, "notify-pull-method", nullptr, "ippget");
    if (wants("notify-subscriber-user-name", true))
        ippAddString(response, group, IPP_TAG_NAME, "notify-subscriber-user-name", nullptr,
                     sub.owner.c_str());
    if (wants("notify-time-interval", false))
        ippAddInteger(response, group, IPP_TAG_INTEGER, "notify-time-interval", sub.timeInterval);
    // The caller passes an empty URI for a subscription not tied to one printer.
    if (!printerUri.empty() && wants("notify-printer-uri", false))
        ippAddString(response, group, IPP_TAG_URI, "notify-printer-uri", nullptr,
                     printerUri.c_str());
    if (sub.jobId && wants("notify-job-id", false))
        ippAddInteger(response, group, IPP_TAG_INTEGER, "notify-job-id", sub.jobId);
    if (!sub.userData.empty() && wants("notify-user-data", true))
        ippAddOctetString(response, group, "notify-user-data", sub.userData.data(),
                          static_cast<int>(sub.userData.size()));
    if (wants("notify-subscription-id", false))
        ippAddInteger(response, group, IPP_TAG_INTEGER, "notify-subscription-id", sub.id);
}

} // namespace

void Operations::getSubscriptions(Call &call)
{
    std::string printer;
    // For these resources printer stays empty and the subscriptions are not filtered by printer;
    // any other resource must name a printer that exists.
    if (call.resource != "/" && call.resource != "/printers" && call.resource != "/printers/" &&
        call.resource != "/jobs") {
        Printer *named = printerAt(call.resource);
        if (!named) {
            call.fail(IPP_STATUS_ERROR_NOT_FOUND, "The printer or class does not exist.");
            return;
        }
        printer = named->name;
    }
    ipp_attribute_t *jobIdAttr = ippFindAttribute(call.request, "notify-job-id", IPP_TAG_INTEGER);
    // Without notify-job-id the number is 0, which matches only the subscriptions not tied to a
    // job. Those of a job are listed only when its number is given.
    const int jobId = jobIdAttr ? ippGetInteger(jobIdAttr, 0) : 0;
    const bool mine = isTrue(call.request, "my-subscriptions", false);
    const std::string user = call.requestingUser();
    const Requested requested(call.request, {});
    int count = 0;
    for (const auto &entry : subscriptions_.all()) {
        const Subscription &sub = entry.second;
        if ((!printer.empty() && sub.printer != printer) || sub.jobId != jobId ||
            (mine && sub.owner != user))
            continue;
        if (count++ > 0)
            ippAddSeparator(call.response.get());
        // The right to see private values is worked out for each subscription, so one answer can
        // show the user's own in full and others in part.
        copySubscription(call.response.get(), sub, requested,
                         user == sub.owner || admins_.seesPrivateValues(user),
                         sub.printer.empty() ? std::string() : store_.printerUri(sub.printer));
    }
    // An empty result is an error here, unlike in Get-Jobs, where it is a successful answer
    // without jobs.
    if (!count)
        call.fail(IPP_STATUS_ERROR_NOT_FOUND, "No subscriptions found.");
}

void Operations::getSubscriptionAttributes(Call &call)
{
    Subscription *sub = targetSubscription(call);
    if (!sub)
        return;
    // Nobody is refused: the user's name only decides whether the private attributes are included.
    const std::string user = call.requestingUser();
    copySubscription(call.response.get(), *sub, Requested(call.request, {}),
                     user == sub->owner || admins_.seesPrivateValues(user),
                     sub->printer.empty() ? std::string() : store_.printerUri(sub->printer));
}

void Operations::renewSubscription(Call &call)
{
    Subscription *sub = targetSubscription(call);
    if (!sub)
        return;
    // A job's subscription has no lease that could be extended.
    if (sub->jobId) {
        call.fail(IPP_STATUS_ERROR_NOT_POSSIBLE, "Job subscriptions cannot be renewed.");
        return;
    }
    if (!maySee(call, *sub))
        return;
    ipp_attribute_t *lease =
        ippFindAttribute(call.request, "notify-lease-duration", IPP_TAG_INTEGER);
    // The new lease runs from now and is not added to the old one: 3600 means one hour from this
    // request. Without a value it is a day, and 0 clears the time of expiry.
    sub->lease = lease ? ippGetInteger(lease, 0) : kDefaultLease;
    sub->expire = sub->lease ? std::time(nullptr) + sub->lease : 0;
    ippAddInteger(call.response.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER,
                  "notify-lease-duration", sub->lease);
}

void Operations::cancelSubscription(Call &call)
{
    Subscription *sub = targetSubscription(call);
    // The null test must come first, since maySee reads the owner.
    if (!sub || !maySee(call, *sub))
        return;
    subscriptions_.remove(sub->id);
}

// The events of each subscription from the sequence number asked for (1
// when none is given), at once; notify-get-interval says when to ask again.
void Operations::getNotifications(Call &call)
{
    ipp_attribute_t *ids =
        ippFindAttribute(call.request, "notify-subscription-ids", IPP_TAG_INTEGER);
    ipp_attribute_t *sequences =
        ippFindAttribute(call.request, "notify-sequence-numbers", IPP_TAG_INTEGER);
    if (!ids) {
        call.fail(IPP_STATUS_ERROR_BAD_REQUEST, "Missing notify-subscription-ids attribute.");
        return;
    }
    // Every subscription is found and its right checked before anything is written, so one unknown
    // or forbidden number leaves no events in the response.
    std::vector<Subscription *> subs;
    for (int i = 0; i < ippGetCount(ids); ++i) {
        Subscription *sub = subscriptions_.find(ippGetInteger(ids, i));
        if (!sub) {
            call.fail(IPP_STATUS_ERROR_NOT_FOUND, format("Subscription #%s does not exist.",
                                                         std::to_string(ippGetInteger(ids, i))));
            return;
        }
        if (!maySee(call, *sub))
            return;
        subs.push_back(sub);
    }
    ipp_t *response = call.response.get();
    // Written before the events, as the operation group comes first in a response.
    ippAddInteger(response, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-get-interval",
                  kGetInterval);
    ippAddInteger(response, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "printer-up-time",
                  static_cast<int>(std::time(nullptr)));
    bool first = true;
    for (std::size_t i = 0; i < subs.size(); ++i) {
        // The sequence numbers belong to the subscription numbers by position. With three
        // subscriptions and one sequence number, the second and third start from 1.
        const int from = sequences && static_cast<int>(i) < ippGetCount(sequences)
                             ? ippGetInteger(sequences, static_cast<int>(i))
                             : 1;
        for (const AttributeSet &event : subs[i]->queue) {
            ipp_attribute_t *number =
                ippFindAttribute(event.get(), "notify-sequence-number", IPP_TAG_INTEGER);
            // With from = 4, events 1 to 3 are passed over. Events are not taken off the queue
            // here, so a client that repeats its request with the same number can get them again.
            if (!number || ippGetInteger(number, 0) < from)
                continue;
            // first is kept across the subscriptions, so a separator also stands between the last
            // event of one and the first of the next.
            if (!first)
                ippAddSeparator(response);
            first = false;
            for (ipp_attribute_t *attr = ippFirstAttribute(event.get()); attr;
                 attr = ippNextAttribute(event.get()))
                copyAttribute(response, attr, IPP_TAG_ZERO, nullptr);
        }
    }
}

} // namespace simserver
