#pragma once

#include <emmintrin.h>
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/PixelRecords.h"
#include "PixelFormats/Simple/FieldKinds.h"

// The shared-exponent colour of RGB9E5 (OpenGL RGB9_E5, Vulkan
// E5B9G9R9_UFLOAT_PACK32, DXGI R9G9B9E5_SHAREDEXP): three unsigned 9-bit
// mantissas and one 5-bit exponent E for all three, each channel worth
// mantissa x 2^(E - 24).
namespace Tolk {

struct SharedExponentCode {
    unsigned exponent = 0;
    unsigned red = 0;
    unsigned green = 0;
    unsigned blue = 0;
};

namespace detail {

// 2^e for the exponents of normal doubles.
constexpr double PowerOfTwo(int e) noexcept {
    return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + e) << 52);
}

// Two lanes of `bits`. In code for AVX, GCC builds a 128-bit constant of two
// equal lanes from a general register in three instructions; the low half
// of a 256-bit one is an operand in memory.
[[gnu::target("avx")]] inline __m128i RepeatedWithAvx(std::int64_t bits) noexcept {
    return _mm256_castsi256_si128(_mm256_set1_epi64x(bits));
}

}  // namespace detail

inline constexpr double kLargestSharedExponentValue = 65408.0;  // 511 x 2^7

// The published encoding: channels clamped to 0..65408 (NaN counts as 0),
// the exponent chosen for the largest, mantissas rounded half up; a largest
// mantissa that rounds to 512 moves to the next exponent.
inline SharedExponentCode EncodeSharedExponent(double red, double green, double blue) noexcept {
    // maxpd keeps its second operand unless the first is greater, so NaN and
    // -0.0 clamp to +0.0 as the rule has them. The second lane of the blue
    // pair, unused for mantissas, holds the floor of the exponent: 2^-16.
    const __m128d highest = _mm_set1_pd(kLargestSharedExponentValue);
    const __m128d redGreen = _mm_min_pd(_mm_max_pd(_mm_set_pd(green, red), _mm_setzero_pd()), highest);
    const __m128d blueFloor = _mm_min_pd(_mm_max_pd(_mm_set1_pd(blue), _mm_set_pd(0x1p-16, 0.0)), highest);
    const __m128d pairs = _mm_max_pd(redGreen, blueFloor);
    const __m128d largest = _mm_max_pd(pairs, _mm_shuffle_pd(pairs, pairs, 1));
    // E = max(-16, floor(log2 largest)) + 16 for the largest rounded to 9
    // bits half up: adding half a unit of the ninth bit carries into the
    // exponent field exactly when the largest mantissa would round to 512.
    // The scale 2^(24 - E) is 2^8 / 2^(E - 16), its exponent field that of
    // 2^(2 x 1023 + 8) less the rounded largest's.
    const __m128i roundedBits = _mm_add_epi64(_mm_castpd_si128(largest), _mm_set1_epi64x(std::int64_t{1} << 43));
    const __m128i exponentBits = _mm_and_si128(roundedBits, _mm_set1_epi64x(0x7FF0000000000000));
    const __m128d scale = _mm_castsi128_pd(_mm_sub_epi64(_mm_set1_epi64x(std::int64_t{2 * 1023 + 8} << 52), exponentBits));
    // Mantissas below 512.5 after scaling, so the truncation is in range.
    const __m128d half = _mm_set1_pd(0.5);
    const __m128i redGreenCodes = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(redGreen, scale), half));
    const __m128i blueCode = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(blueFloor, scale), half));
    const auto exponent = static_cast<unsigned>((_mm_cvtsi128_si64(exponentBits) >> 52) - (1023 - 16));
    return {exponent, static_cast<unsigned>(_mm_cvtsi128_si32(redGreenCodes)),
            static_cast<unsigned>(_mm_cvtsi128_si32(_mm_shuffle_epi32(redGreenCodes, 1))),
            static_cast<unsigned>(_mm_cvtsi128_si32(blueCode))};
}

// EncodeSharedExponent of rgbx[0..2], packed into a word with the fields at
// the given bit offsets; rgbx[3] is read and ignored. Only for processors
// with AVX2 and FMA. The same chain as the portable encoder on four lanes
// at once: the fourth lane carries the exponent's floor, and the packing
// stays in the vector unit up to the last move.
template <unsigned RedOffset, unsigned GreenOffset, unsigned BlueOffset, unsigned ExponentOffset>
    requires(ExponentOffset <= 27)
