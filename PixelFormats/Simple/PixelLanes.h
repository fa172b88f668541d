#pragma once

#include <emmintrin.h>
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "PixelFormats/Simple/FieldKinds.h"

// The channels of a pixel whose fields are whole words of one kind, turned
// into doubles together: up to four lanes (GCC vector extensions over SSE2),
// exactly the values the fields convert to one by one, and back.
namespace Tolk::lanes {

typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef std::uint32_t UInt4 __attribute__((vector_size(16)));
typedef float Float4 __attribute__((vector_size(16)));
typedef double Double2 __attribute__((vector_size(16)));

// Lanes 0 and 1, then 2 and 3.
struct Doubles4 {
    Double2 low;
    Double2 high;

    double operator[](std::size_t lane) const noexcept { return lane < 2 ? low[lane] : high[lane - 2]; }
};

inline Doubles4 ToDoubles(Int4 v) noexcept {
    const __m128i bits = std::bit_cast<__m128i>(v);
    return {_mm_cvtepi32_pd(bits), _mm_cvtepi32_pd(_mm_shuffle_epi32(bits, 0xEE))};
}

inline Doubles4 ToDoubles(Float4 v) noexcept { return {_mm_cvtps_pd(v), _mm_cvtps_pd(_mm_movehl_ps(v, v))}; }

// The singles equal to four binary16 patterns (one in the low half of each
// lane), as the half-to-float tables give them. A normal half is its bits
// moved up with the exponent rebiased; a subnormal one, m x 2^-24, comes
// from an integer conversion, and the larger of the two forms is the right
// one; infinities and NaNs keep their payload.
inline Float4 HalvesToFloats(Int4 halves) noexcept {
    const Int4 sign = (halves & 0x8000) << 16;
    const Int4 magnitude = halves & 0x7FFF;
    const Int4 normal = ((magnitude << 13) + 0x38000000) & (magnitude >= 0x400);
    const Float4 subnormal = __builtin_convertvector(magnitude, Float4) * Float4{0x1p-24f, 0x1p-24f, 0x1p-24f, 0x1p-24f};
    const Int4 finite = std::bit_cast<Int4>(_mm_max_ps(std::bit_cast<Float4>(normal), subnormal));
    const Int4 special = 0x7F800000 | ((magnitude & 0x3FF) << 13);
    const Int4 isSpecial = magnitude >= 0x7C00;
    return std::bit_cast<Float4>(sign | (special & isSpecial) | (finite & ~isSpecial));
}

// The singles of the four binary16 patterns of a 64-bit word (the first in
// its low bits), by the processor's conversion: what HalvesToFloats gives,
// except that a signalling NaN comes quiet, as widening to double makes it
// anyway. Only for processors with F16C.
[[gnu::target("f16c")]] inline Float4 PackedHalvesToFloats(std::uint64_t halves) noexcept {
    return _mm_cvtph_ps(_mm_cvtsi64_si128(static_cast<long long>(halves)));
}

// Each double rounded to the nearest single, as RoundToSingle: beyond the
// single range the processor's rounding gives the same infinities and
// largest singles, and a NaN stays a NaN. (One 256-bit conversion would cost
// the caller a realigned stack and a vzeroupper.)
inline Float4 RoundToSingles(const Doubles4& values) noexcept {
    return _mm_movelh_ps(_mm_cvtpd_ps(values.low), _mm_cvtpd_ps(values.high));
}

// The four binary16 patterns of four singles (the first in the low bits) as
// FloatsToHalves gives them, by the processor's conversion toward zero, for
// singles below 65536 in magnitude, infinities and NaNs. A NaN keeps its top
// 10 payload bits, its quiet bit among them for every single that came from a
// double. Only for processors with F16C.
[[gnu::target("f16c")]] inline std::uint64_t TruncateToPackedHalves(Float4 singles) noexcept {
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_cvtps_ph(singles, _MM_FROUND_TO_ZERO)));
}

// TruncateToPackedHalves of any singles: the conversion would keep
// magnitudes from 65536 up at the largest finite half, so they become
// infinities of their sign first.
[[gnu::target("f16c")]] inline std::uint64_t SinglesToPackedHalves(Float4 singles) noexcept {
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 beyondHalves = _mm_cmpge_ps(_mm_andnot_ps(sign, singles), _mm_set1_ps(65536.0f));
    const __m128 infinities = _mm_or_ps(_mm_and_ps(singles, sign), _mm_set1_ps(std::numeric_limits<float>::infinity()));
    return TruncateToPackedHalves(_mm_blendv_ps(singles, infinities, beyondHalves));
}

