// The bridge between IPP attributes (libcups's ipp_t) and JSON: the names of
// tags, groups and operations, attributes as the request log and the state
// file write them, and attributes built from a scenario's description.
#ifndef SIMSERVER_IPP_JSON_H
#define SIMSERVER_IPP_JSON_H

#include <cups/ipp.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace simserver {

struct IppDeleter
{
    void operator()(ipp_t *ipp) const
    {
        ippDelete(ipp);
    }
};
// An owned IPP message or attribute set.
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

// Strings that IPP attributes point to without copying them (value tags
// or-ed with IPP_TAG_CUPS_CONST). Otherwise libcups keeps every string in
// one sorted array, and 100,000 distinct job URIs and names would take
// quadratic time to put there.
class StringArena
{
public:
    // A copy of text that lives as long as the arena.
    const char *keep(const char *text)
    {
        const std::size_t size = std::strlen(text) + 1;
        strings_.emplace_back(new char[size]);
        std::memcpy(strings_.back().get(), text, size);
        return strings_.back().get();
    }

private:
    std::vector<std::unique_ptr<char[]>> strings_; // the characters never move
};

// IPP attributes together with the strings they point to.
struct AttributeSet
{
    std::unique_ptr<StringArena> strings = std::make_unique<StringArena>();
    IppPtr ipp{ippNew()}; // destroyed before the strings
    ipp_t *get() const
    {
        return ipp.get();
    }
};

// Thrown by addAttributeFromJson for a description it cannot build.
class AttributeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// "integer", "textWithLanguage", "no-value", ... (IPP's names; "0x43" for
// tags without one).
std::string tagName(ipp_tag_t tag);
// "operation", "job", "printer", ... for a group tag.
std::string groupName(ipp_tag_t group);
// "Get-Jobs", "MAC-Mark-Job", or "0x1234" for an operation without a name.
std::string operationName(int operation);
// The code of an operation name (also "0x5001"); -1 when unknown.
int operationCode(const std::string &name);
// The status code of a name such as "client-error-not-possible" (also
// "0x0507"); -1 when unknown.
int statusCode(const std::string &name);

bool isValidUtf8(const char *data, std::size_t length);
// A string value as JSON: the string itself, or {"hex": ...} when it is not
// valid UTF-8 or holds a NUL byte.
nlohmann::ordered_json bytesToJson(const char *data, std::size_t length);

// The values of an attribute as a JSON array (see README.md, "Request log").
nlohmann::ordered_json attributeValues(ipp_attribute_t *attr);
// {"tag", "values"[, "language"]}: the form of the state file.
nlohmann::ordered_json attributeBody(ipp_attribute_t *attr);
// {"group", "name", "tag", "values"[, "language"]}: the form of the log.
nlohmann::ordered_json attributeEntry(ipp_attribute_t *attr);

// Adds the attribute {"name", "tag", "values"[, "language"]} to the set in
// group. Throws AttributeError with a message that names the problem.
void addAttributeFromJson(AttributeSet &set, ipp_tag_t group,
                          const nlohmann::ordered_json &description);

// Copies attr into ipp with the given group (IPP_TAG_ZERO: attr's own).
// String values are kept in arena, or, without one, shared with attr, which
// must then outlive ipp. (Also, unlike ippCopyAttribute of libcups 2.4.2,
// this keeps the values of textWithLanguage and nameWithLanguage.)
ipp_attribute_t *copyAttribute(ipp_t *ipp, ipp_attribute_t *attr, ipp_tag_t group,
                               StringArena *arena);
// Copies every attribute of source into the set.
void copyAttributes(AttributeSet &set, ipp_t *source);

// Removes every attribute called name from ipp.
void deleteAttributes(ipp_t *ipp, const char *name);

} // namespace simserver

#endif
