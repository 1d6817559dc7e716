// The request log; see request_log.h.
#include "request_log.h"

#include "ipp_json.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace simserver {

using json = nlohmann::ordered_json;

RequestLog::RequestLog(const std::string &path)
{
    if (path.empty())
        return;
    // Mode "w" empties a file that is already there, so a log kept from an earlier run at this
    // path is lost.
    file_ = std::fopen(path.c_str(), "w");
    if (!file_)
        throw std::runtime_error(path + ": cannot be written: " + std::strerror(errno));
}

RequestLog::~RequestLog()
{
    if (file_)
        std::fclose(file_);
}

void RequestLog::write(const LogEntry &entry)
{
    // The number goes up before the check for a file, so it counts every call to write, and the
    // first line written has seq 1.
    ++seq_;
    if (!file_)
        return;
    json line = {{"seq", seq_},
                 {"http_status", entry.httpStatus},
                 {"resource", bytesToJson(entry.resource.data(), entry.resource.size())},
                 {"operation", nullptr},
                 {"operation_id", nullptr},
                 {"request_id", nullptr},
                 {"user", entry.user.empty() ? json() : json(entry.user)},
                 {"status", entry.status < 0
                                ? json()
                                : json(ippErrorString(static_cast<ipp_status_t>(entry.status)))}};
    // Without a request the array stays empty and the three operation and request fields stay
    // null, so these keys stand in every line.
    json attributes = json::array();
    if (entry.request) {
        const int operation = ippGetOperation(entry.request);
        line["operation"] = operationName(operation);
        line["operation_id"] = operation;
        line["request_id"] = ippGetRequestId(entry.request);
        // This walk moves the cursor kept inside the request itself, so a caller that is halfway
        // through its own walk of the same request would lose its place.
        for (ipp_attribute_t *attr = ippFirstAttribute(entry.request); attr;
             attr = ippNextAttribute(entry.request)) {
            if (ippGetName(attr))
                attributes.push_back(attributeEntry(attr)); // separators have no name
        }
    }
    line["attributes"] = std::move(attributes);
    if (!entry.statusMessage.empty())
        line["status_message"] = entry.statusMessage;
    if (!entry.fault.empty())
        line["fault"] = entry.fault;
    if (entry.examinedJobs >= 0)
        line["examined"] = {{"jobs", entry.examinedJobs}, {"finished", entry.examinedFinished}};
    // Without the replace handler, dump throws on a string that is not valid UTF-8. No indent is
    // asked for and line breaks inside strings are escaped, which keeps each entry on one line.
    const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

} // namespace simserver
