#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <tuple>
#include <type_traits>
#include <utility>

#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/PixelRecords.h"
#include "PixelFormats/Simple/FieldKinds.h"
#include "PixelFormats/Simple/PixelLanes.h"

// A plain pixel layout is described by its fields; these generic routines
// derive from that description its channel tables, Unpack, Pack and the
// running extremes of the statistics scan.
namespace Tolk {

// Channel ids of a mask, ascending, zero-terminated.
constexpr std::array<std::uint64_t, kChannelCount> ChannelListOf(std::uint64_t mask) noexcept {
    std::array<std::uint64_t, kChannelCount> list{};
    std::size_t next = 0;
    for (std::uint64_t id = 1; id < kChannelCount; ++id)
        if ((mask >> id) & 1) list[next++] = id;
    return list;
}

namespace detail {

template <class F>
inline constexpr bool kIsChannelField = F::kChannel != ChannelId::None;

// The fields of a list that carry a channel, as a std::tuple type.
template <class... Fields>
using ChannelFieldsOf = decltype(std::tuple_cat(
    std::declval<std::conditional_t<kIsChannelField<Fields>, std::tuple<Fields>, std::tuple<>>>()...));

// The naming rule: fields follow each other from bit 0 and fill the pixel.
template <class... Fields>
constexpr bool FillFromBitZero(unsigned pixelBits) noexcept {
    unsigned next = 0;
    bool contiguous = true;
    ((contiguous = contiguous && Fields::kOffset == next, next += Fields::kWidth), ...);
    return contiguous && next == pixelBits;
}

// A field that is one whole, aligned machine word of its stored type.
template <class F>
inline constexpr bool kIsWholeLane =
    sizeof(typename F::Stored) * 8 == F::kWidth && F::kOffset % F::kWidth == 0;

template <class... Cs>
struct LaneTraits {
    using Order = IntegerOrder<std::uint8_t>;
    static constexpr bool kUniform = false;
};

template <class C0, class... Cs>
struct LaneTraits<C0, Cs...> {
    using Order = typename C0::Order;
    static constexpr bool kUniform = kIsWholeLane<C0> && ((kIsWholeLane<Cs> && std::is_same_v<typename Cs::Order, Order>) && ...);
};

template <std::size_t Bytes, class ChannelTuple>
struct ChannelFieldOps;

template <std::size_t Bytes, class... Cs>
struct ChannelFieldOps<Bytes, std::tuple<Cs...>> {
    using Lanes = LaneTraits<Cs...>;
    static constexpr std::size_t kBytes = Bytes;
    static constexpr std::size_t kPeriodBytes = Bytes;
    static constexpr std::uint64_t kChannelMask = (std::uint64_t{0} | ... | ChannelBit(Cs::kChannel));
    static constexpr std::uint64_t kFloatChannelMask =
        (std::uint64_t{0} | ... | (Cs::kIsFloat ? ChannelBit(Cs::kChannel) : 0));
    static_assert(std::popcount(kChannelMask) == sizeof...(Cs), "one field per channel");

    static constexpr std::array<std::uint64_t, kChannelCount> kChannels = ChannelListOf(kChannelMask);
    static constexpr std::array<double, kChannelCount> kMinValues = [] {
        std::array<double, kChannelCount> values{};
        ((values[ChannelIndex(Cs::kChannel)] = Cs::kMinValue), ...);
        return values;
    }();
    static constexpr std::array<double, kChannelCount> kMaxValues = [] {
        std::array<double, kChannelCount> values{};
        ((values[ChannelIndex(Cs::kChannel)] = Cs::kMaxValue), ...);
        return values;
    }();