// SinglesToPackedHalves with every single below zero made +0 first (the
// maximum keeps a NaN, whatever its sign), so the halves' magnitudes are what
// the small floats keep.
[[gnu::target("f16c")]] inline std::uint64_t SinglesToPackedHalvesAboveZero(Float4 singles) noexcept {
    const __m128 aboveZero = _mm_max_ps(_mm_setzero_ps(), singles);
    const __m128 beyondHalves = _mm_cmpge_ps(aboveZero, _mm_set1_ps(65536.0f));
    return TruncateToPackedHalves(_mm_blendv_ps(aboveZero, _mm_set1_ps(std::numeric_limits<float>::infinity()), beyondHalves));
}

// Four binary16 patterns (in the low half of each lane) of four singles, as
// the float-to-half tables give them: the mantissa truncated, magnitudes
// below 2^-14 scaled exactly to subnormal mantissas (below 2^-24 they
// truncate to 0), from 65536 up infinity, a NaN its top 10 payload bits.
inline Int4 FloatsToHalves(Float4 singles) noexcept {
    const Int4 bits = std::bit_cast<Int4>(singles);
    const Int4 sign = std::bit_cast<Int4>(std::bit_cast<UInt4>(bits & std::numeric_limits<std::int32_t>::min()) >> 16);
    const Int4 magnitude = bits & 0x7FFFFFFF;
    const Float4 absolute = std::bit_cast<Float4>(magnitude);
    const Int4 subnormal = std::bit_cast<Int4>(_mm_cvttps_epi32(absolute * Float4{0x1p24f, 0x1p24f, 0x1p24f, 0x1p24f}));
    const Int4 normal = (magnitude >> 13) - 0x1C000;
    const Int4 special = 0x7C00 + ((magnitude & 0x7FFFFF) >> 13);  // infinity for 0x7F800000
    const Int4 isSubnormal = magnitude < 0x38800000;
    const Int4 isNormal = ~isSubnormal & (magnitude < 0x47800000);
    const Int4 isSpecial = magnitude >= 0x7F800000;
    const Int4 isInfinite = ~isSubnormal & ~isNormal & ~isSpecial;
    return sign | (subnormal & isSubnormal) | (normal & isNormal) | (special & isSpecial) | (0x7C00 & isInfinite);
}

// The halves of four doubles, each first rounded to the nearest single
// (beyond the single range an infinity, as the scalar rule).
inline Int4 DoublesToHalves(const Doubles4& values) noexcept { return FloatsToHalves(RoundToSingles(values)); }

// Each double truncated toward zero to 32 bits, as TruncateToInt32: the
// processor's result for NaN and out-of-range values is -2^31, the rule's.
inline Int4 TruncateToInt32s(const Doubles4& values) noexcept {
    return std::bit_cast<Int4>(_mm_unpacklo_epi64(_mm_cvttpd_epi32(values.low), _mm_cvttpd_epi32(values.high)));
}

// The low 8 bits of each lane, packed into 32 bits.
inline std::uint64_t LowBytes(Int4 lanes) noexcept {
    const __m128i low = _mm_and_si128(std::bit_cast<__m128i>(lanes), _mm_set1_epi32(0xFF));
    const __m128i words = _mm_packs_epi32(low, _mm_setzero_si128());
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, _mm_setzero_si128())));
}

// The low 16 bits of each lane, packed into 64 bits: sign-extended from bit
// 15 first, so the saturating pack keeps them as they are.
inline std::uint64_t LowWords(Int4 lanes) noexcept {
    const __m128i low = _mm_srai_epi32(_mm_slli_epi32(std::bit_cast<__m128i>(lanes), 16), 16);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packs_epi32(low, _mm_setzero_si128())));
}

// The lanes of a pixel of Bytes bytes whose fields are of Order; `kConverts`
// only for the kinds and sizes below. ConvertWide, where a kind has it, gives
// Convert's doubles in one 256-bit vector, for processors with AVX2 only.
template <class Order, std::size_t Bytes>
struct PixelLanes {
    static constexpr bool kConverts = false;
    static constexpr bool kPacks = false;
};

template <std::size_t Bytes>
    requires(Bytes <= 4)
