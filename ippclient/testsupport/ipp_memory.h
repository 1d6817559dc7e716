// IPP messages to and from memory, for the unit tests and the fuzz targets
// (never the programs): encoded as libcups writes them, and read back as
// both programs read an answer off the wire, through the block reader.
#ifndef IPPCLIENT_TESTSUPPORT_IPP_MEMORY_H
#define IPPCLIENT_TESTSUPPORT_IPP_MEMORY_H

#include <ippclient/request.h>

#include <cups/ipp.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// The message as its bytes on the wire; empty when libcups cannot encode it.
std::string encodeIpp(ipp_t *message);

// A body that arrives in pieces of the given sizes, in turn; -1 as a size
// is an error of the connection. fill is a ippclient::BlockReader::Fill.
struct MemoryBody
{
    std::string bytes;
    std::vector<long> pieces;
    std::size_t offset = 0;
    std::size_t calls = 0;

    static ssize_t fill(void *body, char *buffer, std::size_t size);
};

// Pieces of awkward sizes, as a network hands them out, so that the block
// reader's refills fall everywhere in the message.
extern const std::vector<long> kAwkwardPieces;

// The bytes read as one IPP message, in pieces, up to the programs' limit;
// null when the reader refuses them. The caller deletes the message. Every
// call reads through the same block: one thread at a time.
ipp_t *decodeIpp(std::string_view bytes, const std::vector<long> &pieces = kAwkwardPieces,
                 std::size_t limitBytes = ippclient::kAnswerLimitBytes);

} // namespace testsupport

#endif
