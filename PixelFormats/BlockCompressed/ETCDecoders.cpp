#include "PixelFormats/BlockCompressed/ETCDecoders.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "PixelFormats/BlockCompressed/ETCBlockWord.h"
#include "PixelFormats/BlockCompressed/ETCTables.h"

namespace Tolk {
namespace {

// A texel's four bytes as one word in memory order, so that a palette entry is
// written and read whole (byte stores followed by a word load would stall).
using PackedTexel = std::uint32_t;
static_assert(std::endian::native == std::endian::little);

// Paint colours by pixel index, those of sub-block 2 at 4 to 7.
using Palette = std::array<PackedTexel, 8>;

constexpr PackedTexel kTransparent = 0;
constexpr PackedTexel kOpaqueAlpha = PackedTexel{255} << 24;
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

constexpr PackedTexel OpaqueTexel(int red, int green, int blue) {
    return PackedTexel{ClampToByte(red)} | PackedTexel{ClampToByte(green)} << 8 | PackedTexel{ClampToByte(blue)} << 16 |
           kOpaqueAlpha;
}

constexpr PackedTexel OpaqueTexel(const Colour& c, int offset) {
    return OpaqueTexel(c.red + offset, c.green + offset, c.blue + offset);
}

// A 3-bit two's-complement delta, -4..3.
constexpr int Delta3(unsigned v) { return static_cast<int>(v ^ 4u) - 4; }

constexpr bool IsFiveBitValue(int v) { return v >= 0 && v <= 31; }

// Bit 33: the diff bit of an opaque block, the opaque flag of a punch-through one.
constexpr bool HasBit33(std::uint64_t word) { return BlockBit(word, 33) != 0; }
constexpr bool IsFlipped(std::uint64_t word) { return BlockBit(word, 32) != 0; }

// Base plus delta of the differential channel whose 5-bit base starts at bit msb
// (red 63, green 55, blue 47); its 3-bit delta follows the base.
constexpr int DifferentialSum(std::uint64_t w, unsigned msb) {
    return static_cast<int>(BlockBits(w, msb, msb - 4)) + Delta3(BlockBits(w, msb - 5, msb - 7));
}

// Of the modes with bit 33 set, the first differential sum that leaves 0..31 picks T, H or planar.
constexpr ETC2Mode SelectETC2Mode(std::uint64_t w) {
    if (!IsFiveBitValue(DifferentialSum(w, 63))) return ETC2Mode::T;
    if (!IsFiveBitValue(DifferentialSum(w, 55))) return ETC2Mode::H;
    if (!IsFiveBitValue(DifferentialSum(w, 47))) return ETC2Mode::Planar;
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
    const auto sum = [w](unsigned msb) { return static_cast<unsigned>(DifferentialSum(w, msb)); };
    return Extended5(sum(63), sum(55), sum(47));
}

constexpr unsigned Codeword1(std::uint64_t w) { return BlockBits(w, 39, 37); }
constexpr unsigned Codeword2(std::uint64_t w) { return BlockBits(w, 36, 34); }

// Bit t of a 16-bit value moved to bit 3t.
constexpr std::uint64_t SpreadToEveryThirdBit(std::uint64_t v) {
    v = (v | v << 16) & 0x0000'FF00'00FFu;
    v = (v | v << 8) & 0x00F0'0F00'F00Fu;
    v = (v | v << 4) & 0x0C30'C30C'30C3u;
    v = (v | v << 2) & 0x2492'4924'9249u;
    return v;
}

// Writes palette[pixel index] into every texel, the sub-block 2 entries for
// the texels whose bit is set in `secondSubBlock`. The palette selector of
// texel t is gathered at bits 3t + 2..3t first, which keeps the texel loop to
// a shift, a mask and a copy.
void WriteTexels(ETCColourBlock& block, const Palette& palette, unsigned secondSubBlock) {
    const std::uint64_t selectors = SpreadToEveryThirdBit(block.word & 0xFFFF) |
                                    SpreadToEveryThirdBit((block.word >> 16) & 0xFFFF) << 1 |
                                    SpreadToEveryThirdBit(secondSubBlock) << 2;
#pragma GCC unroll 16
    for (unsigned t = 0; t < 16; ++t)
        std::memcpy(&block.texels[t], &palette[(selectors >> (3 * t)) & 7], sizeof(PackedTexel));
}

// Sub-block 2 is tile columns 2 and 3 (texels 8-15), or tile rows 2 and 3 when flipped.
constexpr unsigned SecondSubBlockTexels(bool flip) { return flip ? 0xCCCCu : 0xFF00u; }

// A modifier row as byte vectors over the four texels of its pixel indices:
// `raise` holds the positive modifier of index i in the red, green and blue
// bytes of texel i, `lower` the magnitude of the negative one.
struct ModifierRow {
    std::array<std::uint8_t, 16> raise;
    std::array<std::uint8_t, 16> lower;
};

constexpr std::array<ModifierRow, 16> MakeModifierRows() {
    std::array<ModifierRow, 16> rows{};
    for (std::size_t r = 0; r < 16; ++r) {
        for (std::size_t i = 0; i < 4; ++i) {
            const int modifier = kETCModifierRows[r][i];
            for (std::size_t channel = 0; channel < 3; ++channel) {
                rows[r].raise[4 * i + channel] = static_cast<std::uint8_t>(std::max(modifier, 0));
                rows[r].lower[4 * i + channel] = static_cast<std::uint8_t>(std::max(-modifier, 0));
            }
        }
    }
    return rows;
}

constexpr std::array<ModifierRow, 16> kModifierRows = MakeModifierRows();

__m128i LoadBytes(const std::array<std::uint8_t, 16>& bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

// The four texels of a base colour under a modifier row. No modifier exceeds
// a byte, so a saturating add of the raises and a saturating subtract of the
// lowerings clamp every channel to 0..255 exactly.
__m128i ModifiedTexels(const Colour& base, const ModifierRow& row) {
    const __m128i colour = _mm_set1_epi32(static_cast<int>(OpaqueTexel(base, 0)));
    return _mm_subs_epu8(_mm_adds_epu8(colour, LoadBytes(row.raise)), LoadBytes(row.lower));
}

Palette SubBlockPalettes(const Colour& colour1, const ModifierRow& row1, const Colour& colour2,
                         const ModifierRow& row2) {
    Palette palette;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&palette[0]), ModifiedTexels(colour1, row1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&palette[4]), ModifiedTexels(colour2, row2));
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
using PaintColours = std::array<PackedTexel, 4>;

void PaintETC2THTexels(ETCColourBlock& block, const PaintColours& paint) {
    WriteTexels(block, Palette{paint[0], paint[1], paint[2], paint[3]}, 0);
}

void PaintETC2THTexelsPunchThrough(ETCColourBlock& block, PaintColours paint) {
    if (!HasBit33(block.word)) paint[kTransparentIndex] = kTransparent;
    PaintETC2THTexels(block, paint);
}

PaintColours TModePaintColours(std::uint64_t w) {
    const Colour colour1 =
        Extended4(BlockBits(w, 60, 59) << 2 | BlockBits(w, 57, 56), BlockBits(w, 55, 52), BlockBits(w, 51, 48));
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

    // Unclamped; the shift keeps the sign, so a negative sum floors before it clamps to 0.
    constexpr int At(int x, int y) const {
        return (x * (horizontal - origin) + y * (vertical - origin) + 4 * origin + 2) >> 2;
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
        const PackedTexel texel = OpaqueTexel(red.At(x, y), green.At(x, y), blue.At(x, y));
        std::memcpy(&block.texels[static_cast<std::size_t>(t)], &texel, sizeof texel);
    }
}

}  // namespace

void DecodeETC2RGBBlock(ETCColourBlock& block, const std::uint8_t* bytes) noexcept {
    block.word = LoadETCBlockWord(bytes);
    const std::uint64_t w = block.word;
    if (!HasBit33(w)) {
        PaintETCSubBlocks(block, IndividualColour1(w), kModifierRows[Codeword1(w)], IndividualColour2(w),
                          kModifierRows[Codeword2(w)], IsFlipped(w));
        return;
    }
    switch (SelectETC2Mode(w)) {
        case ETC2Mode::T:
            return DecodeETC2TModeBlock(block);
        case ETC2Mode::H:
            return DecodeETC2HModeBlock(block);
        case ETC2Mode::Planar:
            return DecodeETC2PlanarBlock(block);
        case ETC2Mode::Differential:
            return PaintETCSubBlocks(block, DifferentialColour1(w), kModifierRows[Codeword1(w)], DifferentialColour2(w),
                                     kModifierRows[Codeword2(w)], IsFlipped(w));
    }
}

void DecodeETC2PunchThroughBlock(ETCColourBlock& block, const std::uint8_t* bytes) noexcept {
    block.word = LoadETCBlockWord(bytes);
    const std::uint64_t w = block.word;
    switch (SelectETC2Mode(w)) {
        case ETC2Mode::T:
            return DecodeETC2TModePunchThroughBlock(block);
        case ETC2Mode::H:
            return DecodeETC2HModePunchThroughBlock(block);
        case ETC2Mode::Planar:
            return DecodeETC2PlanarBlock(block);
        case ETC2Mode::Differential: {
            // With the opaque flag 0 the rows are the punch-through ones, 8 further on.
            const unsigned rowBase = HasBit33(w) ? 0 : 8;
            return PaintETCSubBlocksPunchThrough(block, DifferentialColour1(w), kModifierRows[rowBase + Codeword1(w)],
                                                 DifferentialColour2(w), kModifierRows[rowBase + Codeword2(w)],
                                                 IsFlipped(w));
        }
    }
}

}  // namespace Tolk
