#include "FuzzInput.h"

#include <block_reader.h>
#include <request.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace fuzz {

namespace {

struct MemorySource
{
    const std::uint8_t *data;
    std::size_t size;
    std::size_t offset;
    std::size_t pieces;
};

// Hands the body out in pieces of awkward sizes, as a network does, so that
// the block reader's refills fall everywhere in the message.
ssize_t fillFromMemory(void *context, char *buffer, std::size_t bytes)
{
    static constexpr std::size_t kPieceSizes[] = {1, 2, 3, 7, 4093, 65536};
    auto *source = static_cast<MemorySource *>(context);
    const std::size_t piece =
        kPieceSizes[source->pieces++ % (sizeof(kPieceSizes) / sizeof(kPieceSizes[0]))];
    const std::size_t count = std::min({bytes, piece, source->size - source->offset});
    std::memcpy(buffer, source->data + source->offset, count);
    source->offset += count;
    return static_cast<ssize_t>(count);
}

} // namespace

ipp_t *readIpp(const std::uint8_t *data, std::size_t size)
{
    MemorySource source{data, size, 0, 0};
    printserver::BlockReader reader(fillFromMemory, &source, printserver::kAnswerLimitBytes);
    ipp_t *message = ippNew();
    if (reader.readMessage(message) != IPP_STATE_DATA) {
        ippDelete(message);
        return nullptr;
    }
    return message;
}

std::vector<std::string> splitArguments(const std::uint8_t *data, std::size_t size,
                                        std::size_t maxArguments)
{
    std::vector<std::string> arguments;
    std::string current;
    for (std::size_t i = 0; i < size && arguments.size() < maxArguments; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (arguments.size() < maxArguments && (!current.empty() || size == 0 || data[size - 1] == 0))
        arguments.push_back(current);
    return arguments;
}

void silenceStandardOutput()
{
    static bool done = false;
    if (!done && std::freopen("/dev/null", "w", stdout) != nullptr)
        done = true;
}

} // namespace fuzz
