#include "PixelFormats/BlockCompressed/BC6HDecoder.h"

#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "PixelFormats/BlockCompressed/BC6HBC7Lanes.h"
#include "PixelFormats/BlockCompressed/BC6HModes.h"
#include "PixelFormats/BlockCompressed/BC7Tables.h"

namespace Tolk {
namespace {

using bptc::Float4;
using bptc::Int4;

static_assert(std::endian::native == std::endian::little, "blocks are loaded as little-endian words");

// The block as two little-endian words: bits 0-63 and 64-127.
struct BlockBits {
    std::uint64_t low;
    std::uint64_t high;
};

BlockBits LoadBits(BC6HBlockBytes block) noexcept {
    BlockBits bits{};
    std::memcpy(&bits.low, block.data(), sizeof bits.low);
    std::memcpy(&bits.high, block.data() + sizeof bits.low, sizeof bits.high);
    return bits;
}

// The bits from `first` on (first below 128), lowest first.
template <unsigned First>
constexpr std::uint64_t BitsFrom(const BlockBits& bits) noexcept {
    if constexpr (First >= 64)
        return bits.high >> (First - 64);
    else if constexpr (First == 0)
        return bits.low;
    else
        return (bits.low >> First) | (bits.high << (64 - First));
}

constexpr std::uint32_t LowBits(unsigned n) noexcept { return (std::uint32_t{1} << n) - 1; }

Int4 Broadcast(std::int32_t x) noexcept { return Int4{x, x, x, x}; }

// Each lane read as a two's complement number whose sign bit is the lane's
// `signBit` (nothing is set above it); a signBit of 0 leaves the lane.
Int4 SignExtendLanes(Int4 v, Int4 signBit) noexcept { return (v ^ signBit) - signBit; }

// Endpoint components channel by channel, the shape number and the mode, as the layout fills them.
using Targets = std::array<std::int32_t, bc6h::kTargets>;

template <bc6h::Field F>
void ReadField(const BlockBits& bits, Targets& targets) noexcept {
    if constexpr (F.target != bc6h::kModeTarget) {
        const auto v = static_cast<std::uint32_t>(BitsFrom<F.blockBit>(bits)) & LowBits(F.width);
        targets[F.target] |= static_cast<std::int32_t>(v << F.lowBit);
    }
}

// One shift-and-mask per field: the layout is known at compile time.
template <std::size_t Mode, std::size_t... I>
void ReadFields(const BlockBits& bits, Targets& targets, std::index_sequence<I...>) noexcept {
    (ReadField<bc6h::kFields<Mode>.fields[I]>(bits, targets), ...);
}

// One channel of endpoints 0 to 3, a lane each.
Int4 ChannelLanes(const Targets& targets, unsigned channel) noexcept {
    const std::size_t first = bc6h::ComponentTarget(0, channel);
    return Int4{targets[first], targets[first + 1], targets[first + 2], targets[first + 3]};
}

// Sign extension, and the transform modulo 2^precision (which wraps instead of
// clamping) of the deltas in lanes 1 to 3 against e0 in lane 0.
template <int Signed, std::size_t M>
Int4 RecoverChannel(Int4 v, unsigned channel) noexcept {
    constexpr bc6h::ModeLayout Mode = bc6h::kModes[M];
    if constexpr (Mode.transformed) {
        const std::int32_t deltaSign = std::int32_t{1} << (Mode.deltaBits[channel] - 1);
        v = SignExtendLanes(v, Int4{0, deltaSign, deltaSign, deltaSign});
        v = (v + (__builtin_shufflevector(v, v, 0, 0, 0, 0) & Int4{0, -1, -1, -1})) &
            static_cast<std::int32_t>(LowBits(Mode.precision));
    }
    if constexpr (Signed != 0) v = SignExtendLanes(v, Broadcast(std::int32_t{1} << (Mode.precision - 1)));
    return v;
}

// UnquantizeBC6HUnsigned on every lane.
Int4 UnquantizeUnsignedLanes(Int4 v, unsigned precision) noexcept {
    v &= static_cast<std::int32_t>(LowBits(precision));
    if (precision >= 15) return v;
    const Int4 scaled = ((v << 16) + 0x8000) >> precision;
    const Int4 isLargest = v == static_cast<std::int32_t>(LowBits(precision));
    return (scaled & (v != 0) & ~isLargest) | (0xFFFF & isLargest);
}

// UnquantizeBC6HSigned on every lane.
Int4 UnquantizeSignedLanes(Int4 v, unsigned precision) noexcept {
    if (precision >= 16) return v;
    const Int4 negative = v >> 31;
    const Int4 magnitude = (v ^ negative) - negative;
    const Int4 scaled = ((magnitude << 15) + 0x4000) >> (precision - 1);
    const Int4 saturates = magnitude >= static_cast<std::int32_t>(LowBits(precision - 1));
    const Int4 unquantized = ((scaled & ~saturates) | (0x7FFF & saturates)) & (v != 0);
    return (unquantized ^ negative) - negative;
}

template <int Signed>
Int4 UnquantizeLanes(Int4 v, unsigned precision) noexcept {
    if constexpr (Signed != 0)
        return UnquantizeSignedLanes(v, precision);
    else
        return UnquantizeUnsignedLanes(v, precision);
}

// The halves of interpolated values as singles, lane by lane. Signed, the
// magnitude is (|c| * 31) >> 5, worked out as |c| * 31 / 32 in exact single
// arithmetic; from -1 to 1 it is 0 and the half +0, not -0. -32768 finishes
// as -infinity where the mode can reach it.
template <int Signed, bool MayBeInfinite>
Float4 FinishLanes(Int4 c) noexcept {
    if constexpr (Signed == 0) {
        return bptc::FiniteHalfMagnitudeToFloat(((c << 5) - c) >> 6);
    } else {
        const Float4 scaled = bptc::ToFloat(c) * (31.0f / 32.0f);
        const Int4 magnitude = bptc::Truncate(bptc::FromBits(bptc::Bits(scaled) & 0x7FFFFFFF));
        const Float4 value =
            MayBeInfinite ? bptc::HalfMagnitudeToFloat(magnitude) : bptc::FiniteHalfMagnitudeToFloat(magnitude);
        const Int4 negative = scaled <= -1.0f;
        return bptc::FromBits(bptc::Bits(value) | (negative & std::numeric_limits<std::int32_t>::min()));
    }
}

void StoreDoubles(Float4 v, double* out) noexcept {
    const bptc::Double2 low = bptc::LowToDouble(v);
    const bptc::Double2 high = bptc::HighToDouble(v);
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 2, &high, sizeof high);
}

// The 16-bit pairs (64 - w, w) of the weights of two neighbouring texels, by
// their indices side by side (the first texel's in the low bits), for a
// multiply-add against (a, b): one load gives two lanes.
template <std::size_t Indices>
constexpr std::array<std::uint64_t, Indices * Indices> TexelPairWeights(
    const std::array<std::uint8_t, Indices>& weights) noexcept {
    const auto pair = [&](std::size_t i) { return static_cast<std::uint64_t>((weights[i] << 16) | (64 - weights[i])); };
    std::array<std::uint64_t, Indices * Indices> pairs{};
    for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = pair(i % Indices) | (pair(i / Indices) << 32);
    return pairs;
}

inline constexpr std::array<std::uint64_t, 64> kTexelPairWeights3 = TexelPairWeights(bptc::kWeights3);
inline constexpr std::array<std::uint64_t, 256> kTexelPairWeights4 = TexelPairWeights(bptc::kWeights4);

// Texels 4k to 4k + 3 in the lanes of vector k.
using TexelLanes = std::array<Int4, 4>;

// -1 in the lanes of the texels of region 1, for each of the 32 shapes.
constexpr std::array<std::array<std::int32_t, 16>, 32> MakeRegionLanes() noexcept {
    std::array<std::array<std::int32_t, 16>, 32> lanes{};
    for (std::size_t shape = 0; shape < lanes.size(); ++shape)
        for (std::size_t t = 0; t < bptc::kTexels; ++t)
            lanes[shape][t] = -static_cast<std::int32_t>(bptc::SubsetOf(bptc::kPackedPartitions[1][shape], t));
    return lanes;
}
constexpr auto kRegionLanes = MakeRegionLanes();

TexelLanes LoadTexelLanes(const std::array<std::int32_t, 16>& values) noexcept {
    TexelLanes lanes;
    std::memcpy(lanes.data(), values.data(), sizeof lanes);
    return lanes;
}

// A zero bit at `position`, the bits from there on moving up by one.
constexpr std::uint64_t InsertZeroBit(std::uint64_t bits, unsigned position) noexcept {
    const std::uint64_t below = (std::uint64_t{1} << position) - 1;
    return (bits & below) | ((bits & ~below) << 1);
}

// The weight pairs of every texel, the indices of texels 2j and 2j + 1 side
// by side at bit 2 * Bits * j of `indices`.
template <unsigned Bits>
TexelLanes WeightsOf(std::uint64_t indices, const std::array<std::uint64_t, 1u << (2 * Bits)>& pairs) noexcept {
    const auto twoTexels = [&](unsigned j) {
        return static_cast<long long>(pairs[(indices >> (2 * Bits * j)) & (pairs.size() - 1)]);
    };
    TexelLanes weights;
#pragma GCC unroll 4
    for (unsigned k = 0; k < 4; ++k)
        weights[k] = reinterpret_cast<Int4>(_mm_set_epi64x(twoTexels(2 * k + 1), twoTexels(2 * k)));
    return weights;
}

// Index bits from bit 82: texel 0 and the shape's second anchor have 2 bits,
// the others 3; a zero bit on top of the short ones puts texel t's index at bit 3t.
TexelLanes TwoRegionWeights(const BlockBits& bits, unsigned anchor) noexcept {
    return WeightsOf<3>(InsertZeroBit(InsertZeroBit(BitsFrom<82>(bits), 2), 3 * anchor + 2), kTexelPairWeights3);
}

// Index bits from bit 65: texel 0 has 3 bits, the others 4; a zero bit on
// top of texel 0's puts texel t's index at bit 4t.
TexelLanes OneRegionWeights(const BlockBits& bits) noexcept {
    return WeightsOf<4>(InsertZeroBit(BitsFrom<65>(bits), 3), kTexelPairWeights4);
}

// One channel of every texel: ((64 - w) * a + w * b + 32) >> 6 between the
// endpoints of its region as one 16-bit multiply-add per four texels.
// Unsigned endpoints (0 to 65535) are taken 32768 lower to fit 16 signed
// bits; 64 * 32768 added back before the shift restores them exactly.
template <int Signed, bool MayBeInfinite, bool TwoRegions>
void WriteChannel(Int4 endpoints, const TexelLanes& weights, const TexelLanes& regions, double* out) noexcept {
    constexpr std::int32_t bias = Signed != 0 ? 0 : 32768;
    const Int4 biased = endpoints - bias;
    // Lane 0: (e0, e1) as 16-bit halves; lane 2: (e2, e3).
    const Int4 pairs = (biased & 0xFFFF) | (__builtin_shufflevector(biased, biased, 1, 1, 3, 3) << 16);
    const Int4 region0 = __builtin_shufflevector(pairs, pairs, 0, 0, 0, 0);
    const Int4 toRegion1 = region0 ^ __builtin_shufflevector(pairs, pairs, 2, 2, 2, 2);
#pragma GCC unroll 4
    for (unsigned k = 0; k < 4; ++k) {
        const Int4 texelPairs = TwoRegions ? region0 ^ (toRegion1 & regions[k]) : region0;
        const Int4 sum = reinterpret_cast<Int4>(
            _mm_madd_epi16(reinterpret_cast<__m128i>(texelPairs), reinterpret_cast<__m128i>(weights[k])));
        StoreDoubles(FinishLanes<Signed, MayBeInfinite>((sum + (32 + 64 * bias)) >> 6), out + 4 * k);
    }
}

// The texels of a block from its recovered endpoints, one channel a vector:
// shared by the modes of a region count, so that all modes' code stays in the
// instruction cache. The endpoints come in registers.
template <int Signed, bool TwoRegions, bool MayBeInfinite>
[[gnu::noinline, gnu::flatten]] void WriteTexels(Int4 red, Int4 green, Int4 blue, unsigned shape,
                                                 const BlockBits& bits,
                                                 Block_bc6x4x4_uint_pixels<Signed>& decoded) noexcept {
    const TexelLanes weights =
        TwoRegions ? TwoRegionWeights(bits, bptc::kTwoSubsetSecondAnchors[shape]) : OneRegionWeights(bits);
    const TexelLanes regions = LoadTexelLanes(kRegionLanes[TwoRegions ? shape : 0]);
    WriteChannel<Signed, MayBeInfinite, TwoRegions>(red, weights, regions, decoded.red);
    WriteChannel<Signed, MayBeInfinite, TwoRegions>(green, weights, regions, decoded.green);
    WriteChannel<Signed, MayBeInfinite, TwoRegions>(blue, weights, regions, decoded.blue);
}

template <int Signed, std::size_t M>
[[gnu::flatten]] void DecodeMode(Block_bc6x4x4_uint_pixels<Signed>& decoded, const BlockBits& bits) noexcept {
    static constexpr const bc6h::ModeLayout& mode = bc6h::kModes[M];
    Targets targets{};
    ReadFields<M>(bits, targets, std::make_index_sequence<bc6h::kFields<M>.count>{});
    const auto channel = [&](unsigned c) {
        return UnquantizeLanes<Signed>(RecoverChannel<Signed, M>(ChannelLanes(targets, c), c), mode.precision);
    };
    // Only 16-bit signed endpoints reach -32768, the one value that finishes as infinity.
    WriteTexels<Signed, bc6h::IsTwoRegion(mode), Signed != 0 && mode.precision >= 16>(
        channel(0), channel(1), channel(2), static_cast<unsigned>(targets[bc6h::kShapeTarget]), bits, decoded);
}

template <int Signed>
using ModeDecoder = void (*)(Block_bc6x4x4_uint_pixels<Signed>&, const BlockBits&) noexcept;

template <int Signed, std::size_t... M>
constexpr std::array<ModeDecoder<Signed>, sizeof...(M)> MakeModeDecoders(std::index_sequence<M...>) noexcept {
    return {&DecodeMode<Signed, M>...};
}

template <int Signed>
constexpr auto kModeDecoders = MakeModeDecoders<Signed>(std::make_index_sequence<bc6h::kModes.size()>{});

constexpr int kReserved = -1;

// Mode index by the block's low 5 bits: two bits decide when they read 0 or 1.
constexpr std::array<std::int8_t, 32> MakeModeIndices() noexcept {
    std::array<std::int8_t, 32> indices{};
    for (unsigned low = 0; low < 32; ++low) {
        const unsigned value = (low & 3) < 2 ? (low & 3) : low;
        indices[low] = kReserved;
        for (std::size_t m = 0; m < bc6h::kModes.size(); ++m)
            if (bc6h::kModes[m].value == value) indices[low] = static_cast<std::int8_t>(m);
    }
    return indices;
}
constexpr std::array<std::int8_t, 32> kModeIndices = MakeModeIndices();

static_assert(kModeIndices[19] == kReserved && kModeIndices[23] == kReserved && kModeIndices[27] == kReserved &&
              kModeIndices[31] == kReserved && kModeIndices[0b11100] == 0 && kModeIndices[0b11101] == 1);

template <int Signed>
void DecodeBlock(Block_bc6x4x4_uint_pixels<Signed>& decoded, BC6HBlockBytes block) noexcept {
    const BlockBits bits = LoadBits(block);
    const int mode = kModeIndices[bits.low & 31];
    if (mode == kReserved) {
        decoded = {};
        return;
    }
    kModeDecoders<Signed>[static_cast<std::size_t>(mode)](decoded, bits);
}

}  // namespace

void UnquantizeBC6HUnsigned(BC6HEndpoint& endpoint, unsigned precision) noexcept {
    const Int4 lanes = UnquantizeUnsignedLanes(Int4{endpoint[0], endpoint[1], endpoint[2], 0}, precision);
    endpoint = {lanes[0], lanes[1], lanes[2]};
}

void UnquantizeBC6HSigned(std::int32_t& component, unsigned precision) noexcept {
    component = UnquantizeSignedLanes(Broadcast(component), precision)[0];
}

void DecodeBC6HUnsignedBlock(Block_bc6x4x4_uint_pixels<0>& decoded, BC6HBlockBytes block) noexcept {
    DecodeBlock(decoded, block);
}

void DecodeBC6HSignedBlock(Block_bc6x4x4_uint_pixels<1>& decoded, BC6HBlockBytes block) noexcept {
    DecodeBlock(decoded, block);
}

}  // namespace Tolk
