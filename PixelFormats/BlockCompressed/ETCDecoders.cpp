#include "PixelFormats/BlockCompressed/ETCDecoders.h"

#include <algorithm>

#include "PixelFormats/BlockCompressed/ETCBlockWord.h"
#include "PixelFormats/BlockCompressed/ETCTables.h"

namespace Tolk {
namespace {

using Texel = ETCColourBlock::Texel;
using ModifierRow = std::array<std::int16_t, 4>;
// Paint colours by pixel index, those of sub-block 2 at 4 to 7.
using Palette = std::array<Texel, 8>;

constexpr Texel kTransparent = {0, 0, 0, 0};
constexpr unsigned kTransparentIndex = 2;

// A base colour with its channels extended to 8 bits, before any modifier.
struct Colour {
    int red;
    int green;
    int blue;
};

enum class ETC2Mode { Differential, T, H, Planar };

constexpr int Extend4(unsigned v) { return static_cast<int>((v << 4) | v); }
constexpr int Extend5(unsigned v) { return static_cast<int>((v << 3) | (v >> 2)); }
constexpr int Extend6(unsigned v) { return static_cast<int>((v << 2) | (v >> 4)); }
constexpr int Extend7(unsigned v) { return static_cast<int>((v << 1) | (v >> 6)); }

constexpr Colour Extended4(unsigned red, unsigned green, unsigned blue) {
    return {Extend4(red), Extend4(green), Extend4(blue)};
}

constexpr Colour Extended5(unsigned red, unsigned green, unsigned blue) {
    return {Extend5(red), Extend5(green), Extend5(blue)};
}

constexpr std::uint8_t ClampToByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

constexpr Texel OpaqueTexel(const Colour& c, int offset) {
    return {ClampToByte(c.red + offset), ClampToByte(c.green + offset), ClampToByte(c.blue + offset), 255};
}

// A 3-bit two's-complement delta, -4..3.
constexpr int Delta3(unsigned v) { return static_cast<int>(v ^ 4u) - 4; }

constexpr bool IsFiveBitValue(int v) { return v >= 0 && v <= 31; }

// Bit 33: the diff bit of an opaque block, the opaque flag of a punch-through one.
constexpr bool HasBit33(std::uint64_t word) { return BlockBit(word, 33) != 0; }
constexpr bool IsFlipped(std::uint64_t word) { return BlockBit(word, 32) != 0; }

// Of the modes with bit 33 set, the first differential sum that leaves 0..31 picks T, H or planar.
constexpr ETC2Mode SelectETC2Mode(std::uint64_t w) {
    if (!IsFiveBitValue(static_cast<int>(BlockBits(w, 63, 59)) + Delta3(BlockBits(w, 58, 56)))) return ETC2Mode::T;
    if (!IsFiveBitValue(static_cast<int>(BlockBits(w, 55, 51)) + Delta3(BlockBits(w, 50, 48)))) return ETC2Mode::H;
    if (!IsFiveBitValue(static_cast<int>(BlockBits(w, 47, 43)) + Delta3(BlockBits(w, 42, 40)))) return ETC2Mode::Planar;
    return ETC2Mode::Differential;
}

constexpr Colour IndividualColour1(std::uint64_t w) {
    return Extended4(BlockBits(w, 63, 60), BlockBits(w, 55, 52), BlockBits(w, 47, 44));
}

constexpr Colour IndividualColour2(std::uint64_t w) {
    return Extended4(BlockBits(w, 59, 56), BlockBits(w, 51, 48), BlockBits(w, 43, 40));
}

constexpr Colour DifferentialColour1(std::uint64_t w) {
    return Extended5(BlockBits(w, 63, 59), BlockBits(w, 55, 51), BlockBits(w, 47, 43));
}

// Only called in differential mode, where every sum lies in 0..31.
constexpr Colour DifferentialColour2(std::uint64_t w) {
    const auto sum = [w](unsigned msb) {
        return static_cast<unsigned>(static_cast<int>(BlockBits(w, msb, msb - 4)) + Delta3(BlockBits(w, msb - 5, msb - 7)));
    };
    return Extended5(sum(63), sum(55), sum(47));
}

constexpr unsigned Codeword1(std::uint64_t w) { return BlockBits(w, 39, 37); }
constexpr unsigned Codeword2(std::uint64_t w) { return BlockBits(w, 36, 34); }

// Writes palette[pixel index] into every texel, the sub-block 2 entries for
// the texels whose bit is set in `secondSubBlock`.
void WriteTexels(ETCColourBlock& block, const Palette& palette, unsigned secondSubBlock) {
    const auto lsbs = static_cast<unsigned>(block.word & 0xFFFF);
    const auto msbs = static_cast<unsigned>((block.word >> 16) & 0xFFFF);
    for (unsigned t = 0; t < 16; ++t) {
        const unsigned index = ((secondSubBlock >> t) & 1) << 2 | ((msbs >> t) & 1) << 1 | ((lsbs >> t) & 1);
        block.texels[t] = palette[index];
    }
}

// Sub-block 2 is tile columns 2 and 3 (texels 8-15), or tile rows 2 and 3 when flipped.
constexpr unsigned SecondSubBlockTexels(bool flip) { return flip ? 0xCCCCu : 0xFF00u; }

Palette SubBlockPalettes(const Colour& colour1, const ModifierRow& row1, const Colour& colour2, const ModifierRow& row2) {
    Palette palette;
    for (std::size_t i = 0; i < 4; ++i) {
        palette[i] = OpaqueTexel(colour1, row1[i]);
        palette[i + 4] = OpaqueTexel(colour2, row2[i]);
    }
    return palette;
}

void PaintETCSubBlocks(ETCColourBlock& block, const Colour& colour1, const ModifierRow& row1, const Colour& colour2,
                       const ModifierRow& row2, bool flip) {
    WriteTexels(block, SubBlockPalettes(colour1, row1, colour2, row2), SecondSubBlockTexels(flip));
}

void PaintETCSubBlocksPunchThrough(ETCColourBlock& block, const Colour& colour1, const ModifierRow& row1,
                                   const Colour& colour2, const ModifierRow& row2, bool flip) {
    Palette palette = SubBlockPalettes(colour1, row1, colour2, row2);
    if (!HasBit33(block.word)) palette[kTransparentIndex] = palette[kTransparentIndex + 4] = kTransparent;
    WriteTexels(block, palette, SecondSubBlockTexels(flip));
}

// The four T- or H-mode paint colours, by pixel index.
using PaintColours = std::array<Texel, 4>;

void PaintETC2THTexels(ETCColourBlock& block, const PaintColours& paint) {
    WriteTexels(block, Palette{paint[0], paint[1], paint[2], paint[3]}, 0);
}

void PaintETC2THTexelsPunchThrough(ETCColourBlock& block, PaintColours paint) {
    if (!HasBit33(block.word)) paint[kTransparentIndex] = kTransparent;
    PaintETC2THTexels(block, paint);
}

PaintColours TModePaintColours(std::uint64_t w) {
    const Colour colour1 = Extended4(BlockBits(w, 60, 59) << 2 | BlockBits(w, 57, 56), BlockBits(w, 55, 52),
                                     BlockBits(w, 51, 48));
    const Colour colour2 = Extended4(BlockBits(w, 47, 44), BlockBits(w, 43, 40), BlockBits(w, 39, 36));
    const int d = kETC2Distances[BlockBits(w, 35, 34) << 1 | BlockBit(w, 32)];
    return {OpaqueTexel(colour1, 0), OpaqueTexel(colour2, d), OpaqueTexel(colour2, 0), OpaqueTexel(colour2, -d)};
}

constexpr int PackedColour(const Colour& c) { return c.red << 16 | c.green << 8 | c.blue; }

PaintColours HModePaintColours(std::uint64_t w) {
    const Colour colour1 = Extended4(BlockBits(w, 62, 59), BlockBits(w, 58, 56) << 1 | BlockBit(w, 52),
                                     BlockBit(w, 51) << 3 | BlockBits(w, 49, 47));
    const Colour colour2 = Extended4(BlockBits(w, 46, 43), BlockBits(w, 42, 39), BlockBits(w, 38, 35));
    // The encoder orders the two colours to carry the distance index's lowest bit.
    const unsigned order = PackedColour(colour1) >= PackedColour(colour2) ? 1 : 0;
    const int d = kETC2Distances[BlockBit(w, 34) << 2 | BlockBit(w, 32) << 1 | order];
    return {OpaqueTexel(colour1, d), OpaqueTexel(colour1, -d), OpaqueTexel(colour2, d), OpaqueTexel(colour2, -d)};
}

void DecodeETC2TModeBlock(ETCColourBlock& block) { PaintETC2THTexels(block, TModePaintColours(block.word)); }

void DecodeETC2TModePunchThroughBlock(ETCColourBlock& block) {
    PaintETC2THTexelsPunchThrough(block, TModePaintColours(block.word));
}

void DecodeETC2HModeBlock(ETCColourBlock& block) { PaintETC2THTexels(block, HModePaintColours(block.word)); }

void DecodeETC2HModePunchThroughBlock(ETCColourBlock& block) {
    PaintETC2THTexelsPunchThrough(block, HModePaintColours(block.word));
}

// One channel of a planar block: its origin, horizontal and vertical colours.
struct PlanarChannel {
    int origin;
    int horizontal;
    int vertical;

