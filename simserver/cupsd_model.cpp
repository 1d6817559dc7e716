// What cupsd gives a queue and a job; see cupsd_model.h. Taken from the
// answers of Debian's cupsd 2.4.2 (tests/e2e/differential/goldens.json).
#include "cupsd_model.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace simserver {

namespace {

// A raw queue's printer group as cupsd 2.4 sends it; @NAME@, @URI@, @HTTP@
// and @UUID@ within texts, and the numbers "@NUMBER@" and "@START@", are
// filled in per queue.
const char kQueue[] = R"json(
[
{"name": "marker-change-time", "tag": "integer", "values": [0]},
{"name": "printer-config-change-date-time", "tag": "dateTime", "values": ["@START@"]},
{"name": "printer-config-change-time", "tag": "integer", "values": ["@START@"]},
{"name": "printer-current-time", "tag": "dateTime", "values": ["@START@"]},
{"name": "printer-dns-sd-name", "tag": "no-value", "values": []},
{"name": "printer-error-policy", "tag": "nameWithoutLanguage", "values": ["stop-printer"]},
{"name": "printer-error-policy-supported", "tag": "nameWithoutLanguage", "values": ["abort-job", "retry-current-job", "retry-job", "stop-printer"]},
{"name": "printer-icons", "tag": "uri", "values": ["@HTTP@/icons/@NAME@.png"]},
{"name": "printer-is-accepting-jobs", "tag": "boolean", "values": [true]},
{"name": "printer-is-shared", "tag": "boolean", "values": [false]},
{"name": "printer-is-temporary", "tag": "boolean", "values": [false]},
{"name": "printer-more-info", "tag": "uri", "values": ["@HTTP@/printers/@NAME@"]},
{"name": "printer-op-policy", "tag": "nameWithoutLanguage", "values": ["default"]},
{"name": "printer-state", "tag": "enum", "values": [3]},
{"name": "printer-state-change-date-time", "tag": "dateTime", "values": ["@START@"]},
{"name": "printer-state-change-time", "tag": "integer", "values": ["@START@"]},
{"name": "printer-state-message", "tag": "textWithoutLanguage", "values": [""]},
{"name": "printer-state-reasons", "tag": "keyword", "values": ["none"]},
{"name": "printer-strings-uri", "tag": "uri", "values": ["@HTTP@/strings/@NAME@.strings"]},
{"name": "printer-type", "tag": "enum", "values": [2097156]},
{"name": "printer-up-time", "tag": "integer", "values": ["@START@"]},
{"name": "printer-uri-supported", "tag": "uri", "values": ["@URI@"]},
{"name": "queued-job-count", "tag": "integer", "values": [0]},
{"name": "uri-security-supported", "tag": "keyword", "values": ["none"]},
{"name": "uri-authentication-supported", "tag": "keyword", "values": ["requesting-user-name"]},
{"name": "printer-id", "tag": "integer", "values": ["@NUMBER@"]},
{"name": "printer-name", "tag": "nameWithoutLanguage", "values": ["@NAME@"]},
{"name": "printer-location", "tag": "textWithoutLanguage", "values": [""]},
{"name": "printer-geo-location", "tag": "unknown", "values": []},
{"name": "printer-info", "tag": "textWithoutLanguage", "values": ["@NAME@"]},
{"name": "printer-organization", "tag": "textWithoutLanguage", "values": [""]},
{"name": "printer-organizational-unit", "tag": "textWithoutLanguage", "values": [""]},
{"name": "printer-uuid", "tag": "uri", "values": ["@UUID@"]},
{"name": "job-quota-period", "tag": "integer", "values": [0]},
{"name": "job-k-limit", "tag": "integer", "values": [0]},
{"name": "job-page-limit", "tag": "integer", "values": [0]},
{"name": "device-uri", "tag": "uri", "values": ["file:///dev/null"]},
{"name": "document-format-supported", "tag": "mimeMediaType", "values": ["application/octet-stream", "application/pdf", "application/postscript", "application/rss+xml", "application/vnd.cups-banner", "application/vnd.cups-command", "application/vnd.cups-pdf", "application/vnd.cups-postscript", "application/vnd.cups-ppd", "application/vnd.cups-raster", "application/vnd.cups-raw", "application/x-cshell", "application/x-csource", "application/x-perl", "application/x-shell", "image/gif", "image/jpeg", "image/png", "image/pwg-raster", "image/tiff", "image/urf", "image/x-alias", "image/x-bitmap", "image/x-icon", "image/x-photocd", "image/x-portable-anymap", "image/x-portable-bitmap", "image/x-portable-graymap", "image/x-portable-pixmap", "image/x-sgi-rgb", "image/x-sun-raster", "image/x-xbitmap", "image/x-xpixmap", "text/css", "text/html", "text/plain"]},
{"name": "copies-default", "tag": "integer", "values": [1]},
{"name": "document-format-default", "tag": "mimeMediaType", "values": ["application/octet-stream"]},
{"name": "job-cancel-after-default", "tag": "integer", "values": [10800]},
{"name": "job-hold-until-default", "tag": "keyword", "values": ["no-hold"]},
{"name": "job-priority-default", "tag": "integer", "values": [50]},
{"name": "number-up-default", "tag": "integer", "values": [1]},
{"name": "notify-lease-duration-default", "tag": "integer", "values": [86400]},
{"name": "notify-events-default", "tag": "keyword", "values": ["job-completed"]},
{"name": "orientation-requested-default", "tag": "no-value", "values": []},
{"name": "print-color-mode-default", "tag": "keyword", "values": ["monochrome"]},
{"name": "print-quality-default", "tag": "enum", "values": [4]},
{"name": "printer-make-and-model", "tag": "textWithoutLanguage", "values": ["Local Raw Printer"]},
{"name": "finishings-supported", "tag": "enum", "values": [3]},
{"name": "finishings-default", "tag": "enum", "values": [3]},
{"name": "charset-configured", "tag": "charset", "values": ["utf-8"]},
{"name": "charset-supported", "tag": "charset", "values": ["us-ascii", "utf-8"]},
{"name": "compression-supported", "tag": "keyword", "values": ["none", "gzip"]},
{"name": "copies-supported", "tag": "rangeOfInteger", "values": [[1, 9999]]},
{"name": "cups-version", "tag": "textWithoutLanguage", "values": ["2.4.2"]},
{"name": "generated-natural-language-supported", "tag": "naturalLanguage", "values": ["en"]},
{"name": "ipp-features-supported", "tag": "keyword", "values": ["subscription-object"]},
{"name": "ipp-versions-supported", "tag": "keyword", "values": ["1.0", "1.1", "2.0", "2.1"]},
{"name": "ippget-event-life", "tag": "integer", "values": [15]},
{"name": "job-cancel-after-supported", "tag": "rangeOfInteger", "values": [[0, 2147483647]]},
{"name": "job-creation-attributes-supported", "tag": "keyword", "values": ["copies", "finishings", "finishings-col", "ipp-attribute-fidelity", "job-hold-until", "job-name", "job-priority", "job-sheets", "media", "media-col", "multiple-document-handling", "number-up", "number-up-layout", "orientation-requested", "output-bin", "page-delivery", "page-ranges", "print-color-mode", "print-quality", "print-scaling", "printer-resolution", "sides"]},
{"name": "job-hold-until-supported", "tag": "keyword", "values": ["no-hold", "indefinite", "day-time", "evening", "night", "second-shift", "third-shift", "weekend"]},
{"name": "job-ids-supported", "tag": "boolean", "values": [true]},
{"name": "job-k-octets-supported", "tag": "rangeOfInteger", "values": [[0, 264212084]]},
{"name": "job-priority-supported", "tag": "integer", "values": [100]},
{"name": "job-settable-attributes-supported", "tag": "keyword", "values": ["copies", "finishings", "job-hold-until", "job-name", "job-priority", "media", "media-col", "multiple-document-handling", "number-up", "output-bin", "orientation-requested", "page-ranges", "print-color-mode", "print-quality", "printer-resolution", "sides"]},
{"name": "job-sheets-supported", "tag": "nameWithoutLanguage", "values": ["none"]},
{"name": "jpeg-k-octets-supported", "tag": "rangeOfInteger", "values": [[0, 264212084]]},
{"name": "jpeg-x-dimension-supported", "tag": "rangeOfInteger", "values": [[0, 65535]]},
{"name": "jpeg-y-dimension-supported", "tag": "rangeOfInteger", "values": [[1, 65535]]},
{"name": "media-col-supported", "tag": "keyword", "values": ["media-bottom-margin", "media-left-margin", "media-right-margin", "media-size", "media-source", "media-top-margin", "media-type"]},
{"name": "multiple-document-handling-supported", "tag": "keyword", "values": ["separate-documents-uncollated-copies", "separate-documents-collated-copies"]},
{"name": "multiple-document-jobs-supported", "tag": "boolean", "values": [true]},
{"name": "multiple-operation-time-out", "tag": "integer", "values": [900]},
{"name": "multiple-operation-time-out-action", "tag": "keyword", "values": ["process-job"]},
{"name": "natural-language-configured", "tag": "naturalLanguage", "values": ["en"]},
{"name": "notify-attributes-supported", "tag": "keyword", "values": ["printer-state-change-time", "notify-lease-expiration-time", "notify-subscriber-user-name"]},
{"name": "notify-lease-duration-supported", "tag": "rangeOfInteger", "values": [[0, 2147483647]]},
{"name": "notify-max-events-supported", "tag": "integer", "values": [100]},
{"name": "notify-events-supported", "tag": "keyword", "values": ["job-completed", "job-config-changed", "job-created", "job-progress", "job-state-changed", "job-stopped", "printer-added", "printer-changed", "printer-config-changed", "printer-deleted", "printer-finishings-changed", "printer-media-changed", "printer-modified", "printer-restarted", "printer-shutdown", "printer-state-changed", "printer-stopped", "server-audit", "server-restarted", "server-started", "server-stopped"]},
{"name": "notify-pull-method-supported", "tag": "keyword", "values": ["ippget"]},
{"name": "notify-schemes-supported", "tag": "keyword", "values": ["dbus", "mailto", "rss"]},
{"name": "number-up-supported", "tag": "integer", "values": [1, 2, 4, 6, 9, 16]},
{"name": "number-up-layout-supported", "tag": "keyword", "values": ["btlr", "btrl", "lrbt", "lrtb", "rlbt", "rltb", "tblr", "tbrl"]},
{"name": "operations-supported", "tag": "enum", "values": [2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 18, 20, 22, 23, 24, 25, 26, 27, 28, 16385, 16386, 16387, 16389, 14, 20480, 20481]},
{"name": "orientation-requested-supported", "tag": "enum", "values": [3, 4, 5, 6]},
{"name": "page-delivery-supported", "tag": "keyword", "values": ["reverse-order", "same-order"]},
{"name": "page-ranges-supported", "tag": "boolean", "values": [true]},
{"name": "pdf-k-octets-supported", "tag": "rangeOfInteger", "values": [[0, 264212084]]},
{"name": "pdf-versions-supported", "tag": "keyword", "values": ["adobe-1.2", "adobe-1.3", "adobe-1.4", "adobe-1.5", "adobe-1.6", "adobe-1.7", "iso-19005-1_2005", "iso-32000-1_2008", "pwg-5102.3"]},
{"name": "pdl-override-supported", "tag": "keyword", "values": ["attempted"]},
{"name": "print-scaling-supported", "tag": "keyword", "values": ["auto", "auto-fit", "fill", "fit", "none"]},
{"name": "printer-get-attributes-supported", "tag": "keyword", "values": ["document-format"]},
{"name": "printer-op-policy-supported", "tag": "nameWithoutLanguage", "values": ["default"]},
{"name": "printer-settable-attributes-supported", "tag": "keyword", "values": ["printer-geo-location", "printer-info", "printer-location", "printer-organization", "printer-organizational-unit"]},
{"name": "server-is-sharing-printers", "tag": "boolean", "values": [false]},
{"name": "which-jobs-supported", "tag": "keyword", "values": ["completed", "not-completed", "aborted", "all", "canceled", "pending", "pending-held", "processing", "processing-stopped"]}
])json";

