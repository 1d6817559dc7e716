// The one request builder of quillset.
#include "request.h"

#include "catalogue.h"
#include "state.h"
#include "terminal.h"

#include <ippclient/job_pages.h>
#include <printserver/printserver.h>
#include <printserver/request_uri.h>
#include <ippclient/request.h>

#include <cstdio>
#include <cstring>
#include <utility>

static int check_printer_exists();
static ipp_t *new_request(ipp_op_t operation, int job = job_id);
static bool is_printer_operation(ipp_op_t operation);
static const char *resource_of(ipp_op_t operation);
static bool assemble_target(ipp_op_t operation, int job, char *uri, int size);
static int count_attributes(ipp_t *request);
static void report_request_error(const ippclient::RequestError &error);
static void report_unsupported_attributes(ipp_op_t operation, ipp_t *answer);

ippclient::Answer do_request(ipp_op_t operation, option_list *options, bool *missing)
{
    if (missing)
        *missing = false;
    ipp_t *request = new_request(operation);
    if (!request)
        return {};

    if (options) {
        if (operation == printserver::kAddModifyPrinter) {
            if (encode_each_option(request, options, true) == 0) {
                // The scheduler would answer an empty update with success.
                fputs(_("No printer attribute to set; nothing was sent\n"), stderr);
                ippDelete(request);
                return {};
            }
            // An update never creates the printer.
            if (check_printer_exists() != 0) {
                ippDelete(request);
                return {};
            }
        } else if (operation == printserver::kMacSetJobAttributes) {
            // libcups encodes nothing for an operation it does not know, so
            // the marking values go into the job group here, as text.
            for (int i = 0; i < options->num_options; i++)
                ippAddString(request, IPP_TAG_JOB, printserver::kTagMacValue,
                             options->options[i].name, nullptr, options->options[i].value);
        } else {
            cupsEncodeOptions(request, options->num_options, options->options);
        }
    }

    ippclient::RequestResult answer =
        ippclient::exchangeRequest(*connection, request, resource_of(operation));
    if (!answer && missing && answer.failure().refusal &&
        answer.failure().status == IPP_STATUS_ERROR_NOT_FOUND) {
        *missing = true;
        return {};
    }
    if (!answer) {
        report_request_error(answer.failure());
        if (answer.failure().refusal)
            report_unsupported_attributes(operation, answer.failure().refusal.get());
        return {};
    }
    report_unsupported_attributes(operation, answer.value().get());
    return std::move(answer.value());
}

// Whether the server has the printer named by -p: 0 when it has; 2, said
// on standard error, when it has not or could not be asked. The scheduler
// creates a queue for an update of a printer it does not know, so every
// printer update asks first.
static int check_printer_exists()
{
    ipp_t *request = new_request(printserver::kGetPrinterAttributes);
    if (!request)
        return 2;
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, printserver::kAttrRequestedAttributes,
                 nullptr, "printer-name");

    const ippclient::RequestResult answer = ippclient::exchangeRequest(
        *connection, request, resource_of(printserver::kGetPrinterAttributes));
    if (answer)
        return 0;
    const ippclient::RequestError &error = answer.failure();
    if (error.refusal && error.status == IPP_STATUS_ERROR_NOT_FOUND)
        fprintf(stderr, _("Printer \"%s\" does not exist on the server; no attribute was set\n"),
                printable_text(printer_name, strlen(printer_name)).c_str());
    else
        report_request_error(error);
    return 2;
}

// The request for the operation with its target and requesting user, as
// every request of the program begins; null, said on standard error, when
// the target cannot be named.
static ipp_t *new_request(ipp_op_t operation, int job)
{
    char uri[HTTP_MAX_URI];
    if (!assemble_target(operation, job, uri, sizeof(uri)))
        return nullptr;

    const char *target = printserver::kAttrJobUri;
    if (operation == printserver::kGetJobs || is_printer_operation(operation))
        target = printserver::kAttrPrinterUri;

    ipp_t *request = ippNewRequest(operation);
    if (operation == printserver::kGetJobs)
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD,
                      printserver::kAttrRequestedAttributes,
                      static_cast<int>(printserver::kRequestedJobAttributeCount), nullptr,
                      printserver::kRequestedJobAttributes);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, target, nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, printserver::kAttrRequestingUserName,
                 nullptr, cupsUser());
    return request;
}

static bool is_printer_operation(ipp_op_t operation)
{
    return operation == printserver::kGetPrinterAttributes ||
           operation == printserver::kAddModifyPrinter;
}

static const char *resource_of(ipp_op_t operation)
{
    return is_printer_operation(operation) ? printserver::kRootResource
                                           : printserver::kJobsResource;
}

