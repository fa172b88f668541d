#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "PixelFormats/BlockCompressed/ETCDecoders.h"
#include "ETCBlockBuilder.h"

// Known answers worked out by hand from the published ETC1/ETC2 block
// layouts and tables, one block per mode.
namespace {

using Tolk::ETCColourBlock;
using Tolk::Testing::ETCBlockBuilder;
using Texel = ETCColourBlock::Texel;
using Palette = std::array<Texel, 4>;
using Texels = std::array<Texel, 16>;

// Every sub-block, flipped or not, sees all four indices.
constexpr std::array<unsigned, 16> kIndices = {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2};

// Sub-block of each texel, drawn row by row as the tile appears.
constexpr const char* kSideBySide = "1122"
                                    "1122"
                                    "1122"
                                    "1122";
constexpr const char* kStacked = "1111"
                                 "1111"
                                 "2222"
                                 "2222";

// Texel t (column t / 4, row t % 4) takes its sub-block's colour for its index.
Texels Painted(const char* picture, const Palette& first, const Palette& second) {
    Texels texels{};
    for (unsigned t = 0; t < 16; ++t) {
        const char subBlock = picture[(t % 4) * 4 + t / 4];
        texels[t] = (subBlock == '1' ? first : second)[kIndices[t]];
    }
    return texels;
}

Texels Painted(const Palette& paint) { return Painted(kSideBySide, paint, paint); }

Texels Uniform(const Texel& texel) {
    Texels texels;
    texels.fill(texel);
    return texels;
}

Texels Decoded(void (*decode)(ETCColourBlock&, const std::uint8_t*), const ETCBlockBuilder& block) {
    ETCColourBlock decoded{};
    const auto bytes = block.Bytes();
    decode(decoded, bytes.data());
    EXPECT_EQ(decoded.word, block.Word());
    return decoded.texels;
}

// Individual: colours (A, 3, 0) and (5, C, F) in 4 bits, codewords 0 and 7.
ETCBlockBuilder IndividualBlock(unsigned flip) {
    return ETCBlockBuilder()
        .Set(63, 60, 0xA).Set(59, 56, 0x5).Set(55, 52, 0x3).Set(51, 48, 0xC).Set(47, 44, 0x0).Set(43, 40, 0xF)
        .Set(39, 37, 0).Set(36, 34, 7).Set(33, 0).Set(32, flip).ColourIndices(kIndices);
}
constexpr Palette kIndividual1 = {{{172, 53, 2, 255}, {178, 59, 8, 255}, {168, 49, 0, 255}, {162, 43, 0, 255}}};
constexpr Palette kIndividual2 = {{{132, 251, 255, 255}, {255, 255, 255, 255}, {38, 157, 208, 255}, {0, 21, 72, 255}}};

// Differential: (20, 31, 0) in 5 bits with deltas (-3, 0, +3), codewords 1 and 4.
ETCBlockBuilder DifferentialBlock(unsigned bit33, unsigned flip) {
    return ETCBlockBuilder()
        .Set(63, 59, 20).Set(58, 56, 0b101).Set(55, 51, 31).Set(50, 48, 0).Set(47, 43, 0).Set(42, 40, 3)
        .Set(39, 37, 1).Set(36, 34, 4).Set(33, bit33).Set(32, flip).ColourIndices(kIndices);
}
constexpr Palette kDifferential1 = {{{170, 255, 5, 255}, {182, 255, 17, 255}, {160, 250, 0, 255}, {148, 238, 0, 255}}};
constexpr Palette kDifferential2 = {{{158, 255, 42, 255}, {200, 255, 84, 255}, {122, 237, 6, 255}, {80, 195, 0, 255}}};
// The punch-through rows of codewords 1 and 4 with the opaque flag 0: (0, b, transparent, -b).
constexpr Palette kTransparentDifferential1 = {
    {{165, 255, 0, 255}, {182, 255, 17, 255}, {0, 0, 0, 0}, {148, 238, 0, 255}}};
constexpr Palette kTransparentDifferential2 = {
    {{140, 255, 24, 255}, {200, 255, 84, 255}, {0, 0, 0, 0}, {80, 195, 0, 255}}};

// T: colours (6, 9, 2) and (C, 4, F), distance index 5 (32). Red 6 splits into
// R[3:2] = 1 and R[1:0] = 2; bits 63..61 = 0 and bit 58 = 1 make R + dR = 1 - 2.
ETCBlockBuilder TModeBlock(unsigned bit33) {
    return ETCBlockBuilder()
        .Set(63, 61, 0).Set(60, 59, 1).Set(58, 1).Set(57, 56, 2).Set(55, 52, 0x9).Set(51, 48, 0x2)
        .Set(47, 44, 0xC).Set(43, 40, 0x4).Set(39, 36, 0xF).Set(35, 34, 0b10).Set(33, bit33).Set(32, 1)
        .ColourIndices(kIndices);
}
constexpr Palette kTMode = {{{102, 153, 34, 255}, {236, 100, 255, 255}, {204, 68, 255, 255}, {172, 36, 223, 255}}};

// H: colours c1 and c2 with the filler bits that push G + dG out of 0..31
// while R + dR stays inside.
ETCBlockBuilder HModeBlock(std::array<unsigned, 3> c1, std::array<unsigned, 3> c2, unsigned da, unsigned db,
                           unsigned bit33) {
    ETCBlockBuilder block;
    block.Set(62, 59, c1[0]).Set(58, 56, c1[1] >> 1).Set(52, c1[1] & 1).Set(51, c1[2] >> 3).Set(49, 47, c1[2] & 7)
        .Set(46, 43, c2[0]).Set(42, 39, c2[1]).Set(38, 35, c2[2]).Set(34, da).Set(33, bit33).Set(32, db)
        .ColourIndices(kIndices);
    const int dR = static_cast<int>((c1[1] >> 1) ^ 4) - 4;
    block.Set(63, static_cast<int>(c1[0]) + dR < 0 ? 1 : 0);
    const unsigned g = (c1[1] & 1) << 1 | c1[2] >> 3;
    const unsigned dGLow = (c1[2] >> 1) & 3;
    if (g + dGLow < 4) block.Set(55, 53, 0).Set(50, 1);  // G + dG = g - 4 + dGLow < 0
    else block.Set(55, 53, 7).Set(50, 0);                 // G + dG = 28 + g + dGLow > 31
    return block;
}
constexpr std::array<unsigned, 3> kHColour1 = {0x8, 0xA, 0x5};
constexpr std::array<unsigned, 3> kHColour2 = {0x3, 0xE, 0x1};
// Order bit 1 (c1 >= c2): distance index 5 (32).
constexpr Palette kHMode = {{{168, 202, 117, 255}, {104, 138, 53, 255}, {83, 255, 49, 255}, {19, 206, 0, 255}}};
// The colours swapped: order bit 0, distance index 4 (23).
constexpr Palette kHModeSwapped = {{{74, 255, 40, 255}, {28, 215, 0, 255}, {159, 193, 108, 255}, {113, 147, 62, 255}}};

// Planar: red O = 63, H = V = 0; green O = 0, H = 127, V = 64; blue O = 33,
// H = 10, V = 63. Bits 47..45 = 0 and bit 42 = 1 make B + dB = 0 - 4.
ETCBlockBuilder PlanarBlock(unsigned bit33) {
    return ETCBlockBuilder()
        .Set(62, 57, 63).Set(56, 0).Set(54, 49, 0).Set(48, 1).Set(44, 43, 0).Set(42, 1).Set(41, 39, 1)
        .Set(38, 34, 0).Set(33, bit33).Set(32, 0).Set(31, 25, 127).Set(24, 19, 10).Set(18, 13, 0).Set(12, 6, 64)
        .Set(5, 0, 63);
}
constexpr Texels kPlanar = {{{255, 0, 134, 255}, {191, 32, 164, 255}, {128, 65, 195, 255}, {64, 97, 225, 255},
                             {191, 64, 111, 255}, {128, 96, 141, 255}, {64, 128, 171, 255}, {0, 161, 201, 255},
                             {128, 128, 87, 255}, {64, 160, 117, 255}, {0, 192, 148, 255}, {0, 224, 178, 255},
                             {64, 191, 64, 255}, {0, 224, 94, 255}, {0, 255, 124, 255}, {0, 255, 154, 255}}};

Palette WithTransparentIndex2(Palette palette) {
    palette[2] = {0, 0, 0, 0};
    return palette;
}

struct ModeCase {
    std::string name;
    ETCBlockBuilder block;
    Texels expected;
};

TEST(ETC2RGBBlock, DecodesEveryModeToItsKnownAnswer) {
    const std::vector<ModeCase> cases = {
        {"individual", IndividualBlock(0), Painted(kSideBySide, kIndividual1, kIndividual2)},
        {"individual flipped", IndividualBlock(1), Painted(kStacked, kIndividual1, kIndividual2)},
        {"differential", DifferentialBlock(1, 0), Painted(kSideBySide, kDifferential1, kDifferential2)},
        {"differential flipped", DifferentialBlock(1, 1), Painted(kStacked, kDifferential1, kDifferential2)},
        {"T", TModeBlock(1), Painted(kTMode)},
        {"H", HModeBlock(kHColour1, kHColour2, 1, 0, 1), Painted(kHMode)},
        {"H swapped", HModeBlock(kHColour2, kHColour1, 1, 0, 1), Painted(kHModeSwapped)},
        {"planar", PlanarBlock(1), kPlanar},
        {"all zero", ETCBlockBuilder(), Uniform({2, 2, 2, 255})},
        // R = 0, dR = -1: T mode, colour 1 red = 0b0011.
        {"R + dR below 0", ETCBlockBuilder().Set(58, 56, 0b111).Set(33, 1), Uniform({51, 0, 0, 255})},
        // R = 31, dR = 0 stays differential: both colours (255, 0, 0), modifier +2.
        {"R + dR at 31", ETCBlockBuilder().Set(63, 59, 31).Set(33, 1), Uniform({255, 2, 2, 255})},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decoded(Tolk::DecodeETC2RGBBlock, c.block), c.expected);
    }
}

