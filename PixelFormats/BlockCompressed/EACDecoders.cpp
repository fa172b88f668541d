#include "PixelFormats/BlockCompressed/EACDecoders.h"

#include <emmintrin.h>

#include <algorithm>

#include "PixelFormats/BlockCompressed/ETCBlockWord.h"
#include "PixelFormats/BlockCompressed/ETCTables.h"

namespace Tolk {
namespace {

// The value of every 3-bit pixel index of one block.
using Palette = std::array<std::int16_t, 8>;

struct EACHeader {
    unsigned codeword;
    int multiplier;
    const std::array<std::int16_t, 8>& modifiers;
};

EACHeader ReadHeader(std::uint64_t w) {
    return {BlockBits(w, 63, 56), static_cast<int>(BlockBits(w, 55, 52)), kEACModifiers[BlockBits(w, 51, 48)]};
}

// A multiplier of 0 still applies the modifiers in the 11-bit decodings, at an eighth of multiplier 1.
constexpr int ElevenBitScale(int multiplier) { return multiplier == 0 ? 1 : multiplier * 8; }

// clamp(base + modifier x scale, low, high) for the eight modifiers. Every
// intermediate value fits 16 bits (at most 2044 + 4 + 15 x 8 x 15 in size),
// so the eight are formed in one vector of 16-bit lanes.
Palette MakePalette(const EACHeader& header, int base, int scale, int low, int high) {
    const __m128i modifiers = _mm_loadu_si128(reinterpret_cast<const __m128i*>(header.modifiers.data()));
    const __m128i values = _mm_add_epi16(_mm_set1_epi16(static_cast<std::int16_t>(base)),
                                         _mm_mullo_epi16(modifiers, _mm_set1_epi16(static_cast<std::int16_t>(scale))));
    const __m128i clamped = _mm_min_epi16(_mm_max_epi16(values, _mm_set1_epi16(static_cast<std::int16_t>(low))),
                                          _mm_set1_epi16(static_cast<std::int16_t>(high)));
    Palette palette;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(palette.data()), clamped);
    return palette;
}

// Texel t's index sits at bits 47 - 3t down to 45 - 3t; unrolled, every shift is a constant.
void WriteValues(EACChannelBlock& block, const Palette& palette) {
#pragma GCC unroll 16
    for (unsigned t = 0; t < 16; ++t) block.values[t] = palette[(block.word >> (45 - 3 * t)) & 7];
}

}  // namespace

void DecodeEACR11UnsignedBlock(EACChannelBlock& block, const std::uint8_t* bytes) noexcept {
    block.word = LoadETCBlockWord(bytes);
    const EACHeader header = ReadHeader(block.word);
    const int base = static_cast<int>(header.codeword) * 8 + 4;
    WriteValues(block, MakePalette(header, base, ElevenBitScale(header.multiplier), 0, 2047));
}

void DecodeEACR11SignedBlock(EACChannelBlock& block, const std::uint8_t* bytes) noexcept {
    block.word = LoadETCBlockWord(bytes);
    const EACHeader header = ReadHeader(block.word);
    const int codeword = static_cast<std::int8_t>(header.codeword);
    const int base = std::max(codeword, -127) * 8;
    WriteValues(block, MakePalette(header, base, ElevenBitScale(header.multiplier), -1023, 1023));
}

void DecodeEACAlphaBlock(EACChannelBlock& block, const std::uint8_t* bytes) noexcept {
    block.word = LoadETCBlockWord(bytes);
    const EACHeader header = ReadHeader(block.word);
    WriteValues(block, MakePalette(header, static_cast<int>(header.codeword), header.multiplier, 0, 255));
}

}  // namespace Tolk
