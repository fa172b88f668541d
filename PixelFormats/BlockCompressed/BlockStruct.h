#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>

#include "PixelFormats/Core/FormatCode.h"

namespace Tolk {

// The stored bytes of one block, as they lie in the plane.
template <std::size_t N>
using StoredBlock = std::array<std::uint8_t, N>;

// A view of one stored block inside a plane; the bytes need not be aligned.
template <std::size_t N>
using BlockBytes = std::span<const std::uint8_t, N>;

// The bytes of the whole blocks that follow a decoded one in its block row.
using BlocksAhead = std::span<const std::uint8_t>;

// The channel entries of a pixel value, indexed by channel id.
using ChannelValues = double[kChannelCount];

// The channel values of every texel of a W x H block, texel t at entry t.
template <std::uint32_t W, std::uint32_t H>
using BlockTexelValues = ChannelValues[W * H];

// A texel's column and row inside its block.
struct TexelOffset {
    std::uint32_t dx = 0;
    std::uint32_t dy = 0;
    friend constexpr bool operator==(TexelOffset, TexelOffset) = default;
};

// Texel t at column t mod W, row t div W.
template <std::uint32_t W, std::uint32_t H>
struct RowMajorFootprint {
    static constexpr std::uint32_t kBlockWidth = W;
    static constexpr std::uint32_t kBlockHeight = H;
    static constexpr TexelOffset TexelOffsetOf(std::uint32_t t) noexcept { return {t % W, t / W}; }
    static constexpr std::uint32_t TexelIndexOf(std::uint32_t dx, std::uint32_t dy) noexcept { return dx + W * dy; }
};

// Texel t at column t div H, row t mod H: the texels are numbered down each column.
template <std::uint32_t W, std::uint32_t H>
struct ColumnMajorFootprint {
    static constexpr std::uint32_t kBlockWidth = W;
    static constexpr std::uint32_t kBlockHeight = H;
    static constexpr TexelOffset TexelOffsetOf(std::uint32_t t) noexcept { return {t / H, t % H}; }
    static constexpr std::uint32_t TexelIndexOf(std::uint32_t dx, std::uint32_t dy) noexcept { return dy + H * dx; }
};

// One channel a block carries, with the range its format reports.
struct ChannelRange {
    ChannelId id;
    double min;
    double max;
    bool isFloat;
};

// The channel description of a block struct: what GetChannels, GetMinValues,
// GetMaxValues and the two masks answer. Entries of absent channels are 0.
struct BlockChannels {
    std::array<std::uint64_t, kChannelCount> list{};  // ids ascending, then zeros
    std::array<double, kChannelCount> minValues{};
    std::array<double, kChannelCount> maxValues{};
    std::uint64_t mask = 0;
    std::uint64_t floatMask = 0;

    constexpr BlockChannels(std::initializer_list<ChannelRange> channels) {
        for (const ChannelRange& c : channels) Add(c.id, c.min, c.max, c.isFloat);
        ListFromMask();
    }

    // The channels of two block halves; a channel of both takes the second's range.
    friend constexpr BlockChannels operator+(const BlockChannels& first, const BlockChannels& second) {
        BlockChannels both = first;
        for (std::size_t id = 1; id < kChannelCount; ++id) {
            if ((second.mask >> id) & 1)
                both.Add(static_cast<ChannelId>(id), second.minValues[id], second.maxValues[id],
                         (second.floatMask >> id) & 1);
        }
        both.ListFromMask();
        return both;
    }

    constexpr bool Has(ChannelId id) const { return (mask & ChannelBit(id)) != 0; }
    constexpr std::size_t Count() const { return static_cast<std::size_t>(std::popcount(mask)); }

private:
    constexpr void Add(ChannelId id, double min, double max, bool isFloat) {
        const std::size_t at = ChannelIndex(id);
        mask |= ChannelBit(id);
        floatMask = isFloat ? floatMask | ChannelBit(id) : floatMask & ~ChannelBit(id);
        minValues[at] = min;
        maxValues[at] = max;
    }