// The text with each placeholder replaced, in one pass: what a replacement
// brings in is never read as a placeholder.
std::string filled(const std::string &text,
                   const std::vector<std::pair<std::string, std::string>> &values)
{
    // The result is built in a separate string, so text and the positions counted in it stay
    // unchanged during the scan. Empty text gives an empty result.
    std::string result;
    // The loop header has no increment because the step differs: one byte for plain text, a whole
    // placeholder for a match. In "@HTTP@/icons/@NAME@.png", at goes from 0 to 6 over the first
    // placeholder, byte by byte to 13, to 19 over the second, then byte by byte to 23, where the
    // loop ends.
    for (std::size_t at = 0; at < text.size();) {
        // The first pair that matches wins, so if one placeholder began with another, their order
        // in values would decide the outcome.
        const auto value = std::find_if(values.begin(), values.end(), [&](const auto &v) {
            // Near the end of text, compare takes just the bytes that are left; a piece shorter
            // than the placeholder counts as unequal. Since at is below text.size(), the call
            // can't throw for a bad position.
            return text.compare(at, v.first.size(), v.first) == 0;
        });
        if (value == values.end()) {
            // A byte that starts no placeholder is copied as it is. This covers a lone @ and the
            // bytes of a multi-byte character.
            result += text[at++];
        } else {
            // The replacement goes to result and not back into text. A queue named "@URI@"
            // therefore keeps that name instead of turning into its own address.
            result += value->second;
            // The step is the length of the placeholder, not of what replaced it, because at
            // counts in text. Placeholders must not be empty: one would match at each position,
            // move at by 0 and keep the loop from ending.
            at += value->first.size();
        }
    }
    return result;
}

