#include "PixelFormats/BlockCompressed/BC7Decoder.h"

#include <bit>
#include <utility>

#include "PixelFormats/BlockCompressed/BC7Tables.h"

namespace Tolk {

// Columns: subsets - 1, partition bits, P-bits, rotation bits, index-selection
// bits, colour index bits, alpha index bits, endpoint bits (R, G, B, A),
// precision with the P-bit (R, G, B, A).
constexpr std::array<BC7ModeDescriptor, 8> kBC7Modes = {{
    {2, 4, 6, 0, 0, 3, 0, {4, 4, 4, 0}, {5, 5, 5, 0}},
    {1, 6, 2, 0, 0, 3, 0, {6, 6, 6, 0}, {7, 7, 7, 0}},
    {2, 6, 0, 0, 0, 2, 0, {5, 5, 5, 0}, {5, 5, 5, 0}},
    {1, 6, 4, 0, 0, 2, 0, {7, 7, 7, 0}, {8, 8, 8, 0}},
    {0, 0, 0, 2, 1, 2, 3, {5, 5, 5, 6}, {5, 5, 5, 6}},
    {0, 0, 0, 2, 0, 2, 2, {7, 7, 7, 8}, {7, 7, 7, 8}},
    {0, 0, 2, 0, 0, 4, 0, {7, 7, 7, 7}, {8, 8, 8, 8}},
    {1, 6, 4, 0, 0, 2, 0, {5, 5, 5, 5}, {6, 6, 6, 6}},
}};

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

constexpr std::uint8_t Interpolate(unsigned a, unsigned b, unsigned weight) noexcept {
    return static_cast<std::uint8_t>(((64 - weight) * a + weight * b + 32) >> 6);
}

// (float)(1/255); its product with k is not always the single nearest k / 255.
constexpr float kInverse255 = std::bit_cast<float>(0x3B808081u);

// A block's fields once read: endpoints unquantized to 8 bits, and the
// colour and alpha index of every texel.
struct BC7Parameters {
    const BC7ModeDescriptor* mode;
    bptc::PackedPartition partition;
    unsigned rotation;
    unsigned selection;
    std::array<BC7Endpoint, kMaxEndpoints> endpoints;
    std::array<std::uint8_t, bptc::kTexels> colorIndices;
    std::array<std::uint8_t, bptc::kTexels> alphaIndices;
};

// All red components endpoint by endpoint, then green, blue and alpha; a mode
// without alpha endpoints gives every endpoint an alpha of 255.
void ReadEndpoints(BC7BlockBytes block, unsigned& position, const BC7ModeDescriptor& d, unsigned endpointCount,
                   std::array<BC7Endpoint, kMaxEndpoints>& endpoints) noexcept {
    for (unsigned c = 0; c < kChannels; ++c)
        for (unsigned i = 0; i < endpointCount; ++i)
            endpoints[i][c] = d.endpointBits[c] ? ReadBC7Bits(block, position, d.endpointBits[c]) : 255;
}

// Endpoint i takes P-bit (i * count) div endpointCount: one each, or one per subset.
void AppendPBits(BC7BlockBytes block, unsigned& position, const BC7ModeDescriptor& d, unsigned endpointCount,
                 std::array<BC7Endpoint, kMaxEndpoints>& endpoints) noexcept {
    std::array<std::uint8_t, kMaxEndpoints> pBits{};
    for (unsigned i = 0; i < d.pBitCount; ++i) pBits[i] = ReadBC7Bits(block, position, 1);
    for (unsigned i = 0; i < endpointCount; ++i) {
        const unsigned pBit = pBits[i * d.pBitCount / endpointCount];
        for (unsigned c = 0; c < kChannels; ++c)
            if (d.precision[c] != d.endpointBits[c])
                endpoints[i][c] = static_cast<std::uint8_t>((endpoints[i][c] << 1) | pBit);
    }
}

// The top bits repeated into the low ones; precision 0 (no alpha) keeps 255.
void Unquantize(const BC7ModeDescriptor& d, unsigned endpointCount,
                std::array<BC7Endpoint, kMaxEndpoints>& endpoints) noexcept {
    for (unsigned c = 0; c < kChannels; ++c) {
        const unsigned q = d.precision[c];
        if (q == 0) continue;
        for (unsigned i = 0; i < endpointCount; ++i) {
            const unsigned e = static_cast<unsigned>(endpoints[i][c]) << (8 - q);
            endpoints[i][c] = static_cast<std::uint8_t>(e | (e >> q));
        }
    }
}

// An anchor texel stores its colour index with one bit fewer; texel 0 its alpha index.
void ReadIndices(BC7BlockBytes block, unsigned& position, const BC7ModeDescriptor& d, const bptc::Anchors& anchors,
                 unsigned subsets, BC7Parameters& p) noexcept {
    for (unsigned t = 0; t < bptc::kTexels; ++t) {
        bool anchor = false;
        for (unsigned s = 0; s < subsets; ++s) anchor |= anchors[s] == t;
        p.colorIndices[t] = ReadBC7Bits(block, position, d.colorIndexBits - (anchor ? 1u : 0u));
    }
    if (d.alphaIndexBits == 0) return;
    for (unsigned t = 0; t < bptc::kTexels; ++t)
        p.alphaIndices[t] = ReadBC7Bits(block, position, d.alphaIndexBits - (t == 0 ? 1u : 0u));
}

BC7Parameters ReadParameters(BC7BlockBytes block, unsigned mode) noexcept {
    BC7Parameters p{};
    const BC7ModeDescriptor& d = kBC7Modes[mode];
    p.mode = &d;
    unsigned position = mode + 1;
    const unsigned partition = ReadBC7Bits(block, position, d.partitionBits);
    p.rotation = ReadBC7Bits(block, position, d.rotationBits);
    p.selection = ReadBC7Bits(block, position, d.indexSelectionBits);
    const unsigned subsets = d.subsetsMinusOne + 1u;
    const unsigned endpointCount = 2 * subsets;
    p.partition = bptc::kPackedPartitions[d.subsetsMinusOne][partition];
    ReadEndpoints(block, position, d, endpointCount, p.endpoints);
    AppendPBits(block, position, d, endpointCount, p.endpoints);
    Unquantize(d, endpointCount, p.endpoints);
    ReadIndices(block, position, d, bptc::kAnchors[d.subsetsMinusOne][partition], subsets, p);
    return p;
}

void Reconstruct(const BC7Parameters& p, BC7Texels& texels) noexcept {
    const BC7ModeDescriptor& d = *p.mode;
    for (unsigned t = 0; t < bptc::kTexels; ++t) {
        const unsigned subset = bptc::SubsetOf(p.partition, t);
        const BC7Endpoint& a = p.endpoints[2 * subset];
        const BC7Endpoint& b = p.endpoints[2 * subset + 1];
        unsigned colorIndex = p.colorIndices[t];
        unsigned colorBits = d.colorIndexBits;
        unsigned alphaIndex = colorIndex;
        unsigned alphaBits = colorBits;
        if (d.alphaIndexBits != 0) {
            alphaIndex = p.alphaIndices[t];
            alphaBits = d.alphaIndexBits;
            if (p.selection != 0) {
                std::swap(colorIndex, alphaIndex);
                std::swap(colorBits, alphaBits);
            }
        }
        BC7Endpoint color{};
        InterpolateBC7Color(a, b, colorIndex, colorBits, color);
        color[kAlpha] = Interpolate(a[kAlpha], b[kAlpha], kWeightsByBits[alphaBits][alphaIndex]);
        if (p.rotation != 0) std::swap(color[p.rotation - 1], color[kAlpha]);
        for (unsigned c = 0; c < kChannels; ++c) texels[t][c] = static_cast<float>(color[c]) * kInverse255;
    }
}

}  // namespace

