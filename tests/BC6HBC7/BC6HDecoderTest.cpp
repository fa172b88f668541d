/*
 * Tests the BC6H block decoder in its unsigned and signed variants. Known blocks cover the modes
 * broadly, while blocks assembled bit by bit with BlockWriter aim at single steps: mode selection,
 * delta transform, unquantizing and the final scaling to a half. A last sweep over random blocks
 * checks only the range of the results. Expected values are written as halves or as the exact
 * doubles that they convert to, so the comparisons need no tolerance.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "PixelFormats/BlockCompressed/BC6HDecoder.h"
#include "PixelFormats/Core/HalfFloatTables.h"
#include "tests/BC6HBC7/BlockWriter.h"

namespace Tolk {
namespace {

using testing::BlockWriter;
using Unsigned = Block_bc6x4x4_uint_pixels<0>;
using Signed = Block_bc6x4x4_uint_pixels<1>;

struct Rgb {
    double red, green, blue;
};

template <class Decoded>
Rgb TexelOf(const Decoded& decoded, std::size_t t) {
    return {decoded.red[t], decoded.green[t], decoded.blue[t]};
}

Unsigned DecodeUnsigned(std::span<const std::uint8_t, 16> block) {
    // Nothing here clears the struct before the decoder fills it, so reserved modes must write
    // their zeros as well.
    Unsigned decoded;
    DecodeBC6HUnsignedBlock(decoded, block);
    return decoded;
}

Signed DecodeSigned(std::span<const std::uint8_t, 16> block) {
    Signed decoded;
    DecodeBC6HSignedBlock(decoded, block);
    return decoded;
}

template <class Decoded>
void ExpectEveryTexel(const Decoded& decoded, Rgb expected) {
    for (std::size_t t = 0; t < 16; ++t) {
        EXPECT_EQ(decoded.red[t], expected.red) << "texel " << t;
        EXPECT_EQ(decoded.green[t], expected.green) << "texel " << t;
        EXPECT_EQ(decoded.blue[t], expected.blue) << "texel " << t;
    }
}

// Blocks with the halves they decode to, worked out from the published per-bit layout.
struct KnownBlock {
    // The same bytes are valid input for both variants, hence two sets of results. Each set holds
    // 16 reds, then 16 greens, then 16 blues: texel 5 is at 5, 21 and 37.
    unsigned mode;
    std::array<std::uint8_t, 16> bytes;
    std::array<std::uint16_t, 48> unsignedHalves;
    std::array<std::uint16_t, 48> signedHalves;
};

constexpr KnownBlock kKnownBlocks[] = {
#include "tests/BC6HBC7/BC6HKnownBlocks.inc"
};

template <class Decoded>
void ExpectHalves(const Decoded& decoded, const std::array<std::uint16_t, 48>& halves, unsigned mode) {
    for (std::size_t t = 0; t < 16; ++t) {
        EXPECT_EQ(decoded.red[t], HalfToFloat(halves[t])) << "mode " << mode << " texel " << t;
        EXPECT_EQ(decoded.green[t], HalfToFloat(halves[16 + t])) << "mode " << mode << " texel " << t;
        EXPECT_EQ(decoded.blue[t], HalfToFloat(halves[32 + t])) << "mode " << mode << " texel " << t;
    }
}

TEST(BC6HDecoderTest, EveryModeDecodesItsKnownBlocks) {
    // Indexed by the mode number, which is below 32. Without the count, a mode that has no block
    // in the list would pass unnoticed.
    std::array<unsigned, 32> blocksOfMode{};
    for (const KnownBlock& known : kKnownBlocks) {
        ++blocksOfMode.at(known.mode);
        ExpectHalves(DecodeUnsigned(known.bytes), known.unsignedHalves, known.mode);
        ExpectHalves(DecodeSigned(known.bytes), known.signedHalves, known.mode);
    }
    for (unsigned mode : {0, 1, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15}) EXPECT_GT(blocksOfMode[mode], 0u) << mode;
}

TEST(BC6HDecoderTest, ReservedModesDecodeToZeros) {
    for (unsigned mode : {19, 23, 27, 31}) {
        BlockWriter block;
        // The mode goes in last, over the ones. The other bits stay set, so a decoder that read
        // them as endpoints would not give zeros.
        block.Put(0, 64, ~std::uint64_t{0}).Put(64, 64, ~std::uint64_t{0}).Put(0, 5, mode);
        ExpectEveryTexel(DecodeUnsigned(block.Bytes()), {0, 0, 0});
        ExpectEveryTexel(DecodeSigned(block.Bytes()), {0, 0, 0});
    }
}

// Mode 0 takes two mode bits: bits 2 to 4 are the top bits of three of its deltas.
TEST(BC6HDecoderTest, TwoZeroModeBitsLeaveBitsTwoToFourToTheEndpoints) {
    BlockWriter block;
    block.Put(0, 5, 0b11100);  // G2[4], B2[4], B3[4]: deltas of -16 from a zero base
    const Unsigned decoded = DecodeUnsigned(block.Bytes());
    // Shape 0 puts texel 2 in region 1; index 0 reads e2 = (0, 1008, 1008), which unquantizes to 64544.
    const double e2 = HalfToFloat((64544 * 31) >> 6);
    EXPECT_EQ(TexelOf(decoded, 0).green, 0.0);
    EXPECT_EQ(TexelOf(decoded, 2).red, 0.0);
    EXPECT_EQ(TexelOf(decoded, 2).green, e2);
    EXPECT_EQ(TexelOf(decoded, 2).blue, e2);
}

// Mode 3: one region, untransformed 10-bit endpoints e0 and e1.
BlockWriter Mode3Block(unsigned e0, unsigned e1) {
    BlockWriter block;
    // Five mode bits and six 10-bit components fill bits 0 to 64, and the indices follow. With
    // equal endpoints each index reads the same value, so the tests can ignore them.
    block.Append(5, 3);
    for (unsigned component : {e0, e0, e0, e1, e1, e1}) block.Append(10, component);
    return block;
}

TEST(BC6HDecoderTest, LargestUnsignedEndpointsReadTheLargestHalf) {
    // 1023 unquantizes to 0xFFFF, and (0xFFFF * 31) >> 6 = 0x7BFF, the half 65504. The scaling
    // keeps the top endpoint just below infinity.
    ExpectEveryTexel(DecodeUnsigned(Mode3Block(1023, 1023).Bytes()), {65504, 65504, 65504});
}

TEST(BC6HDecoderTest, LargestSignedEndpointsReadTheLargestHalvesOfBothSigns) {
    // 512 is the bit pattern of -512 in 10 bits. It unquantizes to -0x7FFF, just as -511 does, so
    // the result is the exact negative of the largest positive one.
    ExpectEveryTexel(DecodeSigned(Mode3Block(512, 512).Bytes()), {-65504, -65504, -65504});
    ExpectEveryTexel(DecodeSigned(Mode3Block(511, 511).Bytes()), {65504, 65504, 65504});
}

// Mode 15: 16-bit base, zero 4-bit deltas; base bits 10 to 15 are stored from bit 15 down.
BlockWriter Mode15Block(std::uint32_t base) {
    BlockWriter block;
    block.Append(5, 15).Append(10, base).Append(10, base).Append(10, base);
    for (int channel = 0; channel < 3; ++channel) {
        block.Append(4, 0);
        // After the 10 low bits of each channel come its delta and the six high bits, highest
        // first. For base 0x8000 only the first of these six is set, which for red is block bit
        // 39.
        for (int b = 15; b >= 10; --b) block.Append(1, (base >> b) & 1);
    }
    return block;
}

TEST(BC6HDecoderTest, SignedMinusOneFinishesAsPositiveZero) {
    const Signed decoded = DecodeSigned(Mode15Block(0xFFFF).Bytes());
    ExpectEveryTexel(decoded, {0, 0, 0});
    // -1 scales to (1 * 31) >> 5 = 0 and must lose its sign on the way. The comparison above
    // cannot see this, because -0.0 == 0.0.
    for (std::size_t t = 0; t < 16; ++t) EXPECT_FALSE(std::signbit(decoded.red[t]));
}

TEST(BC6HDecoderTest, SignedMinus32768ReadsMinusInfinity) {
    constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
    // At 16 bits the value is not clamped to -0x7FFF: (32768 * 31) >> 5 = 0x7C00, which with the
    // sign is minus infinity.
    ExpectEveryTexel(DecodeSigned(Mode15Block(0x8000).Bytes()), {kMinusInfinity, kMinusInfinity, kMinusInfinity});
}

// Mode 0, shape 0: base red 511 plus a red delta of +15 for e1 wraps past 2^9 - 1.
TEST(BC6HDecoderTest, SignedTransformWrapsModuloThePrecision) {
    BlockWriter block;
    // 511 + 15 = 526 wraps to 526 - 1024 = -498. Without the wrap, red would saturate at the
    // positive end instead.
    block.Put(0, 2, 0).Put(5, 10, 511).Put(35, 5, 15).Put(82, 46, ~std::uint64_t{0});
    const Signed decoded = DecodeSigned(block.Bytes());
    // e1 red is -498; index 7 (weight 64) reads it, unquantized to -31904 and finished as 0xF8BB.
    for (std::size_t t : {1, 4, 5, 8, 9, 12, 13}) EXPECT_EQ(decoded.red[t], -38752.0) << "texel " << t;
}

// Four 2 x 2 tiles: white top left, red top right, green bottom left, blue bottom right.
template <class Decoded>
void ExpectFillTiles(const Decoded& decoded, double lit) {
    for (std::size_t t = 0; t < 16; ++t) {
        const bool right = t % 4 >= 2;
        const bool bottom = t / 4 >= 2;
        // White uses the same lit value as the colours, since BC6H needs no separate white here as
        // BC7 does.
        const Rgb expected = !bottom ? (right ? Rgb{lit, 0, 0} : Rgb{lit, lit, lit})
                                     : (right ? Rgb{0, 0, lit} : Rgb{0, lit, 0});
        EXPECT_EQ(decoded.red[t], expected.red) << "texel " << t;
        EXPECT_EQ(decoded.green[t], expected.green) << "texel " << t;
        EXPECT_EQ(decoded.blue[t], expected.blue) << "texel " << t;
    }
}

TEST(BC6HDecoderTest, FillBlocksDecodeToFourTiles) {
    constexpr std::array<std::uint8_t, 16> kUnsignedFill = {0xfe, 0xcb, 0x0f, 0x3e, 0xf8, 0x00, 0x78, 0xe0,
                                                            0x01, 0xa0, 0x81, 0x1f, 0xf8, 0x7f, 0xe0, 0x07};
    constexpr std::array<std::uint8_t, 16> kSignedFill = {0xfe, 0x81, 0x07, 0x1e, 0x78, 0x00, 0x78, 0xe0,
                                                          0x01, 0xa0, 0x81, 0x1f, 0xf8, 0x7f, 0xe0, 0x07};
    // The same lit values are expected of DXGI 95 and 96 when BC6HBC7FormatsTest fills a plane, so
    // a changed fill block affects both tests.
    ExpectFillTiles(DecodeUnsigned(kUnsignedFill), 1.2578125);
    ExpectFillTiles(DecodeSigned(kSignedFill), 1.015625);
}

// One input goes to both variants. For 1 at 10 bits both give 96: (65536 + 32768) >> 10 unsigned,
// (32768 + 16384) >> 9 signed. For -511 the unsigned one sees the low bits, 513, and gives 513 *
// 64 + 32 = 32864.
struct UnquantizeCase {
    std::int32_t value;
    unsigned precision;
    std::int32_t unsignedResult;
    std::int32_t signedResult;
};

// Unsigned takes the low bits only; signed reads the value as given.
constexpr UnquantizeCase kUnquantizeCases[] = {
    {0, 10, 0, 0},
    {1, 10, ((1 << 16) + 0x8000) >> 10, ((1 << 15) + 0x4000) >> 9},
    {-1, 10, 0xFFFF, -(((1 << 15) + 0x4000) >> 9)},
    {1023, 10, 0xFFFF, 0x7FFF},
    {510, 10, ((510 << 16) + 0x8000) >> 10, ((510 << 15) + 0x4000) >> 9},
    {511, 10, ((511 << 16) + 0x8000) >> 10, 0x7FFF},
    {-511, 10, ((513 << 16) + 0x8000) >> 10, -0x7FFF},
    {-512, 10, ((512 << 16) + 0x8000) >> 10, -0x7FFF},
    {1234, 11, ((1234 << 16) + 0x8000) >> 11, 0x7FFF},
    {0x7FFF, 15, 0x7FFF, 0x7FFF},
    {0xFFFF, 16, 0xFFFF, 0xFFFF},
    {-32768, 16, 0x8000, -32768},
    {12345, 16, 12345, 12345},
};

TEST(BC6HDecoderTest, UnquantizesBothVariants) {
    for (const UnquantizeCase& c : kUnquantizeCases) {
        // Both functions work in place, the unsigned one on a whole endpoint and the signed one on
        // a single component, so each gets a fresh copy of the value.
        BC6HEndpoint endpoint = {c.value, c.value, c.value};
        UnquantizeBC6HUnsigned(endpoint, c.precision);
        EXPECT_EQ(endpoint, (BC6HEndpoint{c.unsignedResult, c.unsignedResult, c.unsignedResult}))
            << c.value << " at " << c.precision;
        std::int32_t component = c.value;
        UnquantizeBC6HSigned(component, c.precision);
        EXPECT_EQ(component, c.signedResult) << c.value << " at " << c.precision;
    }
}

// Every value of the mode byte with random other bits: results stay in the
// stated ranges, no NaN, and -infinity only from the signed 16-bit mode.
TEST(BC6HDecoderTest, EveryBlockDecodesInsideTheStatedRange) {
    std::mt19937_64 random(0xBC6);
    for (unsigned first = 0; first < 256; ++first)
        for (int sample = 0; sample < 32; ++sample) {
            std::array<std::uint8_t, 16> block;
            for (std::uint8_t& byte : block) byte = static_cast<std::uint8_t>(random());
            // The first byte holds the mode bits, so stepping through its 256 values reaches each
            // mode, reserved ones included, which random bytes alone would not guarantee.
            block[0] = static_cast<std::uint8_t>(first);
            const Unsigned u = DecodeUnsigned(block);
            const Signed s = DecodeSigned(block);
            // The low five bits select mode 15, the one with 16-bit endpoints. At lower precisions
            // the signed minimum is clamped to -0x7FFF, which stays finite.
            const bool mayBeInfinite = (first & 31) == 15;
            // A NaN fails both comparisons, so the range check rejects it without a test of its
            // own.
            for (std::size_t t = 0; t < 16; ++t)
                for (double v : {u.red[t], u.green[t], u.blue[t]}) ASSERT_TRUE(v >= 0 && v <= 65504) << v;
            for (std::size_t t = 0; t < 16; ++t)
                for (double v : {s.red[t], s.green[t], s.blue[t]})
                    ASSERT_TRUE((v >= -65504 && v <= 65504) || (mayBeInfinite && v == -HUGE_VAL))
                        << v << " from mode byte " << first;
        }
}

TEST(BC6HDecoderTest, TexelReadWritesRedGreenBlueOnly) {
    Unsigned decoded{};
    decoded.red[5] = 1;
    decoded.green[5] = 2;
    decoded.blue[5] = 3;
    double values[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    decoded.ReadTexel(5, values);
    // The other slots keep their 9s. A caller that wants zero alpha must clear the array first.
    EXPECT_EQ((std::array<double, 9>{9, 1, 2, 3, 9, 9, 9, 9, 9}), std::to_array(values));
}

}  // namespace
}  // namespace Tolk
