// IPP attributes to JSON and back; see ipp_json.h.
#include "ipp_json.h"

#include <printserver/printserver.h>
#include <printserver/resolution.h>

#include <cups/cups.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace simserver {

using json = nlohmann::ordered_json;

namespace {

// Turns libcups attributes into JSON and builds attributes back from JSON descriptions. On the way
// out, attributeEntry and attributeBody wrap attributeValues, which goes through collectionToJson
// and back to attributeBody for nested collections. On the way in, addAttributeFromJson hands the
// set to addToIpp, which checks the description, converts its values and calls libcups;
// collectionFromJson calls it again for the members of a collection. Text added or copied with a
// StringArena is only pointed to by the attribute, so the arena has to outlive the message.
constexpr std::size_t kMaxValueLength = 32767; // what an IPP value length holds

// Tags from unsupported up to, but not including, integer carry no values. attributeValues gives
// an empty array for them and addToIpp refuses values for them.
bool isOutOfBand(ipp_tag_t tag)
{
    return tag >= IPP_TAG_UNSUPPORTED_VALUE && tag < IPP_TAG_INTEGER;
}

// Decides in both directions whether a "language" key belongs to the attribute, and in addToIpp
// whether the language counts towards the length of a value.
bool hasLanguage(ipp_tag_t tag)
{
    return tag == IPP_TAG_TEXTLANG || tag == IPP_TAG_NAMELANG;
}

// The value of one digit in either case, or -1 for other characters; jsonToBytes relies on the
// negative result to refuse bad input.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two lowercase digits a byte, high half first, so the bytes c3 28 give "c328". The data is
// unsigned so that the shift yields an index from 0 to 15.
std::string toHex(const unsigned char *data, std::size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0x0f];
    }
    return out;
}

// A value that stands for bytes: a JSON string or {"hex": "..."}.
std::string jsonToBytes(const json &value)
{
    // A plain string stands for its own UTF-8 bytes.
    if (value.is_string())
        return value.get<std::string>();
    // The object must hold "hex" and nothing else; an extra key falls through to the error at the
    // end.
    if (value.is_object() && value.size() == 1 && value.contains("hex") &&
        value["hex"].is_string()) {
        const std::string hex = value["hex"].get<std::string>();
        // Checked before the loop, which reads hex[i + 1] for each even i.
        if (hex.size() % 2 != 0)
            throw AttributeError("\"hex\" needs an even number of digits");
        std::string bytes;
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            const int high = hexDigit(hex[i]);
            const int low = hexDigit(hex[i + 1]);
            if (high < 0 || low < 0)
                throw AttributeError("\"hex\" holds a character that is not a hex digit");
            // "4a" gives 4 * 16 + 10 = 74.
            bytes += static_cast<char>(high * 16 + low);
        }
        return bytes;
    }
    throw AttributeError("value " + value.dump() + " is neither a string nor {\"hex\": \"...\"}");
}

// The number is read as long long first, so that 3000000000 is seen to be too large and refused
// instead of being cut down to 32 bits.
int jsonToInt(const json &value)
{
    // False for floating-point numbers too, so 1.0 is refused although its value is whole.
    if (!value.is_number_integer())
        throw AttributeError("value " + value.dump() + " is not an integer");
    const auto number = value.get<long long>();
    if (number < INT32_MIN || number > INT32_MAX)
        throw AttributeError("value " + value.dump() + " does not fit in 32 bits");
    return static_cast<int>(number);
}

// Takes an array of exactly two integers; what describes the expected form and ends the error
// message.
std::pair<int, int> jsonToPair(const json &value, const char *what)
{
    if (!value.is_array() || value.size() != 2)
        throw AttributeError("value " + value.dump() + " is not " + what);
    return {jsonToInt(value[0]), jsonToInt(value[1])};
}

// Members go into an array of objects, not into one object keyed by name, which keeps their order
// and any repeated names.
json collectionToJson(ipp_t *collection)
{
    json members = json::array();
    for (ipp_attribute_t *member = ippFirstAttribute(collection); member;
         member = ippNextAttribute(collection)) {
        const char *name = ippGetName(member);
        // An attribute without a name is a separator, not a member.
        if (!name)
            continue;
        json entry = {{"name", bytesToJson(name, std::strlen(name))}};
        // Merges "tag", "values" and perhaps "language" in after "name"; ordered_json keeps that
        // order in the output.
        entry.update(attributeBody(member));
        members.push_back(std::move(entry));
    }
    return members;
}

