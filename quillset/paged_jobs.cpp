// The server's jobs read page by page; see paged_jobs.h.
#include "paged_jobs.h"

#include "request.h"

#include <ippclient/job_pages.h>
#include <printserver/printserver.h>

// The server's jobs are asked for page by page, so that no answer grows with
// the number of jobs; a job that a page repeats is handed on once.
int read_job_pages(void (*take)(const job_entry *entry, void *context), void *context)
{
    ippclient::JobPages pages;
    bool more = true;
    while (more) {
        const ippclient::Answer response = do_request(printserver::kGetJobs, nullptr, &pages);
        if (!response)
            return 2;
        more = pages.next(response.get());
        cups_array_t *entries = split_job_entries(response.get());
        for (auto *entry = static_cast<job_entry *>(cupsArrayFirst(entries)); entry;
             entry = static_cast<job_entry *>(cupsArrayNext(entries)))
            if (pages.belongs(entry->id))
                take(entry, context);
        free_job_entries(entries);
    }
    return 0;
}
