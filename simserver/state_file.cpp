// The state file; see state_file.h.
#include "state_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace simserver {

using json = nlohmann::ordered_json;

namespace {

// Attributes without a name are skipped; libcups uses them as separators between groups. If a name
// occurs twice, the later value replaces the earlier one.
json attributesObject(ipp_t *attributes)
{
    json object = json::object();
    for (ipp_attribute_t *attr = ippFirstAttribute(attributes); attr;
         attr = ippNextAttribute(attributes)) {
        if (ippGetName(attr))
            object[ippGetName(attr)] = attributeBody(attr);
    }
    return object;
}

// Writes everything on one line. Bytes that are not valid UTF-8 are replaced, because the default
// handler would throw on them.
std::string dump(const json &value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

// Writes a temporary file beside the target and renames it over the path, so a reader finds either
// the old state or the new one, never half of one. On failure the earlier file stays and *error,
// which must not be null, says why.
bool writeStateFile(const std::string &path, const JobStore &store, std::string *error)
{
    const std::string temporary = path + ".tmp." + std::to_string(getpid());
    std::FILE *file = std::fopen(temporary.c_str(), "w");
    if (!file) {
        *error = temporary + ": " + std::strerror(errno);
        return false;
    }
    // One job at a time, so that a large state needs no large JSON tree.
    std::fputs("{\"jobs\": [", file);
    bool first = true;
    for (const Job &job : store.jobs()) {
        const json entry = {{"id", job.id},
                            {"printer", job.printer},
                            {"attributes", attributesObject(job.attributes.get())}};
        // The comma goes before each entry but the first, so an empty list is still valid JSON.
        std::fputs(first ? "\n " : ",\n ", file);
        std::fputs(dump(entry).c_str(), file);
        first = false;
    }
    std::fputs("],\n\"printers\": [", file);
    first = true;
    for (const auto &printer : store.printers()) {
        const json entry = {{"name", printer->name},
                            {"attributes", attributesObject(printer->attributes.get())}};
        std::fputs(first ? "\n " : ",\n ", file);
        std::fputs(dump(entry).c_str(), file);
        first = false;
    }
    std::fputs("]}\n", file);
    // Asked before fclose(), after which the stream may not be used. fclose() stands first in the
    // condition below, so the file is closed even when a write failed.
    const bool written = !std::ferror(file);
    if (std::fclose(file) != 0 || !written) {
        *error = temporary + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace simserver
