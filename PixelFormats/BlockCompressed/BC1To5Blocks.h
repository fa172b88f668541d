#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "PixelFormats/BlockCompressed/BC1ColourTexels.h"
#include "PixelFormats/BlockCompressed/BlockStruct.h"
#include "PixelFormats/BlockCompressed/CombinedBlock.h"

// The block halves of BC1 to BC5 and LATC (4 x 4 texels, row-major, 8 bytes,
// fields little-endian) and the twelve block structs built from them. Values
// keep the units of the stored data: colour endpoints as raw 5- and 6-bit
// numbers, BC2 alpha 0 to 15, BC3 alpha 0 to 255, while the BC4, BC5 and LATC
// ramps are scaled to 0 to 1, or -1 to 1 when signed. Every bit pattern decodes.
namespace Tolk {

static_assert(std::endian::native == std::endian::little, "block words are read as stored");

// The 8 bytes of a half as one little-endian number.
inline std::uint64_t BlockWord(BlockBytes<8> bytes) noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data(), sizeof word);
    return word;
}

// ---------------------------------------------------------------------------
// Colour half: two 5:6:5 endpoints (red in bits 11-15) and 2-bit indices.

// The decoded colour half: red, green, blue and alpha of each of the four
// colour indices, the 32 index bits, and whether the endpoints chose the
// three-colour mode.
struct BC1ColourPalette {
    alignas(16) double entries[4][4] = {};
    std::uint32_t indices = 0;
    bool threeColour = false;
};

namespace detail {

// n / 3 for the four-colour numerators 2 e0 + e1 (at most 3 x 63), then n / 2
// for the three-colour sums e0 + e1 from kHalvesAt on; each the correctly
// rounded double, as the division gives it.
inline constexpr std::size_t kHalvesAt = 3 * 63 + 1;
inline constexpr std::array<double, kHalvesAt + 2 * 63 + 1> kColourInterpolants = [] {
    std::array<double, kHalvesAt + 2 * 63 + 1> values{};
    for (std::size_t n = 0; n < kHalvesAt; ++n) values[n] = static_cast<double>(n) / 3;
    for (std::size_t n = 0; n <= 2 * 63; ++n) values[kHalvesAt + n] = static_cast<double>(n) * 0.5;
    return values;
}();

// An entry's (red, green) or (blue, alpha), held and stored as one pair.
using DoublePair = double __attribute__((vector_size(16)));

}  // namespace detail

// Decodes a colour half and answers its three-colour flag: colour0 <= colour1
// selects three colours and black, unless the half belongs to BC2 or BC3
// (fourColoursOnly), which always take four. Alpha is 0 for index 3 in the
// three-colour mode and 1 everywhere else.
[[gnu::always_inline]] inline bool DecodeBC1ColorBlock(BC1ColourPalette& palette, BlockBytes<8> bytes,
                                                       bool fourColoursOnly) noexcept {
    const std::uint64_t word = BlockWord(bytes);
    const auto colour0 = static_cast<unsigned>(word & 0xFFFF);
    const auto colour1 = static_cast<unsigned>((word >> 16) & 0xFFFF);
    const unsigned three = !fourColoursOnly && colour0 <= colour1 ? 1 : 0;
    const unsigned r0 = colour0 >> 11, g0 = (colour0 >> 5) & 63, b0 = colour0 & 31;
    const unsigned r1 = colour1 >> 11, g1 = (colour1 >> 5) & 63, b1 = colour1 & 31;
    // Table positions: an endpoint e is 3e / 3; entries 2 and 3 are thirds in
    // the four-colour mode, the midpoint and 0 in the three-colour mode. Masks
    // pick them rather than a branch, which random blocks would mispredict
    // half of the time.
    const unsigned fourColourMask = three - 1;
    const unsigned halvesAt = detail::kHalvesAt & (0u - three);
    const auto endpoint = [](unsigned e) { return 3 * e; };
    const auto third = [=](unsigned e0, unsigned e1) { return e0 + e1 + (e0 & fourColourMask) + halvesAt; };
    const auto twoThirds = [=](unsigned e0, unsigned e1) { return (e0 + 2 * e1) & fourColourMask; };
    const double* v = detail::kColourInterpolants.data();
    const double alpha3 = v[endpoint(1) & fourColourMask];  // 1, or 0 in the three-colour mode
    using detail::DoublePair;
    const DoublePair entries[4][2] = {
        {DoublePair{v[endpoint(r0)], v[endpoint(g0)]}, DoublePair{v[endpoint(b0)], 1.0}},
        {DoublePair{v[endpoint(r1)], v[endpoint(g1)]}, DoublePair{v[endpoint(b1)], 1.0}},
        {DoublePair{v[third(r0, r1)], v[third(g0, g1)]}, DoublePair{v[third(b0, b1)], 1.0}},
        {DoublePair{v[twoThirds(r0, r1)], v[twoThirds(g0, g1)]}, DoublePair{v[twoThirds(b0, b1)], alpha3}},
    };
    std::memcpy(palette.entries, entries, sizeof entries);
    palette.indices = static_cast<std::uint32_t>(word >> 32);
    palette.threeColour = three != 0;
    return palette.threeColour;
}

