#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "PixelFormats/BlockCompressed/BlockStruct.h"

// The BC7 block decoder: 16-byte blocks of 4 x 4 texels with 8-bit red, green,
// blue and alpha, read as one 128-bit little-endian number (bit i is bit
// i mod 8 of byte i div 8). Every bit pattern decodes; no read leaves the block.
namespace Tolk {

using BC7BlockBytes = BlockBytes<16>;

// Red, green, blue and alpha of texels 0 to 15 (texel t at x = t mod 4, y = t div 4).
using BC7Texels = std::array<std::array<float, 4>, 16>;

// One mode of the published mode table, in the form that steers the decoder.
// The precision of a channel is its endpoint bits plus one where a P-bit is
// appended to it.
struct BC7ModeDescriptor {
    std::uint8_t subsetsMinusOne;
    std::uint8_t partitionBits;
    std::uint8_t pBitCount;
    std::uint8_t rotationBits;
    std::uint8_t indexSelectionBits;
    std::uint8_t colorIndexBits;
    std::uint8_t alphaIndexBits;  // 0: the mode has no second index set
    std::array<std::uint8_t, 4> endpointBits;  // red, green, blue, alpha; alpha 0: alpha is 255
    std::array<std::uint8_t, 4> precision;
};
static_assert(sizeof(BC7ModeDescriptor) == 15);

// Modes 0 to 7. Columns: subsets - 1, partition bits, P-bits, rotation bits,
// index-selection bits, colour index bits, alpha index bits, endpoint bits
// (R, G, B, A), precision with the P-bit (R, G, B, A).
inline constexpr std::array<BC7ModeDescriptor, 8> kBC7Modes = {{
    {2, 4, 6, 0, 0, 3, 0, {4, 4, 4, 0}, {5, 5, 5, 0}},
    {1, 6, 2, 0, 0, 3, 0, {6, 6, 6, 0}, {7, 7, 7, 0}},
    {2, 6, 0, 0, 0, 2, 0, {5, 5, 5, 0}, {5, 5, 5, 0}},
    {1, 6, 4, 0, 0, 2, 0, {7, 7, 7, 0}, {8, 8, 8, 0}},
    {0, 0, 0, 2, 1, 2, 3, {5, 5, 5, 6}, {5, 5, 5, 6}},
    {0, 0, 0, 2, 0, 2, 2, {7, 7, 7, 8}, {7, 7, 7, 8}},
    {0, 0, 2, 0, 0, 4, 0, {7, 7, 7, 7}, {8, 8, 8, 8}},
    {1, 6, 4, 0, 0, 2, 0, {5, 5, 5, 5}, {6, 6, 6, 6}},
}};

// One endpoint: red, green, blue, alpha.
using BC7Endpoint = std::array<std::uint8_t, 4>;

// The decoded block that a stream keeps: texel t's channels at entry t.
struct Block_bc7x4x4_uint_pixels {
    using PixelBlock = StoredBlock<16>;

    double red[16];
    double green[16];
    double blue[16];
    double alpha[16];

    // Writes texel t's red, green, blue and alpha at their channel ids; the
    // other entries keep what they hold.
    void ReadTexel(std::uint32_t t, ChannelValues& values) const noexcept {
        values[ChannelIndex(ChannelId::Red)] = red[t];
        values[ChannelIndex(ChannelId::Green)] = green[t];
        values[ChannelIndex(ChannelId::Blue)] = blue[t];
        values[ChannelIndex(ChannelId::Alpha)] = alpha[t];
    }
};

// The `count` (0 to 8) bits at `position`, lowest first, and advances the
// position by `count`. Bits past the block read as 0. Inline, so that fields
// at positions known when compiling cost a shift and a mask.
inline std::uint8_t ReadBC7Bits(BC7BlockBytes block, unsigned& position, unsigned count) noexcept {
    const unsigned byte = position >> 3;
    const unsigned shift = position & 7;
    position += count;
    if (count == 0 || byte >= block.size()) return 0;
    const unsigned next = byte + 1 < block.size() ? block[byte + 1] : 0;
    const unsigned window = (block[byte] | (next << 8)) >> shift;
    return static_cast<std::uint8_t>(window & ((1u << count) - 1));
}

// Red, green and blue of ((64 - w) * a + w * b + 32) >> 6 with w the weight of
// `index` for 2, 3 or 4 index bits; (0, 0, 0) for any other number of bits.
// Alpha is left as it is.
void InterpolateBC7Color(const BC7Endpoint& a, const BC7Endpoint& b, unsigned index, unsigned indexBits,
                         BC7Endpoint& result) noexcept;

// Decodes into 8-bit channel values k handed out as the single product
// k * (float)(1/255): 255 is exactly 1 and 0 is 0. A block whose mode bit is
// not among bits 0 to 7 decodes to (0, 0, 0, 0) everywhere, alpha included.
void DecodeBC7BlockCore(BC7BlockBytes block, BC7Texels& texels) noexcept;

// DecodeBC7BlockCore widened to doubles.
void DecodeBC7Block(Block_bc7x4x4_uint_pixels& decoded, BC7BlockBytes block) noexcept;

}  // namespace Tolk
