/*
 * Joins two 8-byte block decoders into one 16-byte block struct that itself meets the BlockStruct
 * contract. Stored bytes are split at byte 8 and decoded into two independent kept halves, and a
 * texel read then asks both halves for the same texel number. Texel order comes from First alone,
 * so compile-time checks hold Second to it.
 */
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>

#include "PixelFormats/BlockCompressed/BlockStruct.h"

namespace Tolk {

// A 16-byte block struct of two 8-byte 4 x 4 halves: First on bytes 0 to 7,
// Second on bytes 8 to 15. Each half decodes its own bytes and writes its own
// channels, First before Second.
template <BlockStruct First, BlockStruct Second>
struct CombinedBlock_4x4_pixels {
    static_assert(sizeof(typename First::PixelBlock) == 8 && sizeof(typename Second::PixelBlock) == 8);
    static_assert(First::kBlockWidth == 4 && First::kBlockHeight == 4 && Second::kBlockWidth == 4 &&
                  Second::kBlockHeight == 4);
    // Decode below calls the two-argument form of each half and has no context to lend, so a half
    // that needs one cannot be combined.
    static_assert(std::same_as<DecoderContextOf<First>, NoDecoderContext> &&
                  std::same_as<DecoderContextOf<Second>, NoDecoderContext>);

    static constexpr std::uint32_t kBlockWidth = 4;
    static constexpr std::uint32_t kBlockHeight = 4;

    // Both halves number their texels alike (row-major for BC, column-major for ETC).
    static constexpr TexelOffset TexelOffsetOf(std::uint32_t t) noexcept { return First::TexelOffsetOf(t); }
    static constexpr std::uint32_t TexelIndexOf(std::uint32_t dx, std::uint32_t dy) noexcept {
        return First::TexelIndexOf(dx, dy);
    }
    // Without this check Second's values could land on the wrong texels: texel 1 is (1, 0) in
    // row-major order but (0, 1) in column-major.
    static_assert([] {
        for (std::uint32_t t = 0; t < 16; ++t)
            if (First::TexelOffsetOf(t) != Second::TexelOffsetOf(t)) return false;
        return true;
    }());

    using PixelBlock = StoredBlock<16>;

    struct DecodedBlock {
        typename First::DecodedBlock first;
        typename Second::DecodedBlock second;
    };

    [[gnu::always_inline]] static void Decode(DecodedBlock& decoded, BlockBytes<16> bytes) noexcept {
        First::Decode(decoded.first, bytes.template first<8>());
        Second::Decode(decoded.second, bytes.template last<8>());
    }

    [[gnu::always_inline]] static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t,
                                                 ChannelValues& values) noexcept {
        First::ReadTexel(decoded.first, t, values);
        Second::ReadTexel(decoded.second, t, values);
    }

    // For a channel in both halves the sum keeps Second's range, which matches ReadTexel, where
    // Second's write comes last.
    static constexpr BlockChannels kChannels = BlockChannels(First::kChannels) + BlockChannels(Second::kChannels);

    static constexpr PixelBlock kFillBlock = [] {
        PixelBlock fill{};
        std::copy(First::kFillBlock.begin(), First::kFillBlock.end(), fill.begin());
        std::copy(Second::kFillBlock.begin(), Second::kFillBlock.end(), fill.begin() + 8);
        return fill;
    }();
};

}  // namespace Tolk
