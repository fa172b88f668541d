#pragma once

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "PixelFormats/BlockCompressed/ASTCBlockDecoder.h"
#include "PixelFormats/BlockCompressed/ASTCContextPool.h"
#include "PixelFormats/BlockCompressed/BlockStruct.h"

// The block structs of the two-dimensional ASTC footprints: every block
// decodes in the HDR profile to float red, green, blue and alpha.
namespace Tolk {

// The blocks of a footprint that one codec call decoded: the call's set-up
// costs about a twentieth of decoding a 4 x 4 block, so the walk decodes up
// to kBlocks blocks of a row (at most 512 texels, or one block) when it
// enters the first of them, and a Seek just the block it enters. Each keeps
// the bytes it was decoded from, and a block whose bytes changed before the
// walk entered it is decoded anew.
template <std::uint32_t W, std::uint32_t H>
struct ASTCBlockRun {
    static constexpr std::uint32_t kFloatsPerBlock = W * H * 4;
    static constexpr std::uint32_t kBlocks = std::max(1u, 512 / (W * H));

    std::array<float, kBlocks * kFloatsPerBlock> texels;  // block k's texel t at (k x W x H + t) x 4
    std::array<std::uint8_t, kBlocks * 16> bytes;  // block k's bytes from 16k on
    std::uintptr_t first = 0;  // where the first block's bytes lie in the plane
    // The current block's first texel; a run is never copied, so that it
    // always points into its own `texels`.
    const std::uint8_t* current = reinterpret_cast<const std::uint8_t*>(texels.data());
    std::uint32_t count = 0;

    ASTCBlockRun() = default;
    ASTCBlockRun(const ASTCBlockRun&) = delete;
    ASTCBlockRun& operator=(const ASTCBlockRun&) = delete;

    // True, with the block current, when the bytes at `at` are a block of the run, unchanged.
    bool Enter(const std::uint8_t* at) {
        // Bytes before the run wrap to a distance past its last block.
        const std::uintptr_t distance = reinterpret_cast<std::uintptr_t>(at) - first;
        if (distance % 16 != 0 || distance / 16 >= count) return false;
        if (std::memcmp(bytes.data() + distance, at, 16) != 0) return false;
        // A block's 16 bytes decode to W x H texels of 16 bytes each.
        current = reinterpret_cast<const std::uint8_t*>(texels.data()) + distance * (W * H);
        return true;
    }

    // Decodes the block at `at` and as many of the `following` blocks after it
    // as the run holds; the block at `at` becomes current. The codec decodes
    // the kept copy, so the texels are those of the bytes Enter compares,
    // whatever the plane's bytes do meanwhile.
    void Decode(astcenc_context& context, const std::uint8_t* at, std::size_t following) {
        count = static_cast<std::uint32_t>(std::min<std::size_t>(kBlocks, 1 + following));
        std::memcpy(bytes.data(), at, std::size_t{count} * 16);
        DecodeASTCBlocks(context, W, H, bytes.data(), count, texels);
        first = reinterpret_cast<std::uintptr_t>(at);
        current = reinterpret_cast<const std::uint8_t*>(texels.data());
    }

    // The four floats of texel t of the current block, given as t x 16: the
    // stream counts its texel in 16-byte position entries, so one register
    // serves both.
    const float* TexelAtStep(std::uint32_t step) const noexcept {
        return reinterpret_cast<const float*>(current + step);
    }
};

// One footprint. Each stream leases a codec context of the footprint for its
// life, so the first stream of a footprint creates the footprint's first
// context, and a failure to create one fails the stream's creation.
template <std::uint32_t W, std::uint32_t H>
struct ASTC_block : RowMajorFootprint<W, H> {
    static_assert(W * H <= kASTCMaxBlockTexels);
    static_assert(ChannelIndex(ChannelId::Alpha) == ChannelIndex(ChannelId::Red) + 3,
                  "red to alpha are stored as one run of four doubles");

    using PixelBlock = StoredBlock<16>;
    using DecodedBlock = ASTCBlockRun<W, H>;

    struct DecoderContext {
        ASTCContextPool::Lease lease = Pool().Acquire();
    };

    // Never destroyed, so that a stream outliving the static objects still returns its lease.
    static ASTCContextPool& Pool() {
        static ASTCContextPool* const pool = new ASTCContextPool(W, H);
        return *pool;
    }

    static void Decode(DecoderContext& context, DecodedBlock& run, BlockBytes<16> bytes, BlocksAhead ahead) noexcept {
        if (!run.Enter(bytes.data())) run.Decode(context.lease.Context(), bytes.data(), ahead.size() / 16);
    }

    // Two floats at a time widen straight from memory.
    static void ReadTexel(const DecodedBlock& run, std::uint32_t t, ChannelValues& values) noexcept {
        const auto* texel = reinterpret_cast<const std::uint8_t*>(run.TexelAtStep(t * 16));
        const auto widen = [](const std::uint8_t* pair) {
            return _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(pair))));
        };
        _mm_storeu_pd(&values[ChannelIndex(ChannelId::Red)], widen(texel));
        _mm_storeu_pd(&values[ChannelIndex(ChannelId::Blue)], widen(texel + 8));
    }

    // All four floats widen at once, and land with one store.
    [[gnu::target("avx")]] static void ReadTexelWithAvx(const DecodedBlock& run, std::uint32_t step,
                                                        ChannelValues& values) noexcept {
        _mm256_storeu_pd(&values[ChannelIndex(ChannelId::Red)], _mm256_cvtps_pd(_mm_loadu_ps(run.TexelAtStep(step))));
    }

    static constexpr double kLargestFloat = std::numeric_limits<float>::max();
    static constexpr BlockChannels kChannels{{ChannelId::Red, -kLargestFloat, kLargestFloat, true},
                                             {ChannelId::Green, -kLargestFloat, kLargestFloat, true},
                                             {ChannelId::Blue, -kLargestFloat, kLargestFloat, true},
                                             {ChannelId::Alpha, -kLargestFloat, kLargestFloat, true}};
    // A reserved encoding: it decodes to NaN.
    static constexpr PixelBlock kFillBlock{};
};

}  // namespace Tolk
