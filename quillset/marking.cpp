// The marking command for the job given with -j: nothing on standard output
// but, with --json, the jobs the server derived from it.
#include "marking.h"

#include "json_output.h"
#include "request.h"
#include "state.h"

#include <ippclient/request.h>
#include <printserver/printserver.h>

int send_mark_command()
{
    ipp_t *response;
    if (do_request(printserver::kMacMarkJob, nullptr, &response) != 0)
        return 2;
    ippclient::releaseAnswer(response);
    return json_output ? print_marking_json() : 0;
}