    // The bits that Pack rewrites, byte by byte; every other bit is kept.
    static constexpr std::array<std::uint8_t, Bytes> kPackedBits = [] {
        std::array<std::uint8_t, Bytes> bits{};
        [[maybe_unused]] const auto mark = [&bits](unsigned offset, unsigned width) {
            for (unsigned b = offset; b < offset + width; ++b) bits[b / 8] |= static_cast<std::uint8_t>(1u << (b % 8));
        };
        (mark(Cs::kOffset, Cs::kWidth), ...);
        return bits;
    }();

    // Writes the entries of the layout's channels only.
    [[gnu::always_inline]] static void Unpack([[maybe_unused]] PixelValue& value, [[maybe_unused]] const std::uint8_t* pixel) noexcept {
        if constexpr (kUnpacksLanes) {
            UnpackLanes(value, pixel);
        } else if constexpr (kHasPackedHalves) {
            UnpackPackedHalves(value, pixel);
        } else if constexpr (kIsWord) {
            [[maybe_unused]] const std::uint64_t word = LoadWord(pixel);
            ((value.values[ChannelIndex(Cs::kChannel)] = Cs::ToDouble(Cs::Decode((word >> Cs::kOffset) & Cs::Bits::kMask))), ...);
        } else {
            ((value.values[ChannelIndex(Cs::kChannel)] = Cs::ToDouble(Cs::Load(pixel))), ...);
        }
    }

    // Whether UnpackWithF16C serves the layout: two to four halves or fields
    // that widen to halves, in one word.
    static constexpr bool kUnpacksWithF16C =
        sizeof...(Cs) >= 2 && sizeof...(Cs) <= 4 && Bytes <= 8 && (std::is_same_v<typename Cs::Order, HalfOrder> && ...);

    // Unpack through the processor's half conversion, the same doubles; only
    // for processors with F16C.
    [[gnu::target("f16c")]] static void UnpackWithF16C(PixelValue& value, const std::uint8_t* pixel) noexcept
        requires kUnpacksWithF16C
    {
        const lanes::Float4 singles = lanes::PackedHalvesToFloats(PackedHalves(pixel));
        if constexpr (kStoresWide)
            StoreWide(value, _mm256_cvtps_pd(singles));
        else if constexpr (kUnpacksLanes)
            StoreLanes(value, lanes::ToDoubles(singles));
        else
            StoreFieldLanes(value, lanes::ToDoubles(singles));
    }

    // Pack through the processor's half conversion, the same bits; only for
    // processors with F16C. The small floats take halves of values below
    // zero made +0, so each field is its half's magnitude cut to the field.
    [[gnu::target("f16c")]] static void PackWithF16C(std::uint8_t* pixel, const PixelValue& value) noexcept
        requires kUnpacksWithF16C
    {
        const std::uint64_t kept = kPacksWholeWord ? 0 : LoadWord(pixel) & ~kPackedWordBits;
        if constexpr (kPacksLanes) {
            StoreWord(pixel, kept | (lanes::SinglesToPackedHalves(lanes::RoundToSingles(LaneValues(value))) & kPackedWordBits));
        } else {
            const std::uint64_t halves = lanes::SinglesToPackedHalvesAboveZero(lanes::RoundToSingles(FieldLaneValues(value)));
            std::uint64_t word = kept;
            unsigned shift = 0;
            ((word |= Cs::EncodeHalfMagnitude(static_cast<std::uint16_t>(halves >> shift)) << Cs::kOffset, shift += 16), ...);
            StoreWord(pixel, word);
        }
    }

    // Reads the entries of the layout's channels only; other bits keep their values.
    [[gnu::always_inline]] static void Pack([[maybe_unused]] std::uint8_t* pixel, [[maybe_unused]] const PixelValue& value) noexcept {
        if constexpr (kStoresLanes) {
            PixelLanes::Store(pixel, LaneValues(value));
        } else if constexpr (kPacksLanes) {
            const std::uint64_t kept = kPacksWholeWord ? 0 : LoadWord(pixel) & ~kPackedWordBits;
            StoreWord(pixel, kept | (PixelLanes::Pack(LaneValues(value)) & kPackedWordBits));
        } else if constexpr (kIsWord) {
            std::uint64_t word = kPacksWholeWord ? 0 : LoadWord(pixel) & ~kPackedWordBits;
            ((word |= Cs::Encode(value.values[ChannelIndex(Cs::kChannel)]) << Cs::kOffset), ...);
            StoreWord(pixel, word);
        } else {
            (Cs::Store(pixel, value.values[ChannelIndex(Cs::kChannel)]), ...);
        }
    }

