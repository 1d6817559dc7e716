/*
 * The yardstick of the listing benchmark: the least that any client built on
 * cupsDoRequest does to list held jobs. One Get-Jobs with the 11 requested
 * attributes of both programs, a walk over the response, the number of held
 * jobs on standard output.
 *
 *   getjobs_floor [-t] [-b | -s] [-n]
 *     -t  bound every wait with httpSetTimeout (30 s), as both programs do
 *     -b  read the body in one piece (httpRead2 into memory, then ippReadIO)
 *         instead of cupsDoRequest: what the library's small reads cost
 *     -s  stream the body: ippReadIO reads from a 64 KiB block that
 *         httpRead2 refills, as both programs' request function does
 *         (with -t: the block-reader floor of the goals)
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
    "copies",          "job-id",       "job-k-octets", "job-name",    "job-originating-user-name",
    "job-printer-uri", "job-priority", "job-state",    "mac-job-mac", "mac-job-marked",
    "mac-job-origin"};

typedef struct
{
    unsigned char *data;
    size_t length;
    size_t offset;
} body_t;

typedef struct
{
    http_t *http;
    size_t next;
    size_t end;
    unsigned char block[65536];
} stream_t;

static int usage(void);
static int timed_out(http_t *http, void *data);
static ipp_t *read_in_one_piece(http_t *http, ipp_t *request);
static ssize_t read_body(void *context, ipp_uchar_t *buffer, size_t bytes);
static ipp_t *read_streaming(http_t *http, ipp_t *request);
static ssize_t read_block(void *context, ipp_uchar_t *buffer, size_t bytes);
static http_status_t send_request(http_t *http, ipp_t *request);

int main(int argc, char *argv[])
{
    int with_timeout = 0, one_piece = 0, streaming = 0, opt;
    while ((opt = getopt(argc, argv, "tbsn")) != -1) {
        if (opt == 'n')
            return 0;
        else if (opt == 't')
            with_timeout = 1;
        else if (opt == 'b')
            one_piece = 1;
        else if (opt == 's')
            streaming = 1;
        else
            return usage();
    }
    if (optind < argc || (one_piece && streaming))
        return usage();

    http_t *http =
        httpConnect2(cupsServer(), ippPort(), NULL, AF_UNSPEC, cupsEncryption(), 1, 30000, NULL);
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

    ipp_t *response = one_piece   ? read_in_one_piece(http, request)
                      : streaming ? read_streaming(http, request)
                                  : cupsDoRequest(http, request, "/jobs");
    if (!response || ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
        /* The library's last error tells nothing about a response read here. */
        if (!one_piece && !streaming)
            fprintf(stderr, "getjobs_floor: %s\n", cupsLastErrorString());
        else if (response)
            fprintf(stderr, "getjobs_floor: %s\n", ippErrorString(ippGetStatusCode(response)));
        else
            fputs("getjobs_floor: no response, or one that cannot be read\n", stderr);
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

static int usage(void)
{
    fputs("usage: getjobs_floor [-t] [-b | -s] [-n]\n", stderr);
    return 2;
}

static int timed_out(http_t *http, void *data)
{
    (void)http;
    (void)data;
    return 0;
}

/* The whole body with large httpRead2 calls, then the IPP message parsed
   from memory. */
static ipp_t *read_in_one_piece(http_t *http, ipp_t *request)
{
    if (send_request(http, request) != HTTP_STATUS_OK)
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

/* No authentication, no upgrade, no retries: a measuring tool only. */
static http_status_t send_request(http_t *http, ipp_t *request)
{
    http_status_t status = cupsSendRequest(http, request, "/jobs", ippLength(request));
    ippDelete(request);
    while (status == HTTP_STATUS_CONTINUE)
        status = httpUpdate(http);
    return status;
}

/* The body is never held whole: ippReadIO's small reads are served from one
   block, and only an empty block costs a call into the connection. */
static ipp_t *read_streaming(http_t *http, ipp_t *request)
{
    if (send_request(http, request) != HTTP_STATUS_OK)
        return NULL;

    stream_t *stream = malloc(sizeof(*stream));
    if (!stream)
        return NULL;
    stream->http = http;
    stream->next = stream->end = 0;

    ipp_t *response = ippNew();
    ipp_state_t state;
    while ((state = ippReadIO(stream, read_block, 1, NULL, response)) != IPP_STATE_DATA) {
        if (state == IPP_STATE_ERROR) {
            ippDelete(response);
            response = NULL;
            break;
        }
    }
    free(stream);
    return response;
}

/* ippReadIO takes a short read for a damaged message, so fill the whole
   request unless the body ends or the connection fails. */
static ssize_t read_block(void *context, ipp_uchar_t *buffer, size_t bytes)
{
    stream_t *stream = context;
    size_t done = 0;
    while (done < bytes) {
        if (stream->next == stream->end) {
            ssize_t got = httpRead2(stream->http, (char *)stream->block, sizeof(stream->block));
            if (got < 0)
                return done ? (ssize_t)done : -1;
            if (got == 0)
                break;
            stream->next = 0;
            stream->end = (size_t)got;
        }
        size_t take = stream->end - stream->next;
        if (take > bytes - done)
            take = bytes - done;
        memcpy(buffer + done, stream->block + stream->next, take);
        stream->next += take;
        done += take;
    }
    return (ssize_t)done;
}
