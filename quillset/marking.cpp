// The marking command for the job given with -j: nothing on standard output
// but, with --json, the jobs the server derived from it.
#include "marking.h"

#include "job_entries.h"
#include "json_output.h"
#include "paged_jobs.h"
#include "request.h"
#include "state.h"

#include <printserver/jobs.h>
#include <printserver/printserver.h>

#include <deque>

static int print_derived_jobs();
static void take_derived_job(const job_entry *entry, void *derived);

int send_mark_command()
{
    if (!do_request(printserver::kMacMarkJob, nullptr))
        return 2;
    return json_output ? print_derived_jobs() : 0;
}

// The derived jobs are read as sealprint reads them: the server's jobs,
// those held with the marked job as their origin. When that read fails the
// marking is still done, so the document says so, with no list.
static int print_derived_jobs()
{
    std::deque<held_row> derived;
    if (read_job_pages(take_derived_job, &derived) != 0) {
        print_marking_json(job_id, nullptr);
        return 2;
    }
    print_marking_json(job_id, &derived);
    return 0;
}

static void take_derived_job(const job_entry *entry, void *derived)
{
    if (printserver::derivedFrom(entry->state, entry->origin, job_id))
        static_cast<std::deque<held_row> *>(derived)->push_back(held_row_of(entry));
}
