/*
 * Checks the constant tables behind the BC6H and BC7 decoders without decoding a block. The BC6H
 * layouts are turned back from field lists into names of single bits, which are compared with
 * cells of the published table. The remaining tests cover the parser of layout descriptions, the
 * partition and anchor tables that both formats use, and the four-lane conversion of halves to
 * floats.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "PixelFormats/BlockCompressed/BC6HBC7Lanes.h"
#include "PixelFormats/BlockCompressed/BC6HModes.h"
#include "PixelFormats/BlockCompressed/BC7Tables.h"
#include "PixelFormats/Core/HalfFloatTables.h"

namespace Tolk {
namespace {

// "R0[15]" for component bit 15 of endpoint 0's red; "PB[2]", "M[1]".
std::string NameOf(std::uint8_t target, unsigned bit) {
    // The two special targets must be tested first, since the rest are read as channel * 4 +
    // endpoint: target 6 gives 6 / 4 = 1 and 6 % 4 = 2, so "G2".
    std::string name = target == bc6h::kShapeTarget ? "PB"
                       : target == bc6h::kModeTarget
                           ? "M"
                           : std::string(1, "RGB"[target / 4]) + static_cast<char>('0' + target % 4);
    return name + "[" + std::to_string(bit) + "]";
}

template <std::size_t Mode>
std::string OwnerOfBlockBit(unsigned blockBit) {
    // Mode is a position in kModes, not the mode number stored in a block; OwnerOf translates
    // between them.
    const bc6h::FieldList& list = bc6h::kFields<Mode>;
    for (std::size_t i = 0; i < list.count; ++i) {
        const bc6h::Field& f = list.fields[i];
        if (blockBit < f.blockBit || blockBit >= f.blockBit + f.width) continue;
        // Bits rise within a field: with R0 from bit 0 stored at block bit 5, block bit 7 is
        // R0[2]. A run stored in reverse therefore needs a field for each bit.
        return NameOf(f.target, f.lowBit + blockBit - f.blockBit);
    }
    return "index";
}

std::string OwnerOf(unsigned value, unsigned blockBit) {
    // The mode number is known only at run time but kFields needs a constant, so the fold tries
    // each position and keeps the name from the one that matches. The ", 0" gives both branches of
    // the conditional the type int.
    return [&]<std::size_t... M>(std::index_sequence<M...>) {
        std::string owner = "no such mode";
        ((bc6h::kModes[M].value == value ? (owner = OwnerOfBlockBit<M>(blockBit), 0) : 0), ...);
        return owner;
    }(std::make_index_sequence<bc6h::kModes.size()>{});
}

struct PublishedBit {
    unsigned mode;
    unsigned bit;
    const char* owner;
};

// Cells of the published per-bit table where the layouts differ most:
// scattered delta bits, the reversed high bits of modes 11 and 15, and the
// start of the index bits.
constexpr PublishedBit kPublishedBits[] = {
    {0, 0, "M[0]"},     {0, 2, "G2[4]"},    {0, 4, "B3[4]"},    {0, 40, "G3[4]"},   {0, 76, "B3[3]"},
    {0, 81, "PB[4]"},   {1, 2, "G2[5]"},    {1, 12, "B3[0]"},   {1, 34, "B3[4]"},   {1, 76, "R3[5]"},
    {2, 40, "R0[10]"},  {2, 50, "B3[0]"},   {6, 39, "R0[10]"},  {6, 69, "B3[0]"},   {6, 75, "G2[4]"},
    {10, 40, "B2[4]"},  {10, 69, "B3[1]"},  {10, 75, "B3[4]"},  {14, 14, "B2[4]"},  {14, 34, "B3[4]"},
    {18, 13, "G3[4]"},  {18, 33, "B3[3]"},  {22, 13, "B3[0]"},  {22, 23, "G2[5]"},  {26, 13, "B3[1]"},
    {26, 60, "B1[5]"},  {30, 11, "G3[4]"},  {30, 21, "G2[5]"},  {30, 31, "G3[5]"},  {3, 64, "B1[9]"},
    {3, 65, "index"},   {7, 44, "R0[10]"},  {7, 64, "B0[10]"},  {11, 43, "R0[11]"}, {11, 44, "R0[10]"},
    {15, 39, "R0[15]"}, {15, 44, "R0[10]"}, {15, 64, "B0[10]"}, {15, 2, "M[2]"},    {0, 82, "index"},
};

TEST(BC6HBC7TablesTest, LayoutsPutEveryBitWhereThePublishedTableDoes) {
    for (const PublishedBit& cell : kPublishedBits)
        EXPECT_EQ(OwnerOf(cell.mode, cell.bit), cell.owner) << "mode " << cell.mode << " bit " << cell.bit;
}

TEST(BC6HBC7TablesTest, MalformedDescriptionsAreRejected) {
    for (std::string_view description : {"R4[0]", "X0[1]", "R0[1", "R0[]", "R0[3:]", "R0[]x", "RG[0]", "R0[1:2:3]", "P[0]"})
        EXPECT_FALSE(bc6h::ParseDescription(description).wellFormed) << description;
    // Ranges may run either way: M[1:0] falls and R0[10:15] rises.
    EXPECT_TRUE(bc6h::ParseDescription("M[1:0] R0[10:15] PB[4]").wellFormed);
}

TEST(BC6HBC7TablesTest, EveryPartitionHasEachOfItsSubsets) {
    for (unsigned subsets = 1; subsets <= bptc::kMaxSubsets; ++subsets)
        for (std::size_t p = 0; p < bptc::kPartitions; ++p) {
            // There are always three counters, so that a subset number too high for the table is
            // counted and reported as well; at() throws for numbers above 2.
            std::array<int, 3> texels{};
            for (std::size_t t = 0; t < bptc::kTexels; ++t)
                ++texels.at(bptc::SubsetOf(bptc::kPackedPartitions[subsets - 1][p], t));
            for (unsigned s = 0; s < 3; ++s)
                EXPECT_EQ(texels[s] > 0, s < subsets) << subsets << " subsets, partition " << p << ", subset " << s;
        }
}

// The first rows and the bold-drawn texels that the published drawings get
// wrong: the anchor tables hold.
TEST(BC6HBC7TablesTest, AnchorsFollowTheAnchorTables) {
    // The first index is the number of subsets minus one. With two subsets the third entry is
    // unused and stays 0.
    EXPECT_EQ(bptc::kAnchors[1][0], (bptc::Anchors{0, 15, 0}));
    EXPECT_EQ(bptc::kAnchors[1][35], (bptc::Anchors{0, 8, 0}));
    EXPECT_EQ(bptc::kAnchors[2][1], (bptc::Anchors{0, 3, 8}));
    EXPECT_EQ(bptc::kAnchors[2][38], (bptc::Anchors{0, 8, 9}));
}

// The decoders convert halves four lanes at a time; every magnitude up to
// infinity must give what the half-to-float tables give.
TEST(BC6HBC7TablesTest, LaneConversionOfEveryHalfMagnitudeMatchesTheTables) {
    for (std::int32_t m = 0; m <= 0x7C00; m += 4) {
        const bptc::Int4 magnitudes = {m, m + 1, m + 2, m + 3};
        const bptc::Float4 all = bptc::HalfMagnitudeToFloat(magnitudes);
        const bptc::Float4 finite = bptc::FiniteHalfMagnitudeToFloat(magnitudes);
        for (int lane = 0; lane < 4; ++lane) {
            const auto half = static_cast<std::uint16_t>(m + lane);
            // 0x7C00 is a multiple of 4, so the last group has infinity in lane 0 and NaN patterns
            // in the others, which are not compared.
            if (half > 0x7C00) break;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(all[lane]), kHalfToFloatTables.ToFloatBits(half)) << half;
            // The finite conversion is held to the tables only below infinity.
            if (half < 0x7C00) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(finite[lane]), kHalfToFloatTables.ToFloatBits(half)) << half;
            }
        }
    }
}

}  // namespace
}  // namespace Tolk
