#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>

// Four-lane vectors for the BPTC palettes (GCC vector extensions: element-wise
// operators, compiled to SSE2 on x86-64).
namespace Tolk::bptc {

typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef double Double2 __attribute__((vector_size(16)));

inline Int4 Truncate(Float4 v) noexcept { return __builtin_convertvector(v, Int4); }
inline Float4 ToFloat(Int4 v) noexcept { return __builtin_convertvector(v, Float4); }
inline Int4 Bits(Float4 v) noexcept { return std::bit_cast<Int4>(v); }
inline Float4 FromBits(Int4 v) noexcept { return std::bit_cast<Float4>(v); }

// The low and high lanes widened to doubles (one cvtps2pd each; the generic
// conversion of a two-lane half goes through scalars).
inline Double2 LowToDouble(Float4 v) noexcept { return _mm_cvtps_pd(v); }
inline Double2 HighToDouble(Float4 v) noexcept { return _mm_cvtps_pd(_mm_movehl_ps(v, v)); }

// ((64 - w) * a + w * b + 32) >> 6 lane by lane, for integer-valued lanes
// whose weighted sum stays below 2^24 in magnitude, so that the float
// arithmetic is exact; the shift rounds toward minus infinity.
inline Int4 InterpolateLanes(Float4 a, Float4 b, Float4 w) noexcept {
    return Truncate(a * (64.0f - w) + b * w + 32.0f) >> 6;
}

// The single equal to each lane's half of sign 0 and magnitude bits below
// 0x7C00: exact, as the half-to-float tables give it. A normal half is its
// bits moved up with the exponent rebiased by 127 - 15; a subnormal one,
// m * 2^-24, goes through an integer-to-float conversion, never through a
// subnormal single. The larger of the two is the right one: m * 2^-24 never
// exceeds a normal half's value, and the normal form is cleared to +0 below 0x400.
inline Float4 FiniteHalfMagnitudeToFloat(Int4 magnitude) noexcept {
    const Int4 normal = ((magnitude << 13) + 0x38000000) & (magnitude >= 0x400);
    const Float4 subnormal = ToFloat(magnitude) * Float4{0x1p-24f, 0x1p-24f, 0x1p-24f, 0x1p-24f};
    return _mm_max_ps(FromBits(normal), subnormal);
}

// As FiniteHalfMagnitudeToFloat, with 0x7C00 read as infinity.
inline Float4 HalfMagnitudeToFloat(Int4 magnitude) noexcept {
    const Int4 isInfinite = magnitude >= 0x7C00;
    return FromBits((Bits(FiniteHalfMagnitudeToFloat(magnitude)) & ~isInfinite) | (0x7F800000 & isInfinite));
}

}  // namespace Tolk::bptc
