#include "PixelFormats/BlockCompressed/EACDecoders.h"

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

template <class ValueOfModifier>
Palette MakePalette(const EACHeader& header, int low, int high, ValueOfModifier valueOf) {
    Palette palette;
    for (std::size_t i = 0; i < 8; ++i)
        palette[i] = static_cast<std::int16_t>(std::clamp(valueOf(header.modifiers[i]), low, high));
    return palette;
}

// Texel t's index sits at bits 47 - 3t down to 45 - 3t.
void WriteValues(EACChannelBlock& block, const Palette& palette) {
    for (unsigned t = 0; t < 16; ++t) block.values[t] = palette[(block.word >> (45 - 3 * t)) & 7];
}

}  // namespace

void DecodeEACR11UnsignedBlock(EACChannelBlock& block, const std::uint8_t* bytes) noexcept {
    block.word = LoadETCBlockWord(bytes);
    const EACHeader header = ReadHeader(block.word);
    const int base = static_cast<int>(header.codeword) * 8 + 4;
    const int scale = ElevenBitScale(header.multiplier);
    WriteValues(block, MakePalette(header, 0, 2047, [&](int modifier) { return base + modifier * scale; }));
}

void DecodeEACR11SignedBlock(EACChannelBlock& block, const std::uint8_t* bytes) noexcept {
    block.word = LoadETCBlockWord(bytes);
    const EACHeader header = ReadHeader(block.word);
    const int codeword = static_cast<std::int8_t>(header.codeword);
    const int base = std::max(codeword, -127) * 8;
    const int scale = ElevenBitScale(header.multiplier);
    WriteValues(block, MakePalette(header, -1023, 1023, [&](int modifier) { return base + modifier * scale; }));
}

void DecodeEACAlphaBlock(EACChannelBlock& block, const std::uint8_t* bytes) noexcept {
    block.word = LoadETCBlockWord(bytes);
    const EACHeader header = ReadHeader(block.word);
    const int base = static_cast<int>(header.codeword);
    WriteValues(block, MakePalette(header, 0, 255, [&](int modifier) { return base + modifier * header.multiplier; }));
}

}  // namespace Tolk
