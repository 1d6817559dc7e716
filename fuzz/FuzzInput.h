// What the fuzz targets share: turning the fuzzer's bytes into the inputs the
// programs get from outside.
#ifndef FUZZ_FUZZINPUT_H
#define FUZZ_FUZZINPUT_H

#include <cups/ipp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// The bytes read as an IPP message, as both programs read a response off
// the wire (through the block reader, the bytes arriving in pieces of odd
// sizes); null when it is refused. The caller deletes the message.
ipp_t *readIpp(const std::uint8_t *data, std::size_t size);

// The bytes cut at each zero byte into at most maxArguments arguments.
std::vector<std::string> splitArguments(const std::uint8_t *data, std::size_t size,
                                        std::size_t maxArguments);

// The targets print tables and help; that output is of no interest here.
void silenceStandardOutput();

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

#endif
