/*
 * Turns a source of large blocks into the exact small reads that ippReadIO asks for. ippReadIO
 * calls readForIpp, which copies from the unread span of the block, m_start to m_end, and calls
 * refill when that span is empty. Each piece passes the guard before it is copied. The flags that
 * refill sets tell afterwards why the reading stopped.
 */
#include <ippclient/block_reader.h>

#include <algorithm>
#include <cstring>

namespace ippclient {

BlockReader::BlockReader(Fill fill, void *source, std::size_t limitBytes)
    : m_fill(fill), m_source(source), m_limit(limitBytes), m_ownBlock(new char[kBlockBytes]),
      m_block(m_ownBlock.get())
{
}

BlockReader::BlockReader(Fill fill, void *source, std::size_t limitBytes, char *block)
    : m_fill(fill), m_source(source), m_limit(limitBytes), m_block(block)
{
}

ipp_state_t BlockReader::readMessage(ipp_t *message)
{
    m_guard.restart();
    m_refused = false;
    ipp_state_t state;
    while ((state = ippReadIO(this, readForIpp, 1, nullptr, message)) != IPP_STATE_DATA) {
        if (state == IPP_STATE_ERROR)
            break;
    }
    return state;
}

bool BlockReader::discardRest()
{
    m_start = m_end;
    while (refill())
        m_start = m_end;
    return m_ended && !m_tooLarge;
}

// ippReadIO takes anything shorter than it asked for as the end of the
// message, so a read is filled completely unless the body ends first.
ssize_t BlockReader::readForIpp(void *reader, ipp_uchar_t *buffer, std::size_t bytes)
{
    auto *self = static_cast<BlockReader *>(reader);
    std::size_t copied = 0;
    while (copied < bytes) {
        if (self->m_start == self->m_end && !self->refill())
            break;
        const std::size_t n = std::min(bytes - copied, self->m_end - self->m_start);
        const char *piece = self->m_block + self->m_start;
        if (!self->m_guard.take(reinterpret_cast<const unsigned char *>(piece), n)) {
            self->m_refused = true;
            return -1;
        }
        std::memcpy(buffer + copied, piece, n);
        self->m_start += n;
        copied += n;
    }
    // Nothing was copied and the body has not ended: a failed read or a passed limit reaches
    // ippReadIO as an error, not as an end.
    if (copied == 0 && bytes > 0 && !self->m_ended)
        return -1;
    return static_cast<ssize_t>(copied);
}

bool BlockReader::refill()
{
    if (m_ended || m_tooLarge)
        return false;
    const ssize_t n = m_fill(m_source, m_block, kBlockBytes);
    if (n <= 0) {
        m_ended = n == 0;
        m_failed = n < 0;
        return false;
    }
    m_total += static_cast<std::size_t>(n);
    // The block that crosses the limit is dropped whole: m_start and m_end stay equal, so none of
    // it is served. With a limit of 100000, a second block of 65536 makes 131072 and stops the
    // reading.
    if (m_total > m_limit) {
        m_tooLarge = true;
        return false;
    }
    m_start = 0;
    m_end = static_cast<std::size_t>(n);
    return true;
}

} // namespace ippclient
