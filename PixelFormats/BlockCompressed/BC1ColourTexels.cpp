#include "PixelFormats/BlockCompressed/BC1ColourTexels.h"

#include <immintrin.h>

#include <atomic>
#include <bit>
#include <cstdint>

#include "PixelFormats/BlockCompressed/BC1To5Blocks.h"
#include "PixelFormats/Core/ProcessorFeatures.h"

namespace Tolk {
namespace detail {
namespace {

// How a mode forms palette entries 2 and 3 from the endpoint lanes (colour0
// in lanes 0 to 3, colour1 in lanes 4 to 7), all lanes first holding the sum
// of both endpoints: the endpoint lanes added to it, the lanes kept, and the
// divisor. Four colours: 2 c0 + c1 and c0 + 2 c1 over 3; three colours:
// c0 + c1 over 2, then black with alpha 0.
struct InterpolantMode {
    alignas(32) std::int32_t added[8];
    alignas(32) std::int32_t kept[8];
    double divisor;
};
constexpr InterpolantMode kFourColours{{-1, -1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1}, 3.0};
constexpr InterpolantMode kThreeColours{{0, 0, 0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, 0, 0, 0, 0}, 2.0};
constexpr InterpolantMode kModes[2] = {kFourColours, kThreeColours};

[[gnu::target("avx2")]] __m256i LoadLanes(const std::int32_t (&lanes)[8]) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
}

}  // namespace

template <bool WithAlpha>
void DecodeBC1TexelsBaseline(BlockBytes<8> bytes, BlockTexelValues<4, 4>& texels) noexcept {
    using Half = Block_b5g6r5x4x4_uint_pixels<WithAlpha>;
    Half decoded;
    Half::Decode(decoded, bytes);
#pragma GCC unroll 16
    for (std::uint32_t t = 0; t < 16; ++t) Half::ReadTexel(decoded, t, texels[t]);
}

// The palette forms in integer lanes and converts once; each texel is then
// one 32-byte load and, with alpha, one 32-byte store.
template <bool WithAlpha>
[[gnu::target("avx2,bmi2")]] void DecodeBC1TexelsAvx2(BlockBytes<8> bytes, BlockTexelValues<4, 4>& texels) noexcept {
    const std::uint64_t word = BlockWord(bytes);
    const auto colour0 = static_cast<std::uint16_t>(word);
    const auto colour1 = static_cast<std::uint16_t>(word >> 16);
    // Lanes 0 to 3: red, green, blue and an alpha of 1 of colour0; lanes 4 to 7: those of colour1.
    const __m256i fields = _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(word))),
                                             _mm256_setr_epi32(11, 5, 0, 0, 27, 21, 16, 0));
    const __m256i endpoints = _mm256_or_si256(_mm256_and_si256(fields, _mm256_setr_epi32(31, 63, 31, 0, 31, 63, 31, 0)),
                                              _mm256_setr_epi32(0, 0, 0, 1, 0, 0, 0, 1));
    const InterpolantMode& mode = kModes[colour0 <= colour1 ? 1 : 0];
    const __m256i sum = _mm256_add_epi32(endpoints, _mm256_permute2x128_si256(endpoints, endpoints, 1));
    const __m256i numerators = _mm256_and_si256(
        _mm256_add_epi32(sum, _mm256_and_si256(endpoints, LoadLanes(mode.added))), LoadLanes(mode.kept));
    const __m256d divisor = _mm256_broadcast_sd(&mode.divisor);
    // Entry i at palette + 4 i: red, green, blue, alpha.
    alignas(32) double palette[16];
    _mm256_store_pd(palette, _mm256_cvtepi32_pd(_mm256_castsi256_si128(endpoints)));
    _mm256_store_pd(palette + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(endpoints, 1)));
    // Divisions round as the quotients of the baseline's table were rounded.
    _mm256_store_pd(palette + 8, _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(numerators)), divisor));
    _mm256_store_pd(palette + 12, _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(numerators, 1)), divisor));
    const std::uint64_t indices = word >> 32;
#pragma GCC unroll 16
    for (std::uint32_t t = 0; t < 16; ++t) {
        // Texel t's index x 4, with one rotate and one mask.
        const double* entry = palette + (std::rotr(indices, static_cast<int>(2 * t) - 2) & 12);
        if constexpr (WithAlpha) {
            _mm256_storeu_pd(&texels[t][1], _mm256_load_pd(entry));
        } else {
            _mm_storeu_pd(&texels[t][1], _mm_load_pd(entry));
            texels[t][3] = entry[2];
        }
    }
}

bool CpuRunsAvx2Texels() noexcept {
    return ProcessorHasAvx2AndBmi2();
}

template void DecodeBC1TexelsBaseline<false>(BlockBytes<8>, BlockTexelValues<4, 4>&) noexcept;
template void DecodeBC1TexelsBaseline<true>(BlockBytes<8>, BlockTexelValues<4, 4>&) noexcept;
template void DecodeBC1TexelsAvx2<false>(BlockBytes<8>, BlockTexelValues<4, 4>&) noexcept;
template void DecodeBC1TexelsAvx2<true>(BlockBytes<8>, BlockTexelValues<4, 4>&) noexcept;

}  // namespace detail

namespace {

using TexelDecoder = void (*)(BlockBytes<8>, BlockTexelValues<4, 4>&) noexcept;

template <bool WithAlpha>
void PickAndDecode(BlockBytes<8> bytes, BlockTexelValues<4, 4>& texels) noexcept;

// The form in use: PickAndDecode until the first call has picked. Relaxed
// suffices, since every thread that picks stores the same function.
template <bool WithAlpha>
constinit std::atomic<TexelDecoder> gDecoder{&PickAndDecode<WithAlpha>};

template <bool WithAlpha>
void PickAndDecode(BlockBytes<8> bytes, BlockTexelValues<4, 4>& texels) noexcept {
    const TexelDecoder picked = detail::CpuRunsAvx2Texels() ? &detail::DecodeBC1TexelsAvx2<WithAlpha>
                                                            : &detail::DecodeBC1TexelsBaseline<WithAlpha>;
    gDecoder<WithAlpha>.store(picked, std::memory_order_relaxed);
    picked(bytes, texels);
}

}  // namespace

template <bool WithAlpha>
void DecodeBC1Texels(BlockBytes<8> bytes, BlockTexelValues<4, 4>& texels) noexcept {
    gDecoder<WithAlpha>.load(std::memory_order_relaxed)(bytes, texels);
}

template void DecodeBC1Texels<false>(BlockBytes<8>, BlockTexelValues<4, 4>&) noexcept;
template void DecodeBC1Texels<true>(BlockBytes<8>, BlockTexelValues<4, 4>&) noexcept;

}  // namespace Tolk
