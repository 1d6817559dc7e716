// The server's jobs read page by page, each handed on while its page is
// held, for the listing and the JSON output to keep what they show.
#ifndef QUILLSET_PAGED_JOBS_H
#define QUILLSET_PAGED_JOBS_H

#include "job_entries.h"

// Hands each job of the held jobs' pages to take once, until take gives
// false; 0, or 2 once the failed request has been reported.
int read_job_pages(bool (*take)(const job_entry *entry, void *context), void *context);

#endif
