#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/HalfFloatTables.h"
#include "PixelFormats/Simple/ValueConversions.h"

// The kinds of field a plain pixel layout is made of. A field kind supplies:
// its channel and bit range, whether it is delivered as floating point, its
// raw range, its stored form (Stored) with Load and Put, ToDouble (Unpack),
// Store (Pack of a double) and an Order on stored forms for the statistics.
namespace Tolk {

// The N bytes at `at` as a little-endian number. Odd sizes are read in
// power-of-two pieces combined in registers: copying them into a wider
// variable would make the next full-width load stall on the narrow stores.
template <unsigned N>
std::uint64_t LoadLittleEndian(const std::uint8_t* at) noexcept {
    static_assert(N >= 1 && N <= 8);
    if constexpr (std::endian::native != std::endian::little) {
        std::uint64_t word = 0;
        for (unsigned i = 0; i < N; ++i) word |= std::uint64_t{at[i]} << (8 * i);
        return word;
    } else if constexpr (std::has_single_bit(N)) {
        std::conditional_t<N == 1, std::uint8_t, std::conditional_t<N == 2, std::uint16_t, std::conditional_t<N == 4, std::uint32_t, std::uint64_t>>> word;
        std::memcpy(&word, at, N);
        return word;
    } else {
        constexpr unsigned kLow = std::bit_floor(N);
        return LoadLittleEndian<kLow>(at) | LoadLittleEndian<N - kLow>(at + kLow) << (8 * kLow);
    }
}

// Stores the low N bytes of `word` at `at`, little-endian.
template <unsigned N>
void StoreLittleEndian(std::uint8_t* at, std::uint64_t word) noexcept {
    static_assert(N >= 1 && N <= 8);
    if constexpr (std::endian::native != std::endian::little) {
        for (unsigned i = 0; i < N; ++i) at[i] = static_cast<std::uint8_t>(word >> (8 * i));
    } else if constexpr (std::has_single_bit(N)) {
        const std::conditional_t<N == 1, std::uint8_t, std::conditional_t<N == 2, std::uint16_t, std::conditional_t<N == 4, std::uint32_t, std::uint64_t>>> part =
            static_cast<decltype(part)>(word);
        std::memcpy(at, &part, N);
    } else {
        constexpr unsigned kLow = std::bit_floor(N);
        StoreLittleEndian<kLow>(at, word);
        StoreLittleEndian<N - kLow>(at + kLow, word >> (8 * kLow));
    }
}

// Bits [Offset, Offset + Width) of a little-endian pixel, bit 0 being the
// least significant bit of its first byte.
template <unsigned Offset, unsigned Width>
struct BitField {
    static_assert(Width >= 1 && Width <= 64);
    static constexpr unsigned kFirstByte = Offset / 8;
    static constexpr unsigned kByteCount = (Offset + Width - 1) / 8 - kFirstByte + 1;
    static constexpr unsigned kShift = Offset % 8;
    static_assert(kByteCount <= 8, "a field lies within one 64-bit word");
    static constexpr std::uint64_t kMask = Width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << Width) - 1;

    static std::uint64_t Load(const std::uint8_t* pixel) noexcept {
        return (LoadLittleEndian<kByteCount>(pixel + kFirstByte) >> kShift) & kMask;
    }

    // Read-modify-write: bits outside the field keep their values.
    static void Store(std::uint8_t* pixel, std::uint64_t bits) noexcept {
        std::uint8_t* at = pixel + kFirstByte;
        constexpr bool kWholeBytes = kShift == 0 && Width == 8 * kByteCount;
        const std::uint64_t kept = kWholeBytes ? 0 : LoadLittleEndian<kByteCount>(at) & ~(kMask << kShift);
        StoreLittleEndian<kByteCount>(at, kept | (bits & kMask) << kShift);
    }
};

// The signed integer that Pack truncates to before keeping a field's low bits.
enum class PackIntermediate { Int32, Int64 };

