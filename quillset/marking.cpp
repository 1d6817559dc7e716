// The marking command for the job given with -j, for a job that waits for
// it: nothing on standard output but, with --json, the jobs the server
// derived from it.
#include "marking.h"

#include "catalogue.h"
#include "job_entries.h"
#include "json_output.h"
#include "paged_jobs.h"
#include "request.h"
#include "state.h"

#include <printserver/jobs.h>
#include <printserver/printserver.h>

#include <cstdio>
#include <deque>
#include <string>

static bool job_may_be_marked();
static bool holds_value(ipp_t *response, const char *name);
static int print_derived_jobs();
static bool take_derived_job(const job_entry *entry, void *derived);

// Marks the job given with -j once the server has shown that it waits to be
// marked and holds its accounting values: the server marks whatever it is
// told to, and what it derives from a job marked without them, or marked
// twice, cannot be taken back.
int send_mark_command()
{
    if (!job_may_be_marked())
        return 2;
    if (!do_request(printserver::kMacMarkJob, nullptr))
        return 2;
    return json_output ? print_derived_jobs() : 0;
}

// Whether the job given with -j may be marked; false, after saying why
// (with sealprint's words), when it may not or cannot be read.
static bool job_may_be_marked()
{
    bool missing = false;
    const ippclient::Answer answer = do_request(printserver::kGetJobAttributes, nullptr, &missing);
    if (!answer) {
        if (missing)
            fprintf(stderr, _("Job %d does not exist\n"), job_id);
        return false;
    }
    ipp_t *response = answer.get();

    cups_array_t *entries = split_job_entries(response);
    const job_entry *job = static_cast<const job_entry *>(cupsArrayFirst(entries));
    const bool to_print = job && job_waits_for_printing(job);
    const bool marked = job && job->marked;
    const bool to_mark = job && job_waits_for_marking(job);
    free_job_entries(entries);

    std::string lacking;
    for (const char *name : printserver::kMarkingValueAttributes) {
        if (holds_value(response, name))
            continue;
        if (!lacking.empty())
            lacking += ", ";
        lacking += name;
    }

    if (to_print && marked)
        fprintf(stderr, _("Job %d is already marked\n"), job_id);
    else if (to_print)
        fprintf(stderr, _("Job %d needs no marking\n"), job_id);
    else if (!to_mark)
        fprintf(stderr, _("Job %d is not held\n"), job_id);
    else if (!lacking.empty())
        fprintf(stderr,
                _("Job %d lacks the accounting values %s: set them with -s before marking it\n"),
                job_id, lacking.c_str());
    return to_mark && lacking.empty();
}

// Whether the answer holds a value of the attribute: a text that is not
// empty, or any other in-band value (a value under another tag is still
// one that the server keeps).
static bool holds_value(ipp_t *response, const char *name)
{
    ipp_attribute_t *attr = ippFindAttribute(response, name, IPP_TAG_ZERO);
    if (!attr || ippGetCount(attr) < 1 || ippGetValueTag(attr) < IPP_TAG_INTEGER)
        return false;
    if (!printserver::carriesText(ippGetValueTag(attr)))
        return true;
    const char *text = ippGetString(attr, 0, nullptr);
    return text && *text;
}

// The derived jobs are read as sealprint reads them: the server's jobs,
// those held with the marked job as their origin. When that read fails the
// marking is still done, so the document says so, with no list.
static int print_derived_jobs()
{
    json_rows derived;
    const bool read = read_job_pages(take_derived_job, &derived) == 0;
    if (derived.too_large)
        report_json_too_large();
    if (!read || derived.too_large) {
        print_marking_json(job_id, nullptr);
        return 2;
    }
    print_marking_json(job_id, &derived.rows);
    return 0;
}

// Whole, as JSON shows them, within the bound of a JSON list.
static bool take_derived_job(const job_entry *entry, void *derived)
{
    if (!printserver::derivedFrom(entry->state, entry->origin, job_id))
        return true;
    return static_cast<json_rows *>(derived)->add(held_row_of(entry, 0));
}
