#include "PixelFormats/BlockCompressed/BC6HDecoder.h"

#include <bit>
#include <cstring>
#include <utility>

#include "PixelFormats/BlockCompressed/BC6HModes.h"
#include "PixelFormats/BlockCompressed/BC7Tables.h"
#include "PixelFormats/Core/HalfFloatTables.h"

namespace Tolk {
namespace {

static_assert(std::endian::native == std::endian::little, "blocks are loaded as little-endian words");

__extension__ typedef unsigned __int128 BlockBits;

BlockBits LoadBits(BC6HBlockBytes block) noexcept {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, block.data(), sizeof low);
    std::memcpy(&high, block.data() + sizeof low, sizeof high);
    return (static_cast<BlockBits>(high) << 64) | low;
}

constexpr std::uint32_t LowBits(unsigned n) noexcept { return (std::uint32_t{1} << n) - 1; }

// Two's complement of the low `bits` bits (1 to 32).
constexpr std::int32_t SignExtend(std::int32_t v, unsigned bits) noexcept {
    const unsigned shift = 32 - bits;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << shift) >> shift;
}

// Endpoint components 3e + c, the shape number and the mode, as the layout fills them.
using Targets = std::array<std::int32_t, bc6h::kTargets>;

template <unsigned Width>
constexpr std::uint32_t ReverseBits(std::uint32_t v) noexcept {
    std::uint32_t reversed = 0;
    for (unsigned i = 0; i < Width; ++i) reversed |= ((v >> i) & 1u) << (Width - 1 - i);
    return reversed;
}

template <bc6h::Field F>
void ReadField(BlockBits bits, Targets& targets) noexcept {
    if constexpr (F.target != bc6h::kModeTarget) {
        std::uint32_t v = static_cast<std::uint32_t>(bits >> F.blockBit) & LowBits(F.width);
        if constexpr (F.reversed) v = ReverseBits<F.width>(v);
        targets[F.target] |= static_cast<std::int32_t>(v << F.lowBit);
    }
}

// One shift-and-mask per field: the layout is known at compile time.
template <std::size_t Mode, std::size_t... I>
void ReadFields(BlockBits bits, Targets& targets, std::index_sequence<I...>) noexcept {
    (ReadField<bc6h::kFields<Mode>.fields[I]>(bits, targets), ...);
}

// Sign extension and the transform modulo 2^precision, which wraps instead of clamping.
template <int Signed>
void RecoverEndpoints(const bc6h::ModeLayout& mode, unsigned endpointCount, Targets& targets) noexcept {
    const unsigned p = mode.precision;
    for (unsigned c = 0; c < 3; ++c) {
        const std::int32_t base = targets[c];
        for (unsigned e = 1; e < endpointCount; ++e) {
            std::int32_t& v = targets[3 * e + c];
            if (mode.transformed)
                v = static_cast<std::int32_t>(static_cast<std::uint32_t>(base + SignExtend(v, mode.deltaBits[c])) &
                                              LowBits(p));
            if constexpr (Signed != 0) v = SignExtend(v, p);
        }
        if constexpr (Signed != 0) targets[c] = SignExtend(base, p);
    }
}

template <int Signed>
void UnquantizeEndpoints(unsigned precision, unsigned endpointCount, Targets& targets) noexcept {
    for (unsigned e = 0; e < endpointCount; ++e) {
        BC6HEndpoint endpoint = {targets[3 * e], targets[3 * e + 1], targets[3 * e + 2]};
        if constexpr (Signed != 0) {
            for (std::int32_t& component : endpoint) UnquantizeBC6HSigned(component, precision);
        } else {
            UnquantizeBC6HUnsigned(endpoint, precision);
        }
        for (unsigned c = 0; c < 3; ++c) targets[3 * e + c] = endpoint[c];
    }
}

// The half of an interpolated value; signed, -1 finishes as +0, not -0.
template <int Signed>
constexpr std::uint16_t FinishHalf(std::int32_t c) noexcept {
    if constexpr (Signed == 0) {
        return static_cast<std::uint16_t>((c * 31) >> 6);
    } else {
        if (c >= 0) return static_cast<std::uint16_t>((c * 31) >> 5);
        const std::int32_t magnitude = (-c * 31) >> 5;
        return magnitude == 0 ? 0 : static_cast<std::uint16_t>(0x8000 | magnitude);
    }
}

// Red, green and blue of every palette entry: region r, index i at r * 8 + i.
using Palette = std::array<std::array<double, 16>, 3>;

template <int Signed, std::size_t Indices>
void ComputePalette(const Targets& targets, unsigned regions, const std::array<std::uint8_t, Indices>& weights,
                    Palette& palette) noexcept {
    for (unsigned r = 0; r < regions; ++r)
        for (unsigned c = 0; c < 3; ++c) {
            const std::int32_t a = targets[3 * (2 * r) + c];
            const std::int32_t b = targets[3 * (2 * r + 1) + c];
            for (std::size_t i = 0; i < Indices; ++i) {
                const std::int32_t w = weights[i];
                const std::int32_t value = ((64 - w) * a + w * b + 32) >> 6;
                palette[c][r * 8 + i] = HalfToFloat(FinishHalf<Signed>(value));
            }
        }
}