// The colour half as a block struct. WithAlpha reports the three-colour
// mode's transparency as alpha (0 or 1); FourColoursOnly marks the colour
// half of BC2 and BC3.
template <bool WithAlpha, bool FourColoursOnly = false>
struct Block_b5g6r5x4x4_uint_pixels : BC1ColourPalette, RowMajorFootprint<4, 4> {
    using PixelBlock = StoredBlock<8>;
    using DecodedBlock = Block_b5g6r5x4x4_uint_pixels;

    [[gnu::always_inline]] static void Decode(DecodedBlock& decoded, BlockBytes<8> bytes) noexcept {
        DecodeBC1ColorBlock(decoded, bytes, FourColoursOnly);
    }

    [[gnu::always_inline]] static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t,
                                                 ChannelValues& values) noexcept {
        const double* entry = decoded.entries[(decoded.indices >> (2 * t)) & 3];
        values[1] = entry[0];
        values[2] = entry[1];
        values[3] = entry[2];
        if constexpr (WithAlpha) values[4] = entry[3];
    }

    static void DecodeTexels(BlockBytes<8> bytes, BlockTexelValues<4, 4>& texels) noexcept
        requires(!FourColoursOnly)
    {
        DecodeBC1Texels<WithAlpha>(bytes, texels);
    }

    static constexpr BlockChannels kChannels = [] {
        constexpr BlockChannels colour{
            {ChannelId::Red, 0, 31, false}, {ChannelId::Green, 0, 63, false}, {ChannelId::Blue, 0, 31, false}};
        if constexpr (WithAlpha)
            return colour + BlockChannels{{ChannelId::Alpha, 0, 1, false}};
        else
            return colour;
    }();

    // colour0 0x07EF < colour1 0xF80F, three colours: (15.5, 31.5, 15) top
    // left, (31, 0, 15) top right, (0, 63, 15) bottom left, black (alpha 0)
    // bottom right; with four colours the top left is (31/3, 42, 15) and the
    // bottom right (62/3, 21, 15).
    static constexpr PixelBlock kFillBlock{0xEF, 0x07, 0x0F, 0xF8, 0x5A, 0x5A, 0xF0, 0xF0};
};

// ---------------------------------------------------------------------------
// Explicit alpha half of BC2: a 4-bit value per texel, texel 0 in the low nibble.

template <ChannelId Channel>
struct Block_4x4x4_uint_pixels : RowMajorFootprint<4, 4> {
    using PixelBlock = StoredBlock<8>;
    using DecodedBlock = Block_4x4x4_uint_pixels;

    [[gnu::always_inline]] static void Decode(DecodedBlock& decoded, BlockBytes<8> bytes) noexcept {
        decoded.word = BlockWord(bytes);
    }

    [[gnu::always_inline]] static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t,
                                                 ChannelValues& values) noexcept {
        values[ChannelIndex(Channel)] = static_cast<double>((decoded.word >> (4 * t)) & 15);
    }

    static constexpr BlockChannels kChannels{{Channel, 0, 15, false}};
    // 3 everywhere.
    static constexpr PixelBlock kFillBlock{0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33};

    std::uint64_t word = 0;
};

// ---------------------------------------------------------------------------
// Ramp half of BC3 alpha, BC4, BC5 and LATC: endpoints e0, e1 (unsigned or
// two's-complement bytes) and 3-bit indices from bit 16 of the word. e0 > e1
// interpolates six entries in sevenths; otherwise four in fifths, then the
// type's lowest and highest value.

// How a ramp reports its entries: as the stored numbers, or scaled onto 0 to 1
// (unsigned) and -1 to 1 (signed, by ((p + 128) x 2) / 255 - 1).
enum class RampScale { Raw = 0, Unit = 1 };