template <PackIntermediate I>
constexpr std::uint64_t TruncateForField(double value) noexcept {
    const std::int64_t truncated = I == PackIntermediate::Int32 ? TruncateToInt32(value) : TruncateToInt64(value);
    return static_cast<std::uint64_t>(truncated);
}

template <unsigned Width>
using UnsignedOfWidth =
    std::conditional_t<Width <= 8, std::uint8_t,
                       std::conditional_t<Width <= 16, std::uint16_t,
                                          std::conditional_t<Width <= 32, std::uint32_t, std::uint64_t>>>;
template <unsigned Width>
using SignedOfWidth = std::make_signed_t<UnsignedOfWidth<Width>>;

// Orders of stored forms. The statistics compare stored forms only; a value
// replaces an extreme when strictly beyond it, so the first of equal values
// stays and a NaN neither enters nor, as the seed, leaves. Key is the order
// as a plain number, so runs of one key type reduce with vector min and max;
// MinKey and MaxKey map a NaN to the identity of the reduction. Two stored
// forms share a key only for the two zeros of a float (IsTie), whose order
// of appearance then decides.
template <class T>
struct IntegerOrder {
    using Stored = T;
    using Key = T;
    static constexpr Key kNoMin = std::numeric_limits<T>::max();
    static constexpr Key kNoMax = std::numeric_limits<T>::lowest();
    static constexpr bool IsNaN(Stored) noexcept { return false; }
    static constexpr Key KeyOf(Stored v) noexcept { return v; }
    static constexpr Key MinKey(Stored v) noexcept { return v; }
    static constexpr Key MaxKey(Stored v) noexcept { return v; }
    static constexpr Stored FromKey(Key k) noexcept { return k; }
    static constexpr bool IsTie(Key) noexcept { return false; }
    static constexpr bool Less(Stored a, Stored b) noexcept { return a < b; }
};

// IEEE single or double: ordered comparisons, so a NaN key never wins a
// compare-and-select and needs no mapping.
template <class T>
struct FloatOrder {
    using Stored = T;
    using Key = T;
    static constexpr Key kNoMin = std::numeric_limits<T>::infinity();
    static constexpr Key kNoMax = -std::numeric_limits<T>::infinity();
    static constexpr bool IsNaN(Stored v) noexcept { return v != v; }
    static constexpr Key KeyOf(Stored v) noexcept { return v; }
    static constexpr Key MinKey(Stored v) noexcept { return v; }
    static constexpr Key MaxKey(Stored v) noexcept { return v; }
    static constexpr Stored FromKey(Key k) noexcept { return k; }
    static constexpr bool IsTie(Key k) noexcept { return k == 0; }
    static constexpr bool Less(Stored a, Stored b) noexcept { return a < b; }
};

// binary16 patterns (also the small unsigned floats as the halves they
// widen to): sign-magnitude turned into a signed key, both zeros key 0.
struct HalfOrder {
    using Stored = std::uint16_t;
    using Key = std::int16_t;
    static constexpr Key kNoMin = std::numeric_limits<Key>::max();
    static constexpr Key kNoMax = std::numeric_limits<Key>::lowest();
    static constexpr bool IsNaN(Stored h) noexcept { return (h & 0x7FFFu) > 0x7C00u; }
    static constexpr Key KeyOf(Stored h) noexcept {
        const auto magnitude = static_cast<Key>(h & 0x7FFFu);
        return (h & 0x8000u) != 0 ? static_cast<Key>(-magnitude) : magnitude;
    }
    static constexpr Key MinKey(Stored h) noexcept { return IsNaN(h) ? kNoMin : KeyOf(h); }
    static constexpr Key MaxKey(Stored h) noexcept { return IsNaN(h) ? kNoMax : KeyOf(h); }
    // Keys of NaNs never come back: they lose every reduction.
    static constexpr Stored FromKey(Key k) noexcept {
        return k >= 0 ? static_cast<Stored>(k) : static_cast<Stored>(0x8000u | static_cast<unsigned>(-k));
    }
    static constexpr bool IsTie(Key k) noexcept { return k == 0; }
    static constexpr bool Less(Stored a, Stored b) noexcept {
        return !IsNaN(a) && !IsNaN(b) && KeyOf(a) < KeyOf(b);
    }
};

