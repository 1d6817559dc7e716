/*
 * Turns IPP messages into bytes with libcups and reads bytes back through the block reader.
 * decodeIpp gives the reader MemoryBody::fill as its source, which hands out one piece a call.
 */
#include <ippclient/testsupport/ipp_memory.h>

#include <ippclient/block_reader.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace testsupport {

const std::vector<long> kAwkwardPieces = {1, 2, 3, 7, 4093, 65536};

std::string encodeIpp(ipp_t *message)
{
    std::string bytes;
    const auto append = [](void *out, ipp_uchar_t *data, std::size_t size) -> ssize_t {
        static_cast<std::string *>(out)->append(reinterpret_cast<char *>(data), size);
        return static_cast<ssize_t>(size);
    };
    // Blocking: one call writes the whole message or fails.
    if (ippWriteIO(&bytes, append, 1, nullptr, message) != IPP_STATE_DATA)
        return std::string();
    return bytes;
}

ssize_t MemoryBody::fill(void *body, char *buffer, std::size_t size)
{
    auto *self = static_cast<MemoryBody *>(body);
    // The sizes come round again: with six of them, the seventh call takes the first. The list
    // must not be empty, as the remainder needs a divisor.
    const long piece = self->pieces[self->calls++ % self->pieces.size()];
    // Tested before the cast below, which would turn -1 into a huge size.
    if (piece < 0)
        return -1;
    // Once all bytes are out this is 0, which ends the body.
    const std::size_t n =
        std::min({size, static_cast<std::size_t>(piece), self->bytes.size() - self->offset});
    std::memcpy(buffer, self->bytes.data() + self->offset, n);
    self->offset += n;
    return static_cast<ssize_t>(n);
}

ipp_t *decodeIpp(std::string_view bytes, const std::vector<long> &pieces, std::size_t limitBytes)
{
    // One block for every message: a fuzz target reads a million of them.
    static const std::unique_ptr<char[]> block(new char[ippclient::BlockReader::kBlockBytes]);
    MemoryBody body{std::string(bytes), pieces};
    ippclient::BlockReader reader(MemoryBody::fill, &body, limitBytes, block.get());
    ipp_t *message = ippNew();
    if (reader.readMessage(message) != IPP_STATE_DATA) {
        ippDelete(message);
        return nullptr;
    }
    return message;
}

} // namespace testsupport
