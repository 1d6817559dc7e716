/*
 * The yardstick of an idle watching console: the least that any client built
 * on cupsDoRequest does to hear of new jobs. One printer subscription on the
 * server's root (ippget, the console's four events), then Get-Notifications
 * once a second with the last sequence number seen, until SIGINT or SIGTERM
 * (the subscription is cancelled) or a failed request (status 1).
 *
 *   notify_floor
 *
 * Server, port, encryption and user come from the library (CUPS_SERVER,
 * CUPS_USER, client.conf), as in both programs.
 */

#include <cups/cups.h>

#include <signal.h>
#include <stdio.h>
#include <time.h>

static const char *const events[] = {"job-created", "job-state-changed", "job-config-changed",
                                     "job-completed"};

static volatile sig_atomic_t ending = 0;

static void note_ending(int signal_number)
{
    (void)signal_number;
    ending = 1;
}

static ipp_t *new_request(ipp_op_t op)
{
    ipp_t *request = ippNewRequest(op);

    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", NULL, "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", NULL,
                 cupsUser());
    return (request);
}

int main(void)
{
    http_t *http;
    ipp_t *request, *answer;
    ipp_attribute_t *attr;
    int id, sequence = 1;
    struct sigaction action = {0};

    action.sa_handler = note_ending;
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGTERM, &action, NULL);

    if ((http = httpConnect2(cupsServer(), ippPort(), NULL, AF_UNSPEC, cupsEncryption(), 1, 30000,
                             NULL)) == NULL) {
        fprintf(stderr, "notify_floor: %s\n", cupsLastErrorString());
        return (1);
    }

    request = new_request(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", NULL,
                 "ippget");
    ippAddStrings(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events",
                  (int)(sizeof(events) / sizeof(events[0])), NULL, events);
    ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", 3600);
    answer = cupsDoRequest(http, request, "/");
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE ||
        (attr = ippFindAttribute(answer, "notify-subscription-id", IPP_TAG_INTEGER)) == NULL) {
        fprintf(stderr, "notify_floor: %s\n", cupsLastErrorString());
        return (1);
    }
    id = ippGetInteger(attr, 0);
    ippDelete(answer);

    while (!ending) {
        struct timespec second = {1, 0};

        nanosleep(&second, NULL);
        if (ending)
            break;
        request = new_request(IPP_OP_GET_NOTIFICATIONS);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids", id);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers",
                      sequence);
        answer = cupsDoRequest(http, request, "/");
        if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            fprintf(stderr, "notify_floor: %s\n", cupsLastErrorString());
            return (1);
        }
        for (attr = ippFindAttribute(answer, "notify-sequence-number", IPP_TAG_INTEGER); attr;
             attr = ippFindNextAttribute(answer, "notify-sequence-number", IPP_TAG_INTEGER))
            if (ippGetInteger(attr, 0) >= sequence)
                sequence = ippGetInteger(attr, 0) + 1;
        ippDelete(answer);
    }

    request = new_request(IPP_OP_CANCEL_SUBSCRIPTION);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
    ippDelete(cupsDoRequest(http, request, "/"));
    httpClose(http);
    return (0);
}
