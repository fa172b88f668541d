#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/PixelRecords.h"
#include "PixelFormats/Simple/ValueConversions.h"

// Plain pixel layouts are described by their fields; one generic routine
// unpacks, packs, scans and fills them. A field kind supplies: its channel,
// whether it is delivered as floating point, its raw range, Load (stored form
// of the field from the pixel's bytes), ToDouble, Store (Pack of a double) and
// Less (the order of stored forms used by the statistics scan).
namespace Tolk {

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
    static constexpr bool kIsWholeWord = kShift == 0 && (Width == 8 || Width == 16 || Width == 32 || Width == 64);

    static std::uint64_t Load(const std::uint8_t* pixel) noexcept {
        return (LoadWord(pixel + kFirstByte) >> kShift) & kMask;
    }

    // Read-modify-write: bits outside the field keep their values.
    static void Store(std::uint8_t* pixel, std::uint64_t bits) noexcept {
        std::uint8_t* at = pixel + kFirstByte;
        const std::uint64_t word = (LoadWord(at) & ~(kMask << kShift)) | ((bits & kMask) << kShift);
        for (unsigned i = 0; i < kByteCount; ++i) at[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }

private:
    static std::uint64_t LoadWord(const std::uint8_t* at) noexcept {
        if constexpr (kIsWholeWord && std::endian::native == std::endian::little) {
            std::uint64_t word = 0;
            std::memcpy(&word, at, kByteCount);
            return word;
        } else {
            std::uint64_t word = 0;
            for (unsigned i = 0; i < kByteCount; ++i) word |= std::uint64_t{at[i]} << (8 * i);
            return word;
        }
    }
};

// The signed integer that Pack truncates to before keeping a field's low bits.
enum class PackIntermediate { Int32, Int64 };

template <PackIntermediate I>
constexpr std::uint64_t TruncateForField(double value) noexcept {
    const std::int64_t truncated = I == PackIntermediate::Int32 ? TruncateToInt32(value) : TruncateToInt64(value);
    return static_cast<std::uint64_t>(truncated);
}

// Unsigned integer narrower than 64 bits: raw value, no normalisation.
template <ChannelId C, unsigned Offset, unsigned Width, PackIntermediate I = PackIntermediate::Int32>
struct UintField {
    static_assert(Width < 64);
    using Bits = BitField<Offset, Width>;
    using Stored = std::uint64_t;
    static constexpr ChannelId kChannel = C;
    static constexpr bool kIsFloat = false;
    static constexpr double kMinValue = 0.0;
    static constexpr double kMaxValue = static_cast<double>(Bits::kMask);

    static Stored Load(const std::uint8_t* pixel) noexcept { return Bits::Load(pixel); }
    static double ToDouble(Stored stored) noexcept { return static_cast<double>(stored); }
    static void Store(std::uint8_t* pixel, double value) noexcept { Bits::Store(pixel, TruncateForField<I>(value)); }
    static bool Less(Stored a, Stored b) noexcept { return a < b; }
};

// IEEE single at a whole byte.
template <ChannelId C, unsigned Offset>
struct Float32Field {
    static_assert(Offset % 8 == 0);
    using Stored = float;
    static constexpr ChannelId kChannel = C;
    static constexpr bool kIsFloat = true;
    static constexpr double kMinValue = std::numeric_limits<float>::lowest();
    static constexpr double kMaxValue = std::numeric_limits<float>::max();

