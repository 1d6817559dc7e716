#include <ippclient/answer_guard.h>

#include <cups/ipp.h>

#include <algorithm>
#include <cstring>

namespace ippclient {

namespace {

// libcups 2.4 reads the extension tag as a value tag of its own; later
// versions read the four bytes after it as the tag. No server sends it, and
// the two readings would frame what follows differently: it is refused.
constexpr std::uint32_t kExtensionTag = IPP_TAG_EXTENSION;

} // namespace

void AnswerGuard::restart()
{
    *this = AnswerGuard();
}

bool AnswerGuard::take(const unsigned char *bytes, std::size_t size)
{
    std::size_t i = 0;
    while (i < size && m_part != Part::End && !m_refused) {
        if (m_part == Part::Header || m_part == Part::Name || m_part == Part::Value) {
            const std::size_t skipped = std::min(m_needed, size - i);
            // A member's name is the value of its memberAttrName.
            const bool name =
                m_part == Part::Name || (m_part == Part::Value && m_tag == IPP_TAG_MEMBERNAME);
            if (name && std::memchr(bytes + i, 0, skipped) != nullptr)
                m_refused = true;
            i += skipped;
            m_needed -= skipped;
        } else {
            m_number = (m_number << 8) | bytes[i++];
            --m_needed;
        }
        if (m_needed == 0)
            partDone();
    }
    return !m_refused;
}

void AnswerGuard::partDone()
{
    const std::uint32_t number = m_number;
    m_number = 0;
    switch (m_part) {
    case Part::Header:
        next(Part::Tag, 1);
        break;
    case Part::Tag:
        if (number == kExtensionTag)
            m_refused = true;
        else
            tagRead(number);
        break;
    case Part::NameLength:
        // ippReadIO reads no name after an end-collection tag (inside a
        // collection it refuses every name, and at the top the tag ends the
        // message) and refuses one after a memberAttrName tag.
        if (number == 0 || m_tag == IPP_TAG_END_COLLECTION || m_tag == IPP_TAG_MEMBERNAME)
            next(Part::ValueLength, 2);
        else
            next(Part::Name, number);
        break;
    case Part::Name:
        next(Part::ValueLength, 2);
        break;
    case Part::ValueLength:
        // After the value length of a begin-collection, ippReadIO reads the
        // collection by calling itself.
        if (m_tag == IPP_TAG_BEGIN_COLLECTION) {
            if (++m_depth > kCollectionDepthLimit)
                m_refused = true;
            next(Part::Tag, 1);
        } else if (m_tag == IPP_TAG_END_COLLECTION) {
            // At the top it ends the message, as ippReadIO takes it.
            collectionEnded();
        } else if (number == 0) {
            next(Part::Tag, 1);
        } else {
            next(Part::Value, number);
        }
        break;
    case Part::Value:
        next(Part::Tag, 1);
        break;
    case Part::End:
        break;
    }
}

void AnswerGuard::tagRead(std::uint32_t tag)
{
    if (tag == IPP_TAG_END) {
        // Inside a collection ippReadIO takes it as the collection's end.
        collectionEnded();
    } else if (tag < IPP_TAG_UNSUPPORTED_VALUE) {
        next(Part::Tag, 1); // a group tag stands alone
    } else {
        m_tag = tag;
        next(Part::NameLength, 2);
    }
}

void AnswerGuard::collectionEnded()
{
    if (m_depth == 0) {
        next(Part::End, 0);
    } else {
        --m_depth;
        next(Part::Tag, 1);
    }
}

void AnswerGuard::next(Part part, std::size_t bytes)
{
    m_part = part;
    m_needed = bytes;
}

} // namespace ippclient