// The decoded ramp half: the eight entries as reported, and the 48 index bits.
struct RampPalette {
    double entries[8] = {};
    std::uint64_t indices = 0;
};

namespace detail {

// Every entry of a ramp is a numerator n = a e0 + b e1 over 7 or 5 (a + b the
// denominator), or an endpoint (over 7 as 7e / 7). The table holds, for each
// possible numerator, the entry as reported: first the sevenths of numerators
// 7 lowest to 7 highest, then the fifths of 5 lowest to 5 highest.
template <bool Signed>
inline constexpr int kLowestEndpoint = Signed ? -128 : 0;
inline constexpr std::size_t kSevenths = 7 * 255 + 1;
inline constexpr std::size_t kFifths = 5 * 255 + 1;

template <bool Signed, RampScale Scale>
constexpr double ReportedRampValue(double p) {
    if constexpr (Scale == RampScale::Raw)
        return p;
    else if constexpr (Signed)
        return ((p + 128) * 2) / 255 - 1;
    else
        return p / 255;
}

template <bool Signed, RampScale Scale>
inline constexpr std::array<double, kSevenths + kFifths> kRampValues = [] {
    std::array<double, kSevenths + kFifths> values{};
    for (std::size_t i = 0; i < kSevenths; ++i) {
        const int n = static_cast<int>(i) + 7 * kLowestEndpoint<Signed>;
        values[i] = ReportedRampValue<Signed, Scale>(static_cast<double>(n) / 7);
    }
    for (std::size_t i = 0; i < kFifths; ++i) {
        const int n = static_cast<int>(i) + 5 * kLowestEndpoint<Signed>;
        values[kSevenths + i] = ReportedRampValue<Signed, Scale>(static_cast<double>(n) / 5);
    }
    return values;
}();

// Where entry k of a ramp lies in kRampValues. Consecutive interpolants
// differ by one step of e1 - e0 in the numerator, so each mode is a first
// index and that step; the six-entry mode ends on the lowest and the highest
// value.
template <bool Signed, RampScale Scale>
[[gnu::always_inline]] inline void DecodeRamp(RampPalette& ramp, BlockBytes<8> bytes) noexcept {
    constexpr int kSeventhsOf0 = -7 * kLowestEndpoint<Signed>;
    constexpr int kFifthsOf0 = static_cast<int>(kSevenths) - 5 * kLowestEndpoint<Signed>;
    constexpr int kHighest = static_cast<int>(kSevenths) - 1;
    const std::uint64_t word = BlockWord(bytes);
    using Endpoint = std::conditional_t<Signed, std::int8_t, std::uint8_t>;
    const int e0 = static_cast<Endpoint>(word & 0xFF);
    const int e1 = static_cast<Endpoint>((word >> 8) & 0xFF);
    const bool eightEntries = e0 > e1;
    const int step = e1 - e0;
    const int first = eightEntries ? 6 * e0 + e1 + kSeventhsOf0 : 4 * e0 + e1 + kFifthsOf0;
    const double* values = kRampValues<Signed, Scale>.data();
    ramp.entries[0] = values[7 * e0 + kSeventhsOf0];
    ramp.entries[1] = values[7 * e1 + kSeventhsOf0];
    ramp.entries[2] = values[first];
    ramp.entries[3] = values[first + step];
    ramp.entries[4] = values[first + 2 * step];
    ramp.entries[5] = values[first + 3 * step];
    ramp.entries[6] = values[eightEntries ? first + 4 * step : 0];
    ramp.entries[7] = values[eightEntries ? first + 5 * step : kHighest];
    ramp.indices = word >> 16;
}

}  // namespace detail

// Decodes a ramp half with unsigned endpoints (0 to 255).
template <RampScale Scale>
[[gnu::always_inline]] inline void DecodeUnsignedRampBlock(RampPalette& ramp, BlockBytes<8> bytes) noexcept {
    detail::DecodeRamp<false, Scale>(ramp, bytes);
}

// Decodes a ramp half with signed endpoints (-128 to 127, not clamped).
template <RampScale Scale>
[[gnu::always_inline]] inline void DecodeSignedRampBlock(RampPalette& ramp, BlockBytes<8> bytes) noexcept {
    detail::DecodeRamp<true, Scale>(ramp, bytes);
}

