#include "display.h"

#include <gtest/gtest.h>

namespace {

struct CharacterCase
{
    char32_t c;
    bool control;
};

class TerminalControl : public ::testing::TestWithParam<CharacterCase>
{};

TEST_P(TerminalControl, ShownOnlyWhenHarmless)
{
    EXPECT_EQ(printserver::isTerminalControl(GetParam().c), GetParam().control)
        << std::hex << static_cast<unsigned>(GetParam().c);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Characters, TerminalControl,
    ::testing::Values(
        // C0, DEL and C1 against their printable neighbours.
        CharacterCase{0x00, true}, CharacterCase{0x1b, true}, CharacterCase{0x1f, true},
        CharacterCase{0x20, false}, CharacterCase{0x7e, false}, CharacterCase{0x7f, true},
        CharacterCase{0x80, true}, CharacterCase{0x9b, true}, CharacterCase{0x9f, true},
        CharacterCase{0xa0, false},
        // Bidirectional controls, and the characters just outside their ranges.
        CharacterCase{0x061b, false}, CharacterCase{0x061c, true}, CharacterCase{0x200d, false},
        CharacterCase{0x200e, true}, CharacterCase{0x200f, true}, CharacterCase{0x2029, false},
        CharacterCase{0x202a, true}, CharacterCase{0x202e, true}, CharacterCase{0x202f, false},
        CharacterCase{0x2065, false}, CharacterCase{0x2066, true}, CharacterCase{0x2069, true},
        CharacterCase{0x206a, false},
        // Ordinary text.
        CharacterCase{U'Ж', false}, CharacterCase{0x2321, false}, CharacterCase{0x1f600, false}));
// clang-format on

TEST(EightBitControl, TheC1RangeOfAnEightBitCharset)
{
    // KOI8-R puts box-drawing characters at 0x80-0x9F; its letters start at 0xC0.
    for (int b : {0x80, 0x9b, 0x9f})
        EXPECT_TRUE(printserver::isEightBitControl(static_cast<unsigned char>(b))) << b;
    for (int b : {0x1b, 0x7f, 0xa0, 0xc1, 0xff})
        EXPECT_FALSE(printserver::isEightBitControl(static_cast<unsigned char>(b))) << b;
}

} // namespace
