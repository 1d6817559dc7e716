// The one request builder of quillset.
#ifndef QUILLSET_REQUEST_H
#define QUILLSET_REQUEST_H

#include "state.h"

#include <cups/ipp.h>

namespace ippclient {
class JobPages;
}

// With a page, the request asks for that page of the server's jobs.
int do_request(ipp_op_t operation, option_list *options, ipp_t **response,
               const ippclient::JobPages *page = nullptr);
int read_held_job(int job, ipp_t **response);
int encode_each_option(ipp_t *request, const option_list *options, bool for_printer);

#endif
