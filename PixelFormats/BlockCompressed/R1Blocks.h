#pragma once

#include <cstdint>

#include "PixelFormats/BlockCompressed/BlockStruct.h"

namespace Tolk {

// One byte of eight neighbouring pixels of a row: bit t (the least
// significant first) is pixel t from the left, 1.0 when set, 0.0 when clear.
// The decoded block is the byte itself.
template <ChannelId Channel>
struct Block_1x8x1_uint_pixels : RowMajorFootprint<8, 1> {
    using PixelBlock = StoredBlock<1>;
    using DecodedBlock = Block_1x8x1_uint_pixels;

    static void Decode(DecodedBlock& decoded, BlockBytes<1> bytes) noexcept { decoded.bits = bytes[0]; }

    static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t, ChannelValues& values) noexcept {
        values[ChannelIndex(Channel)] = static_cast<double>((decoded.bits >> t) & 1u);
    }

    static constexpr BlockChannels kChannels{{Channel, 0.0, 1.0, false}};
    // Stripes one pixel wide: 0.0 at every even x, 1.0 at every odd x.
    static constexpr PixelBlock kFillBlock{0xAA};

    std::uint8_t bits = 0;
};

// The block struct of "R1_UNORM".
struct r1_uint_pixels : Block_1x8x1_uint_pixels<ChannelId::Red> {};

static_assert(BlockStruct<r1_uint_pixels>);

}  // namespace Tolk