// Declared ahead because collectionFromJson and addToIpp call each other.
void addToIpp(ipp_t *ipp, StringArena &arena, ipp_tag_t group, const json &description);

// Builds a new collection from an array of member descriptions; an empty array gives an empty
// collection. The IppPtr frees a half-built one when a member throws.
IppPtr collectionFromJson(const json &value, StringArena &arena)
{
    if (!value.is_array())
        throw AttributeError("a collection value must be an array of attributes");
    IppPtr collection(ippNew());
    // Members of a collection belong to no group, hence IPP_TAG_ZERO.
    for (const json &member : value)
        addToIpp(collection.get(), arena, IPP_TAG_ZERO, member);
    return collection;
}

// With this flag libcups stores the pointer it is given, so the string passed along must outlive
// the attribute: a literal or one kept in an arena.
ipp_tag_t constant(ipp_tag_t tag)
{
    return static_cast<ipp_tag_t>(tag | IPP_TAG_CUPS_CONST);
}

} // namespace

std::string tagName(ipp_tag_t tag)
{
    return ippTagString(tag);
}

// Cuts the ending off libcups's name, so "job-attributes-tag" becomes "job". A name without that
// ending, or made of nothing else, is returned whole.
std::string groupName(ipp_tag_t group)
{
    std::string name = ippTagString(group);
    const std::string suffix = "-attributes-tag";
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}

// The two MAC operations are answered here, before libcups is asked, with the same names that
// operationCode takes back.
std::string operationName(int operation)
{
    if (operation == printserver::kMacSetJobAttributes)
        return "MAC-Set-Job-Attributes";
    if (operation == printserver::kMacMarkJob)
        return "MAC-Mark-Job";
    return ippOpString(static_cast<ipp_op_t>(operation));
}

int operationCode(const std::string &name)
{
    if (name == "MAC-Set-Job-Attributes")
        return printserver::kMacSetJobAttributes;
    if (name == "MAC-Mark-Job")
        return printserver::kMacMarkJob;
    const ipp_op_t code = ippOpValue(name.c_str());
    // Folds zero and negative results into the single -1 that callers test for.
    if (code <= 0)
        return -1;
    return code;
}

int statusCode(const std::string &name)
{
    // Needs at least one character after the prefix; a bare "0x" is looked up as a name instead.
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        char *end = nullptr;
        const long value = std::strtol(name.c_str() + 2, &end, 16);
        // A character left over after the number, as in "0x050g", or a value beyond 16 bits gives
        // -1. "0x0507" gives 1287.
        if (*end || value < 0 || value > 0xffff)
            return -1;
        return static_cast<int>(value);
    }
    return ippErrorValue(name.c_str());
}

// Decodes each sequence to its code point instead of only matching bit patterns, because overlong
// forms, surrogates and values past U+10FFFF show only in the decoded number. Empty input is
// valid.
bool isValidUtf8(const char *data, std::size_t length)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = bytes[i];
        std::size_t follow;
        unsigned int code;
        if (c < 0x80) {
            ++i;
            // ASCII stands alone and needs none of the checks below.
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            // Starts at 0xc2 because 0xc0 and 0xc1 could only begin overlong two-byte forms. That
            // is why the range check below has no case for follow == 1.
            follow = 1;
            code = c & 0x1fu;
        } else if (c >= 0xe0 && c <= 0xef) {
            follow = 2;
            code = c & 0x0fu;
        } else if (c >= 0xf0 && c <= 0xf4) {
            follow = 3;
            code = c & 0x07u;
        } else {
            // Continuation bytes without a lead byte, 0xc0, 0xc1 and everything from 0xf5 up end
            // here.
            return false;
        }
        // The lead byte counts among the length - i bytes left, so a lead byte that needs one more
        // and is the last byte gives 1 <= 1 and fails. This keeps the loop below inside the data.
        if (length - i <= follow)
            return false;
        for (std::size_t k = 1; k <= follow; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            // Each continuation byte adds six bits: c3 a9 gives 3 * 64 + 41 = 233, which is
            // U+00E9.
            code = (code << 6) | (bytes[i + k] & 0x3fu);
        }
        // Refuses overlong forms (e0 80 80 decodes to 0, below 0x800), values past the end of
        // Unicode (f4 90 80 80 gives 0x110000) and the surrogates.
        if ((follow == 2 && code < 0x800) || (follow == 3 && code < 0x10000) || code > 0x10ffff ||
            (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += follow + 1;
    }
    return true;
}

