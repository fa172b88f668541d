#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "PixelFormats/BlockCompressed/BlockStruct.h"
#include "PixelFormats/BlockCompressed/CombinedBlock.h"
#include "PixelFormats/BlockCompressed/EACDecoders.h"
#include "PixelFormats/BlockCompressed/ETCDecoders.h"

// The seven block structs of the ETC1, ETC2 and EAC formats. Every block
// covers 4 x 4 texels numbered down each column, and reads as raw integers:
// colour bytes 0..255, 11-bit channels 0..2047 or -1023..1023, EAC alpha 0..255.
namespace Tolk {

// The stored block of the 8-byte structs.
using ETCPixelBlock = StoredBlock<8>;

// An ETC1/ETC2 colour block, opaque (0) or with punch-through alpha (1). An
// opaque format carries no alpha channel and writes none.
template <int PunchThrough>
struct Block_ETC_RGB_pixels : ETCColourBlock, ColumnMajorFootprint<4, 4> {
    using PixelBlock = ETCPixelBlock;
    using DecodedBlock = Block_ETC_RGB_pixels;

    static void Decode(DecodedBlock& decoded, BlockBytes<8> bytes) noexcept {
        if constexpr (PunchThrough != 0)
            DecodeETC2PunchThroughBlock(decoded, bytes.data());
        else
            DecodeETC2RGBBlock(decoded, bytes.data());
    }

    // The texel's bytes widen as one vector: red and green land in one store,
    // blue (with alpha when the format has it) in another.
    static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t, ChannelValues& values) noexcept {
        std::int32_t texel = 0;
        std::memcpy(&texel, &decoded.texels[t], sizeof texel);
        const __m128i zero = _mm_setzero_si128();
        const __m128i channels = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(texel), zero), zero);
        const __m128d blueAlpha = _mm_cvtepi32_pd(_mm_shuffle_epi32(channels, _MM_SHUFFLE(3, 2, 3, 2)));
        _mm_storeu_pd(&values[ChannelIndex(ChannelId::Red)], _mm_cvtepi32_pd(channels));
        if constexpr (PunchThrough != 0)
            _mm_storeu_pd(&values[ChannelIndex(ChannelId::Blue)], blueAlpha);
        else
            _mm_store_sd(&values[ChannelIndex(ChannelId::Blue)], blueAlpha);
    }

    static constexpr BlockChannels kChannels = [] {
        BlockChannels colour{
            {ChannelId::Red, 0, 255, false}, {ChannelId::Green, 0, 255, false}, {ChannelId::Blue, 0, 255, false}};
        if constexpr (PunchThrough != 0) return colour + BlockChannels{{ChannelId::Alpha, 0, 255, false}};
        return colour;
    }();
    static constexpr PixelBlock kFillBlock{};
};

// One EAC channel into channel id Channel: the signed (Signed 1) or unsigned
// 11-bit decoding (N 1), or the 8-bit alpha decoding (N 0). The signed tables
// report -1024 as the minimum although no value goes below -1023.
template <int Channel, int Signed, int N>
struct Block_ETC2_channel : EACChannelBlock, ColumnMajorFootprint<4, 4> {
    static_assert(Channel >= 1 && Channel < static_cast<int>(kChannelCount));
    static_assert(N == 1 || Signed == 0, "alpha is unsigned");

    using PixelBlock = ETCPixelBlock;
    using DecodedBlock = Block_ETC2_channel;
    static constexpr ChannelId kChannel = static_cast<ChannelId>(Channel);

    static void Decode(DecodedBlock& decoded, BlockBytes<8> bytes) noexcept {
        if constexpr (N == 0)
            DecodeEACAlphaBlock(decoded, bytes.data());
        else if constexpr (Signed != 0)
            DecodeEACR11SignedBlock(decoded, bytes.data());
        else
            DecodeEACR11UnsignedBlock(decoded, bytes.data());
    }

    static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t, ChannelValues& values) noexcept {
        values[ChannelIndex(kChannel)] = static_cast<double>(decoded.values[t]);
    }

    static constexpr double kMin = Signed != 0 ? -1024.0 : 0.0;
    static constexpr double kMax = N == 0 ? 255.0 : (Signed != 0 ? 1023.0 : 2047.0);
    static constexpr BlockChannels kChannels{{kChannel, kMin, kMax, false}};
    static constexpr PixelBlock kFillBlock{};
};

// Red in bytes 0 to 7, green in bytes 8 to 15.
template <int Signed>
struct Block_ETC_RG_pixels
    : CombinedBlock_4x4_pixels<Block_ETC2_channel<1, Signed, 1>, Block_ETC2_channel<2, Signed, 1>> {};

// EAC alpha in bytes 0 to 7, the opaque colour block in bytes 8 to 15.
struct Block_ETC_RGBA_pixels : CombinedBlock_4x4_pixels<Block_ETC2_channel<4, 0, 0>, Block_ETC_RGB_pixels<0>> {};

static_assert(BlockStruct<Block_ETC_RGB_pixels<0>> && BlockStruct<Block_ETC_RGB_pixels<1>>);
static_assert(BlockStruct<Block_ETC2_channel<1, 0, 1>> && BlockStruct<Block_ETC2_channel<1, 1, 1>>);
static_assert(BlockStruct<Block_ETC_RG_pixels<0>> && BlockStruct<Block_ETC_RG_pixels<1>>);
static_assert(BlockStruct<Block_ETC_RGBA_pixels>);
// The decoded blocks keep the decoders' layouts: texels or values, then the block word.
static_assert(sizeof(Block_ETC_RGB_pixels<0>) == sizeof(ETCColourBlock));
static_assert(sizeof(Block_ETC2_channel<1, 0, 1>) == sizeof(EACChannelBlock));

}  // namespace Tolk