    // One pixel's step of running extremes held as two stored pixels: each
    // field of `minimum` (`maximum`) takes the pixel's field when that is
    // strictly below (above) it in the field's order.
    static void UpdateExtremes([[maybe_unused]] std::uint8_t* minimum, [[maybe_unused]] std::uint8_t* maximum,
                               [[maybe_unused]] const std::uint8_t* pixel) noexcept {
        ((UpdateStoredExtremes<Cs>(minimum, maximum, pixel)), ...);
    }

    // Running per-channel extremes in stored form, converted to doubles only
    // at the end. Visit takes runs of whole pixels in the scan's order.
    class Extremes {
    public:
        explicit Extremes([[maybe_unused]] const std::uint8_t* seed) noexcept : m_min{Cs::Load(seed)...}, m_max{m_min} {}

        void Visit(const std::uint8_t* first, std::uint64_t count, [[maybe_unused]] std::uint64_t firstX) noexcept {
            if constexpr (Lanes::kUniform && Bytes % sizeof(Lane) == 0) {
                const std::uint64_t chunks = count / kChunkPixels;
                if (chunks != 0) {
                    ReduceChunks(first, chunks, std::index_sequence_for<Cs...>{});
                    first += chunks * kChunkBytes;
                    count -= chunks * kChunkPixels;
                }
            }
            for (; count != 0; --count, first += Bytes) VisitPixel(first, std::index_sequence_for<Cs...>{});
        }

        void StoreInto([[maybe_unused]] ChannelStats& stats) const noexcept {
            StoreFields(stats, std::index_sequence_for<Cs...>{});
        }

    private:
        using Order = typename Lanes::Order;
        using Lane = typename Order::Stored;
        using Key = typename Order::Key;
        // Whole 16-byte vectors that start on a pixel.
        static constexpr std::size_t kChunkBytes = std::lcm(Bytes, std::size_t{16});
        static constexpr std::size_t kChunkPixels = kChunkBytes / Bytes;
        static constexpr std::size_t kLanes = kChunkBytes / sizeof(Lane);

        template <std::size_t... N>
        void VisitPixel([[maybe_unused]] const std::uint8_t* pixel, std::index_sequence<N...>) noexcept {
            (VisitField<N, Cs>(pixel), ...);
        }
        template <std::size_t N, class F>
        void VisitField(const std::uint8_t* pixel) noexcept {
            const typename F::Stored value = F::Load(pixel);
            using O = typename F::Order;
            if (O::Less(value, std::get<N>(m_min))) std::get<N>(m_min) = value;
            if (O::Less(std::get<N>(m_max), value)) std::get<N>(m_max) = value;
        }

        // Every lane keeps its own extremes over the chunks, so the compiler
        // turns the inner loop into vector min and max; the lanes of one field
        // then merge into its running extremes.
        template <std::size_t... N>
        void ReduceChunks(const std::uint8_t* first, std::uint64_t chunks, std::index_sequence<N...>) noexcept {
            Key lo[kLanes];
            Key hi[kLanes];
            for (std::size_t i = 0; i < kLanes; ++i) {
                lo[i] = Order::kNoMin;
                hi[i] = Order::kNoMax;
            }
            const std::uint8_t* const end = first + chunks * kChunkBytes;
            for (const std::uint8_t* chunk = first; chunk != end; chunk += kChunkBytes) {
                for (std::size_t i = 0; i < kLanes; ++i) {
                    Lane lane;
                    std::memcpy(&lane, chunk + i * sizeof(Lane), sizeof lane);
                    const Key low = Order::MinKey(lane);
                    const Key high = Order::MaxKey(lane);
                    lo[i] = low < lo[i] ? low : lo[i];
                    hi[i] = hi[i] < high ? high : hi[i];
                }
            }
            (MergeLanes<N, Cs>(lo, hi, first, chunks * kChunkPixels), ...);
        }

