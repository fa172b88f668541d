/*
 * Feeds hand-built 64-bit EAC blocks to the unsigned R11, signed R11 and alpha decoders and
 * compares the sixteen decoded values with known answers. Block packs the fields, Decoded runs a
 * decoder on the resulting bytes, and Painted spreads an eight-entry palette over the texels. Both
 * sides take their indices from kIndices, so palette entry k is the answer for index k. The second
 * test sets a single differing index to pin down the texel order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "PixelFormats/BlockCompressed/EACDecoders.h"
#include "ETCBlockBuilder.h"

// Known answers worked out by hand from the published EAC block layout and
// modifier table.
namespace {

using Tolk::EACChannelBlock;
using Tolk::Testing::ETCBlockBuilder;
using Decoder = void (*)(EACChannelBlock&, const std::uint8_t*);
using Values = std::array<std::int16_t, 16>;
using Palette = std::array<std::int16_t, 8>;

// Texel t takes index t mod 8, so every index shows twice.
constexpr std::array<unsigned, 16> kIndices = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};

// Set throws std::invalid_argument when a value does not fit its field, so base must stay within
// 0..255, and multiplier and table within 0..15.
ETCBlockBuilder Block(unsigned base, unsigned multiplier, unsigned table) {
    return ETCBlockBuilder().Set(63, 56, base).Set(55, 52, multiplier).Set(51, 48, table).ChannelIndices(kIndices);
}

// With kIndices, texels 3 and 11 both take palette[3].
Values Painted(const Palette& palette) {
    Values values{};
    for (unsigned t = 0; t < 16; ++t) values[t] = palette[kIndices[t]];
    return values;
}

Values Uniform(std::int16_t value) {
    Values values;
    values.fill(value);
    return values;
}

Values Decoded(Decoder decode, const ETCBlockBuilder& block) {
    EACChannelBlock decoded{};
    const auto bytes = block.Bytes();
    decode(decoded, bytes.data());
    // Comparing the words checks that byte 0 is read as the top eight bits. EXPECT is needed
    // because GoogleTest's ASSERT macros only work in functions returning void; the values are
    // returned even on a mismatch.
    EXPECT_EQ(decoded.word, block.Word());
    return decoded.values;
}

struct EACCase {
    std::string name;
    Decoder decode;
    ETCBlockBuilder block;
    Values expected;
};

// The R11 decoders turn multiplier 0 into a factor of 1, while the alpha decoder multiplies by 0
// and leaves the base. Alpha is held to 0..255: 200 + 14 x 4 = 256 is expected as 255.
TEST(EACBlock, DecodesToItsKnownAnswer) {
    const auto unsignedR11 = Tolk::DecodeEACR11UnsignedBlock;
    const auto signedR11 = Tolk::DecodeEACR11SignedBlock;
    const auto alpha = Tolk::DecodeEACAlphaBlock;
    // All-zero blocks: row 0, index 0 (-3), multiplier 0.
    // Row 0 is (-3, -6, -9, -15, 2, 5, 8, 14), row 5 (-3, -7, -9, -11, 2, 6, 8, 10)
    // and row 13 (-1, -2, -3, -10, 0, 1, 2, 9).
    const std::vector<EACCase> cases = {
        {"unsigned all zero", unsignedR11, ETCBlockBuilder(), Uniform(1)},
        {"signed all zero", signedR11, ETCBlockBuilder(), Uniform(-3)},
        {"alpha all zero", alpha, ETCBlockBuilder(), Uniform(0)},
        // 100 x 8 + 4 + modifier x 24.
        {"unsigned", unsignedR11, Block(100, 3, 5), Painted({732, 636, 588, 540, 852, 948, 996, 1044})},
        // Multiplier 0 scales by 1: 804 + modifier.
        {"unsigned multiplier 0", unsignedR11, Block(100, 0, 5), Painted({801, 797, 795, 793, 806, 810, 812, 814})},
        // 255 x 8 + 4 + modifier x 120 clamps at both ends.
        {"unsigned clamped", unsignedR11, Block(255, 15, 0), Painted({1684, 1324, 964, 244, 2047, 2047, 2047, 2047})},
        {"unsigned clamped at 0", unsignedR11, Block(0, 15, 0), Painted({0, 0, 0, 0, 244, 604, 964, 1684})},
        // -20 x 8 + modifier x 16, no + 4.
        {"signed", signedR11, Block(0xEC, 2, 13), Painted({-176, -192, -208, -320, -160, -144, -128, -16})},
        {"signed multiplier 0", signedR11, Block(0xEC, 0, 13),
         Painted({-161, -162, -163, -170, -160, -159, -158, -151})},
        // 0x80 reads as -127: -1016 + modifier x 120.
        {"signed -128", signedR11, Block(0x80, 15, 0), Painted({-1023, -1023, -1023, -1023, -776, -416, -56, 664})},
        {"signed 127", signedR11, Block(0x7F, 15, 0), Painted({656, 296, -64, -784, 1023, 1023, 1023, 1023})},
        // 200 + modifier x 4.
        {"alpha", alpha, Block(200, 4, 0), Painted({188, 176, 164, 140, 208, 220, 232, 255})},
        {"alpha clamped at 0", alpha, Block(10, 15, 0), Painted({0, 0, 0, 0, 40, 85, 130, 220})},
        {"alpha multiplier 0", alpha, Block(77, 0, 0), Uniform(77)},
    };
    for (const EACCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decoded(c.decode, c.block), c.expected);
    }
}

TEST(EACBlock, TexelIndicesRunColumnByColumnFromBit47) {
    // Index 4 (+2) at texel 4 alone, bits 35..33; every other texel keeps index 0 (-3).
    const ETCBlockBuilder block = ETCBlockBuilder().Set(63, 56, 100).Set(55, 52, 1).Set(35, 33, 4);
    const Values values = Decoded(Tolk::DecodeEACAlphaBlock, block);
    // Table row 0 with multiplier 1 gives 100 + 2 = 102 for index 4 and 100 - 3 = 97 for index 0.
    for (unsigned t = 0; t < 16; ++t) EXPECT_EQ(values[t], t == 4 ? 102 : 97) << "texel " << t;
}

}  // namespace