json bytesToJson(const char *data, std::size_t length)
{
    // A zero byte is valid UTF-8, so it has to be looked for separately. The bytes 61 00 62 become
    // {"hex": "610062"}, which jsonToBytes turns back into the same three bytes.
    if (isValidUtf8(data, length) && std::memchr(data, 0, length) == nullptr)
        return std::string(data, length);
    return json{{"hex", toHex(reinterpret_cast<const unsigned char *>(data), length)}};
}

json attributeValues(ipp_attribute_t *attr)
{
    json values = json::array();
    const ipp_tag_t tag = ippGetValueTag(attr);
    const int count = ippGetCount(attr);
    // Returns before the loop, so the array is empty whatever count libcups reports for such a
    // tag.
    if (isOutOfBand(tag))
        return values;
    for (int i = 0; i < count; ++i) {
        switch (tag) {
        case IPP_TAG_INTEGER:
        case IPP_TAG_ENUM:
            values.push_back(ippGetInteger(attr, i));
            break;
        case IPP_TAG_BOOLEAN:
            // The comparison makes a JSON true or false; the plain int would be written as a
            // number, which addToIpp refuses for a boolean.
            values.push_back(ippGetBoolean(attr, i) != 0);
            break;
        case IPP_TAG_RANGE: {
            int upper = 0;
            const int lower = ippGetRange(attr, i, &upper);
            values.push_back(json::array({lower, upper}));
            break;
        }
        case IPP_TAG_RESOLUTION: {
            const printserver::Resolution value = printserver::resolutionValue(attr, i);
            // The unit starts as its number and is replaced by its name when there is one, so an
            // unknown unit still shows.
            json units = value.units;
            if (value.unitsName)
                units = value.unitsName;
            values.push_back(json::array({value.xres, value.yres, units}));
            break;
        }
        case IPP_TAG_DATE:
            // Written as whole seconds since the epoch, a form that addToIpp also accepts for a
            // date.
            values.push_back(static_cast<long long>(ippDateToTime(ippGetDate(attr, i))));
            break;
        case IPP_TAG_STRING: {
            int length = 0;
            const void *data = ippGetOctetString(attr, i, &length);
            // The length counts only when there is data; otherwise the value is written as an
            // empty string.
            values.push_back(bytesToJson(static_cast<const char *>(data),
                                         data ? static_cast<std::size_t>(length) : 0));
            break;
        }
        case IPP_TAG_BEGIN_COLLECTION:
            // Recurses: the members come back through attributeBody, to whatever depth the
            // collections are nested.
            values.push_back(collectionToJson(ippGetCollection(attr, i)));
            break;
        default:
            if (printserver::carriesText(tag)) {
                const char *text = ippGetString(attr, i, nullptr);
                // A missing string becomes null, not an empty string, so the two can be told apart
                // and the array keeps one entry per value.
                values.push_back(text ? bytesToJson(text, std::strlen(text)) : json());
            } else {
                values.push_back(nullptr); // a value tag that libcups keeps as raw data
            }
            break;
        }
    }
    return values;
}

json attributeBody(ipp_attribute_t *attr)
{
    const ipp_tag_t tag = ippGetValueTag(attr);
    json body = {{"tag", tagName(tag)}, {"values", attributeValues(attr)}};
    // The language is written once for the whole attribute and taken from the first value, hence
    // the test that there is one.
    if (hasLanguage(tag) && ippGetCount(attr) > 0) {
        const char *language = nullptr;
        ippGetString(attr, 0, &language);
        body["language"] = language ? bytesToJson(language, std::strlen(language)) : json();
    }
    return body;
}