[[gnu::target("avx2,fma")]] inline std::uint32_t PackSharedExponentWithAvx2(const double* rgbx) noexcept {
    // maxpd keeps its second operand unless the first is greater (NaN and
    // -0.0 become +0.0); the fourth lane ends as 2^-16 whatever it held.
    const __m256d floor = _mm256_setr_pd(0.0, 0.0, 0.0, 0x1p-16);
    const __m256d ceiling = _mm256_setr_pd(kLargestSharedExponentValue, kLargestSharedExponentValue, kLargestSharedExponentValue, 0x1p-16);
    const __m256d clamped = _mm256_min_pd(_mm256_max_pd(_mm256_loadu_pd(rgbx), floor), ceiling);
    const __m128d pairs = _mm_max_pd(_mm256_castpd256_pd128(clamped), _mm256_extractf128_pd(clamped, 1));
    const __m128d largest = _mm_max_pd(pairs, _mm_permute_pd(pairs, 1));
    // As in EncodeSharedExponent: the exponent of the largest rounded to 9
    // bits half up, and the scale 2^(24 - E) from it, in both lanes.
    const __m128i roundedBits = _mm_add_epi64(_mm_castpd_si128(largest), detail::RepeatedWithAvx(std::int64_t{1} << 43));
    const __m128i exponentBits = _mm_and_si128(roundedBits, detail::RepeatedWithAvx(0x7FF0000000000000));
    const __m128d scale = _mm_castsi128_pd(_mm_sub_epi64(detail::RepeatedWithAvx(std::int64_t{2 * 1023 + 8} << 52), exponentBits));
    // One rounding of v x scale + 0.5 gives the portable encoder's two: the
    // product is exact unless it underflows, and then both sums are 0.5.
    const __m128i mantissas = _mm256_cvttpd_epi32(_mm256_fmadd_pd(clamped, _mm256_set_m128d(scale, scale), _mm256_set1_pd(0.5)));
    // Mantissas below 512 and E below 32 keep their fields apart, so they
    // combine by OR; the fourth lane shifts out whole.
    const __m128i fields = _mm_sllv_epi32(mantissas, _mm_setr_epi32(RedOffset, GreenOffset, BlueOffset, 32));
    const __m128i exponent =
        _mm_srli_epi64(_mm_sub_epi64(exponentBits, detail::RepeatedWithAvx(std::int64_t{1023 - 16} << 52)), 52 - ExponentOffset);
    const __m128i halves = _mm_or_si128(_mm_or_si128(fields, exponent), _mm_unpackhi_epi64(fields, fields));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(halves, _mm_srli_epi64(halves, 32))));
}

// The layout of a 4-byte shared-exponent pixel with its fields at the given
// bit offsets. Every bit of the pixel is written by Pack.
template <unsigned RedOffset, unsigned GreenOffset, unsigned BlueOffset, unsigned ExponentOffset>
struct SharedExponentLayout {
    static constexpr std::size_t kBytes = 4;
    static constexpr std::size_t kPeriodBytes = 4;
    static constexpr std::uint64_t kChannelMask = 0xE;
    static constexpr std::uint64_t kFloatChannelMask = 0xE;
    static constexpr std::array<std::uint64_t, kChannelCount> kChannels = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    static constexpr std::array<double, kChannelCount> kMinValues = {0, -65504.0, -65504.0, -65504.0, 0, 0, 0, 0, 0};
    static constexpr std::array<double, kChannelCount> kMaxValues = {0, 65504.0, 65504.0, 65504.0, 0, 0, 0, 0, 0};
    static constexpr std::array<std::uint8_t, kBytes> kPackedBits = {0xFF, 0xFF, 0xFF, 0xFF};

    static void Unpack(PixelValue& value, const std::uint8_t* pixel) noexcept {
        const SharedExponentCode code = Decode(pixel);
        const double scale = detail::PowerOfTwo(static_cast<int>(code.exponent) - 24);
        value.values[1] = code.red * scale;
        value.values[2] = code.green * scale;
        value.values[3] = code.blue * scale;
    }