struct PixelLanes<IntegerOrder<std::uint8_t>, Bytes> {
    static constexpr bool kConverts = true;
    static constexpr bool kPacks = true;
    // Each field keeps the low 8 bits of its 32-bit truncation.
    static std::uint64_t Pack(const Doubles4& values) noexcept { return LowBytes(TruncateToInt32s(values)); }
    static Doubles4 Convert(const std::uint8_t* pixel) noexcept {
        const __m128i zero = _mm_setzero_si128();
        const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(LoadLittleEndian<Bytes>(pixel)));
        return ToDoubles(std::bit_cast<Int4>(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero)));
    }
    [[gnu::target("avx2")]] static __m256d ConvertWide(const std::uint8_t* pixel) noexcept {
        return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(LoadLittleEndian<Bytes>(pixel)))));
    }
};

template <std::size_t Bytes>
    requires(Bytes <= 4)
struct PixelLanes<IntegerOrder<std::int8_t>, Bytes> {
    static constexpr bool kConverts = true;
    static constexpr bool kPacks = true;
    static std::uint64_t Pack(const Doubles4& values) noexcept { return LowBytes(TruncateToInt32s(values)); }
    // Each byte lands in the top of its lane; the arithmetic shift extends its sign.
    static Doubles4 Convert(const std::uint8_t* pixel) noexcept {
        const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(LoadLittleEndian<Bytes>(pixel)));
        const __m128i spread = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, bytes), _mm_unpacklo_epi8(bytes, bytes));
        return ToDoubles(std::bit_cast<Int4>(_mm_srai_epi32(spread, 24)));
    }
    [[gnu::target("avx2")]] static __m256d ConvertWide(const std::uint8_t* pixel) noexcept {
        return _mm256_cvtepi32_pd(_mm_cvtepi8_epi32(_mm_cvtsi32_si128(static_cast<int>(LoadLittleEndian<Bytes>(pixel)))));
    }
};

template <std::size_t Bytes>
    requires(Bytes <= 8)
struct PixelLanes<IntegerOrder<std::uint16_t>, Bytes> {
    static constexpr bool kConverts = true;
    static constexpr bool kPacks = true;
    // Each field keeps the low 16 bits of its 32-bit truncation.
    static std::uint64_t Pack(const Doubles4& values) noexcept { return LowWords(TruncateToInt32s(values)); }
    static Doubles4 Convert(const std::uint8_t* pixel) noexcept {
        const __m128i words = _mm_cvtsi64_si128(static_cast<long long>(LoadLittleEndian<Bytes>(pixel)));
        return ToDoubles(std::bit_cast<Int4>(_mm_unpacklo_epi16(words, _mm_setzero_si128())));
    }
    [[gnu::target("avx2")]] static __m256d ConvertWide(const std::uint8_t* pixel) noexcept {
        return _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(_mm_cvtsi64_si128(static_cast<long long>(LoadLittleEndian<Bytes>(pixel)))));
    }
};

template <std::size_t Bytes>
    requires(Bytes <= 8)
struct PixelLanes<IntegerOrder<std::int16_t>, Bytes> {
    static constexpr bool kConverts = true;
    static constexpr bool kPacks = true;
    static std::uint64_t Pack(const Doubles4& values) noexcept { return LowWords(TruncateToInt32s(values)); }
    static Doubles4 Convert(const std::uint8_t* pixel) noexcept {
        const __m128i words = _mm_cvtsi64_si128(static_cast<long long>(LoadLittleEndian<Bytes>(pixel)));
        return ToDoubles(std::bit_cast<Int4>(_mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16)));
    }
    [[gnu::target("avx2")]] static __m256d ConvertWide(const std::uint8_t* pixel) noexcept {
        return _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_cvtsi64_si128(static_cast<long long>(LoadLittleEndian<Bytes>(pixel)))));
    }
};

template <std::size_t Bytes>
    requires(Bytes <= 8)
struct PixelLanes<HalfOrder, Bytes> {
    static constexpr bool kConverts = true;
    static constexpr bool kPacks = true;
    static Doubles4 Convert(const std::uint8_t* pixel) noexcept {
        const __m128i words = _mm_cvtsi64_si128(static_cast<long long>(LoadLittleEndian<Bytes>(pixel)));
        return ToDoubles(HalvesToFloats(std::bit_cast<Int4>(_mm_unpacklo_epi16(words, _mm_setzero_si128()))));
    }
    // The four halves of four doubles, each first rounded to the nearest
    // single (beyond the single range an infinity, as the scalar rule).
    static std::uint64_t Pack(const Doubles4& values) noexcept { return LowWords(DoublesToHalves(values)); }
};

template <std::size_t Bytes>
    requires(Bytes == 8 || Bytes == 16)