// The position and channel shared by every field kind, and its access to a
// stored pixel. A kind supplies Decode (field bits to stored form), Encode
// (a double to field bits, Pack's rule) and EncodeStored (stored form back
// to field bits); bits are right-aligned and within the field's width.
template <class Kind, ChannelId C, unsigned Offset, unsigned Width>
struct FieldBase {
    static constexpr ChannelId kChannel = C;
    static constexpr unsigned kOffset = Offset;
    static constexpr unsigned kWidth = Width;
    using Bits = BitField<Offset, Width>;

    static auto Load(const std::uint8_t* pixel) noexcept { return Kind::Decode(Bits::Load(pixel)); }
    template <class Stored>
    static void Put(std::uint8_t* pixel, Stored stored) noexcept {
        Bits::Store(pixel, Kind::EncodeStored(stored));
    }
    static void Store(std::uint8_t* pixel, double value) noexcept { Bits::Store(pixel, Kind::Encode(value)); }
};

// Bits that hold no channel: never read, kept by Pack.
template <unsigned Offset, unsigned Width>
struct UnusedField {
    static constexpr ChannelId kChannel = ChannelId::None;
    static constexpr unsigned kOffset = Offset;
    static constexpr unsigned kWidth = Width;
};

// Unsigned integer narrower than 64 bits: raw value, no normalisation.
template <ChannelId C, unsigned Offset, unsigned Width, PackIntermediate I = PackIntermediate::Int32>
struct UintField : FieldBase<UintField<C, Offset, Width, I>, C, Offset, Width> {
    static_assert(Width < 64);
    using Stored = UnsignedOfWidth<Width>;
    using Order = IntegerOrder<Stored>;
    static constexpr PackIntermediate kIntermediate = I;
    static constexpr bool kIsFloat = false;
    static constexpr double kMinValue = 0.0;
    static constexpr double kMaxValue = static_cast<double>(BitField<Offset, Width>::kMask);

    static Stored Decode(std::uint64_t bits) noexcept { return static_cast<Stored>(bits); }
    static std::uint64_t EncodeStored(Stored stored) noexcept { return stored; }
    static double ToDouble(Stored stored) noexcept { return static_cast<double>(stored); }
    static std::uint64_t Encode(double value) noexcept {
        return TruncateForField<I>(value) & BitField<Offset, Width>::kMask;
    }
};

// Two's-complement integer of 2 to 32 bits; packs through the 32-bit intermediate.
template <ChannelId C, unsigned Offset, unsigned Width>
struct SintField : FieldBase<SintField<C, Offset, Width>, C, Offset, Width> {
    static_assert(Width >= 2 && Width <= 32);
    using Stored = SignedOfWidth<Width>;
    using Order = IntegerOrder<Stored>;
    static constexpr PackIntermediate kIntermediate = PackIntermediate::Int32;
    static constexpr bool kIsFloat = false;
    static constexpr double kMinValue = -static_cast<double>(std::uint64_t{1} << (Width - 1));
    static constexpr double kMaxValue = static_cast<double>((std::uint64_t{1} << (Width - 1)) - 1);

    // The field's top bit lands on bit 63, so the arithmetic shift extends its sign.
    static Stored Decode(std::uint64_t bits) noexcept {
        return static_cast<Stored>(static_cast<std::int64_t>(bits << (64 - Width)) >> (64 - Width));
    }
    static std::uint64_t EncodeStored(Stored stored) noexcept {
        return static_cast<std::uint64_t>(stored) & BitField<Offset, Width>::kMask;
    }
    static double ToDouble(Stored stored) noexcept { return static_cast<double>(stored); }
    static std::uint64_t Encode(double value) noexcept {
        return TruncateForField<PackIntermediate::Int32>(value) & BitField<Offset, Width>::kMask;
    }
};

