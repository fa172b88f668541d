#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// Table-driven conversions between binary16 and binary32 bit patterns, built
// at compile time. Half to single is exact; single to half truncates the
// mantissa toward zero.
namespace Tolk {

// float bits = mantissa[offset[h >> 10] + (h & 0x3FF)] + exponent[h >> 10].
struct HalfToFloatTables {
    std::array<std::uint32_t, 2048> mantissa{};
    std::array<std::uint32_t, 64> exponent{};
    std::array<std::uint16_t, 64> offset{};

    constexpr std::uint32_t ToFloatBits(std::uint16_t half) const noexcept {
        const unsigned top = half >> 10;
        return mantissa[offset[top] + (half & 0x3FFu)] + exponent[top];
    }
};

// half bits = base[i] + ((bits & 0x7FFFFF) >> shift[i]), i = bits >> 23.
struct FloatToHalfTables {
    std::array<std::uint16_t, 512> base{};
    std::array<std::uint8_t, 512> shift{};

    constexpr std::uint16_t ToHalfBits(std::uint32_t bits) const noexcept {
        const std::uint32_t i = bits >> 23;
        return static_cast<std::uint16_t>(base[i] + ((bits & 0x7FFFFFu) >> shift[i]));
    }
};

namespace detail {

// A subnormal half mantissa as a normalised single with the half's bias
// folded in: the exponent table adds nothing for exponent 0.
constexpr std::uint32_t NormalisedSubnormal(std::uint32_t halfMantissa) noexcept {
    std::uint32_t mantissa = halfMantissa << 13;
    std::uint32_t exponent = 0;
    while ((mantissa & 0x00800000u) == 0) {
        exponent -= 0x00800000u;
        mantissa <<= 1;
    }
    return (mantissa & ~0x00800000u) | (exponent + 0x38800000u);
}

constexpr HalfToFloatTables MakeHalfToFloatTables() noexcept {
    HalfToFloatTables t;
    for (std::uint32_t i = 1; i < 1024; ++i) t.mantissa[i] = NormalisedSubnormal(i);
    // Normal halves: the mantissa moves up 13 bits, the bias difference 112 rides along.
    for (std::uint32_t i = 1024; i < 2048; ++i) t.mantissa[i] = 0x38000000u + ((i - 1024) << 13);
    for (std::uint32_t e = 1; e < 31; ++e) {
        t.exponent[e] = e << 23;
        t.exponent[e + 32] = 0x80000000u + (e << 23);
    }
    // Exponent 31 lands on 255: infinities and NaNs keep their mantissa.
    t.exponent[31] = 0x47800000u;
    t.exponent[32] = 0x80000000u;
    t.exponent[63] = 0xC7800000u;
    for (std::size_t e = 0; e < 64; ++e) t.offset[e] = (e == 0 || e == 32) ? 0 : 1024;
    return t;
}

struct HalfEntry {
    std::uint16_t base;
    std::uint8_t shift;
};

// The entry for a positive single of unbiased exponent e (128: infinity or NaN).
constexpr HalfEntry FloatToHalfEntry(int e) noexcept {
    if (e < -24) return {0, 24};
    if (e < -14) return {static_cast<std::uint16_t>(0x0400 >> (-e - 14)), static_cast<std::uint8_t>(-e - 1)};
    if (e <= 15) return {static_cast<std::uint16_t>((e + 15) << 10), 13};
    if (e < 128) return {0x7C00, 24};
    return {0x7C00, 13};
}

constexpr FloatToHalfTables MakeFloatToHalfTables() noexcept {
    FloatToHalfTables t;
    for (std::size_t i = 0; i < 256; ++i) {
        const HalfEntry entry = FloatToHalfEntry(static_cast<int>(i) - 127);
        t.base[i] = entry.base;
        t.base[i | 0x100] = static_cast<std::uint16_t>(entry.base | 0x8000);
        t.shift[i] = entry.shift;
        t.shift[i | 0x100] = entry.shift;
    }
    return t;
}

}  // namespace detail

inline constexpr HalfToFloatTables kHalfToFloatTables = detail::MakeHalfToFloatTables();
inline constexpr FloatToHalfTables kFloatToHalfTables = detail::MakeFloatToHalfTables();

// The single equal to a half; subnormals, both zeros, infinities and NaN payloads carry over.
constexpr float HalfToFloat(std::uint16_t half) noexcept {
    return std::bit_cast<float>(kHalfToFloatTables.ToFloatBits(half));
}

// The half of a single, mantissa truncated toward zero: below 2^-24 a signed
// zero, from 65536 on an infinity; a NaN keeps the top 10 bits of its payload.
constexpr std::uint16_t FloatToHalf(float value) noexcept {
    return kFloatToHalfTables.ToHalfBits(std::bit_cast<std::uint32_t>(value));
}

}  // namespace Tolk