        // The lanes of a field repeat every pixel. Lanes lose the order in
        // which equal keys came; only the two zeros of a float differ under
        // one key, so a zero extreme is looked up in scan order.
        template <std::size_t N, class F>
        void MergeLanes(const Key* lo, const Key* hi, const std::uint8_t* first, std::uint64_t pixels) noexcept {
            constexpr std::size_t kLanesPerPixel = Bytes / sizeof(Lane);
            Key low = Order::kNoMin;
            Key high = Order::kNoMax;
            for (std::size_t i = F::kOffset / 8 / sizeof(Lane); i < kLanes; i += kLanesPerPixel) {
                low = lo[i] < low ? lo[i] : low;
                high = high < hi[i] ? hi[i] : high;
            }
            Lane& minimum = std::get<N>(m_min);
            Lane& maximum = std::get<N>(m_max);
            if (!Order::IsNaN(minimum) && low < Order::KeyOf(minimum))
                minimum = Order::IsTie(low) ? FirstTie<F>(first, pixels) : Order::FromKey(low);
            if (!Order::IsNaN(maximum) && Order::KeyOf(maximum) < high)
                maximum = Order::IsTie(high) ? FirstTie<F>(first, pixels) : Order::FromKey(high);
        }

        template <class F>
        static Lane FirstTie(const std::uint8_t* first, std::uint64_t pixels) noexcept {
            for (; pixels != 0; --pixels, first += Bytes) {
                const Lane value = F::Load(first);
                if (!Order::IsNaN(value) && Order::IsTie(Order::KeyOf(value))) return value;
            }
            return Order::FromKey(0);
        }

        template <std::size_t... N>
        void StoreFields(ChannelStats& stats, std::index_sequence<N...>) const noexcept {
            ((stats.min[ChannelIndex(Cs::kChannel)] = Cs::ToDouble(std::get<N>(m_min)),
              stats.max[ChannelIndex(Cs::kChannel)] = Cs::ToDouble(std::get<N>(m_max))),
             ...);
        }

        std::tuple<typename Cs::Stored...> m_min;
        std::tuple<typename Cs::Stored...> m_max;
    };

private:
    // Two to four whole-word fields of one kind convert together.
    using PixelLanes = lanes::PixelLanes<typename Lanes::Order, Bytes>;
    static constexpr bool kUnpacksLanes = sizeof...(Cs) >= 2 && Lanes::kUniform && PixelLanes::kConverts;
    template <class F>
    static constexpr std::size_t kLaneOf = F::kOffset / (8 * sizeof(typename Lanes::Order::Stored));
    // The channel whose field is lane n (0, no channel, for lanes without a field).
    static constexpr std::size_t ChannelAtLane(std::size_t lane) noexcept {
        std::size_t channel = 0;
        ((channel = kLaneOf<Cs> == lane ? ChannelIndex(Cs::kChannel) : channel), ...);
        return channel;
    }
    // Lane n holds channel id first + n, so the doubles go out two at a time.
    static constexpr bool kLanesInIdOrder = [] {
        if constexpr (sizeof...(Cs) == 0) {
            return false;
        } else {
            constexpr std::size_t first = ChannelIndex(std::tuple_element_t<0, std::tuple<Cs...>>::kChannel);
            return ((ChannelIndex(Cs::kChannel) == first + kLaneOf<Cs>) && ...);
        }
    }();

    static void UnpackLanes(PixelValue& value, const std::uint8_t* pixel) noexcept {
        StoreLanes(value, PixelLanes::Convert(pixel));
    }