    constexpr void ListFromMask() {
        list = {};
        std::size_t next = 0;
        for (std::uint64_t id = 1; id < kChannelCount; ++id)
            if ((mask >> id) & 1) list[next++] = id;
    }
};

// Marks a block struct whose decoder needs no state of its own.
struct NoDecoderContext {};

namespace detail {

template <class B>
struct DecoderContextOf {
    using type = NoDecoderContext;
};
template <class B>
    requires requires { typename B::DecoderContext; }
struct DecoderContextOf<B> {
    using type = typename B::DecoderContext;
};

}  // namespace detail

// The per-stream decoder state of B: B::DecoderContext when B declares one.
template <class B>
using DecoderContextOf = typename detail::DecoderContextOf<B>::type;

// What a block struct B supplies to the block-compressed framework. B is a
// type with static members only, or a decoded block that carries them:
//
//   PixelBlock        StoredBlock<N>: one block as stored; N is the block bytes
//                     (16, 8 or 1).
//   kBlockWidth,      the footprint W x H in texels (W at least 2; 4 x 4 for
//   kBlockHeight      BC and ETC, 8 x 1 for R1, up to 12 x 12 for ASTC).
//   TexelOffsetOf(t)  the texel order, constexpr: where texel t (0 to W*H - 1)
//   TexelIndexOf(dx,  lies in the block and back. Texel 0 is at (0, 0).
//                dy)
//   DecodedBlock      what a stream keeps of its current block (a palette and
//                     index bits, or every texel's values); it lives inside the
//                     stream, however large. Default constructible, trivially
//                     destructible.
//   Decode(decoded,   fills the decoded block from the stored bytes; every bit
//          bytes)     pattern decodes, nothing throws. With a DecoderContext the
//                     context comes first: Decode(context, decoded, bytes).
//   ReadTexel(        writes the channel values of texel t into the entries of
//     decoded, t,     B's channels, and into no other entry.
//     values)
//   kChannels         BlockChannels: list, ranges and masks.
//   kFillBlock        PixelBlock written into every block by the test fill.
//   DecodeTexels(     optional, without a DecoderContext: decodes the bytes
//     bytes, texels)  straight into every texel's values, texels[t] receiving
//                     what ReadTexel writes for t after Decode, and nothing
//                     else; for callers that want the whole block at once.
//   ReadTexelWith-    optional: ReadTexel compiled for processors with AVX
//     Avx(decoded,    ([[gnu::target("avx")]]), writing the same bits, but of
//     step, values)   the texel t given as step = t x 16, as the stream counts
//                     it; streams read through it where the processor has AVX.
//   DecoderContext    optional: state a stream owns for its whole life and lends
//                     to every Decode (a decoder context leased from a pool);
//                     default constructible, one per stream.
//   Decode(..., bytes,  optional form, for a decoder whose calls cost more than
//          ahead)     a block's share: `ahead` holds the whole blocks that follow
//                     in the block row, inside the plane and the data, which the
//                     walk enters next, in order (empty for the block a Seek
//                     enters and for the first block the walk enters after it). The
//                     decoder may decode some of them in the same call and keep
//                     them for the calls that enter them, as long as every block
//                     reads as its bytes were when it was entered.
//
// Decode and ReadTexel are pure functions of their arguments: streams on
// different threads use them at the same time.
template <class B>
concept BlockStruct =
    requires(typename B::DecodedBlock& decoded, const typename B::DecodedBlock& kept, DecoderContextOf<B>& context,
             BlockBytes<sizeof(typename B::PixelBlock)> bytes, std::uint32_t t, ChannelValues& values) {
        requires std::same_as<typename B::PixelBlock, StoredBlock<sizeof(typename B::PixelBlock)>>;
        requires B::kBlockWidth >= 1 && B::kBlockHeight >= 1;
        requires B::TexelOffsetOf(0) == TexelOffset{};
        { B::TexelOffsetOf(t) } noexcept -> std::same_as<TexelOffset>;
        { B::TexelIndexOf(t, t) } noexcept -> std::same_as<std::uint32_t>;
        requires std::is_default_constructible_v<typename B::DecodedBlock>;
        requires std::is_trivially_destructible_v<typename B::DecodedBlock>;
        requires std::is_default_constructible_v<DecoderContextOf<B>>;
        requires(std::same_as<DecoderContextOf<B>, NoDecoderContext>
                     ? requires { B::Decode(decoded, bytes); }
                     : requires { B::Decode(context, decoded, bytes); } ||
                           requires(BlocksAhead ahead) { B::Decode(context, decoded, bytes, ahead); });
        { B::ReadTexel(kept, t, values) } noexcept;
        { B::kChannels } -> std::convertible_to<BlockChannels>;
        { B::kFillBlock } -> std::convertible_to<typename B::PixelBlock>;
    };

// True when B's decoder takes the blocks ahead (with a decoder context).
template <class B>
inline constexpr bool kDecodesAhead =
    requires(DecoderContextOf<B>& context, typename B::DecodedBlock& decoded,
             BlockBytes<sizeof(typename B::PixelBlock)> bytes, BlocksAhead ahead) {
        B::Decode(context, decoded, bytes, ahead);
    };

// True when B reads texels through AVX too.
template <class B>
inline constexpr bool kReadsWithAvx =
    requires(const typename B::DecodedBlock& decoded, std::uint32_t step, ChannelValues& values) {
        { B::ReadTexelWithAvx(decoded, step, values) } noexcept;
    };

// Decodes the stored bytes through B's decoder, with the stream's context when
// B has one, and the blocks ahead when B takes them.
template <BlockStruct B>
void DecodeBlock(DecoderContextOf<B>& context, typename B::DecodedBlock& decoded,
                 BlockBytes<sizeof(typename B::PixelBlock)> bytes, BlocksAhead ahead) {
    if constexpr (kDecodesAhead<B>)
        B::Decode(context, decoded, bytes, ahead);
    else if constexpr (std::same_as<DecoderContextOf<B>, NoDecoderContext>)
        B::Decode(decoded, bytes);
    else
        B::Decode(context, decoded, bytes);
}

// Decodes stored blocks of B into the values of all their texels, B's
// channels only: through B's DecodeTexels when B has one, else by Decode
// and ReadTexel of every texel.
template <BlockStruct B>
    requires std::same_as<DecoderContextOf<B>, NoDecoderContext>
class BlockTexelDecoder {
public:
    using Bytes = BlockBytes<sizeof(typename B::PixelBlock)>;
    using Texels = BlockTexelValues<B::kBlockWidth, B::kBlockHeight>;

    [[gnu::always_inline]] void Decode(Bytes bytes, Texels& texels) noexcept {
        if constexpr (kDecodesStraight) {
            B::DecodeTexels(bytes, texels);
        } else {
            B::Decode(m_decoded, bytes);
            // Unrolled, so that each texel's place in the index bits is a constant.
#pragma GCC unroll 16
            for (std::uint32_t t = 0; t < B::kBlockWidth * B::kBlockHeight; ++t) B::ReadTexel(m_decoded, t, texels[t]);
        }
    }

private:
    static constexpr bool kDecodesStraight = requires(Bytes bytes, Texels& texels) { B::DecodeTexels(bytes, texels); };
    struct NoBlock {};
    // Kept from block to block: a decoded block is built once, not for each
    // block (its members' initializers would cost as much as a decode).
    [[no_unique_address]] std::conditional_t<kDecodesStraight, NoBlock, typename B::DecodedBlock> m_decoded{};
};

}  // namespace Tolk