// cupsd's job group: first what it works out when asked, then what it stored
// when the job was created. Attributes that the client sent with the job
// (copies, job-priority, mac- attributes, ...) come after job-name, by name.
const char *const kJobOrder[] = {"number-of-documents",
                                 "job-media-progress",
                                 "job-more-info",
                                 "job-preserved",
                                 "job-printer-up-time",
                                 "job-printer-uri",
                                 "job-uri",
                                 "printer-uri",
                                 "job-originating-user-name",
                                 "job-name",
                                 "", // the client's attributes
                                 "job-uuid",
                                 "job-originating-host-name",
                                 "date-time-at-completed",
                                 "date-time-at-creation",
                                 "date-time-at-processing",
                                 "time-at-completed",
                                 "time-at-creation",
                                 "time-at-processing",
                                 "job-id",
                                 "job-state",
                                 "job-state-reasons",
                                 "job-impressions-completed",
                                 "job-media-sheets-completed",
                                 "job-k-octets",
                                 "job-sheets",
                                 "document-format-supplied",
                                 "document-format-detected",
                                 "document-format",
                                 "document-name-supplied"};

} // namespace

// Walks the parsed descriptions in list order, fills the placeholders in a copy of each and adds
// it to set, so the order of kQueue decides the order of the attributes. The list is parsed on the
// first call and kept for later ones; a syntax error in kQueue would thus show up as an exception
// there, not at build time. Each time value of the queue comes from the one start argument.
void addQueueAttributes(AttributeSet &set, const std::string &name, const std::string &uri,
                        const std::string &base, int number, std::time_t start)
{
    // Filled in as parsed values, never as JSON text: a queue's name may
    // hold any byte.
    static const auto kDescriptions = nlohmann::ordered_json::parse(kQueue);
    // The fixed part takes 33 characters and the number 12 more, which makes 46 bytes with the
    // closing null, so 64 leave room to spare.
    char uuid[64];
    // The UUID depends on number alone, so the same number gives the same UUID again and different
    // numbers give different ones. Number 26, for example, ends in 00000000001a. The cast matches
    // the type that %x expects.
    std::snprintf(uuid, sizeof(uuid), "urn:uuid:00000000-0000-3000-9000-%012x",
                  static_cast<unsigned>(number));
    // These placeholders may stand inside a longer text, as in "@HTTP@/printers/@NAME@".
    // "@NUMBER@" and "@START@" are left out because they must become JSON integers, which the loop
    // below sees to.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"@NAME@", name}, {"@URI@", uri}, {"@HTTP@", base}, {"@UUID@", uuid}};
    // Each description is taken by value on purpose: the parsed list is shared by later calls and
    // has to keep its placeholders for the next queue.
    for (nlohmann::ordered_json description : kDescriptions) {
        // The reference lets the assignments below change the copied description in place. Where
        // values is empty, as for the no-value attributes, nothing runs here and the description
        // is added as it stands.
        for (auto &value : description["values"]) {
            // Numbers, booleans and ranges such as [1, 9999] hold no placeholders and pass
            // unchanged; get<std::string>() would throw on them.
            if (!value.is_string())
                continue;
            // A copy of the text is needed because value itself is overwritten below, in two of
            // the cases with a number.
            const std::string text = value.get<std::string>();
            // These two are compared with the whole string, since the result has to be an integer
            // and not text with digits in it. Written within a longer text, they would stay as
            // they are, because filled() isn't given them. The test looks at the text from kQueue
            // before the queue's name is put in, so a queue named "@START@" keeps its name as
            // text.
            if (text == "@NUMBER@")
                value = number;
            else if (text == "@START@")
                value = static_cast<long long>(start);
            else
                value = filled(text, texts);
        }
        // This comes after the inner loop so that the description holds its final values when it
        // is turned into an attribute of the printer group.
        addAttributeFromJson(set, IPP_TAG_PRINTER, description);
    }
}