    static void StoreLanes(PixelValue& value, const lanes::Doubles4& converted) noexcept {
        if constexpr (kLanesInIdOrder) {
            constexpr std::size_t kFirst = ChannelIndex(std::tuple_element_t<0, std::tuple<Cs...>>::kChannel);
            constexpr std::size_t kCount = sizeof...(Cs);
            std::memcpy(&value.values[kFirst], &converted.low, std::min<std::size_t>(kCount, 2) * sizeof(double));
            if constexpr (kCount > 2) std::memcpy(&value.values[kFirst + 2], &converted.high, (kCount - 2) * sizeof(double));
        } else {
            ((value.values[ChannelIndex(Cs::kChannel)] = converted[kLaneOf<Cs>]), ...);
        }
    }

    // A pixel of up to 8 bytes is read and written as one word: fields that
    // share bytes then cost one load and one store, not a read-modify-write each.
    static constexpr bool kIsWord = Bytes <= 8;
    static constexpr std::uint64_t kPackedWordBits = (std::uint64_t{0} | ... | (Cs::Bits::kMask << (Cs::kOffset % 64)));
    static constexpr bool kPacksWholeWord = kPackedWordBits == (Bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * Bytes)) - 1);
    // Lanes pack integers through the 32-bit intermediate only.
    template <class F>
    static constexpr bool PacksThroughInt32() noexcept {
        if constexpr (requires { F::kIntermediate; })
            return F::kIntermediate == PackIntermediate::Int32;
        else
            return true;
    }
    static constexpr bool kPacksLanes = kUnpacksLanes && PixelLanes::kPacks && kIsWord && (PacksThroughInt32<Cs>() && ...);
    // Lanes that store the whole pixel themselves, when its fields fill it.
    static constexpr bool kStoresLanes =
        kUnpacksLanes && std::ranges::all_of(kPackedBits, [](std::uint8_t bits) { return bits == 0xFF; }) &&
        requires(std::uint8_t* pixel, const lanes::Doubles4& values) { PixelLanes::Store(pixel, values); };

    // Apart, so that the quick form of PackWithAvx2 saves no registers.
    [[gnu::noinline]] static void PackOutsideTheQuickForm(std::uint8_t* pixel, const PixelValue& value) noexcept {
        Pack(pixel, value);
    }

    // Fields of one word that widen to halves (the small unsigned floats)
    // unpack as halves together, one per lane in field order. Their Pack
    // stays per field: its scalar rule costs less than the lanes.
    static constexpr bool kHasPackedHalves = kUnpacksWithF16C && !kUnpacksLanes;
    static void UnpackPackedHalves(PixelValue& value, const std::uint8_t* pixel) noexcept {
        const std::uint64_t word = LoadWord(pixel);
        const lanes::Int4 halves = {static_cast<std::int32_t>(Cs::Decode((word >> Cs::kOffset) & Cs::Bits::kMask))...};
        StoreFieldLanes(value, lanes::ToDoubles(lanes::HalvesToFloats(halves)));
    }

    // The halves of a pixel's fields, 16 bits each in field order.
    static std::uint64_t PackedHalves(const std::uint8_t* pixel) noexcept
        requires kUnpacksWithF16C
    {
        const std::uint64_t word = LoadWord(pixel);
        if constexpr (kUnpacksLanes) {
            return word;
        } else {
            std::uint64_t halves = 0;
            unsigned shift = 0;
            ((halves |= std::uint64_t{Cs::Decode((word >> Cs::kOffset) & Cs::Bits::kMask)} << shift, shift += 16), ...);
            return halves;
        }
    }

    // Lane n holds the value of the n-th field in bit order.
    static void StoreFieldLanes(PixelValue& value, const lanes::Doubles4& converted) noexcept {
        std::size_t lane = 0;
        ((value.values[ChannelIndex(Cs::kChannel)] = converted[lane++]), ...);
    }