// "group" and "name" are set first and so lead the output. An attribute without a name gets a null
// name here, whereas collectionToJson leaves it out.
json attributeEntry(ipp_attribute_t *attr)
{
    const char *name = ippGetName(attr);
    json entry = {{"group", groupName(ippGetGroupTag(attr))},
                  {"name", name ? bytesToJson(name, std::strlen(name)) : json()}};
    entry.update(attributeBody(attr));
    return entry;
}

// Passes the set's own arena along with its message, so that the strings live as long as the
// attributes that point to them.
void addAttributeFromJson(AttributeSet &set, ipp_tag_t group, const json &description)
{
    addToIpp(set.get(), *set.strings, group, description);
}

namespace {

void addToIpp(ipp_t *ipp, StringArena &arena, ipp_tag_t group, const json &description)
{
    if (!description.is_object())
        throw AttributeError("an attribute must be an object {\"name\", \"tag\", \"values\"}");
    // An unknown key is an error, so a misspelt "value" is reported as such and not taken for a
    // missing "values".
    for (const auto &item : description.items()) {
        if (item.key() != "name" && item.key() != "tag" && item.key() != "values" &&
            item.key() != "language")
            throw AttributeError("unknown key \"" + item.key() + "\" in an attribute");
    }
    if (!description.contains("name") || !description["name"].is_string() ||
        description["name"].get<std::string>().empty())
        throw AttributeError("an attribute needs a \"name\" (a non-empty string)");
    const std::string name = description["name"].get<std::string>();
    // Always throws, so the code after a call may rely on the condition it checked. The prefix it
    // puts in front is what the handler at the end of this function looks for.
    const auto fail = [&name](const std::string &problem) {
        throw AttributeError("attribute \"" + name + "\": " + problem);
    };
    if (!description.contains("tag") || !description["tag"].is_string())
        fail("needs a \"tag\" (a string)");
    const std::string tagText = description["tag"].get<std::string>();
    const ipp_tag_t tag = ippTagValue(tagText.c_str());
    // ippTagValue gives IPP_TAG_ZERO for a text it does not know, which falls below the first
    // value tag, as do the group tags. The end of a collection lies inside the range and has to be
    // named.
    if (tag < IPP_TAG_UNSUPPORTED_VALUE || tag == IPP_TAG_END_COLLECTION ||
        tag >= IPP_TAG_EXTENSION)
        fail("\"" + tagText + "\" is not a value tag");
    // A missing "values" counts as an empty array, so an out-of-band attribute needs only a name
    // and a tag; other tags fail on it further down.
    const json values = description.value("values", json::array());
    if (!values.is_array())
        fail("\"values\" must be an array");
    // Used only for the two tags with a language, when the description gives none.
    std::string language = "en";
    if (description.contains("language")) {
        if (!hasLanguage(tag))
            fail("only textWithLanguage and nameWithLanguage take a \"language\"");
        if (!description["language"].is_string())
            fail("\"language\" must be a string");
        language = description["language"].get<std::string>();
    }

    // Handled before the test for empty values, which would otherwise refuse these tags.
    if (isOutOfBand(tag)) {
        if (!values.empty())
            fail("the out-of-band tag " + tagText + " takes no values");
        ippAddOutOfBand(ipp, group, tag, name.c_str());
        return;
    }
    if (values.empty())
        fail("needs at least one value");
    const int count = static_cast<int>(values.size());

    // jsonToInt, jsonToBytes and the other helpers do not know which attribute they work for; the
    // handler below adds its name to their messages.
    try {
        switch (tag) {
        case IPP_TAG_INTEGER:
        case IPP_TAG_ENUM: {
            // All values are converted before libcups is called, so a bad one throws before
            // anything is added to ipp.
            std::vector<int> numbers;
            for (const json &value : values)
                numbers.push_back(jsonToInt(value));
            ippAddIntegers(ipp, group, tag, name.c_str(), count, numbers.data());
            return;
        }
        case IPP_TAG_BOOLEAN: {
            // ippAddBooleans reads an array of char, which std::vector<bool> could not provide.
            std::vector<char> flags;
            for (const json &value : values) {
                if (!value.is_boolean())
                    throw AttributeError("value " + value.dump() + " is not true or false");
                flags.push_back(value.get<bool>() ? 1 : 0);
            }
            ippAddBooleans(ipp, group, name.c_str(), count, flags.data());
            return;
        }
        case IPP_TAG_RANGE: {
            std::vector<int> lower, upper;
            for (const json &value : values) {
                const auto range = jsonToPair(value, "[lower, upper]");
                lower.push_back(range.first);
                upper.push_back(range.second);
            }
            ippAddRanges(ipp, group, name.c_str(), count, lower.data(), upper.data());
            return;
        }
        case IPP_TAG_RESOLUTION: {
            std::vector<int> xres, yres;
            std::string units;
            for (const json &value : values) {
                // ippAddResolutions takes one unit for all values. The first value sets units and
                // the others must match it, so [600, 600, "dpi"] followed by [300, 300, "dpcm"] is
                // refused.
                if (!value.is_array() || value.size() != 3 || !value[2].is_string() ||
                    (value[2] != "dpi" && value[2] != "dpcm") ||
                    (!units.empty() && value[2] != units))
                    throw AttributeError("value " + value.dump() +
                                         " is not [x, y, \"dpi\" or \"dpcm\"] (one unit for all)");
                units = value[2].get<std::string>();
                xres.push_back(jsonToInt(value[0]));
                yres.push_back(jsonToInt(value[1]));
            }
            ippAddResolutions(ipp, group, name.c_str(), count,
                              units == "dpi" ? IPP_RES_PER_INCH : IPP_RES_PER_CM, xres.data(),
                              yres.data());
            return;
        }
        case IPP_TAG_DATE: {
            ipp_attribute_t *attr = nullptr;
            for (int i = 0; i < count; ++i) {
                const json &value = values[static_cast<std::size_t>(i)];
                ipp_uchar_t date[11];
                if (value.is_number_integer()) {
                    // ippTimeToDate returns a pointer to a buffer of its own that the next call
                    // overwrites, so the 11 bytes are copied out at once.
                    std::memcpy(date, ippTimeToDate(static_cast<time_t>(value.get<long long>())),
                                sizeof(date));
                } else {
                    const std::string bytes = jsonToBytes(value);
                    // An IPP date is exactly 11 bytes; the check has to come before the memcpy,
                    // which reads that many.
                    if (bytes.size() != sizeof(date))
                        throw AttributeError("a dateTime value is a number or 11 bytes");
                    std::memcpy(date, bytes.data(), sizeof(date));
                }
                // The first value creates the attribute and each later one is set at the index
                // just past the end, which extends it. libcups may move the attribute when it
                // grows, so it takes the address of attr.
                if (i == 0)
                    attr = ippAddDate(ipp, group, name.c_str(), date);
                else
                    ippSetDate(ipp, &attr, i, date);
            }
            return;
        }
        case IPP_TAG_STRING: {
            ipp_attribute_t *attr = nullptr;
            for (int i = 0; i < count; ++i) {
                const std::string bytes = jsonToBytes(values[static_cast<std::size_t>(i)]);
                // Tested before the cast below, so the length always fits an int.
                if (bytes.size() > kMaxValueLength)
                    throw AttributeError("a value longer than 32767 bytes does not fit in IPP");
                const int length = static_cast<int>(bytes.size());
                if (i == 0)
                    attr = ippAddOctetString(ipp, group, name.c_str(), bytes.data(), length);
                else
                    ippSetOctetString(ipp, &attr, i, bytes.data(), length);
            }
            return;
        }
        case IPP_TAG_BEGIN_COLLECTION: {
            // Owns the collections until libcups has taken its references. When this vector grows
            // only the owners move, so the raw pointers gathered beside it stay good.
            std::vector<IppPtr> collections;
            std::vector<const ipp_t *> pointers;
            for (const json &value : values) {
                collections.push_back(collectionFromJson(value, arena));
                pointers.push_back(collections.back().get());
            }
            ippAddCollections(ipp, group, name.c_str(), count, pointers.data());
            return; // the attribute holds its own references; ours go with the vector
        }
        default:
            break;
        }
        // Tags without a case of their own arrive here; those that do not hold text cannot be
        // built from JSON.
        if (!printserver::carriesText(tag))
            fail("the tag " + tagText + " cannot be given in a scenario");
        std::vector<std::string> strings;
        // A value with a language holds two strings, each behind a two-byte length, all within one
        // IPP value. With "en" that is 2 + 4 = 6 bytes, which leaves 32761 for the text.
        const std::size_t overhead = hasLanguage(tag) ? language.size() + 4 : 0;
        for (const json &value : values) {
            strings.push_back(jsonToBytes(value));
            // {"hex": "..."} can produce a zero byte, and the arena and libcups would end the
            // string there.
            if (strings.back().find('\0') != std::string::npos)
                throw AttributeError("a " + tagText + " value cannot hold a NUL byte");
            if (strings.back().size() + overhead > kMaxValueLength)
                throw AttributeError("a value longer than 32767 bytes does not fit in IPP");
        }
        // One value at a time: ippAddStrings of libcups 2.4.2 drops the language.
        ipp_attribute_t *attr =
            ippAddString(ipp, group, constant(tag), name.c_str(),
                         hasLanguage(tag) ? arena.keep(language.c_str()) : nullptr,
                         arena.keep(strings.front().c_str()));
        // The attribute has the constant flag, so later values need arena copies as well; the
        // vector of strings is gone when this function returns.
        for (int i = 1; i < count; ++i)
            ippSetString(ipp, &attr, i, arena.keep(strings[static_cast<std::size_t>(i)].c_str()));
    } catch (const AttributeError &error) {
        const std::string message = error.what();
        // A message with the prefix comes from fail, here or in a member of a collection, and
        // passes unchanged. A bad integer in member "x" of a collection is therefore reported for
        // "x" alone, not for every level around it.
        if (message.rfind("attribute \"", 0) == 0)
            throw;
        fail(message);
    }
}

} // namespace