    static Stored Load(const std::uint8_t* pixel) noexcept {
        float stored = 0.0f;
        std::memcpy(&stored, pixel + Offset / 8, sizeof stored);
        return stored;
    }
    static double ToDouble(Stored stored) noexcept { return stored; }
    static void Store(std::uint8_t* pixel, double value) noexcept {
        const float stored = RoundToSingle(value);
        std::memcpy(pixel + Offset / 8, &stored, sizeof stored);
    }
    // Ordered comparison: a NaN never becomes an extreme, a NaN seed stays.
    static bool Less(Stored a, Stored b) noexcept { return a < b; }
};

// Channel ids of a mask, ascending, zero-terminated.
constexpr std::array<std::uint64_t, kChannelCount> ChannelListOf(std::uint64_t mask) noexcept {
    std::array<std::uint64_t, kChannelCount> list{};
    std::size_t next = 0;
    for (std::uint64_t id = 1; id < kChannelCount; ++id)
        if ((mask >> id) & 1) list[next++] = id;
    return list;
}

// A pixel layout made of independent fields, one per channel.
template <class... Fields>
struct FieldLayout {
    static constexpr std::uint64_t kChannelMask = (std::uint64_t{0} | ... | ChannelBit(Fields::kChannel));
    static constexpr std::uint64_t kFloatChannelMask =
        (std::uint64_t{0} | ... | (Fields::kIsFloat ? ChannelBit(Fields::kChannel) : 0));
    static_assert(std::popcount(kChannelMask) == sizeof...(Fields), "one field per channel");
    static_assert((kChannelMask & 1) == 0, "id 0 is no channel");

    static constexpr std::array<std::uint64_t, kChannelCount> kChannels = ChannelListOf(kChannelMask);
    static constexpr std::array<double, kChannelCount> kMinValues = [] {
        std::array<double, kChannelCount> values{};
        ((values[ChannelIndex(Fields::kChannel)] = Fields::kMinValue), ...);
        return values;
    }();
    static constexpr std::array<double, kChannelCount> kMaxValues = [] {
        std::array<double, kChannelCount> values{};
        ((values[ChannelIndex(Fields::kChannel)] = Fields::kMaxValue), ...);
        return values;
    }();

    // Writes the entries of the layout's channels only.
    static void Unpack([[maybe_unused]] PixelValue& value, [[maybe_unused]] const std::uint8_t* pixel) noexcept {
        ((value.values[ChannelIndex(Fields::kChannel)] = Fields::ToDouble(Fields::Load(pixel))), ...);
    }
    // Reads the entries of the layout's channels only; other bits keep their values.
    static void Pack([[maybe_unused]] std::uint8_t* pixel, [[maybe_unused]] const PixelValue& value) noexcept {
        (Fields::Store(pixel, value.values[ChannelIndex(Fields::kChannel)]), ...);
    }

    // Running per-channel extremes in stored form, converted to doubles only at the end.
    class Extremes {
    public:
        explicit Extremes([[maybe_unused]] const std::uint8_t* seed) noexcept : m_min{Fields::Load(seed)...}, m_max{m_min} {}

        void Update(const std::uint8_t* pixel) noexcept { UpdateFields(pixel, std::index_sequence_for<Fields...>{}); }

        void StoreInto(ChannelStats& stats) const noexcept { StoreFields(stats, std::index_sequence_for<Fields...>{}); }

    private:
        template <std::size_t... N>
        void UpdateFields([[maybe_unused]] const std::uint8_t* pixel, std::index_sequence<N...>) noexcept {
            (UpdateField<N, Fields>(pixel), ...);
        }
        template <std::size_t N, class F>
        void UpdateField(const std::uint8_t* pixel) noexcept {
            const typename F::Stored value = F::Load(pixel);
            if (F::Less(value, std::get<N>(m_min))) std::get<N>(m_min) = value;
            if (F::Less(std::get<N>(m_max), value)) std::get<N>(m_max) = value;
        }
        template <std::size_t... N>
        void StoreFields([[maybe_unused]] ChannelStats& stats, std::index_sequence<N...>) const noexcept {
            ((stats.min[ChannelIndex(Fields::kChannel)] = Fields::ToDouble(std::get<N>(m_min)),
              stats.max[ChannelIndex(Fields::kChannel)] = Fields::ToDouble(std::get<N>(m_max))),
             ...);
        }

        std::tuple<typename Fields::Stored...> m_min;
        std::tuple<typename Fields::Stored...> m_max;
    };
};

}  // namespace Tolk