    // The n-th field in bit order holds channel id first + n.
    static constexpr bool kFieldsInIdOrder = [] {
        if constexpr (sizeof...(Cs) == 0) {
            return false;
        } else {
            constexpr std::size_t first = ChannelIndex(std::tuple_element_t<0, std::tuple<Cs...>>::kChannel);
            std::size_t n = 0;
            return ((ChannelIndex(Cs::kChannel) == first + n++) && ...);
        }
    }();
    // Four doubles go out in one 32-byte store: three or four lanes of
    // channels in id order, and a fourth lane without a field holds +0.0,
    // what the entry of the channel after the layout's last one keeps anyway.
    static constexpr bool kStoresWide = [] {
        constexpr std::size_t kFields = sizeof...(Cs);
        if constexpr (kFields < 3 || !(kUnpacksLanes ? kLanesInIdOrder : kHasPackedHalves && kFieldsInIdOrder)) {
            return false;
        } else {
            constexpr std::size_t kFirst = ChannelIndex(std::tuple_element_t<0, std::tuple<Cs...>>::kChannel);
            constexpr bool kFourthLaneEmpty = !kUnpacksLanes || Bytes == 3 * sizeof(typename Lanes::Order::Stored);
            return (kFields == 4 || kFourthLaneEmpty) && kFirst + 4 <= kChannelCount;
        }
    }();

    // Four entries from the first channel's on. The value record starts a
    // cache line; a store that split two lines would cost more than it saves.
    [[gnu::target("avx"), gnu::always_inline]] static void StoreWide(PixelValue& value, __m256d converted) noexcept {
        constexpr std::size_t kFirst = ChannelIndex(std::tuple_element_t<0, std::tuple<Cs...>>::kChannel);
        static_assert(kFirst * sizeof(double) % 64 + sizeof converted <= 64, "one cache line holds the four entries");
        _mm256_storeu_pd(&value.values[kFirst], converted);
    }

    // How far a field's bits move up to form its half (the small floats' shift).
    template <class F>
    static constexpr int kUpToHalf = [] {
        if constexpr (requires { F::kHalfShift; })
            return static_cast<int>(F::kHalfShift);
        else
            return 0;
    }();

    // Per lane in field order: a field's shift down, its mask, its shift up.
    // The lane past the last field shifts everything out.
    struct HalfLaneShifts {
        std::array<int, 4> down = {32, 32, 32, 32};
        std::array<int, 4> mask = {};
        std::array<int, 4> up = {};
    };
    static constexpr HalfLaneShifts kHalfLaneShifts = [] {
        HalfLaneShifts shifts;
        std::size_t n = 0;
        ((shifts.down[n] = Cs::kOffset, shifts.mask[n] = static_cast<int>(Cs::Bits::kMask), shifts.up[n++] = kUpToHalf<Cs>), ...);
        return shifts;
    }();

    // The halves of a 32-bit word's fields, one per 32-bit lane in field
    // order: Decode of each field, by per-lane shifts.
    [[gnu::target("avx2")]] static __m128i PackedHalfLanes(const std::uint8_t* pixel) noexcept {
        constexpr HalfLaneShifts k = kHalfLaneShifts;
        const __m128i word = _mm_set1_epi32(static_cast<int>(LoadWord(pixel)));
        const __m128i fields = _mm_and_si128(_mm_srlv_epi32(word, _mm_setr_epi32(k.down[0], k.down[1], k.down[2], k.down[3])),
                                             _mm_setr_epi32(k.mask[0], k.mask[1], k.mask[2], k.mask[3]));
        return _mm_sllv_epi32(fields, _mm_setr_epi32(k.up[0], k.up[1], k.up[2], k.up[3]));
    }

public:
    // Whether UnpackWide serves the layout: lanes that convert in one 256-bit
    // vector, or fields of a 32-bit word that widen to halves, and go out in
    // one store.
    static constexpr bool kUnpacksWide =
        kStoresWide && (kHasPackedHalves ? Bytes == 4 : requires(const std::uint8_t* pixel) { PixelLanes::ConvertWide(pixel); });

