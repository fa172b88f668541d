#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <limits>

// Conversions between doubles and stored numbers. Every result for NaN and
// out-of-range input comes from an explicit check or from an instruction
// whose result for it is defined, never from an undefined cast.
namespace Tolk {

namespace detail {

// |value|, NaN staying NaN; the builtin is also a constant expression.
constexpr double Magnitude(double value) noexcept { return __builtin_fabs(value); }

}  // namespace detail

// Truncation toward zero; NaN and values whose truncation lies outside the
// 32-bit range give the hardware's out-of-range result, -2^31. Of the values
// at or beyond 2^31 in magnitude only those down to -2^31 - 1 (exclusive)
// truncate into range, and they truncate to -2^31 as well.
constexpr std::int32_t TruncateToInt32(double value) noexcept {
    if (detail::Magnitude(value) < 2147483648.0) [[likely]]
        return static_cast<std::int32_t>(value);
    return std::numeric_limits<std::int32_t>::min();
}

// Truncation toward zero; NaN and values outside the 64-bit range give -2^63
// (the one value of magnitude 2^63 inside it is -2^63 itself).
constexpr std::int64_t TruncateToInt64(double value) noexcept {
    if (detail::Magnitude(value) < 9223372036854775808.0) [[likely]]
        return static_cast<std::int64_t>(value);
    return std::numeric_limits<std::int64_t>::min();
}

// The bits Pack stores for two doubles in unsigned 64-bit fields: from 2^63
// up to below 2^64 the unsigned truncation; anything else the bits of
// TruncateToInt64 (-1.0 stores 2^64 - 1, NaN and values out of range 2^63).
inline __m128i TruncateToUint64Bits(__m128d values) noexcept {
    // Lanes from 2^63 up (never NaN) move down by 2^63, exactly while below
    // 2^64, and take the top bit back after the truncation; from 2^64 up
    // they stay out of range, whose result has that bit alone.
    const __m128d twoTo63 = _mm_set1_pd(0x1p63);
    const __m128d high = _mm_cmpge_pd(values, twoTo63);
    const __m128d lowered = _mm_sub_pd(values, _mm_and_pd(high, twoTo63));
    // cvttsd2si gives -2^63 for NaN and values out of range, as TruncateToInt64.
    const __m128i truncated =
        _mm_set_epi64x(_mm_cvttsd_si64(_mm_unpackhi_pd(lowered, lowered)), _mm_cvttsd_si64(lowered));
    return _mm_or_si128(truncated, _mm_slli_epi64(_mm_castpd_si128(high), 63));
}

// The doubles nearest to two unsigned 64-bit numbers (ties to even), as
// static_cast gives them.
inline __m128d Uint64sToDoubles(__m128i values) noexcept {
    // 2^52 + the low 32 bits and 2^84 + the high 32 bits x 2^32 are exact;
    // so is their difference less 2^84 + 2^52, and the sum rounds once.
    const __m128i low = _mm_or_si128(_mm_and_si128(values, _mm_set1_epi64x(0xFFFFFFFF)), _mm_castpd_si128(_mm_set1_pd(0x1p52)));
    const __m128i high = _mm_or_si128(_mm_srli_epi64(values, 32), _mm_castpd_si128(_mm_set1_pd(0x1p84)));
    return _mm_add_pd(_mm_sub_pd(_mm_castsi128_pd(high), _mm_set1_pd(0x1p84 + 0x1p52)), _mm_castsi128_pd(low));
}

// Nearest single, ties to even; magnitudes that round beyond the single range
// become infinities; NaN stays NaN.
constexpr float RoundToSingle(double value) noexcept {
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (detail::Magnitude(value) <= kLargest) [[likely]]
        return static_cast<float>(value);
    // Halfway between the largest single and 2^128: a tie rounds to the even
    // neighbour, which is infinity.
    constexpr double kOverflow = kLargest + 0x1p103;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (value >= kOverflow) return kInfinity;
    if (value <= -kOverflow) return -kInfinity;
    if (value > kLargest) return std::numeric_limits<float>::max();
    if (value < -kLargest) return std::numeric_limits<float>::lowest();
    return static_cast<float>(value);  // NaN
}

}  // namespace Tolk