// Unsigned 64-bit integer at a whole byte. Its maximum is the double nearest
// to 2^64 - 1, which is 2^64.
template <ChannelId C, unsigned Offset>
struct Uint64Field : FieldBase<Uint64Field<C, Offset>, C, Offset, 64> {
    static_assert(Offset % 8 == 0);
    using Stored = std::uint64_t;
    using Order = IntegerOrder<Stored>;
    static constexpr bool kIsFloat = false;
    static constexpr double kMinValue = 0.0;
    static constexpr double kMaxValue = 0x1p64;

    static Stored Decode(std::uint64_t bits) noexcept { return bits; }
    static std::uint64_t EncodeStored(Stored stored) noexcept { return stored; }
    static double ToDouble(Stored stored) noexcept { return static_cast<double>(stored); }
    static std::uint64_t Encode(double value) noexcept {
        return static_cast<std::uint64_t>(_mm_cvtsi128_si64(TruncateToUint64Bits(_mm_set_sd(value))));
    }
};

// Signed 64-bit integer at a whole byte; its maximum is the double 2^63.
template <ChannelId C, unsigned Offset>
struct Sint64Field : FieldBase<Sint64Field<C, Offset>, C, Offset, 64> {
    static_assert(Offset % 8 == 0);
    using Stored = std::int64_t;
    using Order = IntegerOrder<Stored>;
    static constexpr bool kIsFloat = false;
    static constexpr double kMinValue = -0x1p63;
    static constexpr double kMaxValue = 0x1p63;

    static Stored Decode(std::uint64_t bits) noexcept { return static_cast<Stored>(bits); }
    static std::uint64_t EncodeStored(Stored stored) noexcept { return static_cast<std::uint64_t>(stored); }
    static double ToDouble(Stored stored) noexcept { return static_cast<double>(stored); }
    static std::uint64_t Encode(double value) noexcept { return static_cast<std::uint64_t>(TruncateToInt64(value)); }
};

// IEEE binary16 at a whole byte, converted through the half tables.
template <ChannelId C, unsigned Offset>
struct HalfField : FieldBase<HalfField<C, Offset>, C, Offset, 16> {
    static_assert(Offset % 8 == 0);
    using Stored = std::uint16_t;
    using Order = HalfOrder;
    static constexpr bool kIsFloat = true;
    static constexpr double kMinValue = -65504.0;
    static constexpr double kMaxValue = 65504.0;

    static Stored Decode(std::uint64_t bits) noexcept { return static_cast<Stored>(bits); }
    static std::uint64_t EncodeStored(Stored stored) noexcept { return stored; }
    static double ToDouble(Stored stored) noexcept { return HalfToFloat(stored); }
    // Rounded to the nearest single first, then truncated to a half.
    static std::uint64_t Encode(double value) noexcept { return FloatToHalf(RoundToSingle(value)); }
};

// IEEE single or double at a whole byte: a double is copied bit for bit, a
// single takes the nearest single (beyond its range an infinity).
template <ChannelId C, unsigned Offset, class T>
struct IeeeFloatField : FieldBase<IeeeFloatField<C, Offset, T>, C, Offset, 8 * sizeof(T)> {
    static_assert(Offset % 8 == 0 && (std::is_same_v<T, float> || std::is_same_v<T, double>));
    using Stored = T;
    using Order = FloatOrder<T>;
    using Word = UnsignedOfWidth<8 * sizeof(T)>;
    static constexpr bool kIsFloat = true;
    static constexpr double kMinValue = std::numeric_limits<T>::lowest();
    static constexpr double kMaxValue = std::numeric_limits<T>::max();

    static Stored Decode(std::uint64_t bits) noexcept { return std::bit_cast<T>(static_cast<Word>(bits)); }
    static std::uint64_t EncodeStored(Stored stored) noexcept { return std::bit_cast<Word>(stored); }
    static double ToDouble(Stored stored) noexcept { return stored; }
    static std::uint64_t Encode(double value) noexcept {
        if constexpr (std::is_same_v<T, float>)
            return EncodeStored(RoundToSingle(value));
        else
            return EncodeStored(value);
    }
};