    // The shift keeps the sign, so a negative sum floors before it clamps to 0.
    constexpr std::uint8_t At(int x, int y) const {
        return ClampToByte((x * (horizontal - origin) + y * (vertical - origin) + 4 * origin + 2) >> 2);
    }
};

void DecodeETC2PlanarBlock(ETCColourBlock& block) {
    const std::uint64_t w = block.word;
    const PlanarChannel red{Extend6(BlockBits(w, 62, 57)), Extend6(BlockBits(w, 38, 34) << 1 | BlockBit(w, 32)),
                            Extend6(BlockBits(w, 18, 13))};
    const PlanarChannel green{Extend7(BlockBit(w, 56) << 6 | BlockBits(w, 54, 49)), Extend7(BlockBits(w, 31, 25)),
                              Extend7(BlockBits(w, 12, 6))};
    const PlanarChannel blue{Extend6(BlockBit(w, 48) << 5 | BlockBits(w, 44, 43) << 3 | BlockBits(w, 41, 39)),
                             Extend6(BlockBits(w, 24, 19)), Extend6(BlockBits(w, 5, 0))};
    for (int t = 0; t < 16; ++t) {
        const int x = t / 4;
        const int y = t % 4;
        block.texels[static_cast<std::size_t>(t)] = {red.At(x, y), green.At(x, y), blue.At(x, y), 255};
    }
}

}  // namespace

void DecodeETC2RGBBlock(ETCColourBlock& block, const std::uint8_t* bytes) noexcept {
    block.word = LoadETCBlockWord(bytes);
    const std::uint64_t w = block.word;
    if (!HasBit33(w)) {
        PaintETCSubBlocks(block, IndividualColour1(w), kETCModifierRows[Codeword1(w)], IndividualColour2(w),
                          kETCModifierRows[Codeword2(w)], IsFlipped(w));
        return;
    }
    switch (SelectETC2Mode(w)) {
        case ETC2Mode::T: return DecodeETC2TModeBlock(block);
        case ETC2Mode::H: return DecodeETC2HModeBlock(block);
        case ETC2Mode::Planar: return DecodeETC2PlanarBlock(block);
        case ETC2Mode::Differential:
            return PaintETCSubBlocks(block, DifferentialColour1(w), kETCModifierRows[Codeword1(w)],
                                     DifferentialColour2(w), kETCModifierRows[Codeword2(w)], IsFlipped(w));
    }
}

void DecodeETC2PunchThroughBlock(ETCColourBlock& block, const std::uint8_t* bytes) noexcept {
    block.word = LoadETCBlockWord(bytes);
    const std::uint64_t w = block.word;
    switch (SelectETC2Mode(w)) {
        case ETC2Mode::T: return DecodeETC2TModePunchThroughBlock(block);
        case ETC2Mode::H: return DecodeETC2HModePunchThroughBlock(block);
        case ETC2Mode::Planar: return DecodeETC2PlanarBlock(block);
        case ETC2Mode::Differential: {
            // With the opaque flag 0 the rows are the punch-through ones, 8 further on.
            const unsigned rowBase = HasBit33(w) ? 0 : 8;
            return PaintETCSubBlocksPunchThrough(block, DifferentialColour1(w),
                                                 kETCModifierRows[rowBase + Codeword1(w)], DifferentialColour2(w),
                                                 kETCModifierRows[rowBase + Codeword2(w)], IsFlipped(w));
        }
    }
}

}  // namespace Tolk
