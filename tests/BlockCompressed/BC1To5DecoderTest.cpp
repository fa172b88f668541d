/*
 * Decodes blocks built from chosen or random bytes and compares each texel's channels with numbers
 * worked out in double arithmetic. ColourBlock and RampBlock lay out the eight-byte halves,
 * DecodeTexels runs a block struct's Decode and then its ReadTexel for all sixteen texels, and
 * channels left unwritten remain NaN, so that tests can tell them from a written 0. Channel
 * numbers index each texel: 1 to 3 are red, green and blue, 4 is alpha and 8 luminance. The
 * patterns kIndices0123 and RampIndicesByTexel put entry k in texel k, which lets a test read a
 * whole palette from one block.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "PixelFormats/BlockCompressed/BC1To5Blocks.h"

// The BC1 to BC5 and LATC block halves: known-answer blocks, the exact
// arithmetic of every palette entry, the fill blocks and the channels each
// texel read writes.
namespace Tolk {
namespace {

using Texels = std::array<std::array<double, kChannelCount>, 16>;

// Decodes one block through B's decoder and reads its 16 texels into values
// that start as NaN, so that entries a texel read leaves alone stay NaN.
template <class B>
Texels DecodeTexels(const typename B::PixelBlock& block) {
    typename B::DecodedBlock decoded;
    B::Decode(decoded, BlockBytes<sizeof block>(block));
    Texels texels;
    for (std::uint32_t t = 0; t < 16; ++t) {
        double values[kChannelCount];
        for (double& v : values) v = std::numeric_limits<double>::quiet_NaN();
        B::ReadTexel(decoded, t, values);
        std::copy(std::begin(values), std::end(values), texels[t].begin());
    }
    return texels;
}

// Each field goes in low byte first: 0x8410 becomes 0x10, 0x84. A colour has red in its top 5
// bits, green in the middle 6 and blue in the low 5.
StoredBlock<8> ColourBlock(std::uint16_t colour0, std::uint16_t colour1, std::uint32_t indices) {
    return {static_cast<std::uint8_t>(colour0),       static_cast<std::uint8_t>(colour0 >> 8),
            static_cast<std::uint8_t>(colour1),       static_cast<std::uint8_t>(colour1 >> 8),
            static_cast<std::uint8_t>(indices),       static_cast<std::uint8_t>(indices >> 8),
            static_cast<std::uint8_t>(indices >> 16), static_cast<std::uint8_t>(indices >> 24)};
}

// Texels 0 to 3 take colour indices 0 to 3, the others index 0.
constexpr std::uint32_t kIndices0123 = 0b11100100;

StoredBlock<8> RampBlock(std::uint8_t e0, std::uint8_t e1, std::uint64_t indices) {
    StoredBlock<8> block{e0, e1};
    for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<std::uint8_t>(indices >> (8 * i));
    return block;
}

// Texel t takes ramp index t mod 8.
constexpr std::uint64_t RampIndicesByTexel() {
    // Three bits per texel, lowest first: texel 9 takes index 1 at bit 27.
    std::uint64_t indices = 0;
    for (int t = 0; t < 16; ++t) indices |= std::uint64_t(t & 7) << (3 * t);
    return indices;
}

void ExpectColour(const std::array<double, kChannelCount>& texel, double red, double green, double blue) {
    EXPECT_EQ(texel[1], red);
    EXPECT_EQ(texel[2], green);
    EXPECT_EQ(texel[3], blue);
}

TEST(BC1ColourTest, EqualEndpointsTakeThreeColoursAndTransparentBlack) {
    // 0x8410 is red 16, green 32, blue 16. The first colour is not greater than the second, which
    // selects the three-colour palette: index 2 is the mean, again the same colour, and index 3 is
    // transparent black. Texel 4 is back at index 0 and opaque.
    const auto texels = DecodeTexels<bc1_pixels>(ColourBlock(0x8410, 0x8410, kIndices0123));
    for (int t = 0; t < 3; ++t) {
        ExpectColour(texels[t], 16, 32, 16);
        EXPECT_EQ(texels[t][4], 1.0);
    }
    ExpectColour(texels[3], 0, 0, 0);
    EXPECT_EQ(texels[3][4], 0.0);
    EXPECT_EQ(texels[4][4], 1.0);
}

TEST(BC1ColourTest, AllZeroBlockIsOpaqueBlack) {
    for (const auto& texel : DecodeTexels<bc1_pixels>(StoredBlock<8>{})) {
        ExpectColour(texel, 0, 0, 0);
        EXPECT_EQ(texel[4], 1.0);
    }
}

TEST(BC1ColourTest, FourColoursInterpolateInExactThirdsOfRawUnits) {
    // 0xFFFF is greater than 0, so four colours apply. Entry 2 is (2 * 31 + 0) / 3 in red and (2 *
    // 63 + 0) / 3 = 42 in green, neither scaled to 0..1 nor rounded to whole units.
    const auto texels = DecodeTexels<bc1_pixels>(ColourBlock(0xFFFF, 0x0000, kIndices0123));
    ExpectColour(texels[0], 31, 63, 31);
    ExpectColour(texels[1], 0, 0, 0);
    ExpectColour(texels[2], 62.0 / 3, 42, 62.0 / 3);
    ExpectColour(texels[3], 31.0 / 3, 21, 31.0 / 3);
    for (const auto& texel : texels) EXPECT_EQ(texel[4], 1.0);
}

// 0x0001 is below 0xFFFF, so index 3 is black here as well, but the struct has no alpha to mark it
// transparent and the entry stays NaN.
TEST(BC1ColourTest, ColourWithoutAlphaNeverWritesAlpha) {
    const auto texels = DecodeTexels<bc1_noalpha_pixels>(ColourBlock(0x0001, 0xFFFF, kIndices0123));
    ExpectColour(texels[3], 0, 0, 0);
    for (const auto& texel : texels) {
        EXPECT_TRUE(std::isnan(texel[4]));
        EXPECT_TRUE(std::isnan(texel[0]));
    }
}

TEST(BC1ColourTest, EveryEndpointPairInterpolatesAsTheDivisionGives) {
    // Green spans 6 bits, red and blue 5; entry i is texel i.
    for (unsigned e0 = 0; e0 < 64; ++e0) {
        for (unsigned e1 = 0; e1 < 64; ++e1) {
            const auto colour = [](unsigned v5, unsigned v6) {
                return static_cast<std::uint16_t>((v5 << 11) | (v6 << 5) | v5);
            };
            const std::uint16_t c0 = colour(e0 % 32, e0);
            const std::uint16_t c1 = colour(e1 % 32, e1);
            // The choice compares the whole 16-bit words, not each channel. With e0 = 32 and e1 =
            // 1 the words are 1024 and 2081, so three colours apply although green falls from 32
            // to 1.
            const bool three = c0 <= c1;
            const auto bc1 = DecodeTexels<bc1_pixels>(ColourBlock(c0, c1, kIndices0123));
            // The same colour half sits in bytes 8 to 15 of a BC3 block, where four colours apply
            // whatever the order of the endpoints.
            const auto bc3 = DecodeTexels<bc3_pixels>([&] {
                StoredBlock<16> block{};
                const StoredBlock<8> half = ColourBlock(c0, c1, kIndices0123);
                std::copy(half.begin(), half.end(), block.begin() + 8);
                return block;
            }());
            for (const auto& [channel, a, b] :
                 {std::array<unsigned, 3>{1, e0 % 32, e1 % 32}, {2, e0, e1}, {3, e0 % 32, e1 % 32}}) {
                const double da = a, db = b;
                EXPECT_EQ(bc1[2][channel], three ? (da + db) * 0.5 : (2 * da + db) / 3);
                EXPECT_EQ(bc1[3][channel], three ? 0.0 : (da + 2 * db) / 3);
                EXPECT_EQ(bc3[2][channel], (2 * da + db) / 3);
                EXPECT_EQ(bc3[3][channel], (da + 2 * db) / 3);
            }
        }
    }
}

TEST(BC2AlphaTest, FourBitsPerTexelFromTheLowNibbleUp) {
    // Byte 0 is 0x10: its low half gives texel 0 alpha 0 and its high half gives texel 1 alpha 1.
    // The value is the raw 0 to 15.
    StoredBlock<16> block{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    const auto texels = DecodeTexels<bc2_pixels>(block);
    for (int t = 0; t < 16; ++t) EXPECT_EQ(texels[t][4], t);
}

TEST(BC2ColourTest, ColourHalfAlwaysTakesFourColours) {
    StoredBlock<16> block{0x10, 0x32};
    // The endpoints are in the order that gives BC1 three colours. Here index 2 is still (2 * 0 +
    // 31) / 3 in red and index 3 is (0 + 2 * 31) / 3, not black.
    const StoredBlock<8> colour = ColourBlock(0x0000, 0xFFFF, kIndices0123);
    std::copy(colour.begin(), colour.end(), block.begin() + 8);
    const auto texels = DecodeTexels<bc2_pixels>(block);
    ExpectColour(texels[2], 31.0 / 3, 21, 31.0 / 3);
    ExpectColour(texels[3], 62.0 / 3, 42, 62.0 / 3);
    EXPECT_EQ(texels[2][4], 2.0);
    EXPECT_EQ(texels[3][4], 3.0);
}

// The entries as the ramp rules state them, in double arithmetic at run time.
std::array<double, 8> RampEntries(int e0, int e1, bool isSigned) {
    std::array<double, 8> entries{};
    const double a = e0, b = e1;
    entries[0] = a;
    entries[1] = b;
    // A first endpoint above the second gives six blends in sevenths: 255 and 0 put 6 * 255 / 7 =
    // 218.57 in entry 2. Otherwise, equal endpoints included, four blends in fifths leave entries
    // 6 and 7 for the ends of the value range.
    if (e0 > e1) {
        for (int k = 2; k < 8; ++k) entries[k] = ((8 - k) * a + (k - 1) * b) / 7;
    } else {
        for (int k = 2; k < 6; ++k) entries[k] = ((6 - k) * a + (k - 1) * b) / 5;
        entries[6] = isSigned ? -128 : 0;
        entries[7] = isSigned ? 127 : 255;
    }
    return entries;
}

template <class B>
std::array<double, 8> RampTexels(std::uint8_t e0, std::uint8_t e1, ChannelId channel) {
    const auto texels = DecodeTexels<B>(RampBlock(e0, e1, RampIndicesByTexel()));
    std::array<double, 8> entries{};
    for (int k = 0; k < 8; ++k) entries[k] = texels[k][ChannelIndex(channel)];
    return entries;
}

using BC3Alpha = Block_8x4x4_pixels<unsigned char, ChannelId::Alpha, RampScale::Raw>;

TEST(RampTest, EveryEndpointPairDecodesAsTheRampArithmeticGives) {
    for (int b0 = 0; b0 < 256; ++b0) {
        for (int b1 = 0; b1 < 256; ++b1) {
            // The same two bytes are read both ways, which can change the palette: 0x90 and 0x10
            // are 144 and 16 unsigned but -112 and 16 signed, so one ramp runs in sevenths and the
            // other in fifths.
            const auto e0 = static_cast<std::uint8_t>(b0), e1 = static_cast<std::uint8_t>(b1);
            const std::array<double, 8> raw = RampEntries(b0, b1, false);
            const std::array<double, 8> signedRaw =
                RampEntries(static_cast<std::int8_t>(e0), static_cast<std::int8_t>(e1), true);
            const auto alpha = RampTexels<BC3Alpha>(e0, e1, ChannelId::Alpha);
            const auto unit = RampTexels<bc4_uint_pixels>(e0, e1, ChannelId::Red);
            const auto signedUnit = RampTexels<bc4_sint_pixels>(e0, e1, ChannelId::Red);
            for (int k = 0; k < 8; ++k) {
                ASSERT_EQ(alpha[k], raw[k]) << b0 << " " << b1 << " entry " << k;
                ASSERT_EQ(unit[k], raw[k] / 255) << b0 << " " << b1 << " entry " << k;
                // Signed entries are shifted to 0..255 and stretched to -1..1: 127 gives 255 * 2 /
                // 255 - 1 = 1.
                ASSERT_EQ(signedUnit[k], ((signedRaw[k] + 128) * 2) / 255 - 1) << b0 << " " << b1 << " entry " << k;
            }
        }
    }
}

TEST(RampTest, UnsignedFullRangeReadsScaledThroughBC4AndRawThroughBC3) {
    const auto unit = RampTexels<bc4_uint_pixels>(255, 0, ChannelId::Red);
    EXPECT_EQ(unit[0], 1.0);
    EXPECT_EQ(unit[1], 0.0);
    EXPECT_NEAR(unit[2], 0.857142857142857, 1e-15);
    const auto raw = RampTexels<BC3Alpha>(255, 0, ChannelId::Alpha);
    EXPECT_EQ(raw[0], 255.0);
    EXPECT_NEAR(raw[2], 218.571428571428571, 1e-12);
}

TEST(RampTest, SignedExtremesAreSixEntriesAndMapOntoMinusOneToOne) {
    const auto values = RampTexels<bc4_sint_pixels>(0x80, 0x7F, ChannelId::Red);
    // -128 is below 127, so fifths apply: entry 2 is (4 * -128 + 127) / 5 = -77, which maps to 51
    // * 2 / 255 - 1 = -0.6. The tolerance covers such fractions; the ends have to be exact.
    const double expected[8] = {-1, 1, -0.6, -0.2, 0.2, 0.6, -1, 1};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(values[k], expected[k], 2e-16) << k;
    EXPECT_EQ(values[0], -1.0);
    EXPECT_EQ(values[1], 1.0);
    EXPECT_EQ(values[6], -1.0);
    EXPECT_EQ(values[7], 1.0);
}

TEST(RampTest, SignedZeroReadsOneOver255) {
    // Signed 0 lies at 128 of 255, just above the middle, so no endpoint byte reads as exactly 0.
    EXPECT_EQ(RampTexels<bc4_sint_pixels>(0, 0, ChannelId::Red)[0], 256.0 / 255 - 1);
    EXPECT_GT(RampTexels<bc4_sint_pixels>(0, 0, ChannelId::Red)[0], 0.0039);
}

TEST(RampTest, LuminanceAndRedReadTheSameNumbers) {
    for (const auto& [e0, e1] : {std::pair<std::uint8_t, std::uint8_t>{200, 17}, {17, 200}, {0x90, 0x10}}) {
        EXPECT_EQ((RampTexels<latc1_uint_pixels>(e0, e1, ChannelId::Luminance)),
                  (RampTexels<bc4_uint_pixels>(e0, e1, ChannelId::Red)));
        EXPECT_EQ((RampTexels<latc1_sint_pixels>(e0, e1, ChannelId::Luminance)),
                  (RampTexels<bc4_sint_pixels>(e0, e1, ChannelId::Red)));
    }
}

TEST(TwoRampTest, SecondHalfGoesToGreenOrAlpha) {
    StoredBlock<16> block{};
    const StoredBlock<8> red = RampBlock(255, 0, RampIndicesByTexel());
    const StoredBlock<8> second = RampBlock(0, 255, RampIndicesByTexel());
    std::copy(red.begin(), red.end(), block.begin());
    std::copy(second.begin(), second.end(), block.begin() + 8);
    const auto rg = DecodeTexels<bc5_uint_pixels>(block);
    const auto la = DecodeTexels<latc2_uint_pixels>(block);
    for (int t = 0; t < 16; ++t) {
        EXPECT_EQ(rg[t][1], la[t][8]);
        EXPECT_EQ(rg[t][2], la[t][4]);
        EXPECT_TRUE(std::isnan(rg[t][4]) && std::isnan(la[t][1]) && std::isnan(la[t][2]));
    }
    // Both halves are read at index 1, the second endpoint: 0 in the first half, 255 in the other.
    EXPECT_EQ(rg[1][1], 0.0);
    EXPECT_EQ(rg[1][2], 1.0);
}

// The quadrant of texel t: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
int Quadrant(int t) { return (t % 4 >= 2 ? 1 : 0) + (t / 4 >= 2 ? 2 : 0); }

TEST(FillBlockTest, ColourFillShowsItsFourQuadrants) {
    const auto bc1 = DecodeTexels<bc1_pixels>(bc1_pixels::kFillBlock);
    const auto bc2 = DecodeTexels<bc2_pixels>(bc2_pixels::kFillBlock);
    const auto bc3 = DecodeTexels<bc3_pixels>(bc3_pixels::kFillBlock);
    // The numbers are those of endpoints (0, 63, 15) and (31, 0, 15). BC1 finds the first word
    // smaller and takes the mean top left and transparent black bottom right; BC2 and BC3 show
    // thirds of the same two colours there.
    const double three[4][4] = {{15.5, 31.5, 15, 1}, {31, 0, 15, 1}, {0, 63, 15, 1}, {0, 0, 0, 0}};
    const double four[4][3] = {{31.0 / 3, 42, 15}, {31, 0, 15}, {0, 63, 15}, {62.0 / 3, 21, 15}};
    for (int t = 0; t < 16; ++t) {
        const int q = Quadrant(t);
        ExpectColour(bc1[t], three[q][0], three[q][1], three[q][2]);
        EXPECT_EQ(bc1[t][4], three[q][3]);
        ExpectColour(bc2[t], four[q][0], four[q][1], four[q][2]);
        ExpectColour(bc3[t], four[q][0], four[q][1], four[q][2]);
        EXPECT_EQ(bc2[t][4], 3.0);
        EXPECT_EQ(bc3[t][4], 255.0);
    }
}

TEST(FillBlockTest, RampFillsLightTheirChannelsTile) {
    const auto bc4 = DecodeTexels<bc4_uint_pixels>(bc4_uint_pixels::kFillBlock);
    const auto bc4s = DecodeTexels<bc4_sint_pixels>(bc4_sint_pixels::kFillBlock);
    const auto bc5 = DecodeTexels<bc5_uint_pixels>(bc5_uint_pixels::kFillBlock);
    const auto bc5s = DecodeTexels<bc5_sint_pixels>(bc5_sint_pixels::kFillBlock);
    const auto latc1 = DecodeTexels<latc1_uint_pixels>(latc1_uint_pixels::kFillBlock);
    const auto latc2s = DecodeTexels<latc2_sint_pixels>(latc2_sint_pixels::kFillBlock);
    for (int t = 0; t < 16; ++t) {
        const bool top = t / 4 < 2;
        const bool left = t % 4 < 2;
        EXPECT_EQ(bc4[t][1], top ? 1.0 : 0.0) << t;
        EXPECT_EQ(bc4s[t][1], top ? 1.0 : -1.0) << t;
        EXPECT_EQ(bc5[t][1], top ? 1.0 : 0.0) << t;
        EXPECT_EQ(bc5[t][2], left ? 1.0 : 0.0) << t;
        EXPECT_EQ(bc5s[t][2], left ? 1.0 : -1.0) << t;
        EXPECT_EQ(latc1[t][8], top && left ? 1.0 : 0.0) << t;
        EXPECT_EQ(latc2s[t][8], top && left ? 1.0 : -1.0) << t;
        EXPECT_EQ(latc2s[t][4], 1.0) << t;
    }
}

// Channels a texel read writes, over random blocks of each struct.
template <class B>
std::uint64_t WrittenChannels(std::mt19937& random) {
    std::uint64_t written = 0;
    for (int i = 0; i < 64; ++i) {
        typename B::PixelBlock block;
        for (auto& byte : block) byte = static_cast<std::uint8_t>(random());
        // A bit is set once any texel of any block writes the channel, so a clear bit means that
        // none of the 1024 texels did.
        for (const auto& texel : DecodeTexels<B>(block))
            for (std::size_t c = 0; c < kChannelCount; ++c)
                if (!std::isnan(texel[c])) written |= std::uint64_t{1} << c;
    }
    return written;
}

TEST(TexelReadTest, EachStructWritesExactlyItsChannels) {
    std::mt19937 random(19);
    // Bit c stands for channel c: 0xE is red, green and blue, 0x1E adds alpha, and 0x110 is alpha
    // with luminance. The generator is passed on by reference, so every struct gets new blocks.
    EXPECT_EQ(WrittenChannels<bc1_noalpha_pixels>(random), 0xEu);
    EXPECT_EQ(WrittenChannels<bc1_pixels>(random), 0x1Eu);
    EXPECT_EQ(WrittenChannels<bc2_pixels>(random), 0x1Eu);
    EXPECT_EQ(WrittenChannels<bc3_pixels>(random), 0x1Eu);
    EXPECT_EQ(WrittenChannels<bc4_uint_pixels>(random), 0x2u);
    EXPECT_EQ(WrittenChannels<bc4_sint_pixels>(random), 0x2u);
    EXPECT_EQ(WrittenChannels<bc5_uint_pixels>(random), 0x6u);
    EXPECT_EQ(WrittenChannels<bc5_sint_pixels>(random), 0x6u);
    EXPECT_EQ(WrittenChannels<latc1_uint_pixels>(random), 0x100u);
    EXPECT_EQ(WrittenChannels<latc1_sint_pixels>(random), 0x100u);
    EXPECT_EQ(WrittenChannels<latc2_uint_pixels>(random), 0x110u);
    EXPECT_EQ(WrittenChannels<latc2_sint_pixels>(random), 0x110u);
}

}  // namespace
}  // namespace Tolk
