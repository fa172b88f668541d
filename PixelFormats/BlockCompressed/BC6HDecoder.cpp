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

// Two's complement of the low `bits` bits of each lane, which hold nothing above them.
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

// The halves of interpolated values as singles, lane by lane. Signed, -1
// finishes as +0, not -0 (the half's magnitude is 0 from -1 to 1), and only
// 16-bit endpoints reach -32768, which finishes as -infinity.
template <int Signed, unsigned Precision>
Float4 FinishLanes(Int4 c) noexcept {
    if constexpr (Signed == 0) {
        return bptc::FiniteHalfMagnitudeToFloat(((c << 5) - c) >> 6);
    } else {
        const Int4 negative = c >> 31;
        const Int4 magnitude = (c ^ negative) - negative;
        const Int4 half = ((magnitude << 5) - magnitude) >> 5;
        const Float4 value =
            Precision >= 16 ? bptc::HalfMagnitudeToFloat(half) : bptc::FiniteHalfMagnitudeToFloat(half);
        return bptc::FromBits(bptc::Bits(value) | ((c < -1) & std::numeric_limits<std::int32_t>::min()));
    }
}

// Red, green and blue of every palette entry: region r, index i at r * 8 + i.
using Palette = std::array<std::array<double, 16>, 3>;

void StoreDoubles(Float4 v, double* out) noexcept {
    const bptc::Double2 low = bptc::LowToDouble(v);
    const bptc::Double2 high = bptc::HighToDouble(v);
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 2, &high, sizeof high);
}

// The 16-bit pair (64 - w, w) of each weight, for a multiply-add against (a, b).
template <std::size_t Indices>
constexpr std::array<std::int32_t, Indices> WeightPairs(const std::array<std::uint8_t, Indices>& weights) noexcept {
    std::array<std::int32_t, Indices> pairs{};
    for (std::size_t i = 0; i < Indices; ++i) pairs[i] = (weights[i] << 16) | (64 - weights[i]);
    return pairs;
}

inline constexpr std::array<std::int32_t, 8> kWeightPairs3 = WeightPairs(bptc::kWeights3);
inline constexpr std::array<std::int32_t, 16> kWeightPairs4 = WeightPairs(bptc::kWeights4);

// The entries of one region and channel from its endpoints in lanes A and B:
// ((64 - w) * a + w * b + 32) >> 6 as one 16-bit multiply-add per four
// entries. Unsigned endpoints (0 to 65535) are taken 32768 lower to fit 16
// signed bits; 64 * 32768 added back before the shift restores them exactly.
template <int Signed, unsigned Precision, unsigned A, unsigned B, std::size_t Indices>
void ComputeRegionChannel(Int4 channel, const std::array<std::int32_t, Indices>& weightPairs,
                          double* entries) noexcept {
    constexpr std::int32_t bias = Signed != 0 ? 0 : 32768;
    const Int4 a = __builtin_shufflevector(channel, channel, A, A, A, A) - bias;
    const Int4 b = __builtin_shufflevector(channel, channel, B, B, B, B) - bias;
    const __m128i endpoints = reinterpret_cast<__m128i>((a & 0xFFFF) | (b << 16));
#pragma GCC unroll 4
    for (std::size_t i = 0; i < Indices; i += 4) {
        __m128i pairs;
        std::memcpy(&pairs, &weightPairs[i], sizeof pairs);
        const Int4 sum = reinterpret_cast<Int4>(_mm_madd_epi16(endpoints, pairs));
        StoreDoubles(FinishLanes<Signed, Precision>((sum + (32 + 64 * bias)) >> 6), entries + i);
    }
}

template <int Signed>
void WriteTexel(const Palette& palette, std::size_t entry, std::size_t t,
                Block_bc6x4x4_uint_pixels<Signed>& decoded) noexcept {
    decoded.red[t] = palette[0][entry];
    decoded.green[t] = palette[1][entry];
    decoded.blue[t] = palette[2][entry];
}

// A zero bit at `position`, the bits from there on moving up by one.
constexpr std::uint64_t InsertZeroBit(std::uint64_t bits, unsigned position) noexcept {
    const std::uint64_t below = (std::uint64_t{1} << position) - 1;
    return (bits & below) | ((bits & ~below) << 1);
}

// Index bits from bit 82: texel 0 and the shape's second anchor have 2 bits,
// the others 3; a zero bit on top of the short ones puts texel t's index at bit 3t.
template <int Signed>
void WriteTwoRegionTexels(const BlockBits& bits, unsigned shape, const Palette& palette,
                          Block_bc6x4x4_uint_pixels<Signed>& decoded) noexcept {
    const bptc::PackedPartition partition = bptc::kPackedPartitions[1][shape];
    const unsigned anchor = bptc::kTwoSubsetSecondAnchors[shape];
    const std::uint64_t indices = InsertZeroBit(InsertZeroBit(BitsFrom<82>(bits), 2), 3 * anchor + 2);
#pragma GCC unroll 16
    for (unsigned t = 0; t < bptc::kTexels; ++t) {
        const unsigned index = static_cast<unsigned>(indices >> (3 * t)) & 7;
        WriteTexel(palette, bptc::SubsetOf(partition, t) * 8 + index, t, decoded);
    }
}

// Index bits from bit 65: texel 0 has 3 bits, the others 4, so that in the
// high word texel 0's index is at bit 1 and texel t's at bit 4t.
template <int Signed>
void WriteOneRegionTexels(const BlockBits& bits, const Palette& palette,
                          Block_bc6x4x4_uint_pixels<Signed>& decoded) noexcept {
    const std::uint64_t indices = BitsFrom<64>(bits);
#pragma GCC unroll 16
    for (unsigned t = 0; t < bptc::kTexels; ++t) {
        const unsigned index = static_cast<unsigned>(indices >> (t == 0 ? 1 : 4 * t)) & (t == 0 ? 7 : 15);
        WriteTexel(palette, index, t, decoded);
    }
}

template <int Signed, std::size_t M>
[[gnu::flatten]] void DecodeMode(Block_bc6x4x4_uint_pixels<Signed>& decoded, const BlockBits& bits) noexcept {
    static constexpr const bc6h::ModeLayout& mode = bc6h::kModes[M];
    Targets targets{};
    ReadFields<M>(bits, targets, std::make_index_sequence<bc6h::kFields<M>.count>{});
    Palette palette;
#pragma GCC unroll 3
    for (unsigned c = 0; c < 3; ++c) {
        const Int4 channel = UnquantizeLanes<Signed>(RecoverChannel<Signed, M>(ChannelLanes(targets, c), c),
                                                     mode.precision);
        if constexpr (bc6h::IsTwoRegion(mode)) {
            ComputeRegionChannel<Signed, mode.precision, 0, 1>(channel, kWeightPairs3, &palette[c][0]);
            ComputeRegionChannel<Signed, mode.precision, 2, 3>(channel, kWeightPairs3, &palette[c][8]);
        } else {
            ComputeRegionChannel<Signed, mode.precision, 0, 1>(channel, kWeightPairs4, &palette[c][0]);
        }
    }
    if constexpr (bc6h::IsTwoRegion(mode))
        WriteTwoRegionTexels(bits, static_cast<unsigned>(targets[bc6h::kShapeTarget]), palette, decoded);
    else
        WriteOneRegionTexels(bits, palette, decoded);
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