// The rank is the name's index in kJobOrder, and a name not listed there gets the index of the
// empty entry. So "job-name" gives 9, "copies" gives 10 and "job-uuid" gives 11, which puts what
// the client sent between the two. A null name also gives 10. Names are compared exactly,
// including case.
int jobAttributeRank(const char *name)
{
    // The table is built by the first call and just read afterwards. C++ guards the setup of a
    // local static, so calls from several threads at once are fine.
    static const auto ranks = [] {
        // The keys are views that own no text. They may outlive this lambda because they point at
        // the string literals in kJobOrder, which last as long as the program.
        std::unordered_map<std::string_view, int> table;
        int rank = 0;
        // The empty entry goes in like the others and takes up a rank of its own. If a name were
        // listed twice, emplace would keep the first rank, while the count would still go on.
        for (const char *known : kJobOrder)
            table.emplace(known, rank++);
        return table;
    }();
    // Looking the rank up keeps it right when rows are added or moved in kJobOrder. The empty
    // entry has to stay in that list, or at() throws on the first call. This line must follow the
    // setup of ranks.
    static const int client = ranks.at("");
    // Null is tested before the lookup, since making a string_view from a null pointer is
    // undefined behaviour.
    const auto found = name ? ranks.find(name) : ranks.end();
    return found == ranks.end() ? client : found->second;
}

// Judges by the name alone; who is asking and whether the value is then held back are matters for
// the caller. The match is exact, including case.
bool isPrivateJobAttribute(const char *name)
{
    // The loop below takes its bounds from this array, so a further name needs no other change
    // here. "phone" isn't in kJobOrder, so jobAttributeRank() places it among the client's
    // attributes.
    static const char *const kPrivate[] = {"job-name", "job-originating-host-name",
                                           "job-originating-user-name", "phone"};
    for (const char *hidden : kPrivate) {
        // The null test has to come first, because strcmp must not be given a null pointer. Whole
        // names are compared: "job-name" matches, but "job-name-default" wouldn't.
        if (name && !std::strcmp(name, hidden))
            return true;
    }
    // Names that aren't in the list end up here, and so does a null name.
    return false;
}

} // namespace simserver
