/*
 * The yardstick of the listing benchmark: the least that any client built on
 * cupsDoRequest does to list held jobs. One Get-Jobs with the 11 requested
 * attributes of both programs, a walk over the response, the number of held
 * jobs on standard output.
 *
 *   getjobs_floor [-t] [-b] [-n]
 *     -t  bound every wait with httpSetTimeout (30 s), as both programs do
 *     -b  read the body in one piece (httpRead2 into memory, then ippReadIO)
 *         instead of cupsDoRequest: what the library's small reads cost
 *     -n  exit at once: what loading libcups costs a program's start-up
 *
 * Server, port, encryption and user come from the library (CUPS_SERVER,
 * CUPS_USER, client.conf), as in both programs.
 */

#include <cups/cups.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char *const requested[] = {
    "copies", "job-id", "job-k-octets", "job-name", "job-originating-user-name",
    "job-printer-uri", "job-priority", "job-state", "mac-job-mac", "mac-job-marked",
    "mac-job-origin"};

typedef struct {
  unsigned char *data;
  size_t length;
  size_t offset;
} body_t;

static int timed_out(http_t *http, void *data);
static ipp_t *read_in_one_piece(http_t *http, ipp_t *request);
static ssize_t read_body(void *context, ipp_uchar_t *buffer, size_t bytes);

int main(int argc, char *argv[])
{
  int with_timeout = 0, one_piece = 0, opt;
  while ((opt = getopt(argc, argv, "tbn")) != -1) {
    if (opt == 'n')
      return 0;
    else if (opt == 't')
      with_timeout = 1;
    else if (opt == 'b')
      one_piece = 1;
    else {
      fputs("usage: getjobs_floor [-t] [-b] [-n]\n", stderr);
      return 2;
    }
  }

  http_t *http = httpConnect2(cupsServer(), ippPort(), NULL, AF_UNSPEC, cupsEncryption(), 1,
                              30000, NULL);
  if (!http) {
    fprintf(stderr, "getjobs_floor: %s\n", cupsLastErrorString());
    return 1;
  }
  if (with_timeout)
    httpSetTimeout(http, 30.0, timed_out, NULL);

  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", NULL, "localhost", ippPort(),
                   "/");
  ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", NULL,
               cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", NULL, uri);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                (int)(sizeof(requested) / sizeof(requested[0])), NULL, requested);

  ipp_t *response = one_piece ? read_in_one_piece(http, request)
                              : cupsDoRequest(http, request, "/jobs");
  if (!response || ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
    fprintf(stderr, "getjobs_floor: %s\n", cupsLastErrorString());
    ippDelete(response);
    httpClose(http);
    return 1;
  }

  long held = 0;
  for (ipp_attribute_t *attr = ippFirstAttribute(response); attr;
       attr = ippNextAttribute(response)) {
    const char *name = ippGetName(attr);
    if (name && ippGetValueTag(attr) == IPP_TAG_ENUM && !strcmp(name, "job-state") &&
        ippGetInteger(attr, 0) == IPP_JSTATE_HELD)
      held++;
  }
  printf("%ld\n", held);

  ippDelete(response);
  httpClose(http);
  return 0;
}

static int timed_out(http_t *http, void *data)
{
  (void)http;
  (void)data;
  return 0;
}

/* cupsSendRequest, then the whole body with large httpRead2 calls, then the
   IPP message parsed from memory. No authentication and no retries: a
   measuring tool only. */
static ipp_t *read_in_one_piece(http_t *http, ipp_t *request)
{
  http_status_t status = cupsSendRequest(http, request, "/jobs", ippLength(request));
  ippDelete(request);
  while (status == HTTP_STATUS_CONTINUE)
    status = httpUpdate(http);
  if (status != HTTP_STATUS_OK)
    return NULL;

  body_t body = {NULL, 0, 0};
  size_t capacity = 0;
  for (;;) {
    if (capacity - body.length < 65536) {
      capacity = capacity ? capacity * 2 : 262144;
      body.data = realloc(body.data, capacity);
    }
    ssize_t bytes = httpRead2(http, (char *)body.data + body.length, capacity - body.length);
    if (bytes <= 0)
      break;
    body.length += (size_t)bytes;
  }

  ipp_t *response = ippNew();
  ipp_state_t state;
  while ((state = ippReadIO(&body, read_body, 1, NULL, response)) != IPP_STATE_DATA) {
    if (state == IPP_STATE_ERROR) {
      ippDelete(response);
      response = NULL;
      break;
    }
  }
  free(body.data);
  return response;
}

static ssize_t read_body(void *context, ipp_uchar_t *buffer, size_t bytes)
{
  body_t *body = context;
  size_t left = body->length - body->offset;
  if (bytes > left)
    bytes = left;
  memcpy(buffer, body->data + body->offset, bytes);
  body->offset += bytes;
  return (ssize_t)bytes;
}