// Text is rebuilt value by value so that the copy points to arena or shared strings; everything
// else is left to ippCopyAttribute.
ipp_attribute_t *copyAttribute(ipp_t *ipp, ipp_attribute_t *attr, ipp_tag_t group,
                               StringArena *arena)
{
    if (group == IPP_TAG_ZERO)
        group = ippGetGroupTag(attr);
    const ipp_tag_t tag = ippGetValueTag(attr);
    const char *name = ippGetName(attr);
    // Separators have no name and some attributes no values, so neither can take the text path,
    // which reads the first value.
    if (!printserver::carriesText(tag) || !name || ippGetCount(attr) < 1) {
        ipp_attribute_t *copy = ippCopyAttribute(ipp, attr, 0);
        // ippCopyAttribute keeps the group of attr, so another group is set afterwards.
        if (copy && ippGetGroupTag(copy) != group)
            ippSetGroupTag(ipp, &copy, group);
        return copy;
    }
    // Without an arena this returns the pointer it was given, which is how the copy comes to share
    // its strings with attr. A missing string is replaced by an empty literal.
    const auto keep = [arena](const char *text) -> const char * {
        if (!text)
            text = "";
        return arena ? arena->keep(text) : text;
    };
    const char *language = nullptr;
    const char *text = ippGetString(attr, 0, &language);
    // Only the two tags with a language pass one on; for those a missing language becomes "en",
    // the default that addToIpp uses too.
    if (!hasLanguage(tag))
        language = nullptr;
    else if (!language)
        language = "en";
    ipp_attribute_t *copy = ippAddString(ipp, group, constant(tag), name,
                                         language ? keep(language) : nullptr, keep(text));
    for (int i = 1; i < ippGetCount(attr); ++i)
        ippSetString(ipp, &copy, i, keep(ippGetString(attr, i, nullptr)));
    return copy;
}

// The loop moves source's own cursor, so the body must not search or walk source; source must also
// be a different message from the set's.
void copyAttributes(AttributeSet &set, ipp_t *source)
{
    for (ipp_attribute_t *attr = ippFirstAttribute(source); attr; attr = ippNextAttribute(source))
        copyAttribute(set.get(), attr, IPP_TAG_ZERO, set.strings.get());
}

void deleteAttributes(ipp_t *ipp, const char *name)
{
    // Searches again from the start after each removal, so no pointer to a deleted attribute is
    // ever followed. IPP_TAG_ZERO matches whatever type the value has.
    while (ipp_attribute_t *attr = ippFindAttribute(ipp, name, IPP_TAG_ZERO))
        ippDeleteAttribute(ipp, attr);
}

} // namespace simserver
