/*
 * Builds the request addresses through httpAssembleURIf with one shared scheme and host, so that
 * they differ only in port and path. The library's status is passed back unchanged.
 */
#include <printserver/request_uri.h>

namespace printserver {

namespace {

constexpr const char *kScheme = "ipp";
constexpr const char *kHost = "localhost";

} // namespace

http_uri_status_t serverUri(char *uri, int size, int port)
{
    return httpAssembleURIf(HTTP_URI_CODING_ALL, uri, size, kScheme, nullptr, kHost, port, "/");
}

http_uri_status_t jobUri(char *uri, int size, int port, int jobId)
{
    return httpAssembleURIf(HTTP_URI_CODING_ALL, uri, size, kScheme, nullptr, kHost, port,
                            "/jobs/%d", jobId);
}

http_uri_status_t printerUri(char *uri, int size, int port, const char *printerName)
{
    // The path is encoded after formatting, so a space in the name arrives as %20.
    return httpAssembleURIf(HTTP_URI_CODING_ALL, uri, size, kScheme, nullptr, kHost, port,
                            "/printers/%s", printerName);
}

} // namespace printserver