std::uint8_t ReadBC7Bits(BC7BlockBytes block, unsigned& position, unsigned count) noexcept {
    const unsigned byte = position >> 3;
    const unsigned shift = position & 7;
    position += count;
    if (count == 0 || byte >= block.size()) return 0;
    const unsigned next = byte + 1 < block.size() ? block[byte + 1] : 0;
    const unsigned window = (block[byte] | (next << 8)) >> shift;
    return static_cast<std::uint8_t>(window & ((1u << count) - 1));
}

void InterpolateBC7Color(const BC7Endpoint& a, const BC7Endpoint& b, unsigned index, unsigned indexBits,
                         BC7Endpoint& result) noexcept {
    if (!IsWeightBits(indexBits)) {
        result[0] = result[1] = result[2] = 0;
        return;
    }
    const unsigned weight = kWeightsByBits[indexBits][index & ((1u << indexBits) - 1)];
    for (unsigned c = 0; c < kAlpha; ++c) result[c] = Interpolate(a[c], b[c], weight);
}

void DecodeBC7BlockCore(BC7BlockBytes block, BC7Texels& texels) noexcept {
    texels = {};
    const unsigned mode = static_cast<unsigned>(std::countr_zero(block[0]));
    if (mode >= kBC7Modes.size()) return;
    Reconstruct(ReadParameters(block, mode), texels);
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
