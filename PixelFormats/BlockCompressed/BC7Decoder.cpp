#include "PixelFormats/BlockCompressed/BC7Decoder.h"

#include <bit>
#include <cstring>
#include <utility>

#include "PixelFormats/BlockCompressed/BC6HBC7Lanes.h"
#include "PixelFormats/BlockCompressed/BC7Tables.h"

namespace Tolk {
namespace {

constexpr unsigned kChannels = 4;
constexpr unsigned kAlpha = 3;
constexpr unsigned kMaxEndpoints = 2 * bptc::kMaxSubsets;

// The published mode table, column by column: subsets, partition bits,
// rotation bits, index-selection bits, colour bits, alpha bits, P-bit per
// endpoint, P-bit per subset, index bits, second index bits.
struct PublishedBC7Mode {
    unsigned ns, pb, rb, isb, cb, ab, epb, spb, ib, ib2;
};
constexpr std::array<PublishedBC7Mode, 8> kPublishedModes = {{
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0},
    {2, 6, 0, 0, 6, 0, 0, 1, 3, 0},
    {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0},
    {1, 0, 2, 1, 5, 6, 0, 0, 2, 3},
    {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0},
    {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
}};

constexpr bool DescriptorRestatesPublishedMode(const BC7ModeDescriptor& d, const PublishedBC7Mode& m) noexcept {
    const unsigned pBit = m.epb | m.spb;
    const unsigned pBitCount = m.epb ? 2 * m.ns : m.spb ? m.ns : 0;
    for (unsigned c = 0; c < kAlpha; ++c)
        if (d.endpointBits[c] != m.cb || d.precision[c] != m.cb + pBit) return false;
    return d.subsetsMinusOne + 1u == m.ns && d.partitionBits == m.pb && d.pBitCount == pBitCount &&
           d.rotationBits == m.rb && d.indexSelectionBits == m.isb && d.colorIndexBits == m.ib &&
           d.alphaIndexBits == m.ib2 && d.endpointBits[kAlpha] == m.ab &&
           d.precision[kAlpha] == (m.ab ? m.ab + pBit : 0);
}

constexpr unsigned BlockBits(unsigned mode, const BC7ModeDescriptor& d) noexcept {
    const unsigned subsets = d.subsetsMinusOne + 1u;
    unsigned endpointBits = 0;
    for (unsigned c = 0; c < kChannels; ++c) endpointBits += 2 * subsets * d.endpointBits[c];
    const unsigned colorIndices = bptc::kTexels * d.colorIndexBits - subsets;
    const unsigned alphaIndices = d.alphaIndexBits ? bptc::kTexels * d.alphaIndexBits - 1 : 0;
    return mode + 1 + d.partitionBits + d.rotationBits + d.indexSelectionBits + endpointBits + d.pBitCount +
           colorIndices + alphaIndices;
}

constexpr bool EveryModeIsWellFormed() noexcept {
    for (unsigned mode = 0; mode < kBC7Modes.size(); ++mode) {
        const BC7ModeDescriptor& d = kBC7Modes[mode];
        if (!DescriptorRestatesPublishedMode(d, kPublishedModes[mode]) || BlockBits(mode, d) != 128) return false;
    }
    return true;
}
static_assert(EveryModeIsWellFormed(), "each descriptor restates its published mode and fills 128 bits");

// Weights by index bits; the rows for 0 and 1 bits are never read.
constexpr std::array<std::array<std::uint8_t, 16>, 5> MakeWeightsByBits() noexcept {
    std::array<std::array<std::uint8_t, 16>, 5> weights{};
    for (std::size_t i = 0; i < 4; ++i) weights[2][i] = bptc::kWeights2[i];
    for (std::size_t i = 0; i < 8; ++i) weights[3][i] = bptc::kWeights3[i];
    weights[4] = bptc::kWeights4;
    return weights;
}
constexpr std::array<std::array<std::uint8_t, 16>, 5> kWeightsByBits = MakeWeightsByBits();

constexpr bool IsWeightBits(unsigned bits) noexcept { return bits >= 2 && bits <= 4; }

// (float)(1/255); its product with k is not always the single nearest k / 255.
constexpr float kInverse255 = std::bit_cast<float>(0x3B808081u);

constexpr unsigned EndpointCount(const BC7ModeDescriptor& d) noexcept { return 2 * (d.subsetsMinusOne + 1u); }

// Anchor texels as bits of a mask, by subset count - 1 and partition.
constexpr std::array<std::array<std::uint16_t, bptc::kPartitions>, bptc::kMaxSubsets> MakeAnchorMasks() noexcept {
    std::array<std::array<std::uint16_t, bptc::kPartitions>, bptc::kMaxSubsets> masks{};
    for (unsigned subsets = 1; subsets <= bptc::kMaxSubsets; ++subsets)
        for (std::size_t p = 0; p < bptc::kPartitions; ++p)
            for (unsigned s = 0; s < subsets; ++s)
                masks[subsets - 1][p] |= static_cast<std::uint16_t>(1u << bptc::kAnchors[subsets - 1][p][s]);
    return masks;
}
constexpr auto kAnchorMasks = MakeAnchorMasks();

using Lanes = std::array<float, 4>;

// How a raw endpoint x becomes 8 bits, lane by lane: x' = x * pScale + p * pAdd
// appends the P-bit p where the precision q asks for one, then
// x' * 2^(8 - q) + floor(x' * 2^(8 - 2q)) repeats the top bits below; a lane
// of precision 0 (no alpha) reads `fill`, 255.
struct EndpointLanes {
    Lanes pScale, pAdd, up, repeat, fill;
};

constexpr EndpointLanes MakeEndpointLanes(const BC7ModeDescriptor& d) noexcept {
    EndpointLanes lanes{};
    for (unsigned c = 0; c < kChannels; ++c) {
        const bool pBit = d.precision[c] != d.endpointBits[c];
        const unsigned q = d.precision[c];
        lanes.pScale[c] = pBit ? 2.0f : 1.0f;
        lanes.pAdd[c] = pBit ? 1.0f : 0.0f;
        lanes.up[c] = q == 0 ? 0.0f : static_cast<float>(1u << (8 - q));
        lanes.repeat[c] = q == 0 ? 0.0f : 1.0f / static_cast<float>(1u << (2 * q - 8));
        lanes.fill[c] = q == 0 ? 255.0f : 0.0f;
    }
    return lanes;
}

// The top-bit repetition is an addition only while the shifted-in bits do not overlap.
constexpr bool PrecisionsRepeatWithoutOverlap() noexcept {
    for (const BC7ModeDescriptor& d : kBC7Modes)
        for (unsigned q : d.precision)
            if (q != 0 && (q < 4 || q > 8)) return false;
    return true;
}
static_assert(PrecisionsRepeatWithoutOverlap());

bptc::Float4 Load(const Lanes& lanes) noexcept {
    bptc::Float4 v;
    std::memcpy(&v, lanes.data(), sizeof v);
    return v;
}

void Store(const bptc::Float4& v, std::array<float, 4>& texel) noexcept { std::memcpy(texel.data(), &v, sizeof v); }

bptc::Float4 Broadcast(float x) noexcept { return bptc::Float4{x, x, x, x}; }

bptc::Float4 ToLanes(const BC7Endpoint& endpoint) noexcept {
    typedef std::uint8_t Byte4 __attribute__((vector_size(4)));
    Byte4 bytes;
    std::memcpy(&bytes, endpoint.data(), sizeof bytes);
    return __builtin_convertvector(bytes, bptc::Float4);
}

// Raw components, all red first, then green, blue and alpha; then the P-bits
// (endpoint i takes P-bit (i * count) div endpoints) and the unquantization.
template <unsigned Mode>
std::array<bptc::Float4, kMaxEndpoints> ReadEndpoints(BC7BlockBytes block, unsigned& position) noexcept {
    constexpr BC7ModeDescriptor d = kBC7Modes[Mode];
    constexpr unsigned count = EndpointCount(d);
    std::array<BC7Endpoint, kMaxEndpoints> raw{};
#pragma GCC unroll 4
    for (unsigned c = 0; c < kChannels; ++c)
#pragma GCC unroll 6
        for (unsigned i = 0; i < count; ++i) raw[i][c] = ReadBC7Bits(block, position, d.endpointBits[c]);
    std::array<float, kMaxEndpoints> pBits{};
#pragma GCC unroll 6
    for (unsigned i = 0; i < d.pBitCount; ++i) pBits[i] = ReadBC7Bits(block, position, 1);
    static constexpr EndpointLanes kLanes = MakeEndpointLanes(d);
    std::array<bptc::Float4, kMaxEndpoints> endpoints{};
#pragma GCC unroll 6
    for (unsigned i = 0; i < count; ++i) {
        const bptc::Float4 x = ToLanes(raw[i]) * Load(kLanes.pScale) + pBits[i * d.pBitCount / count] * Load(kLanes.pAdd);
        endpoints[i] = x * Load(kLanes.up) + bptc::ToFloat(bptc::Truncate(x * Load(kLanes.repeat))) + Load(kLanes.fill);
    }
    return endpoints;
}

// The `length` (at most 64) block bits from `position`, lowest first.
std::uint64_t ReadRun(BC7BlockBytes block, unsigned position, unsigned length) noexcept {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, block.data(), sizeof low);
    std::memcpy(&high, block.data() + sizeof low, sizeof high);
    const std::uint64_t run = position >= 64  ? high >> (position - 64)
                              : position == 0 ? low
                                              : (low >> position) | (high << (64 - position));
    return length >= 64 ? run : run & ((std::uint64_t{1} << length) - 1);
}

// Entry i interpolates a and b with the weight of index i; `scale` is
// (float)(1/255) on the lanes the entry colours and 0 on the others.
template <unsigned Bits>
void BuildPalette(bptc::Float4 a, bptc::Float4 b, bptc::Float4 scale, bptc::Float4* entries) noexcept {
#pragma GCC unroll 16
    for (unsigned i = 0; i < (1u << Bits); ++i)
        entries[i] = bptc::ToFloat(bptc::InterpolateLanes(a, b, Broadcast(kWeightsByBits[Bits][i]))) * scale;
}

// Modes whose four channels share one index per texel; an anchor texel's index has one bit fewer.
template <unsigned Mode>
void WriteSharedIndexTexels(BC7BlockBytes block, unsigned position, unsigned partition,
                            const std::array<bptc::Float4, kMaxEndpoints>& endpoints, BC7Texels& texels) noexcept {
    constexpr BC7ModeDescriptor d = kBC7Modes[Mode];
    constexpr unsigned subsets = d.subsetsMinusOne + 1u;
    constexpr unsigned bits = d.colorIndexBits;
    constexpr unsigned entries = 1u << bits;
    std::array<bptc::Float4, bptc::kMaxSubsets * 16> palette;
#pragma GCC unroll 3
    for (unsigned s = 0; s < subsets; ++s)
        BuildPalette<bits>(endpoints[2 * s], endpoints[2 * s + 1], Broadcast(kInverse255), &palette[s * entries]);
    const bptc::PackedPartition shape = bptc::kPackedPartitions[d.subsetsMinusOne][partition];
    const unsigned anchors = kAnchorMasks[d.subsetsMinusOne][partition];
    std::uint64_t indices = ReadRun(block, position, bptc::kTexels * bits - subsets);
    for (unsigned t = 0; t < bptc::kTexels; ++t) {
        const unsigned width = bits - ((anchors >> t) & 1u);
        const auto index = static_cast<unsigned>(indices & ((1u << width) - 1));
        indices >>= width;
        Store(palette[bptc::SubsetOf(shape, t) * entries + index], texels[t]);
    }
}

// Colour from the `primary` index set, alpha from the `secondary` one; the
// lane that rotation hands alpha's value comes from the secondary palette.
template <unsigned PrimaryBits, unsigned SecondaryBits>
void WriteTwoIndexTexels(bptc::Float4 a, bptc::Float4 b, unsigned alphaLane, std::uint64_t primary,
                         std::uint64_t secondary, BC7Texels& texels) noexcept {
    bptc::Float4 secondaryScale{};
    secondaryScale[alphaLane] = kInverse255;
    std::array<bptc::Float4, 1u << PrimaryBits> colors;
    std::array<bptc::Float4, 1u << SecondaryBits> alphas;
    BuildPalette<PrimaryBits>(a, b, Broadcast(kInverse255) - secondaryScale, colors.data());
    BuildPalette<SecondaryBits>(a, b, secondaryScale, alphas.data());
    for (unsigned t = 0; t < bptc::kTexels; ++t) {
        const unsigned primaryWidth = PrimaryBits - (t == 0 ? 1u : 0u);
        const unsigned secondaryWidth = SecondaryBits - (t == 0 ? 1u : 0u);
        const auto colorIndex = static_cast<unsigned>(primary & ((1u << primaryWidth) - 1));
        const auto alphaIndex = static_cast<unsigned>(secondary & ((1u << secondaryWidth) - 1));
        primary >>= primaryWidth;
        secondary >>= secondaryWidth;
        Store(colors[colorIndex] + alphas[alphaIndex], texels[t]);
    }
}

// Vector lanes are values, not objects a reference can bind to, in every compiler.
inline void SwapLanes(bptc::Float4& v, unsigned i, unsigned j) noexcept {
    const float lane = v[i];
    v[i] = v[j];
    v[j] = lane;
}

// Modes 4 and 5: one subset, a second index set, rotation and (mode 4) index selection.
template <unsigned Mode>
void WriteSeparateIndexTexels(BC7BlockBytes block, unsigned position, unsigned rotation, unsigned selection,
                              const std::array<bptc::Float4, kMaxEndpoints>& endpoints, BC7Texels& texels) noexcept {
    constexpr BC7ModeDescriptor d = kBC7Modes[Mode];
    constexpr unsigned colorLength = bptc::kTexels * d.colorIndexBits - 1;
    const std::uint64_t colorIndices = ReadRun(block, position, colorLength);
    const std::uint64_t alphaIndices = ReadRun(block, position + colorLength, bptc::kTexels * d.alphaIndexBits - 1);
    // Rotation swaps alpha with a colour channel; swapping the endpoints' lanes does the same before interpolating.
    bptc::Float4 a = endpoints[0];
    bptc::Float4 b = endpoints[1];
    const unsigned alphaLane = rotation == 0 ? kAlpha : rotation - 1;
    SwapLanes(a, alphaLane, kAlpha);
    SwapLanes(b, alphaLane, kAlpha);
    if (selection == 0)
        WriteTwoIndexTexels<d.colorIndexBits, d.alphaIndexBits>(a, b, alphaLane, colorIndices, alphaIndices, texels);
    else if constexpr (d.indexSelectionBits != 0)
        WriteTwoIndexTexels<d.alphaIndexBits, d.colorIndexBits>(a, b, alphaLane, alphaIndices, colorIndices, texels);
}

template <unsigned Mode>
void DecodeMode(BC7BlockBytes block, BC7Texels& texels) noexcept {
    constexpr BC7ModeDescriptor d = kBC7Modes[Mode];
    unsigned position = Mode + 1;
    const unsigned partition = ReadBC7Bits(block, position, d.partitionBits);
    const unsigned rotation = ReadBC7Bits(block, position, d.rotationBits);
    const unsigned selection = ReadBC7Bits(block, position, d.indexSelectionBits);
    const std::array<bptc::Float4, kMaxEndpoints> endpoints = ReadEndpoints<Mode>(block, position);
    if constexpr (d.alphaIndexBits == 0)
        WriteSharedIndexTexels<Mode>(block, position, partition, endpoints, texels);
    else
        WriteSeparateIndexTexels<Mode>(block, position, rotation, selection, endpoints, texels);
}

using ModeDecoder = void (*)(BC7BlockBytes, BC7Texels&) noexcept;

template <std::size_t... M>
constexpr std::array<ModeDecoder, sizeof...(M)> MakeModeDecoders(std::index_sequence<M...>) noexcept {
    return {&DecodeMode<M>...};
}
constexpr auto kModeDecoders = MakeModeDecoders(std::make_index_sequence<kBC7Modes.size()>{});

}  // namespace