// The ramp half as a block struct: T (unsigned char or signed char) reads the
// endpoints, Channel receives the values, Scale says how they are reported.
template <class T, ChannelId Channel, RampScale Scale>
struct Block_8x4x4_pixels : RampPalette, RowMajorFootprint<4, 4> {
    static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, signed char>);
    static constexpr bool kSigned = std::is_signed_v<T>;
    using PixelBlock = StoredBlock<8>;
    using DecodedBlock = Block_8x4x4_pixels;

    [[gnu::always_inline]] static void Decode(DecodedBlock& decoded, BlockBytes<8> bytes) noexcept {
        if constexpr (kSigned)
            DecodeSignedRampBlock<Scale>(decoded, bytes);
        else
            DecodeUnsignedRampBlock<Scale>(decoded, bytes);
    }

    [[gnu::always_inline]] static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t,
                                                 ChannelValues& values) noexcept {
        values[ChannelIndex(Channel)] = decoded.entries[(decoded.indices >> (3 * t)) & 7];
    }

    static constexpr BlockChannels kChannels{{Channel, Scale == RampScale::Raw ? 0.0 : (kSigned ? -1.0 : 0.0),
                                              Scale == RampScale::Raw ? 255.0 : 1.0, Scale == RampScale::Unit}};

    // e0 = 0 <= e1 = 1 with indices 7 (the highest value) and 6 (the lowest):
    // red on the top half, green on the left half, luminance on the top-left
    // quadrant, alpha everywhere.
    static constexpr PixelBlock kFillBlock = [] {
        switch (Channel) {
            case ChannelId::Red:
                return PixelBlock{0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xB6, 0x6D, 0xDB};
            case ChannelId::Green:
                return PixelBlock{0x00, 0x01, 0xBF, 0xFD, 0xDB, 0xBF, 0xFD, 0xDB};
            case ChannelId::Luminance:
                return PixelBlock{0x00, 0x01, 0xBF, 0xFD, 0xDB, 0xB6, 0x6D, 0xDB};
            default:
                return PixelBlock{0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        }
    }();
};

// ---------------------------------------------------------------------------
// The twelve block structs.

template <ChannelId Channel>
using UnsignedRampHalf = Block_8x4x4_pixels<unsigned char, Channel, RampScale::Unit>;
template <ChannelId Channel>
using SignedRampHalf = Block_8x4x4_pixels<signed char, Channel, RampScale::Unit>;
using FourColourHalf = Block_b5g6r5x4x4_uint_pixels<false, true>;

struct bc1_noalpha_pixels : Block_b5g6r5x4x4_uint_pixels<false> {};
struct bc1_pixels : Block_b5g6r5x4x4_uint_pixels<true> {};
struct bc2_pixels : CombinedBlock_4x4_pixels<Block_4x4x4_uint_pixels<ChannelId::Alpha>, FourColourHalf> {};
struct bc3_pixels
    : CombinedBlock_4x4_pixels<Block_8x4x4_pixels<unsigned char, ChannelId::Alpha, RampScale::Raw>, FourColourHalf> {};
struct bc4_uint_pixels : UnsignedRampHalf<ChannelId::Red> {};
struct bc4_sint_pixels : SignedRampHalf<ChannelId::Red> {};
struct bc5_uint_pixels
    : CombinedBlock_4x4_pixels<UnsignedRampHalf<ChannelId::Red>, UnsignedRampHalf<ChannelId::Green>> {};
struct bc5_sint_pixels : CombinedBlock_4x4_pixels<SignedRampHalf<ChannelId::Red>, SignedRampHalf<ChannelId::Green>> {};
struct latc1_uint_pixels : UnsignedRampHalf<ChannelId::Luminance> {};
struct latc1_sint_pixels : SignedRampHalf<ChannelId::Luminance> {};
struct latc2_uint_pixels
    : CombinedBlock_4x4_pixels<UnsignedRampHalf<ChannelId::Luminance>, UnsignedRampHalf<ChannelId::Alpha>> {};
struct latc2_sint_pixels
    : CombinedBlock_4x4_pixels<SignedRampHalf<ChannelId::Luminance>, SignedRampHalf<ChannelId::Alpha>> {};

static_assert(BlockStruct<bc1_noalpha_pixels> && BlockStruct<bc1_pixels> && BlockStruct<bc2_pixels> &&
              BlockStruct<bc3_pixels> && BlockStruct<bc4_uint_pixels> && BlockStruct<bc4_sint_pixels> &&
              BlockStruct<bc5_uint_pixels> && BlockStruct<bc5_sint_pixels> && BlockStruct<latc1_uint_pixels> &&
              BlockStruct<latc1_sint_pixels> && BlockStruct<latc2_uint_pixels> && BlockStruct<latc2_sint_pixels>);

}  // namespace Tolk
