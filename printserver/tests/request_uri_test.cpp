// The addresses that name a request's target, with and without the port.
#include <printserver/request_uri.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

namespace ps = printserver;

using Assemble = std::function<http_uri_status_t(char *uri, int size)>;

// Gives the address as text, or "(failed)" for a status below HTTP_URI_STATUS_OK. That text equals
// no expected address, so a failed call shows up as an ordinary mismatch.
std::string assembled(const Assemble &assemble)
{
    char uri[HTTP_MAX_URI];
    if (assemble(uri, sizeof(uri)) < HTTP_URI_STATUS_OK)
        return "(failed)";
    // The return type copies the text out of the local buffer before it goes away.
    return uri;
}

TEST(RequestUri, NamesTheLocalSchedulerWithOrWithoutThePort)
{
    // Each row wraps its call in a lambda, so functions with different parameters fit one table
    // and only the buffer and its size remain open.
    struct
    {
        Assemble assemble;
        const char *uri;
    } cases[] = {
        {[](char *uri, int size) { return ps::serverUri(uri, size, 631); }, "ipp://localhost:631/"},
        {[](char *uri, int size) { return ps::serverUri(uri, size, ps::kNoPort); },
         "ipp://localhost/"},
        {[](char *uri, int size) { return ps::jobUri(uri, size, 8631, 17); },
         "ipp://localhost:8631/jobs/17"},
        {[](char *uri, int size) { return ps::jobUri(uri, size, ps::kNoPort, 2147483647); },
         "ipp://localhost/jobs/2147483647"},
        {[](char *uri, int size) { return ps::printerUri(uri, size, 631, "office"); },
         "ipp://localhost:631/printers/office"},
        // A name is encoded as a path needs it.
        {[](char *uri, int size) { return ps::printerUri(uri, size, 631, "Отчёт a"); },
         "ipp://localhost:631/printers/%D0%9E%D1%82%D1%87%D1%91%D1%82%20a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(assembled(c.assemble), c.uri);
}

TEST(RequestUri, AnAddressThatDoesNotFitFails)
{
    // The name alone has as many characters as the buffer has bytes, which leaves no room for the
    // scheme, the host or the closing NUL.
    const std::string name(HTTP_MAX_URI, 'p');
    char uri[HTTP_MAX_URI];
    EXPECT_EQ(ps::printerUri(uri, sizeof(uri), 631, name.c_str()), HTTP_URI_STATUS_OVERFLOW);
}

} // namespace