struct PixelLanes<FloatOrder<float>, Bytes> {
    static constexpr bool kConverts = true;
    static constexpr bool kPacks = false;
    static Doubles4 Convert(const std::uint8_t* pixel) noexcept {
        Float4 singles{};
        std::memcpy(&singles, pixel, Bytes);
        return ToDoubles(singles);
    }
    [[gnu::target("avx2")]] static __m256d ConvertWide(const std::uint8_t* pixel) noexcept
        requires(Bytes == 16)
    {
        return _mm256_cvtps_pd(_mm_loadu_ps(reinterpret_cast<const float*>(pixel)));
    }
    static void Store(std::uint8_t* pixel, const Doubles4& values) noexcept {
        const Float4 singles = RoundToSingles(values);
        std::memcpy(pixel, &singles, Bytes);
    }
};

// Unsigned 64-bit fields, two to a vector: nearest doubles, and back by
// Pack's rule (TruncateToUint64Bits).
template <std::size_t Bytes>
    requires(Bytes == 16 || Bytes == 24 || Bytes == 32)
struct PixelLanes<IntegerOrder<std::uint64_t>, Bytes> {
    static constexpr bool kConverts = true;
    static constexpr bool kPacks = false;
    static Doubles4 Convert(const std::uint8_t* pixel) noexcept {
        __m128i high = _mm_setzero_si128();
        std::memcpy(&high, pixel + 16, Bytes - 16);
        return {Uint64sToDoubles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel))), Uint64sToDoubles(high)};
    }
    // Uint64sToDoubles over all four lanes at once. The exponents of 2^52
    // and 2^84 fill the high halves of their lanes and nothing else, so a
    // blend of those halves puts them in.
    [[gnu::target("avx2")]] static __m256d ConvertWide(const std::uint8_t* pixel) noexcept
        requires(Bytes >= 24)
    {
        __m256i values;
        if constexpr (Bytes == 32) {
            values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixel));
        } else {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
            values = _mm256_inserti128_si256(_mm256_castsi128_si256(low), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixel + 16)), 1);
        }
        constexpr int kHighHalves = 0xAA;
        const __m256i lowParts = _mm256_blend_epi32(values, _mm256_castpd_si256(_mm256_set1_pd(0x1p52)), kHighHalves);
        const __m256i highParts =
            _mm256_blend_epi32(_mm256_srli_epi64(values, 32), _mm256_castpd_si256(_mm256_set1_pd(0x1p84)), kHighHalves);
        return _mm256_add_pd(_mm256_sub_pd(_mm256_castsi256_pd(highParts), _mm256_set1_pd(0x1p84 + 0x1p52)),
                             _mm256_castsi256_pd(lowParts));
    }
    static void Store(std::uint8_t* pixel, const Doubles4& values) noexcept {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), TruncateToUint64Bits(values.low));
        const __m128i high = TruncateToUint64Bits(values.high);
        std::memcpy(pixel + 16, &high, Bytes - 16);
    }
    // Store's bits when every one of the first Bytes / 8 doubles at `values`
    // truncates into [0, 2^52), as nearly all do: then trunc(v) + 2^52 is
    // exact and its mantissa is the field. Stores nothing and returns false
    // otherwise (NaN and infinities included). Reads four doubles whatever
    // Bytes is. Only for processors with AVX.
    [[gnu::target("avx")]] static bool StoreSmallWithAvx(std::uint8_t* pixel, const double* values) noexcept {
        const __m256d twoTo52 = _mm256_set1_pd(0x1p52);
        const __m256d truncated = _mm256_round_pd(_mm256_loadu_pd(values), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        // Only sums in [2^52, 2^53) keep the sign and exponent of 2^52.
        const __m256i fields = _mm256_castpd_si256(_mm256_xor_pd(_mm256_add_pd(truncated, twoTo52), twoTo52));
        // The sign and exponent bits of the lanes with a field: those of
        // -infinity. Broadcast from memory: GCC builds four equal lanes
        // through the stack in code for AVX.
        static constexpr double kTop = -std::numeric_limits<double>::infinity();
        const __m256d top = _mm256_broadcast_sd(&kTop);
        const __m256d used = Bytes == 32 ? top : _mm256_blend_pd(top, _mm256_setzero_pd(), Bytes == 24 ? 0x8 : 0xC);
        if (!_mm256_testz_si256(fields, _mm256_castpd_si256(used))) return false;
        if constexpr (Bytes == 32) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel), fields);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), _mm256_castsi256_si128(fields));
            if constexpr (Bytes == 24) _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel + 16), _mm256_extractf128_si256(fields, 1));
        }
        return true;
    }
};

}  // namespace Tolk::lanes