template <ChannelId C, unsigned Offset>
using Float32Field = IeeeFloatField<C, Offset, float>;
template <ChannelId C, unsigned Offset>
using Float64Field = IeeeFloatField<C, Offset, double>;

// The unsigned 11-bit (6-bit mantissa) and 10-bit (5-bit mantissa) floats of
// the packed R11G11B10 layout: a 5-bit exponent, bias 15, above the mantissa.
// The stored form is the half the field widens to (the field shifted up to
// the half's exponent), so halves' order and conversion serve it.
template <ChannelId C, unsigned Offset, unsigned Width>
struct SmallFloatField : FieldBase<SmallFloatField<C, Offset, Width>, C, Offset, Width> {
    static_assert(Width == 10 || Width == 11);
    using Stored = std::uint16_t;
    using Order = HalfOrder;
    static constexpr unsigned kHalfShift = 15 - Width;
    static constexpr bool kIsFloat = true;
    static constexpr double kMinValue = -65504.0;
    static constexpr double kMaxValue = 65504.0;

    static Stored Decode(std::uint64_t bits) noexcept { return static_cast<Stored>(bits << kHalfShift); }
    static std::uint64_t EncodeStored(Stored stored) noexcept { return stored >> kHalfShift; }
    static double ToDouble(Stored stored) noexcept { return HalfToFloat(stored); }
    // A half below zero stores 0; any other (both zeros, positive values,
    // infinity, NaN) keeps its exponent and top mantissa bits, which truncates.
    static std::uint64_t EncodeHalf(std::uint16_t half) noexcept {
        const bool belowZero = (half & 0x8000u) != 0 && (half & 0x7FFFu) != 0 && !HalfOrder::IsNaN(half);
        return belowZero ? 0 : (half & 0x7FFFu) >> kHalfShift;
    }
    // EncodeHalf of a half that is not below zero (or is a NaN).
    static std::uint64_t EncodeHalfMagnitude(std::uint16_t half) noexcept { return (half & 0x7FFFu) >> kHalfShift; }
    static std::uint64_t Encode(double value) noexcept {
        const std::uint32_t single = std::bit_cast<std::uint32_t>(RoundToSingle(value));
        // A positive single of a normal half's range: the half's bits without
        // their sign, rebiased from the single's, then cut to the field.
        if (single - 0x38800000u < 0x0F000000u) [[likely]]
            return (single >> (13 + kHalfShift)) - (0x1C000u >> kHalfShift);
        return EncodeHalf(FloatToHalf(std::bit_cast<float>(single)));
    }
    static void StoreHalf(std::uint8_t* pixel, std::uint16_t half) noexcept {
        BitField<Offset, Width>::Store(pixel, EncodeHalf(half));
    }
};

// The 10-bit colour code of the extended-range biased layout, worth
// (code - 384) / 510; the code's order is the value's order.
template <ChannelId C, unsigned Offset>
struct XRBiasField : FieldBase<XRBiasField<C, Offset>, C, Offset, 10> {
    using Stored = std::uint16_t;
    using Order = IntegerOrder<Stored>;
    static constexpr bool kIsFloat = true;
    static constexpr double kMinValue = std::numeric_limits<double>::lowest();
    static constexpr double kMaxValue = std::numeric_limits<double>::max();

    static Stored Decode(std::uint64_t bits) noexcept { return static_cast<Stored>(bits); }
    static std::uint64_t EncodeStored(Stored stored) noexcept { return stored; }
    static double ToDouble(Stored code) noexcept { return (static_cast<double>(code) - 384.0) / 510.0; }
    // NaN and values below the lowest code store 0; values from code 1024 up store 1023.
    static std::uint64_t Encode(double value) noexcept {
        const double code = value * 510.0 + 384.0;
        if (!(code >= 0.0)) return 0;
        if (code >= 1024.0) return 1023;
        return static_cast<std::uint64_t>(code);
    }
};

}  // namespace Tolk
