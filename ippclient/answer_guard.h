// An IPP message followed as its bytes pass on their way to ippReadIO, to
// refuse what libcups would read wrongly before it reads it:
// - collections nested deeper than kCollectionDepthLimit: ippReadIO reads
//   each nested collection by calling itself, and an answer nested some
//   thousand levels deep overflows the stack;
// - a name (of an attribute or a collection member) that holds a NUL byte:
//   libcups keeps names as C strings, so the name would be cut there and
//   read as another;
// - the extension tag, which versions of libcups read differently.
// The message is taken apart as ippReadIO takes it apart (tag, name length,
// name, value length, value), so that nothing is hidden from the check that
// ippReadIO would read.
#ifndef IPPCLIENT_ANSWER_GUARD_H
#define IPPCLIENT_ANSWER_GUARD_H

#include <cstddef>
#include <cstdint>

namespace ippclient {

// The deepest nesting of collections an answer may have. Real answers nest
// three or four levels (media-col, media-size); each level may add an array
// and an object to quillset's JSON, which stays within the 256 levels that
// jq reads.
constexpr int kCollectionDepthLimit = 64;

class AnswerGuard
{
public:
    // For the message that starts with the next byte.
    void restart();

    // Follows the next size bytes of the message; false once they hold what
    // is refused (the bytes must then not reach ippReadIO). Bytes after the
    // end of the message are not looked at.
    bool take(const unsigned char *bytes, std::size_t size);

private:
    enum class Part
    {
        Header,
        Tag,
        NameLength,
        Name,
        ValueLength,
        Value,
        End,
    };

    // The part whose last byte was taken.
    void partDone();
    void tagRead(std::uint32_t tag);
    void collectionEnded();
    void next(Part part, std::size_t bytes);

    Part m_part = Part::Header;
    std::size_t m_needed = 8; // bytes of the part still to come: the header's
                              // version, status and request id
    std::uint32_t m_number = 0;
    std::uint32_t m_tag = 0;
    int m_depth = 0;
    bool m_refused = false;
};

} // namespace ippclient

#endif