TEST(ETC2RGBBlock, HModeOrderBitIsSetForEqualColours) {
    // Equal colours compare >= either way: distance index 0b101 (32), never 0b100 (23).
    const Texels texels = Decoded(Tolk::DecodeETC2RGBBlock, HModeBlock(kHColour1, kHColour1, 1, 0, 1));
    EXPECT_EQ(texels[0], (Texel{168, 202, 117, 255}));
    EXPECT_EQ(texels[1], (Texel{104, 138, 53, 255}));
}

TEST(ETC2PunchThroughBlock, OpaqueFlagDecidesTransparencyOfIndex2) {
    const std::vector<ModeCase> cases = {
        {"differential opaque", DifferentialBlock(1, 0), Painted(kSideBySide, kDifferential1, kDifferential2)},
        {"differential transparent", DifferentialBlock(0, 0),
         Painted(kSideBySide, kTransparentDifferential1, kTransparentDifferential2)},
        {"differential transparent flipped", DifferentialBlock(0, 1),
         Painted(kStacked, kTransparentDifferential1, kTransparentDifferential2)},
        {"T opaque", TModeBlock(1), Painted(kTMode)},
        {"T transparent", TModeBlock(0), Painted(WithTransparentIndex2(kTMode))},
        {"H opaque", HModeBlock(kHColour1, kHColour2, 1, 0, 1), Painted(kHMode)},
        {"H transparent", HModeBlock(kHColour1, kHColour2, 1, 0, 0), Painted(WithTransparentIndex2(kHMode))},
        {"planar ignores the flag", PlanarBlock(0), kPlanar},
        {"planar opaque", PlanarBlock(1), kPlanar},
        // Bit 33 = 0 is differential, not individual: row 8 gives index 0 no modifier.
        {"all zero", ETCBlockBuilder(), Uniform({0, 0, 0, 255})},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decoded(Tolk::DecodeETC2PunchThroughBlock, c.block), c.expected);
    }
}

}  // namespace