    // Unpack in 256-bit vectors, the same doubles (each product is exact):
    // each lane's mantissa moved to the top and back down, the fourth lane
    // shifted out to +0.0 for the entry after blue, which stays zero anyway.
    // Only for processors with AVX2.
    static constexpr bool kUnpacksWide = true;
    [[gnu::target("avx2")]] static void UnpackWide(PixelValue& value, const std::uint8_t* pixel) noexcept {
        const auto word = static_cast<std::uint32_t>(LoadLittleEndian<4>(pixel));
        constexpr int kTop = 32 - 9;
        const __m128i toTop = _mm_setr_epi32(kTop - RedOffset, kTop - GreenOffset, kTop - BlueOffset, 32);
        const __m128i mantissas = _mm_srli_epi32(_mm_sllv_epi32(_mm_set1_epi32(static_cast<int>(word)), toTop), kTop);
        const __m256d scale = _mm256_set1_pd(detail::PowerOfTwo(static_cast<int>((word >> ExponentOffset) & 0x1Fu) - 24));
        _mm256_storeu_pd(&value.values[1], _mm256_mul_pd(_mm256_cvtepi32_pd(mantissas), scale));
    }

    static void Pack(std::uint8_t* pixel, const PixelValue& value) noexcept {
        const SharedExponentCode code = EncodeSharedExponent(value.values[1], value.values[2], value.values[3]);
        const std::uint32_t word = code.exponent << ExponentOffset | code.red << RedOffset | code.green << GreenOffset |
                                   code.blue << BlueOffset;
        BitField<0, 32>::Store(pixel, word);
    }

    static constexpr bool kPacksWithAvx2 = true;

    // Pack's bits, through PackSharedExponentWithAvx2; only for processors with AVX2 and FMA.
    [[gnu::target("avx2,fma")]] static void PackWithAvx2(std::uint8_t* pixel, const PixelValue& value) noexcept {
        BitField<0, 32>::Store(pixel, PackSharedExponentWithAvx2<RedOffset, GreenOffset, BlueOffset, ExponentOffset>(&value.values[1]));
    }

    // Per channel the smallest and largest decoded value, each on its own:
    // the exponent that comes with one channel's extreme belongs to it
    // alone. mantissa << exponent orders as the value does and converts to
    // it exactly.
    class Extremes {
    public:
        explicit Extremes(const std::uint8_t* seed) noexcept : m_min(KeysOf(seed)), m_max(m_min) {}

        void Visit(const std::uint8_t* first, std::uint64_t count, std::uint64_t /*firstX*/) noexcept {
            for (; count != 0; --count, first += kBytes) {
                const std::array<std::uint64_t, 3> keys = KeysOf(first);
                for (std::size_t c = 0; c < 3; ++c) {
                    if (keys[c] < m_min[c]) m_min[c] = keys[c];
                    if (m_max[c] < keys[c]) m_max[c] = keys[c];
                }
            }
        }

        void StoreInto(ChannelStats& stats) const noexcept {
            for (std::size_t c = 0; c < 3; ++c) {
                stats.min[c + 1] = static_cast<double>(m_min[c]) * detail::PowerOfTwo(-24);
                stats.max[c + 1] = static_cast<double>(m_max[c]) * detail::PowerOfTwo(-24);
            }
        }

    private:
        static std::array<std::uint64_t, 3> KeysOf(const std::uint8_t* pixel) noexcept {
            const SharedExponentCode code = Decode(pixel);
            return {std::uint64_t{code.red} << code.exponent, std::uint64_t{code.green} << code.exponent,
                    std::uint64_t{code.blue} << code.exponent};
        }

        std::array<std::uint64_t, 3> m_min;
        std::array<std::uint64_t, 3> m_max;
    };

private:
    // One load of the whole pixel, not one per field.
    static SharedExponentCode Decode(const std::uint8_t* pixel) noexcept {
        const auto word = static_cast<std::uint32_t>(LoadLittleEndian<4>(pixel));
        return {(word >> ExponentOffset) & 0x1Fu, (word >> RedOffset) & 0x1FFu, (word >> GreenOffset) & 0x1FFu,
                (word >> BlueOffset) & 0x1FFu};
    }
};

}  // namespace Tolk
