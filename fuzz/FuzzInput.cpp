/*
 * Turns the fuzzer's raw bytes into a decoded message or an argument list; only the silencing of
 * standard output keeps state between calls.
 */
#include "FuzzInput.h"

#include <ippclient/testsupport/ipp_memory.h>

#include <cstdio>

namespace fuzz {

ipp_t *readIpp(const std::uint8_t *data, std::size_t size)
{
    return testsupport::decodeIpp(std::string_view(reinterpret_cast<const char *>(data), size));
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
    // The bytes after the last zero count even when empty: "a\0" gives "a" and "", no bytes give
    // one empty argument.
    if (arguments.size() < maxArguments && (!current.empty() || size == 0 || data[size - 1] == 0))
        arguments.push_back(current);
    return arguments;
}

void silenceStandardOutput()
{
    // Targets call this for every input, so one successful reopening serves the whole process.
    static bool done = false;
    if (!done && std::freopen("/dev/null", "w", stdout) != nullptr)
        done = true;
}

} // namespace fuzz
