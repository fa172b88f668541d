/*
 * Checks the BC7 decoder from single bit reads and blends up to whole blocks. A table holds one
 * block per mode with its expected bytes; Build packs the fields through BlockWriter, DecodeCore
 * turns the sixteen bytes into float texels, and the tests compare these with Unorm of the
 * expected byte. Some tests copy a table entry and change its fields before packing it again, so
 * entry i has to stay the block of mode i. Comparisons are exact, which is why expected values are
 * formed with one fixed single-precision product.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "PixelFormats/BlockCompressed/BC6HBC7Lanes.h"
#include "PixelFormats/BlockCompressed/BC7Decoder.h"
#include "tests/BC6HBC7/BlockWriter.h"

namespace Tolk {
namespace {

using testing::BlockWriter;

// The published mode table, as the block layout reads it.
struct PublishedMode {
    unsigned subsets, partitionBits, rotationBits, selectionBits, colorBits, alphaBits;
    bool pBitPerEndpoint, pBitPerSubset;
    unsigned indexBits, secondIndexBits;
};

// Indexed by mode number. A width of 0 means the mode has no such field, and Build then appends
// nothing for it.
constexpr PublishedMode kPublishedModes[8] = {
    {3, 4, 0, 0, 4, 0, true, false, 3, 0}, {2, 6, 0, 0, 6, 0, false, true, 3, 0},
    {3, 6, 0, 0, 5, 0, false, false, 2, 0}, {2, 6, 0, 0, 7, 0, true, false, 2, 0},
    {1, 0, 2, 1, 5, 6, false, false, 2, 3}, {1, 0, 2, 0, 7, 8, false, false, 2, 2},
    {1, 0, 0, 0, 7, 7, true, false, 4, 0},  {2, 6, 0, 0, 5, 5, true, false, 2, 0},
};

// A block's fields in the published order, and the texels Pillow's decoder
// makes of it (0xRRGGBBAA).
struct HandBuiltBlock {
    // Endpoint values are listed in storage order and unexpanded, so mode 6 red {127, 3} with
    // P-bits {1, 0} stands for 127 * 2 + 1 = 255 and 3 * 2 + 0 = 6. With index 7, weight 30 of 64,
    // texel 0 gets (34 * 255 + 30 * 6 + 32) >> 6 = 138, the 0x8A that opens its expected value.
    unsigned mode, partition, rotation, selection;
    std::vector<unsigned> red, green, blue, alpha, pBits;
    // The two sets are named for their place in the block: colorIndices is written first. In mode
    // 4 the selection bit decides which of them colours the texel.
    std::array<unsigned, 16> colorIndices, alphaIndices;
    std::vector<unsigned> anchors;  // of the partition, from the published anchor tables
    std::array<std::uint32_t, 16> expected;
};

BlockWriter Build(const HandBuiltBlock& b) {
    const PublishedMode& m = kPublishedModes[b.mode];
    BlockWriter block;
    // The mode is a run of zeros ended by a one: mode 3 appends 4 bits of value 8, which come out
    // lowest first as 0, 0, 0, 1.
    block.Append(b.mode + 1, 1u << b.mode)
        .Append(m.partitionBits, b.partition)
        .Append(m.rotationBits, b.rotation)
        .Append(m.selectionBits, b.selection);
    for (const auto* channel : {&b.red, &b.green, &b.blue})
        for (unsigned v : *channel) block.Append(m.colorBits, v);
    for (unsigned v : b.alpha) block.Append(m.alphaBits, v);
    for (unsigned p : b.pBits) block.Append(1, p);
    for (unsigned t = 0; t < 16; ++t) {
        // An anchor texel's index is stored without its top bit, which reads back as 0. Put keeps
        // the low bits: in the mode 0 block texel 15 has index 5 (binary 101), is stored as 01 and
        // therefore expects the colour of texel 11, whose index is 1.
        const bool anchor = std::find(b.anchors.begin(), b.anchors.end(), t) != b.anchors.end();
        block.Append(m.indexBits - (anchor ? 1 : 0), b.colorIndices[t]);
    }
    // Only modes 4 and 5 have a second set. They have a single subset, so texel 0 is its one
    // anchor.
    if (m.secondIndexBits != 0)
        for (unsigned t = 0; t < 16; ++t) block.Append(m.secondIndexBits - (t == 0 ? 1 : 0), b.alphaIndices[t]);
    return block;
}

// The bit pattern fixes the factor as the single nearest to 1/255. Dividing by 255 instead would
// give another float for many k, and the exact comparisons would fail.
float Unorm(std::uint32_t k) { return static_cast<float>(k) * std::bit_cast<float>(0x3B808081u); }

// Entry i is the block of mode i; tests fetch modes 4 and 5 by position. The table is shared, so a
// test that varies a block changes a copy.
const std::vector<HandBuiltBlock>& HandBuiltBlocks() {
    static const std::vector<HandBuiltBlock> blocks = {
        {0, 13, 0, 0, {1, 14, 3, 12, 5, 10}, {15, 0, 7, 8, 2, 13}, {6, 9, 11, 4, 0, 15}, {}, {1, 0, 1, 1, 0, 1},
         {0, 7, 3, 4, 1, 2, 6, 5, 7, 0, 3, 1, 2, 6, 4, 5}, {}, {0, 5, 15},
         {0x18FF6BFF, 0xCE8C4AFF, 0x78716CFF, 0x878E93FF, 0x35DB71FF, 0x63809DFF, 0xA0C3DBFF, 0x93A9B7FF,
          0xE70094FF, 0x397BBDFF, 0x78716CFF, 0x5F3C24FF, 0x52B777FF, 0xB98A5AFF, 0x878E93FF, 0x5F3C24FF}},
        {1, 34, 0, 0, {3, 60, 17, 42}, {63, 0, 29, 33}, {11, 50, 1, 62}, {}, {1, 0},
         {0, 1, 2, 3, 4, 5, 2, 7, 6, 5, 4, 3, 2, 1, 0, 7}, {}, {0, 6},
         {0x0EFF2EFF, 0x527626FF, 0x4EB85AFF, 0x6F7B6BFF, 0x7E7E92FF, 0xB3499FFF, 0x607949FF, 0xF302CBFF,
          0xD326B5FF, 0x8D80B4FF, 0x926D89FF, 0x6F7B6BFF, 0x607949FF, 0x2EDB44FF, 0x447404FF, 0xF302CBFF}},
        {2, 63, 0, 0, {31, 0, 7, 24, 16, 9}, {2, 29, 13, 18, 30, 1}, {20, 5, 0, 31, 12, 27}, {}, {},
         {0, 1, 2, 1, 3, 2, 1, 0, 1, 3, 2, 1, 0, 3, 2, 1}, {}, {0, 3, 8},
         {0xFF10A5FF, 0x677854FF, 0x9887ABFF, 0x677854FF, 0x4A08DEFF, 0x54A652FF, 0x677854FF, 0x396B00FF,
          0x71A98BFF, 0x4A08DEFF, 0x54A652FF, 0x677854FF, 0x84F763FF, 0x4A08DEFF, 0x5D56B6FF, 0xAB597CFF}},
        {3, 17, 0, 0, {127, 0, 64, 33}, {5, 120, 90, 17}, {77, 44, 0, 127}, {}, {0, 1, 1, 0},
         {0, 3, 1, 2, 3, 2, 1, 0, 3, 1, 2, 0, 1, 3, 2, 3}, {}, {0, 2},
         {0xFE0A9AFF, 0x4222FEFF, 0x6C8554FF, 0x5752ABFF, 0x01F159FF, 0x54A56EFF, 0xAB5685FF, 0x81B501FF,
          0x01F159FF, 0xAB5685FF, 0x54A56EFF, 0xFE0A9AFF, 0xAB5685FF, 0x01F159FF, 0x54A56EFF, 0x01F159FF}},
        // Rotation 2 swaps green and alpha; selection 1 takes the colour from the 3-bit indices.
        {4, 0, 2, 1, {3, 28}, {31, 1}, {12, 19}, {5, 60}, {}, {1, 3, 2, 0, 1, 2, 3, 0, 3, 1, 0, 2, 2, 3, 1, 0},
         {3, 7, 6, 5, 4, 3, 2, 1, 0, 7, 1, 6, 2, 5, 3, 4}, {0},
         {0x6F5D7B97, 0xE7F39C08, 0xCAAA942B, 0xAD148C4D, 0x905D8470, 0x6FAA7B97, 0x52F373BA, 0x35146BDC,
          0x18F363FF, 0xE75D9C08, 0x35146BDC, 0xCAAA942B, 0x52AA73BA, 0xADF38C4D, 0x6F5D7B97, 0x90148470}},
        // Rotation 1 swaps red and alpha.
        {5, 0, 1, 0, {100, 7}, {1, 127}, {64, 65}, {255, 16}, {}, {1, 3, 2, 0, 1, 2, 3, 0, 3, 1, 0, 2, 2, 3, 1, 0},
         {2, 3, 0, 1, 2, 3, 0, 1, 3, 2, 1, 0, 1, 2, 3, 0}, {0},
         {0xFF55828C, 0x10FF830E, 0xFFAC824B, 0xB10281C9, 0x5E55828C, 0x10AC824B, 0xFFFF830E, 0xB10281C9,
          0x10FF830E, 0x5E55828C, 0xB10281C9, 0xFFAC824B, 0xB1AC824B, 0x5EFF830E, 0x1055828C, 0xFF0281C9}},
        {6, 0, 0, 0, {127, 3}, {64, 90}, {0, 126}, {99, 20}, {1, 0},
         {7, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {}, {0},
         {0x8A99777C, 0x06B4FC28, 0x16B1EC32, 0x29ADD93E, 0x39AAC948, 0x48A6B952, 0x58A3AA5C, 0x6B9F9669,
          0x7B9C8673, 0x8A99777C, 0x9A966786, 0xAD925393, 0xBD8F449D, 0xCC8B34A7, 0xDC8824B1, 0xEF8411BD}},
        {7, 50, 0, 0, {31, 0, 9, 22}, {4, 27, 31, 1}, {16, 15, 2, 29}, {31, 3, 18, 25}, {1, 1, 0, 1},
         {1, 2, 3, 0, 1, 2, 1, 3, 0, 3, 2, 1, 0, 1, 2, 3}, {}, {0, 6},
         {0xAD6183B5, 0x56A28066, 0x04DF7D1C, 0xFF2486FF, 0xAD6183B5, 0x56A28066, 0x6DAD59A6, 0x04DF7D1C,
          0xFF2486FF, 0xB60CEFCF, 0x925AA6BB, 0x6DAD59A6, 0xFF2486FF, 0xAD6183B5, 0x925AA6BB, 0x04DF7D1C}},
    };
    return blocks;
}

BC7Texels DecodeCore(std::span<const std::uint8_t, 16> block) {
    BC7Texels texels;
    DecodeBC7BlockCore(block, texels);
    return texels;
}

TEST(BC7DecoderTest, EveryModeDecodesItsHandBuiltBlock) {
    for (const HandBuiltBlock& b : HandBuiltBlocks()) {
        const BlockWriter block = Build(b);
        // The fields have to fill the block exactly before the texels mean anything. Mode 0: 1
        // mode bit, 4 partition bits, 18 endpoint values of 4 bits, 6 P-bits and 48 - 3 index bits
        // make 128.
        ASSERT_EQ(block.NextBit(), 128u) << "mode " << b.mode;
        const BC7Texels texels = DecodeCore(block.Bytes());
        for (unsigned t = 0; t < 16; ++t)
            for (unsigned c = 0; c < 4; ++c)
                EXPECT_EQ(texels[t][c], Unorm((b.expected[t] >> (24 - 8 * c)) & 0xFF))
                    << "mode " << b.mode << " texel " << t << " channel " << c;
    }
}

// Compares the two entry points: the core's float texels must come out of DecodeBC7Block and
// ReadTexel as the same numbers in double, which holds every float exactly.
TEST(BC7DecoderTest, DecodeBlockWidensEveryTexel) {
    for (const HandBuiltBlock& b : HandBuiltBlocks()) {
        const BlockWriter block = Build(b);
        const BC7Texels texels = DecodeCore(block.Bytes());
        Block_bc7x4x4_uint_pixels decoded;
        DecodeBC7Block(decoded, block.Bytes());
        for (unsigned t = 0; t < 16; ++t) {
            // Red, green, blue and alpha are entries 1 to 4; the other five start at 0 and are
            // expected to read 0.
            double values[9] = {};
            decoded.ReadTexel(t, values);
            EXPECT_EQ((std::array<double, 9>{0, texels[t][0], texels[t][1], texels[t][2], texels[t][3], 0, 0, 0, 0}),
                      std::to_array(values))
                << "mode " << b.mode << " texel " << t;
        }
    }
}

void ExpectAllTexels(const BC7Texels& texels, std::array<float, 4> expected) {
    for (unsigned t = 0; t < 16; ++t) EXPECT_EQ(texels[t], expected) << "texel " << t;
}

// The mode is the position of the lowest set bit in the first byte, so a first byte of 0 names no
// mode. Setting the other fifteen bytes to 0xFF shows that their content does not reach the
// result.
TEST(BC7DecoderTest, BlocksWithoutAModeBitDecodeToTransparentBlack) {
    std::array<std::uint8_t, 16> block;
    block.fill(0xFF);
    block[0] = 0;
    ExpectAllTexels(DecodeCore(block), {0, 0, 0, 0});
    block.fill(0);
    ExpectAllTexels(DecodeCore(block), {0, 0, 0, 0});
}

TEST(BC7DecoderTest, ModeSixWithNothingElseSetIsTransparentBlack) {
    BlockWriter block;
    block.Append(7, 1u << 6);
    ExpectAllTexels(DecodeCore(block.Bytes()), {0, 0, 0, 0});
}

// Mode 5 without rotation, and the same fields with each rotation: the
// named channel and alpha trade places.
TEST(BC7DecoderTest, RotationSwapsAlphaWithTheNamedChannel) {
    HandBuiltBlock b = HandBuiltBlocks()[5];
    b.rotation = 0;
    const BC7Texels plain = DecodeCore(Build(b).Bytes());
    for (unsigned rotation = 1; rotation < 4; ++rotation) {
        b.rotation = rotation;
        const BC7Texels rotated = DecodeCore(Build(b).Bytes());
        for (unsigned t = 0; t < 16; ++t) {
            std::array<float, 4> expected = plain[t];
            std::swap(expected[rotation - 1], expected[3]);
            EXPECT_EQ(rotated[t], expected) << "rotation " << rotation << " texel " << t;
        }
    }
}

// Mode 4: selection 1 takes the colour from the 3-bit set and alpha from the
// 2-bit set, selection 0 the other way round.
TEST(BC7DecoderTest, IndexSelectionChoosesWhichSetColoursTheTexel) {
    HandBuiltBlock b = HandBuiltBlocks()[4];
    b.rotation = 0;
    // Endpoints 0 and all ones expand to 0 and 255 in both the 5-bit colour and the 6-bit alpha
    // field, so one ramp serves colour and alpha.
    b.red = {0, 31};
    b.green = {0, 31};
    b.blue = {0, 31};
    b.alpha = {0, 63};
    b.colorIndices = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    b.alphaIndices = {0, 7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1};
    constexpr unsigned kWeights2[] = {0, 21, 43, 64};
    constexpr unsigned kWeights3[] = {0, 9, 18, 27, 37, 46, 55, 64};
    // The blend from 0 to 255 reduces to the upper endpoint's share, with 32 added to round:
    // weight 21 gives (255 * 21 + 32) >> 6 = 84.
    const auto ramp = [](unsigned w) { return Unorm((255 * w + 32) >> 6); };
    for (unsigned selection : {0u, 1u}) {
        b.selection = selection;
        const BC7Texels texels = DecodeCore(Build(b).Bytes());
        for (unsigned t = 0; t < 16; ++t) {
            const float twoBit = ramp(kWeights2[b.colorIndices[t]]);
            const float threeBit = ramp(kWeights3[b.alphaIndices[t]]);
            const float color = selection ? threeBit : twoBit;
            EXPECT_EQ(texels[t], (std::array<float, 4>{color, color, color, selection ? twoBit : threeBit}))
                << "selection " << selection << " texel " << t;
        }
    }
}

TEST(BC7DecoderTest, FillBlockDecodesToFourTiles) {
    constexpr std::array<std::uint8_t, 16> kFill = {0xe1, 0xe1, 0x01, 0xe0, 0x1f, 0x00, 0xfe, 0x01,
                                                    0xfe, 0x21, 0x00, 0x00, 0x00, 0x7e, 0xfc, 0x07};
    Block_bc7x4x4_uint_pixels decoded;
    DecodeBC7Block(decoded, kFill);
    constexpr double kLit = 0.9686275124549866;
    for (unsigned t = 0; t < 16; ++t) {
        const bool right = t % 4 >= 2;
        const bool bottom = t / 4 >= 2;
        const std::array<double, 4> expected = !bottom ? (right ? std::array<double, 4>{kLit, 0, 0, 1}
                                                                : std::array<double, 4>{1, 1, 1, 1})
                                                       : (right ? std::array<double, 4>{0, 0, kLit, 1}
                                                                : std::array<double, 4>{0, kLit, 0, 1});
        EXPECT_EQ((std::array<double, 4>{decoded.red[t], decoded.green[t], decoded.blue[t], decoded.alpha[t]}),
                  expected)
            << "texel " << t;
    }
}

// k * (float)(1/255) rounded once: exact at the ends, one unit in the last
// place above the nearest single for 126 of the 256 values.
TEST(BC7DecoderTest, ChannelValuesAreTheSingleProductWithOneOver255) {
    EXPECT_EQ(static_cast<double>(Unorm(255)), 1.0);
    EXPECT_EQ(static_cast<double>(Unorm(0)), 0.0);
    EXPECT_EQ(static_cast<double>(Unorm(3)), 0.011764707043766975);
    EXPECT_EQ(static_cast<double>(Unorm(247)), 0.9686275124549866);
    int aboveNearest = 0;
    for (std::uint32_t k = 0; k < 256; ++k) {
        const float nearest = static_cast<float>(static_cast<double>(k) / 255.0);
        const float product = Unorm(k);
        ASSERT_TRUE(product == nearest || product == std::nextafter(nearest, 2.0f)) << k;
        aboveNearest += product != nearest;
    }
    EXPECT_EQ(aboveNearest, 126);

    // Mode 6 with both endpoints at 3 in every channel (7-bit 1, P-bit 1).
    BlockWriter block;
    // Each endpoint channel becomes 1 * 2 + 1 = 3. With equal endpoints the weight cancels, (64 *
    // 3 + 32) >> 6 = 3, so the index bits left at 0 do not matter and any texel may be read.
    block.Append(7, 1u << 6);
    for (int i = 0; i < 8; ++i) block.Append(7, 1);
    block.Append(1, 1).Append(1, 1);
    Block_bc7x4x4_uint_pixels decoded;
    DecodeBC7Block(decoded, block.Bytes());
    EXPECT_EQ(decoded.red[9], 0.011764707043766975);
    EXPECT_EQ(decoded.alpha[15], 0.011764707043766975);
}

// Every value of the first byte with random other bits: every channel is one
// of the 256 values k * (float)(1/255).
TEST(BC7DecoderTest, EveryBlockDecodesToEightBitValues) {
    std::mt19937_64 random(0xBC7);
    for (unsigned first = 0; first < 256; ++first)
        for (int sample = 0; sample < 32; ++sample) {
            std::array<std::uint8_t, 16> block;
            for (std::uint8_t& byte : block) byte = static_cast<std::uint8_t>(random());
            // Set after the random fill, so that each first byte, 0 with no mode included, is
            // tried with 32 random tails.
            block[0] = static_cast<std::uint8_t>(first);
            for (const std::array<float, 4>& texel : DecodeCore(block))
                for (float v : texel) {
                    // Rounding finds the only k that v could stand for, since Unorm(k) lies within
                    // one float step of k / 255. The range test comes before the cast to unsigned,
                    // and the comparison then demands the exact product.
                    const long k = std::lround(v * 255.0);
                    ASSERT_TRUE(k >= 0 && k <= 255 && v == Unorm(static_cast<std::uint32_t>(k)))
                        << v << " from first byte " << first;
                }
        }
}

TEST(BC7DecoderTest, ReadsBitsLowestFirstAcrossByteBoundaries) {
    BlockWriter writer;
    // The first field covers bits 6 to 10: bits 0 and 1 of 0b10110 land at the top of byte 0 and
    // the other three at the bottom of byte 1. The second fills byte 15.
    writer.Put(6, 5, 0b10110).Put(120, 8, 0xA5);
    const auto block = writer.Bytes();
    unsigned position = 6;
    EXPECT_EQ(ReadBC7Bits(block, position, 5), 0b10110);
    EXPECT_EQ(position, 11u);
    EXPECT_EQ(ReadBC7Bits(block, position, 0), 0);
    EXPECT_EQ(position, 11u);
    position = 120;
    EXPECT_EQ(ReadBC7Bits(block, position, 8), 0xA5);
    // Only bits 124 to 127 are left, the high half of 0xA5, so the read gives 0xA with zeros above
    // it.
    position = 124;
    EXPECT_EQ(ReadBC7Bits(block, position, 8), 0x0A) << "bits past the block read as 0";
    EXPECT_EQ(ReadBC7Bits(block, position, 8), 0);
}

TEST(BC7DecoderTest, InterpolatesColourWithThePublishedWeights) {
    const BC7Endpoint a = {0, 255, 100, 7};
    const BC7Endpoint b = {255, 0, 200, 9};
    // The 42 stands in the alpha entry to show that colour interpolation leaves it alone.
    BC7Endpoint result = {1, 1, 1, 42};
    InterpolateBC7Color(a, b, 1, 2, result);  // weight 21
    EXPECT_EQ(result, (BC7Endpoint{(21 * 255 + 32) >> 6, (43 * 255 + 32) >> 6, (43 * 100 + 21 * 200 + 32) >> 6, 42}));
    InterpolateBC7Color(a, b, 4, 3, result);  // weight 37
    EXPECT_EQ(result[0], (37 * 255 + 32) >> 6);
    InterpolateBC7Color(a, b, 15, 4, result);  // weight 64
    EXPECT_EQ(result, (BC7Endpoint{255, 0, 200, 42}));
    // These index widths have no weights; the three colour entries are then set to 0, not kept at
    // 1.
    for (unsigned bits : {0u, 1u, 5u, 8u}) {
        result = {1, 1, 1, 42};
        InterpolateBC7Color(a, b, 1, bits, result);
        EXPECT_EQ(result, (BC7Endpoint{0, 0, 0, 42})) << bits << " index bits";
    }
}

// The palette interpolates four channels at once in single arithmetic; it
// must agree with the integer form for every pair of 8-bit endpoints and
// every weight.
TEST(BC7DecoderTest, LaneInterpolationMatchesTheIntegerForm) {
    for (unsigned bits = 2; bits <= 4; ++bits)
        for (unsigned index = 0; index < (1u << bits); ++index) {
            BC7Endpoint one{};
            // Blending 0 with 64 gives (64 * w + 32) >> 6 = w, so the integer form itself supplies
            // the weight, such as 21 for index 1 of 2 bits.
            InterpolateBC7Color({0, 0, 0, 0}, {64, 64, 64, 0}, index, bits, one);
            const auto w = static_cast<float>(one[0]);  // the weight itself
            for (unsigned a = 0; a < 256; ++a) {
                const auto fa = static_cast<float>(a);
                for (unsigned b = 0; b < 256; b += 4) {
                    BC7Endpoint integer{};
                    InterpolateBC7Color({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a),
                                         static_cast<std::uint8_t>(a), 0},
                                        {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b + 1),
                                         static_cast<std::uint8_t>(b + 2), 0},
                                        index, bits, integer);
                    // The lanes share endpoint a and weight w and differ in b, so one call blends
                    // a with four neighbouring values.
                    const bptc::Int4 lanes = bptc::InterpolateLanes(
                        bptc::Float4{fa, fa, fa, fa},
                        bptc::Float4{static_cast<float>(b), static_cast<float>(b + 1), static_cast<float>(b + 2),
                                     static_cast<float>(b + 3)},
                        bptc::Float4{w, w, w, w});
                    for (int c = 0; c < 3; ++c) ASSERT_EQ(lanes[c], integer[c]) << a << " " << b << " w " << w;
                }
            }
        }
}

}  // namespace
}  // namespace Tolk
