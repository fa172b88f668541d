#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The EAC decoders: one 8-byte block in, the 16 values of one channel of its
// 4 x 4 tile out, as integers in the block's own scale (no normalisation).
// Every 64-bit pattern is a valid block.
//
// Texel t lies at column t / 4, row t % 4 of the tile (column by column).
namespace Tolk {

struct EACChannelBlock {
    std::array<std::int16_t, 16> values;
    std::uint64_t word;  // the stored block, most significant byte first
};

static_assert(sizeof(EACChannelBlock) == 40 && offsetof(EACChannelBlock, values) == 0 &&
              offsetof(EACChannelBlock, word) == 32);

// Unsigned 11-bit: base x 8 + 4 + modifier x scale, clamped to 0..2047.
void DecodeEACR11UnsignedBlock(EACChannelBlock& block, const std::uint8_t* bytes) noexcept;

// Signed 11-bit: base (-128 read as -127) x 8 + modifier x scale, clamped to -1023..1023.
void DecodeEACR11SignedBlock(EACChannelBlock& block, const std::uint8_t* bytes) noexcept;

// 8-bit alpha: base + modifier x multiplier, clamped to 0..255.
void DecodeEACAlphaBlock(EACChannelBlock& block, const std::uint8_t* bytes) noexcept;

}  // namespace Tolk
