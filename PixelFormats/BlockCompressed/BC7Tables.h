/*
 * Turns the partition shapes, written as readable digit strings, into packed lookup tables at
 * compile time, so a decoder finds a texel's subset with one table load, a shift and a mask. The
 * shapes go through PackPartitions into kPackedPartitions and the anchor lists through MakeAnchors
 * into kAnchors; both results take the same indices, so one pair of subset count and partition
 * number serves for both. The static_asserts at the end check shapes, anchors and weights against
 * each other, and an edit that breaks one of those rules stops the build. Everything is constant,
 * so there is no state to set up and no order of calls to keep.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The published BPTC tables that BC7 and BC6H share: partition shapes, anchor
// texels and interpolation weights. Texel i lies at x = i mod 4, y = i div 4.
// BC6H uses the first 32 two-subset shapes and the 3- and 4-bit weights.
namespace Tolk::bptc {

// Sixteen texels at 2 bits each fill a PackedPartition's 32 bits exactly; a larger block would
// need a wider type.
inline constexpr std::size_t kTexels = 16;
inline constexpr std::size_t kPartitions = 64;
inline constexpr unsigned kMaxSubsets = 3;

// One row per partition: the subset of texels 0 to 15, as the published tables list them.
using PartitionRows = std::array<std::string_view, kPartitions>;

// A row's place in the list is its partition number. Row 13, for example, puts the upper two lines
// of texels in subset 0 and the lower two in subset 1. The order matters and is only partly
// checked: rows 0 and 1 share anchor 15, so swapping them would still compile.
inline constexpr PartitionRows kTwoSubsetRows = {
    "0011001100110011", "0001000100010001", "0111011101110111", "0001001100110111",
    "0000000100010011", "0011011101111111", "0001001101111111", "0000000100110111",
    "0000000000010011", "0011011111111111", "0000000101111111", "0000000000010111",
    "0001011111111111", "0000000011111111", "0000111111111111", "0000000000001111",
    "0000100011101111", "0111000100000000", "0000000010001110", "0111001100010000",
    "0011000100000000", "0000100011001110", "0000000010001100", "0111001100110001",
    "0011000100010000", "0000100010001100", "0110011001100110", "0011011001101100",
    "0001011111101000", "0000111111110000", "0111000110001110", "0011100110011100",
    "0101010101010101", "0000111100001111", "0101101001011010", "0011001111001100",
    "0011110000111100", "0101010110101010", "0110100101101001", "0101101010100101",
    "0111001111001110", "0001001111001000", "0011001001001100", "0011101111011100",
    "0110100110010110", "0011110011000011", "0110011010011001", "0000011001100000",
    "0100111001000000", "0010011100100000", "0000001001110010", "0000010011100100",
    "0110110010010011", "0011011011001001", "0110001110011100", "0011100111000110",
    "0110110011001001", "0110001100111001", "0111111010000001", "0001100011100111",
    "0000111100110011", "0011001111110000", "0010001011101110", "0100010001110111",
};

// Read four digits at a time as lines of the block: row 0 is 0011, 0011, 0221, 2222.
inline constexpr PartitionRows kThreeSubsetRows = {
    "0011001102212222", "0001001122112221", "0000200122112211", "0222002200110111",
    "0000000011221122", "0011001100220022", "0022002211111111", "0011001122112211",
    "0000000011112222", "0000111111112222", "0000111122222222", "0012001200120012",
    "0112011201120112", "0122012201220122", "0011011211221222", "0011200122002220",
    "0001001101121122", "0111001120012200", "0000112211221122", "0022002200221111",
    "0111011102220222", "0001000122212221", "0000001101220122", "0000110022102210",
    "0122012200110000", "0012001211222222", "0110122112210110", "0000011012211221",
    "0022110211020022", "0110011020022222", "0011012201220011", "0000200022112221",
    "0000000211221222", "0222002200120011", "0011001200220222", "0120012001200120",
    "0000111122220000", "0120120120120120", "0120201212010120", "0011220011220011",
    "0011112222000011", "0101010122222222", "0000000021212121", "0022112200221122",
    "0022001100220011", "0220122102201221", "0101222222220101", "0000212121212121",
    "0101010101012222", "0222011102220111", "0002111200021112", "0000211221122112",
    "0222011101110222", "0002111211120002", "0110011001102222", "0000000021122112",
    "0110011022222222", "0022001100110022", "0022112211220022", "0000000000002112",
    "0002000100020001", "0222122202221222", "0101222222222222", "0111201122012220",
};

// Anchor texel of subset 1 of the two-subset partitions.
inline constexpr std::array<std::uint8_t, kPartitions> kTwoSubsetSecondAnchors = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 2,  8,  2,  2,  8,  8,  15, 2,  8,  2,  2,  8,  8,  2,  2,   //
    15, 15, 6,  8,  2,  8,  15, 15, 2,  8,  2,  2,  2,  15, 15, 6,   //
    6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2,  15,  //
};

// Anchor texels of subsets 1 and 2 of the three-subset partitions.
inline constexpr std::array<std::uint8_t, kPartitions> kThreeSubsetSecondAnchors = {
    3, 3,  15, 15, 8, 3,  15, 15, 8,  8,  6,  6,  6, 5,  3,  3,   //
    3, 3,  8,  15, 3, 3,  6,  10, 5,  8,  8,  6,  8, 5,  15, 15,  //
    8, 15, 3,  5,  6, 10, 8,  15, 15, 3,  15, 5,  15, 15, 15, 15, //
    3, 15, 5,  5,  5, 8,  5,  10, 5,  10, 8,  13, 15, 12, 3,  3,  //
};
// Parallel to the list above: partition 0 has anchors 0, 3 and 15. Anchors need not rise with the
// subset: partition 3 has 15 for subset 1 and 3 for subset 2, so code that walks texels in order
// must not assume they do.
inline constexpr std::array<std::uint8_t, kPartitions> kThreeSubsetThirdAnchors = {
    15, 8, 8,  3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  //
    15, 8, 15, 3,  15, 8,  15, 8,  3,  15, 6,  10, 15, 15, 10, 8,  //
    15, 3, 15, 10, 10, 8,  9,  10, 6,  15, 8,  15, 3,  6,  6,  8,  //
    15, 3, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8,  //
};

// Interpolation weights w: a value is ((64 - w) * e0 + w * e1 + 32) >> 6.
inline constexpr std::array<std::uint8_t, 4> kWeights2 = {0, 21, 43, 64};
inline constexpr std::array<std::uint8_t, 8> kWeights3 = {0, 9, 18, 27, 37, 46, 55, 64};
// Each weight table is symmetric, entry i and its mirror adding up to 64 (4 + 60, 9 + 55), so
// swapping the endpoints and mirroring the index gives the same value. The outer weights 0 and 64
// return e0 and e1 exactly.
inline constexpr std::array<std::uint8_t, 16> kWeights4 = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// A partition as 2 bits per texel, texel i at bits 2i and 2i + 1.
using PackedPartition = std::uint32_t;

// Needs 16 digits from 0 to 3; nothing is checked here, and a larger digit would spill into the
// next texel's bits. Row 0 of the two-subset shapes, 0011 four times, gives 0x50 for each line of
// texels and so 0x50505050.
constexpr PackedPartition PackPartition(std::string_view row) noexcept {
    PackedPartition packed = 0;
    for (std::size_t texel = 0; texel < kTexels; ++texel)
        packed |= static_cast<PackedPartition>(row[texel] - '0') << (2 * texel);
    return packed;
}

constexpr std::array<PackedPartition, kPartitions> PackPartitions(const PartitionRows& rows) noexcept {
    std::array<PackedPartition, kPartitions> packed{};
    for (std::size_t p = 0; p < kPartitions; ++p) packed[p] = PackPartition(rows[p]);
    return packed;
}

// Indexed by subset count - 1; the one-subset shapes put every texel in subset 0.
inline constexpr std::array<std::array<PackedPartition, kPartitions>, kMaxSubsets> kPackedPartitions = {
    std::array<PackedPartition, kPartitions>{}, PackPartitions(kTwoSubsetRows), PackPartitions(kThreeSubsetRows)};

// The texel must be below 16, since a shift by 32 or more is undefined. For 0x50505050 and texel
// 2, the shift by 4 leaves 01 in the low bits: subset 1.
constexpr unsigned SubsetOf(PackedPartition partition, std::size_t texel) noexcept {
    return (partition >> (2 * texel)) & 3u;
}

// Anchor texels of subsets 0, 1 and 2; the entries past the subset count are 0.
using Anchors = std::array<std::uint8_t, kMaxSubsets>;

// Entry 0 stays all zeros from the initialization, which is already right for one subset: its
// anchor is texel 0.
constexpr std::array<std::array<Anchors, kPartitions>, kMaxSubsets> MakeAnchors() noexcept {
    std::array<std::array<Anchors, kPartitions>, kMaxSubsets> anchors{};
    for (std::size_t p = 0; p < kPartitions; ++p) {
        anchors[1][p] = Anchors{0, kTwoSubsetSecondAnchors[p], 0};
        anchors[2][p] = Anchors{0, kThreeSubsetSecondAnchors[p], kThreeSubsetThirdAnchors[p]};
    }
    return anchors;
}

// Indexed by subset count - 1, then partition.
inline constexpr std::array<std::array<Anchors, kPartitions>, kMaxSubsets> kAnchors = MakeAnchors();

namespace detail {

constexpr bool RowsAreWellFormed(const PartitionRows& rows, char largestSubset) noexcept {
    for (std::string_view row : rows) {
        // The length is tested first, so an empty row, as a list with too few entries would leave,
        // is rejected before row[0] is read. Texel 0 must be in subset 0 because MakeAnchors gives
        // subset 0 that anchor in every partition.
        if (row.size() != kTexels || row[0] != '0') return false;
        for (char subset : row)
            if (subset < '0' || subset > largestSubset) return false;
    }
    return true;
}

// Takes 1 to 3 subsets. Passing also proves that no subset is empty, which the row check alone
// does not. The range test comes before SubsetOf to keep its shift below 32.
constexpr bool AnchorsLieInTheirSubsets(unsigned subsets) noexcept {
    for (std::size_t p = 0; p < kPartitions; ++p) {
        const Anchors& anchors = kAnchors[subsets - 1][p];
        for (unsigned s = 0; s < subsets; ++s)
            if (anchors[s] >= kTexels || SubsetOf(kPackedPartitions[subsets - 1][p], anchors[s]) != s) return false;
    }
    return true;
}

// w(i) is i * 64 / (2^bits - 1) rounded half up.
template <std::size_t N>
constexpr bool WeightsFollowTheirClosedForm(const std::array<std::uint8_t, N>& weights) noexcept {
    // Computes twice the weight, rounded down, then adds 1 and halves, which rounds half up in
    // integers. For N = 8 and i = 4: 512 / 7 = 73, and (73 + 1) / 2 = 37.
    for (std::size_t i = 0; i < N; ++i)
        if (weights[i] != (i * 128 / (N - 1) + 1) / 2) return false;
    return true;
}

}  // namespace detail

static_assert(detail::RowsAreWellFormed(kTwoSubsetRows, '1'), "two-subset rows: 16 subsets of 0 or 1, texel 0 in 0");
static_assert(detail::RowsAreWellFormed(kThreeSubsetRows, '2'), "three-subset rows: 16 subsets 0-2, texel 0 in 0");
static_assert(detail::AnchorsLieInTheirSubsets(2) && detail::AnchorsLieInTheirSubsets(3));
static_assert(detail::WeightsFollowTheirClosedForm(kWeights2) && detail::WeightsFollowTheirClosedForm(kWeights3) &&
              detail::WeightsFollowTheirClosedForm(kWeights4));

}  // namespace Tolk::bptc
