/*
 * Calls free_state() first, then assigns the remaining globals one by one.
 */
#include "state_reset.h"

#include <quillset/state.h>

void reset_state()
{
    free_state();
    program_path = "quillset";
    job_id = -1;
    use_ssl = false;
    list_jobs = false;
    watch_jobs = false;
    mark_job = false;
    updates_attributes = false;
    json_output = false;
    option_kinds = 0;
    // A count carried over would make a later password request exit the process.
    password_tries = 0;
}
