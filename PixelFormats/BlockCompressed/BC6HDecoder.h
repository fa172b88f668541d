#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "PixelFormats/BlockCompressed/BlockStruct.h"

// The BC6H block decoders: 16-byte blocks of 4 x 4 texels with red, green and
// blue half floats, read as one 128-bit little-endian number (bit i is bit
// i mod 8 of byte i div 8). Every bit pattern decodes; the reserved modes
// 19, 23, 27 and 31 give zeros.
namespace Tolk {

using BC6HBlockBytes = BlockBytes<16>;

// Red, green and blue of one endpoint.
using BC6HEndpoint = std::array<std::int32_t, 3>;

// The decoded block that a stream keeps: texel t (x = t mod 4, y = t div 4)
// at entry t, the exact value of the half the block encodes for it. Signed is
// 1 for the signed variant.
template <int Signed>
struct Block_bc6x4x4_uint_pixels {
    using PixelBlock = StoredBlock<16>;

    double red[16];
    double green[16];
    double blue[16];

    // Writes texel t's red, green and blue at their channel ids; alpha and
    // the other entries keep what they hold.
    void ReadTexel(std::uint32_t t, ChannelValues& values) const noexcept {
        values[ChannelIndex(ChannelId::Red)] = red[t];
        values[ChannelIndex(ChannelId::Green)] = green[t];
        values[ChannelIndex(ChannelId::Blue)] = blue[t];
    }
};

// Both overwrite all 48 values; results lie in [0, 65504] unsigned and in
// [-65504, 65504] signed, except that a signed 16-bit endpoint of -32768
// yields -infinity. No block yields a NaN.
void DecodeBC6HUnsignedBlock(Block_bc6x4x4_uint_pixels<0>& decoded, BC6HBlockBytes block) noexcept;
void DecodeBC6HSignedBlock(Block_bc6x4x4_uint_pixels<1>& decoded, BC6HBlockBytes block) noexcept;

// Unquantizes an endpoint of `precision` (1 to 16) bits to the 16-bit
// interpolation range: only the low `precision` bits count; 0 and, from 15
// bits on, every value stay; the largest value becomes 0xFFFF.
void UnquantizeBC6HUnsigned(BC6HEndpoint& endpoint, unsigned precision) noexcept;

// Unquantizes one signed component of `precision` (1 to 16) bits to a
// magnitude of at most 0x7FFF, keeping its sign; at 16 bits it stays.
void UnquantizeBC6HSigned(std::int32_t& component, unsigned precision) noexcept;

}  // namespace Tolk