void InterpolateBC7Color(const BC7Endpoint& a, const BC7Endpoint& b, unsigned index, unsigned indexBits,
                         BC7Endpoint& result) noexcept {
    if (!IsWeightBits(indexBits)) {
        result[0] = result[1] = result[2] = 0;
        return;
    }
    const unsigned weight = kWeightsByBits[indexBits][index & ((1u << indexBits) - 1)];
    for (unsigned c = 0; c < kAlpha; ++c)
        result[c] = static_cast<std::uint8_t>(((64 - weight) * a[c] + weight * b[c] + 32) >> 6);
}

void DecodeBC7BlockCore(BC7BlockBytes block, BC7Texels& texels) noexcept {
    const auto mode = static_cast<unsigned>(std::countr_zero(block[0]));
    if (mode < kModeDecoders.size())
        kModeDecoders[mode](block, texels);
    else
        texels = {};
}

void DecodeBC7Block(Block_bc7x4x4_uint_pixels& decoded, BC7BlockBytes block) noexcept {
    BC7Texels texels;
    DecodeBC7BlockCore(block, texels);
    for (std::size_t t = 0; t < bptc::kTexels; ++t) {
        decoded.red[t] = texels[t][0];
        decoded.green[t] = texels[t][1];
        decoded.blue[t] = texels[t][2];
        decoded.alpha[t] = texels[t][3];
    }
}

}  // namespace Tolk
