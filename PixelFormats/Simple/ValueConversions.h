#pragma once

#include <cstdint>
#include <limits>

// Double-to-stored conversions of Pack. Every result for NaN and out-of-range
// input comes from an explicit check, never from an undefined cast.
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
