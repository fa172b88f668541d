#include <gtest/gtest.h>
#include <squish.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "PixelFormats/BlockCompressed/BC1To5Blocks.h"

// Round trips against libsquish: blocks that libsquish compresses from random
// images, and random blocks, decode alike. libsquish reports 8-bit values: its
// colour endpoints are the 5- and 6-bit endpoints widened by repeating their
// top bits, and it interpolates those 8-bit values with truncating division,
// so its interpolants lie within 1.5 units of ours scaled to 255. Its ramps
// truncate our exact interpolants. It decodes BC4 and BC5 halves as colour
// whatever its flags say, so those halves are checked through its BC3 alpha,
// signed endpoints with their sign bit flipped (which adds 128 to every entry).
namespace Tolk {
namespace {

using Rgba = std::array<std::uint8_t, 64>;

template <class B>
std::array<std::array<double, kChannelCount>, 16> Decode(const std::uint8_t* bytes) {
    typename B::DecodedBlock decoded;
    B::Decode(decoded, BlockBytes<sizeof(typename B::PixelBlock)>(bytes, sizeof(typename B::PixelBlock)));
    std::array<std::array<double, kChannelCount>, 16> texels{};
    for (std::uint32_t t = 0; t < 16; ++t) {
        double values[kChannelCount] = {};
        B::ReadTexel(decoded, t, values);
        std::copy(std::begin(values), std::end(values), texels[t].begin());
    }
    return texels;
}

// The same through the whole-block decode.
template <class B>
std::array<std::array<double, kChannelCount>, 16> DecodeWholeBlock(const std::uint8_t* bytes) {
    BlockTexelValues<4, 4> values{};
    BlockTexelDecoder<B>().Decode(BlockBytes<sizeof(typename B::PixelBlock)>(bytes, sizeof(typename B::PixelBlock)),
                                  values);
    std::array<std::array<double, kChannelCount>, 16> texels{};
    for (std::uint32_t t = 0; t < 16; ++t) std::copy(std::begin(values[t]), std::end(values[t]), texels[t].begin());
    return texels;
}

Rgba SquishDecode(const std::uint8_t* block, int flags) {
    Rgba rgba{};
    squish::Decompress(rgba.data(), block, flags);
    return rgba;
}

int Widen5(int v) { return (v << 3) | (v >> 2); }
int Widen6(int v) { return (v << 2) | (v >> 4); }

// One colour channel: an endpoint (an integer) must widen exactly to
// libsquish's value; an interpolant lies within 1.5 of it on the 8-bit scale.
void ExpectColourChannel(double ours, int theirs, int maximum) {
    if (ours == std::floor(ours) && ours <= maximum) {
        const int widened = maximum == 31 ? Widen5(static_cast<int>(ours)) : Widen6(static_cast<int>(ours));
        if (widened == theirs) return;
    }
    EXPECT_NEAR(ours * 255 / maximum, theirs, 1.5) << "raw " << ours << " of " << maximum;
}

template <class B, bool WholeBlock = false>
void ExpectColourMatches(const std::uint8_t* block, const std::uint8_t* colourHalf, int flags) {
    const auto ours = WholeBlock ? DecodeWholeBlock<B>(block) : Decode<B>(block);
    const Rgba theirs = SquishDecode(block, flags);
    const bool bc1Alpha = B::kChannels.Has(ChannelId::Alpha) && sizeof(typename B::PixelBlock) == 8;
    const std::uint16_t colour0 = colourHalf[0] | (colourHalf[1] << 8);
    const std::uint16_t colour1 = colourHalf[2] | (colourHalf[3] << 8);
    const auto exact = [&](int index) {
        // Interpolants of equal endpoints are the endpoints themselves.
        return index < 2 || colour0 == colour1;
    };
    for (int t = 0; t < 16; ++t) {
        const int index = (colourHalf[4 + t / 4] >> (2 * (t % 4))) & 3;
        SCOPED_TRACE(::testing::Message() << "texel " << t << " index " << index);
        ExpectColourChannel(ours[t][1], theirs[4 * t], 31);
        ExpectColourChannel(ours[t][2], theirs[4 * t + 1], 63);
        ExpectColourChannel(ours[t][3], theirs[4 * t + 2], 31);
        if (exact(index)) {
            EXPECT_EQ(Widen5(static_cast<int>(ours[t][1])), theirs[4 * t]);
            EXPECT_EQ(Widen6(static_cast<int>(ours[t][2])), theirs[4 * t + 1]);
            EXPECT_EQ(Widen5(static_cast<int>(ours[t][3])), theirs[4 * t + 2]);
        }
        if (bc1Alpha) {
            EXPECT_EQ(ours[t][4] * 255, theirs[4 * t + 3]);
        }
    }
}

// Random 4 x 4 images, a few of them with transparent texels for BC1's
// three-colour mode, compressed by libsquish.
std::vector<Rgba> RandomImages(std::mt19937& random, int count) {
    std::vector<Rgba> images(count);
    for (int i = 0; i < count; ++i) {
        const int spread = 1 + static_cast<int>(random() % 256);
        const int base = static_cast<int>(random() % 256);
        for (int t = 0; t < 16; ++t) {
            for (int c = 0; c < 4; ++c)
                images[i][4 * t + c] = static_cast<std::uint8_t>((base + static_cast<int>(random() % spread)) & 0xFF);
            if (i % 4 == 0 && t % 5 == 0) images[i][4 * t + 3] = 0;
        }
    }
    return images;
}

template <std::size_t N>
std::vector<std::array<std::uint8_t, N>> RandomBlocks(std::mt19937& random, int count) {
    std::vector<std::array<std::uint8_t, N>> blocks(count);
    for (auto& block : blocks)
        for (auto& byte : block) byte = static_cast<std::uint8_t>(random());
    return blocks;
}

// Runs `check` on blocks that libsquish compresses from random images with
// `flags`, then on random blocks.
template <std::size_t N, class Check>
void ForEachTestBlock(std::mt19937& random, int flags, Check check) {
    for (const Rgba& image : RandomImages(random, 400)) {
        std::array<std::uint8_t, N> block{};
        squish::Compress(image.data(), block.data(), flags | squish::kColourRangeFit);
        check(block.data());
    }
    for (const auto& block : RandomBlocks<N>(random, 2000)) check(block.data());
}

TEST(SquishRoundTripTest, BC1DecodesAsLibsquishDecodes) {
    std::mt19937 random(71);
    ForEachTestBlock<8>(random, squish::kDxt1, [](const std::uint8_t* block) {
        ExpectColourMatches<bc1_pixels>(block, block, squish::kDxt1);
        ExpectColourMatches<bc1_noalpha_pixels>(block, block, squish::kDxt1);
    });
}

TEST(SquishRoundTripTest, BC1WholeBlocksDecodeAsLibsquishDecodes) {
    std::mt19937 random(72);
    ForEachTestBlock<8>(random, squish::kDxt1, [](const std::uint8_t* block) {
        ExpectColourMatches<bc1_pixels, true>(block, block, squish::kDxt1);
        ExpectColourMatches<bc1_noalpha_pixels, true>(block, block, squish::kDxt1);
    });
}

TEST(SquishRoundTripTest, BC2DecodesAsLibsquishDecodes) {
    std::mt19937 random(74);
    ForEachTestBlock<16>(random, squish::kDxt3, [](const std::uint8_t* block) {
        ExpectColourMatches<bc2_pixels>(block, block + 8, squish::kDxt3);
        const auto ours = Decode<bc2_pixels>(block);
        const Rgba theirs = SquishDecode(block, squish::kDxt3);
        for (int t = 0; t < 16; ++t) EXPECT_EQ(ours[t][4] * 17, theirs[4 * t + 3]) << t;
    });
}

// One ramp entry against libsquish's: endpoints exact, interpolants truncated.
void ExpectRampEntry(double ours, int theirs, bool endpoint) {
    if (endpoint) {
        EXPECT_EQ(ours, theirs);
    } else {
        EXPECT_GE(ours, theirs - 1e-9);
        EXPECT_LT(ours, theirs + 1);
    }
}

bool IsEndpointIndex(const std::uint8_t* half, int t, bool isSigned) {
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word |= std::uint64_t{half[i]} << (8 * i);
    const int index = static_cast<int>((word >> (16 + 3 * t)) & 7);
    const int e0 = isSigned ? static_cast<std::int8_t>(half[0]) : half[0];
    const int e1 = isSigned ? static_cast<std::int8_t>(half[1]) : half[1];
    // Entries 6 and 7 of the six-entry mode are the type's limits, exact too.
    return index < 2 || e0 == e1 || (e0 <= e1 && index >= 6);
}

TEST(SquishRoundTripTest, BC3DecodesAsLibsquishDecodes) {
    std::mt19937 random(77);
    ForEachTestBlock<16>(random, squish::kDxt5, [](const std::uint8_t* block) {
        ExpectColourMatches<bc3_pixels>(block, block + 8, squish::kDxt5);
        const auto ours = Decode<bc3_pixels>(block);
        const Rgba theirs = SquishDecode(block, squish::kDxt5);
        for (int t = 0; t < 16; ++t) ExpectRampEntry(ours[t][4], theirs[4 * t + 3], IsEndpointIndex(block, t, false));
    });
}

// libsquish's alpha for a ramp half, read as the alpha half of a BC3 block;
// signed halves with the sign bits of their endpoints flipped.
std::array<int, 16> SquishRamp(const std::uint8_t* half, bool isSigned) {
    std::array<std::uint8_t, 16> block{};
    std::copy(half, half + 8, block.begin());
    if (isSigned) {
        block[0] ^= 0x80;
        block[1] ^= 0x80;
    }
    const Rgba rgba = SquishDecode(block.data(), squish::kDxt5);
    std::array<int, 16> alpha{};
    for (int t = 0; t < 16; ++t) alpha[t] = rgba[4 * t + 3] - (isSigned ? 128 : 0);
    return alpha;
}

// Our scaled values back in endpoint units.
double Unscale(double value, bool isSigned) { return isSigned ? (value + 1) * 255 / 2 - 128 : value * 255; }

template <class B>
void ExpectRampHalves(const std::uint8_t* block, bool isSigned) {
    const auto ours = Decode<B>(block);
    const int halves = sizeof(typename B::PixelBlock) / 8;
    for (int h = 0; h < halves; ++h) {
        const std::uint8_t* half = block + 8 * h;
        const std::array<int, 16> theirs = SquishRamp(half, isSigned);
        const std::size_t channel = h == 0 ? 1 : 2;
        for (int t = 0; t < 16; ++t) {
            SCOPED_TRACE(::testing::Message() << "half " << h << " texel " << t);
            if (IsEndpointIndex(half, t, isSigned)) {
                // The scaling rules, applied to libsquish's endpoint.
                const double p = theirs[t];
                EXPECT_EQ(ours[t][channel], isSigned ? ((p + 128) * 2) / 255 - 1 : p / 255);
            } else {
                ExpectRampEntry(Unscale(ours[t][channel], isSigned), theirs[t], false);
            }
        }
    }
}

TEST(SquishRoundTripTest, BC4AndBC5DecodeAsLibsquishsAlphaRamp) {
    std::mt19937 random(80);
    for (const auto& block : RandomBlocks<8>(random, 1000)) {
        ExpectRampHalves<bc4_uint_pixels>(block.data(), false);
        ExpectRampHalves<bc4_sint_pixels>(block.data(), true);
    }
    for (const auto& block : RandomBlocks<16>(random, 1000)) {
        ExpectRampHalves<bc5_uint_pixels>(block.data(), false);
        ExpectRampHalves<bc5_sint_pixels>(block.data(), true);
    }
    // Ordered endpoints of both modes, and the signed extremes.
    for (const auto& [e0, e1] : {std::pair{0x80, 0x7F}, {0x7F, 0x80}, {0xFF, 0x00}, {0x00, 0xFF}, {0x81, 0x80}}) {
        std::array<std::uint8_t, 8> block{static_cast<std::uint8_t>(e0), static_cast<std::uint8_t>(e1)};
        for (int i = 2; i < 8; ++i) block[i] = static_cast<std::uint8_t>(random());
        ExpectRampHalves<bc4_uint_pixels>(block.data(), false);
        ExpectRampHalves<bc4_sint_pixels>(block.data(), true);
    }
}

}  // namespace
}  // namespace Tolk
