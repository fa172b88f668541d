#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The ETC1 and ETC2 colour decoders: one 8-byte block in, the 16 texels of its
// 4 x 4 tile out as raw 8-bit red, green, blue, alpha (no colour-space
// conversion, no normalisation). Every 64-bit pattern is a valid block.
//
// Texel t lies at column t / 4, row t % 4 of the tile (column by column), the
// order of the block's pixel indices.
namespace Tolk {

struct ETCColourBlock {
    using Texel = std::array<std::uint8_t, 4>;  // red, green, blue, alpha

    std::array<Texel, 16> texels;
    std::uint64_t word;  // the stored block, most significant byte first
};

static_assert(sizeof(ETCColourBlock) == 72 && offsetof(ETCColourBlock, texels) == 0 &&
              offsetof(ETCColourBlock, word) == 64);

// ETC1, ETC2 RGB8 and the colour half of ETC2 RGBA8: individual, differential,
// T, H and planar modes, every texel opaque.
void DecodeETC2RGBBlock(ETCColourBlock& block, const std::uint8_t* bytes) noexcept;

// ETC2 RGB8 with punch-through alpha: bit 33 is the opaque flag and there is
// no individual mode. With the flag 0, a texel of index 2 in differential, T
// or H mode is (0, 0, 0, 0); every other texel has alpha 255.
void DecodeETC2PunchThroughBlock(ETCColourBlock& block, const std::uint8_t* bytes) noexcept;

}  // namespace Tolk
