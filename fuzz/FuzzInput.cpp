#include "FuzzInput.h"

#include <cstdio>
#include <cstring>

namespace fuzz {

namespace {

struct MemoryReader
{
    const std::uint8_t *data;
    std::size_t size;
    std::size_t offset;
};

ssize_t readMemory(void *context, ipp_uchar_t *buffer, std::size_t bytes)
{
    auto *reader = static_cast<MemoryReader *>(context);
    const std::size_t left = reader->size - reader->offset;
    const std::size_t count = bytes < left ? bytes : left;
    std::memcpy(buffer, reader->data + reader->offset, count);
    reader->offset += count;
    return static_cast<ssize_t>(count);
}

} // namespace

ipp_t *readIpp(const std::uint8_t *data, std::size_t size)
{
    MemoryReader reader{data, size, 0};
    ipp_t *message = ippNew();
    ipp_state_t state;
    while ((state = ippReadIO(&reader, readMemory, 1, nullptr, message)) != IPP_STATE_DATA) {
        if (state == IPP_STATE_ERROR) {
            ippDelete(message);
            return nullptr;
        }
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
