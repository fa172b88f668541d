#pragma once

#include <cstdint>
#include <limits>

// Double-to-stored conversions of Pack. Every result for NaN and out-of-range
// input comes from an explicit check, never from an undefined cast.
namespace Tolk {

// Truncation toward zero; NaN and values whose truncation lies outside the
// 32-bit range give the hardware's out-of-range result, -2^31.
constexpr std::int32_t TruncateToInt32(double value) noexcept {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Truncation toward zero; NaN and values outside the 64-bit range give -2^63.
constexpr std::int64_t TruncateToInt64(double value) noexcept {
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Nearest single, ties to even; magnitudes that round beyond the single range
// become infinities; NaN stays NaN.
constexpr float RoundToSingle(double value) noexcept {
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Halfway between the largest single and 2^128: a tie rounds to the even
    // neighbour, which is infinity.
    constexpr double kOverflow = kLargest + 0x1p103;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (value >= kOverflow) return kInfinity;
    if (value <= -kOverflow) return -kInfinity;
    if (value > kLargest) return std::numeric_limits<float>::max();
    if (value < -kLargest) return std::numeric_limits<float>::lowest();
    return static_cast<float>(value);
}

}  // namespace Tolk
