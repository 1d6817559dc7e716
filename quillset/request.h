// The one request builder of quillset.
#ifndef QUILLSET_REQUEST_H
#define QUILLSET_REQUEST_H

#include "state.h"

#include <ippclient/request.h>

#include <cups/ipp.h>

namespace ippclient {
class JobPages;
}

// Builds the request for the operation, sends it on the connection and
// judges the answer: the answer, or none once the failure has been written.
// With missing, an answer that the server holds no such job or printer is
// not written but said there (there is no answer all the same).
ippclient::Answer do_request(ipp_op_t operation, option_list *options, bool *missing = nullptr);
// The next page of the server's jobs, read by the pages: the answer, or
// none once the failure has been said.
ippclient::Answer read_job_page(ippclient::JobPages &pages);
// One job's attributes as the tables read them, for --watch: the answer, or
// 1 when the server no longer has the job, 2 once the failure has been said.
ippclient::Result<ippclient::Answer, int> read_held_job(int job);
int encode_each_option(ipp_t *request, const option_list *options, bool for_printer);

#endif
