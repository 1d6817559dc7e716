// Serves the many small reads of ippReadIO out of large blocks, so that an
// answer of a hundred thousand jobs costs a few hundred system calls, not a
// million, and stops reading past a size limit or where the message holds
// what libcups would read wrongly (see answer_guard.h).
#ifndef IPPCLIENT_BLOCK_READER_H
#define IPPCLIENT_BLOCK_READER_H

#include <ippclient/answer_guard.h>

#include <cups/ipp.h>

#include <cstddef>
#include <memory>
#include <sys/types.h>

namespace ippclient {

class BlockReader
{
public:
    // Gives up to size bytes of the body: the number given, 0 at its end,
    // below 0 on an error. httpRead2 is one.
    using Fill = ssize_t (*)(void *source, char *buffer, std::size_t size);

    static constexpr std::size_t kBlockBytes = 64 * 1024;

    BlockReader(Fill fill, void *source, std::size_t limitBytes);

    // Reads through the caller's block of kBlockBytes, which must outlive
    // the reader: for a caller that reads many small messages one after
    // another, where a fresh block for each would cost more than reading it
    // (under AddressSanitizer, several times more).
    BlockReader(Fill fill, void *source, std::size_t limitBytes, char *block);

    // Reads one IPP message into message: IPP_STATE_DATA when it is whole,
    // IPP_STATE_ERROR otherwise, also when AnswerGuard refuses it.
    ipp_state_t readMessage(ipp_t *message);

    // Reads and drops the rest of the body; false when it did not end
    // within the limit or could not be read.
    bool discardRest();

    // True once the body went past the limit.
    bool tooLarge() const
    {
        return m_tooLarge;
    }

    // True once AnswerGuard refused the message.
    bool refused() const
    {
        return m_refused;
    }

    // True when every byte was taken and no more came: the body ended, or
    // could not be read on. A message that is not whole then was cut short.
    bool exhausted() const
    {
        return m_start == m_end && (m_ended || m_failed);
    }

private:
    static ssize_t readForIpp(void *reader, ipp_uchar_t *buffer, std::size_t bytes);
    bool refill();

    Fill m_fill;
    void *m_source;
    std::size_t m_limit;
    std::size_t m_total = 0;
    std::unique_ptr<char[]> m_ownBlock;
    char *m_block;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
    bool m_ended = false;
    bool m_failed = false;
    bool m_tooLarge = false;
    AnswerGuard m_guard;
    bool m_refused = false;
};

} // namespace ippclient

#endif