    // Unpack in 256-bit vectors, the same doubles; only for processors with AVX2 and F16C.
    [[gnu::target("avx2,f16c")]] static void UnpackWide(PixelValue& value, const std::uint8_t* pixel) noexcept
        requires kUnpacksWide
    {
        if constexpr (kHasPackedHalves) {
            const __m128i halves = PackedHalfLanes(pixel);
            StoreWide(value, _mm256_cvtps_pd(_mm_cvtph_ps(_mm_packus_epi32(halves, halves))));
        } else {
            StoreWide(value, PixelLanes::ConvertWide(pixel));
        }
    }

private:
    // The value of the n-th field in bit order in lane n, as StoreFieldLanes takes them.
    static lanes::Doubles4 FieldLaneValues(const PixelValue& value) noexcept {
        const double fields[4] = {value.values[ChannelIndex(Cs::kChannel)]...};
        const lanes::Doubles4 values = {{fields[0], fields[1]}, {fields[2], fields[3]}};
        return values;
    }

    static lanes::Doubles4 LaneValues(const PixelValue& value) noexcept {
        const lanes::Doubles4 values = {{value.values[ChannelAtLane(0)], value.values[ChannelAtLane(1)]},
                                        {value.values[ChannelAtLane(2)], value.values[ChannelAtLane(3)]}};
        return values;
    }

    static std::uint64_t LoadWord(const std::uint8_t* pixel) noexcept { return LoadLittleEndian<Bytes>(pixel); }
    static void StoreWord(std::uint8_t* pixel, std::uint64_t word) noexcept { StoreLittleEndian<Bytes>(pixel, word); }

    template <class F>
    static void UpdateStoredExtremes(std::uint8_t* minimum, std::uint8_t* maximum, const std::uint8_t* pixel) noexcept {
        const typename F::Stored value = F::Load(pixel);
        if (F::Order::Less(value, F::Load(minimum))) F::Put(minimum, value);
        if (F::Order::Less(F::Load(maximum), value)) F::Put(maximum, value);
    }

public:
    // Declared after the lane traits, which its requirement reads.
    // Whether PackWithAvx2 serves the layout: fields that store as lanes with
    // a quick form, of consecutive channels (so their doubles load together).
    static constexpr bool kPacksWithAvx2 =
        kStoresLanes && kLanesInIdOrder &&
        requires(std::uint8_t* pixel, const double* values) { PixelLanes::StoreSmallWithAvx(pixel, values); };

    // Pack's bits, mostly through the quick form; only for processors with
    // AVX2 and FMA, as the stream that takes it (the quick form needs AVX).
    [[gnu::target("avx2,fma")]] static void PackWithAvx2(std::uint8_t* pixel, const PixelValue& value) noexcept
        requires kPacksWithAvx2
    {
        constexpr std::size_t kFirst = ChannelIndex(std::tuple_element_t<0, std::tuple<Cs...>>::kChannel);
        static_assert(kFirst + 4 <= kChannelCount, "the quick form reads four doubles");
        if (!PixelLanes::StoreSmallWithAvx(pixel, &value.values[kFirst])) [[unlikely]]
            PackOutsideTheQuickForm(pixel, value);
    }
};

}  // namespace detail

// A pixel layout of Bytes bytes made of independent fields listed from bit 0
// upwards, UnusedField parts included; the fields that carry a channel carry
// one each.
template <std::size_t Bytes, class... Fields>
struct FieldLayout : detail::ChannelFieldOps<Bytes, detail::ChannelFieldsOf<Fields...>> {
    static_assert(detail::FillFromBitZero<Fields...>(8 * Bytes), "fields follow each other from bit 0 to the last bit");
};

}  // namespace Tolk
