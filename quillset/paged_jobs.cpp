// The server's jobs read page by page; see paged_jobs.h.
#include "paged_jobs.h"

#include "request.h"
#include "state.h"

#include <ippclient/job_pages.h>

// The held jobs are asked for page by page (see ippclient/job_pages.h), so
// that no answer grows with the number of jobs; each is handed on once.
int read_job_pages(bool (*take)(const job_entry *entry, void *context), void *context)
{
    ippclient::JobPages pages(connection->timeouts());
    while (pages.more()) {
        const ippclient::Answer response = read_job_page(pages);
        if (!response)
            return 2;
        bool more = true;
        cups_array_t *entries = split_job_entries(response.get());
        for (auto *entry = static_cast<job_entry *>(cupsArrayFirst(entries)); entry && more;
             entry = static_cast<job_entry *>(cupsArrayNext(entries)))
            if (pages.takes(entry->id))
                more = take(entry, context);
        free_job_entries(entries);
        if (!more)
            break;
    }
    return 0;
}