// The next page of the server's jobs, read by the pages: the answer, or
// none once the failure has been said.
ippclient::Answer read_job_page(ippclient::JobPages &pages)
{
    ipp_t *request = new_request(printserver::kGetJobs);
    if (!request)
        return {};
    pages.addTo(request);
    ippclient::RequestResult answer =
        ippclient::exchangeRequest(*connection, request, printserver::kJobsResource);
    if (!answer) {
        report_request_error(answer.failure());
        return {};
    }
    if (!pages.read(answer->get())) {
        report_request_error(ippclient::answerTooLarge());
        return {};
    }
    return std::move(answer.value());
}

// One job's attributes as the tables read them, for --watch: the answer, or
// 1 when the server no longer has the job (nothing is said), 2 once the
// failure has been said.
ippclient::Result<ippclient::Answer, int> read_held_job(int job)
{
    ipp_t *request = new_request(printserver::kGetJobAttributes, job);
    if (!request)
        return ippclient::Failed<int>{2};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD,
                  printserver::kAttrRequestedAttributes,
                  static_cast<int>(printserver::kRequestedJobAttributeCount), nullptr,
                  printserver::kRequestedJobAttributes);
    ippclient::RequestResult answer =
        ippclient::exchangeRequest(*connection, request, printserver::kJobsResource);
    if (answer)
        return std::move(answer.value());
    const ippclient::RequestError &error = answer.failure();
    if (error.refusal && error.status == IPP_STATUS_ERROR_NOT_FOUND)
        return ippclient::Failed<int>{1};
    report_request_error(error);
    return ippclient::Failed<int>{2};
}

// The target URI of the operation: the printer for the printer operations,
// the server for Get-Jobs, the job otherwise. Only a printer is named with
// the port, as this program has always named them.
static bool assemble_target(ipp_op_t operation, int job, char *uri, int size)
{
    http_uri_status_t status;
    if (is_printer_operation(operation))
        status = printserver::printerUri(uri, size, ippPort(), printer_name ? printer_name : "");
    else if (operation == printserver::kGetJobs)
        status = printserver::serverUri(uri, size, printserver::kNoPort);
    else
        status = printserver::jobUri(uri, size, printserver::kNoPort, job);

    if (status < HTTP_URI_STATUS_OK) {
        fprintf(stderr, _("Error while requesting: %s\n"), httpURIStatusString(status));
        return false;
    }
    return true;
}

// Encodes the options one at a time, for a printer into the printer group,
// for a job as cupsEncodeOptions does, so that every option the library
// leaves out can be named. Gives the number encoded.
int encode_each_option(ipp_t *request, const option_list *options, bool for_printer)
{
    int encoded = 0;
    for (int i = 0; i < options->num_options; i++) {
        cups_option_t *option = options->options + i;
        const int before = count_attributes(request);
        if (for_printer)
            cupsEncodeOptions2(request, 1, option, IPP_TAG_PRINTER);
        else
            cupsEncodeOptions(request, 1, option);
        if (count_attributes(request) > before)
            encoded++;
        else
            fprintf(stderr,
                    for_printer ? _("Option \"%s\" is not a printer attribute and was not sent\n")
                                : _("Option \"%s\" is not a job attribute and was not sent\n"),
                    printable_text(option->name, strlen(option->name)).c_str());
    }
    return encoded;
}

// The number of attributes in a message, all groups.
static int count_attributes(ipp_t *request)
{
    int count = 0;
    for (ipp_attribute_t *attr = ippFirstAttribute(request); attr; attr = ippNextAttribute(request))
        count++;
    return count;
}

// The one place where a failed request is told. The text is the library's,
// or the server's own status-message; a refusal without one is named by its
// status.
static void report_request_error(const ippclient::RequestError &error)
{
    const char *reason = error.message.c_str();
    if (error.answerTooLarge)
        reason = _("The server's answer is too large");
    else if (error.answerCutShort)
        reason = _("The server's answer ended early");
    else if (error.answerMalformed)
        reason = _("The server's answer is not a valid IPP message");
    else if (!*reason || !strcmp(reason, strerror(0)))
        reason = ippErrorString(error.status);
    fprintf(stderr, _("Error while requesting: %s\n"),
            printable_text(reason, strlen(reason)).c_str());
}

// Names on standard error every attribute that the answer to an update
// gives back as unsupported: the server kept the rest and left these out,
// whatever the status says.
static void report_unsupported_attributes(ipp_op_t operation, ipp_t *answer)
{
    if (operation != printserver::kSetJobAttributes &&
        operation != printserver::kMacSetJobAttributes &&
        operation != printserver::kAddModifyPrinter)
        return;
    for (ipp_attribute_t *attr = ippFirstAttribute(answer); attr; attr = ippNextAttribute(answer)) {
        const char *name = ippGetName(attr);
        if (ippGetGroupTag(attr) != IPP_TAG_UNSUPPORTED_GROUP || !name)
            continue;
        fprintf(stderr, _("The server did not set attribute \"%s\": not supported\n"),
                printable_text(name, strlen(name)).c_str());
    }
}