template <int Signed>
void WriteTexel(const Palette& palette, std::size_t entry, std::size_t t,
                Block_bc6x4x4_uint_pixels<Signed>& decoded) noexcept {
    decoded.red[t] = palette[0][entry];
    decoded.green[t] = palette[1][entry];
    decoded.blue[t] = palette[2][entry];
}

// Index bits from bit 82: texel 0 and the shape's second anchor have 2 bits, the others 3.
template <int Signed>
void WriteTwoRegionTexels(BlockBits bits, unsigned shape, const Palette& palette,
                          Block_bc6x4x4_uint_pixels<Signed>& decoded) noexcept {
    const bptc::PackedPartition partition = bptc::kPackedPartitions[1][shape];
    const unsigned anchor = bptc::kTwoSubsetSecondAnchors[shape];
    auto indices = static_cast<std::uint64_t>(bits >> 82);
    for (unsigned t = 0; t < bptc::kTexels; ++t) {
        const unsigned width = (t == 0 || t == anchor) ? 2 : 3;
        const unsigned index = static_cast<unsigned>(indices) & LowBits(width);
        indices >>= width;
        WriteTexel(palette, bptc::SubsetOf(partition, t) * 8 + index, t, decoded);
    }
}

// Index bits from bit 65: texel 0 has 3 bits, the others 4.
template <int Signed>
void WriteOneRegionTexels(BlockBits bits, const Palette& palette, Block_bc6x4x4_uint_pixels<Signed>& decoded) noexcept {
    auto indices = static_cast<std::uint64_t>(bits >> 65);
    for (unsigned t = 0; t < bptc::kTexels; ++t) {
        const unsigned width = t == 0 ? 3 : 4;
        WriteTexel(palette, static_cast<unsigned>(indices) & LowBits(width), t, decoded);
        indices >>= width;
    }
}

template <int Signed, std::size_t Mode>
void DecodeMode(Block_bc6x4x4_uint_pixels<Signed>& decoded, BlockBits bits) noexcept {
    constexpr bc6h::ModeLayout mode = bc6h::kModes[Mode];
    constexpr bool twoRegions = bc6h::IsTwoRegion(mode);
    constexpr unsigned endpointCount = twoRegions ? 4 : 2;
    Targets targets{};
    ReadFields<Mode>(bits, targets, std::make_index_sequence<bc6h::kFields<Mode>.count>{});
    RecoverEndpoints<Signed>(mode, endpointCount, targets);
    UnquantizeEndpoints<Signed>(mode.precision, endpointCount, targets);
    Palette palette;
    if constexpr (twoRegions) {
        ComputePalette<Signed>(targets, 2, bptc::kWeights3, palette);
        WriteTwoRegionTexels(bits, static_cast<unsigned>(targets[bc6h::kShapeTarget]), palette, decoded);
    } else {
        ComputePalette<Signed>(targets, 1, bptc::kWeights4, palette);
        WriteOneRegionTexels(bits, palette, decoded);
    }
}

template <int Signed>
using ModeDecoder = void (*)(Block_bc6x4x4_uint_pixels<Signed>&, BlockBits) noexcept;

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
    const int mode = kModeIndices[static_cast<unsigned>(bits) & 31];
    if (mode == kReserved) {
        decoded = {};
        return;
    }
    kModeDecoders<Signed>[static_cast<std::size_t>(mode)](decoded, bits);
}

}  // namespace

void UnquantizeBC6HUnsigned(BC6HEndpoint& endpoint, unsigned precision) noexcept {
    for (std::int32_t& component : endpoint) {
        const std::uint32_t v = static_cast<std::uint32_t>(component) & LowBits(precision);
        if (precision >= 15 || v == 0)
            component = static_cast<std::int32_t>(v);
        else if (v == LowBits(precision))
            component = 0xFFFF;
        else
            component = static_cast<std::int32_t>(((v << 16) + 0x8000) >> precision);
    }
}

void UnquantizeBC6HSigned(std::int32_t& component, unsigned precision) noexcept {
    if (precision >= 16 || component == 0) return;
    const bool negative = component < 0;
    const std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(component) : static_cast<std::uint32_t>(component);
    const std::uint32_t unquantized =
        magnitude >= LowBits(precision - 1) ? 0x7FFFu : ((magnitude << 15) + 0x4000) >> (precision - 1);
    component = negative ? -static_cast<std::int32_t>(unquantized) : static_cast<std::int32_t>(unquantized);
}

void DecodeBC6HUnsignedBlock(Block_bc6x4x4_uint_pixels<0>& decoded, BC6HBlockBytes block) noexcept {
    DecodeBlock(decoded, block);
}

void DecodeBC6HSignedBlock(Block_bc6x4x4_uint_pixels<1>& decoded, BC6HBlockBytes block) noexcept {
    DecodeBlock(decoded, block);
}

}  // namespace Tolk
