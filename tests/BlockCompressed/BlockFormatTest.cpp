/*
 * Runs block-compressed formats over small hand-made planes and checks what comes back from their
 * streams, statistics and fills. TestFormatOf supplies the format for a block struct, and
 * MakePlane lays raw bytes out under a chosen size and pitch. Two plain references stand beside
 * the format: StatsOfTheWalk reads a stream texel by texel, and FillByTheRules writes block after
 * block. Decode counters are static or global, so a test that reads one resets it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <typeinfo>
#include <vector>

#include "BlockTestSupport.h"
#include "PixelFormats/BlockCompressed/CombinedBlock.h"
#include "PixelFormats/BlockCompressed/R1Blocks.h"
#include "tests/Support/VtableEntry.h"

// What a block-compressed format answers for its block struct: descriptions,
// plane sizes, statistics over one stream walk, the fill by whole blocks, and
// the decoder context a stream owns.
namespace Tolk {
namespace {

using Testing::ByteValueBlock;
using Testing::ExactBytes;
using Testing::GuardedBytes;
using Testing::MakePlane;
using Testing::Probe12x10;
using Testing::Probe4x4;
using Testing::Probe4x4x16;
using Testing::TestFormatOf;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(BlockFormatTest, DescribesItsBlockStruct) {
    const PixelFormat& format = TestFormatOf<Probe4x4>();
    EXPECT_FALSE(format.IsWritable());
    EXPECT_FALSE(format.IsInteger());
    EXPECT_EQ(format.GetPlaneCount(), 1u);
    // Bits 1 and 2 are set: 2 + 4 = 6. The list below pads with 0, which is also a channel index,
    // so the mask is what tells whether channel 0 is present.
    EXPECT_EQ(format.GetChannelMask(), 0x6u);
    EXPECT_EQ(format.GetFloatChannelMask(), 0u);
    const std::uint64_t* channels = format.GetChannels();
    EXPECT_EQ(std::vector<std::uint64_t>(channels, channels + kChannelCount),
              (std::vector<std::uint64_t>{1, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(format.GetMaxValues()[1], 65535.0);
    EXPECT_EQ(format.GetMaxValues()[2], 15.0);
    EXPECT_EQ(format.GetMaxValues()[3], 0.0);
    EXPECT_EQ(format.GetMinValues()[2], 0.0);
    EXPECT_EQ(format.GetPixelType(), typeid(Probe4x4));
    EXPECT_EQ(format.GetInternal(), &TestFormatOf<Probe4x4>());
    EXPECT_EQ(format.GetPlaneDimensions(0, {5, 7}).height, 7u);
    EXPECT_EQ(format.GetPlaneDimensions(1, {5, 7}).width, 0u);
}

TEST(BlockFormatTest, HasNoOutputStream) {
    const PixelFormat& format = TestFormatOf<Probe4x4>();
    const PlaneDesc plane = MakePlane(SharedByteRange::Allocate(32), 8, 8, 0);
    EXPECT_EQ(format.CreatePlaneOutputStream(plane), nullptr);
    const Image image(format, plane.data, plane.size, 0, false);
    EXPECT_EQ(format.CreateOutputStream(image), nullptr);
}

TEST(BlockFormatTest, PlaneSizeCountsWholeBlocks) {
    struct Case {
        const PixelFormat& format;
        Dimensions size;
        std::uint64_t plane0;
    };
    // Both sides are rounded up to whole blocks before multiplying: 13 x 21 texels in 12 x 10
    // blocks make 2 columns and 3 rows of 16 bytes, 96 in all. For kMax by 4, the 2^62 columns
    // would need 2^65 bytes, so the result stops at kMax where a plain product would wrap to 0.
    const Case cases[] = {
        {TestFormatOf<Probe4x4>(), {5, 5}, 32},
        {TestFormatOf<Probe4x4>(), {4, 4}, 8},
        {TestFormatOf<Probe4x4>(), {0, 5}, 0},
        {TestFormatOf<Probe4x4x16>(), {5, 3}, 32},
        {TestFormatOf<Probe12x10>(), {1, 1}, 16},
        {TestFormatOf<Probe12x10>(), {13, 21}, 2 * 3 * 16},
        {TestFormatOf<ByteValueBlock>(), {9, 3}, 3 * 2 * 8},
        {TestFormatOf<Probe4x4>(), {(std::uint64_t{1} << 60) + 1, 4}, (std::uint64_t{1} << 61) + 8},
        {TestFormatOf<Probe4x4>(), {kMax, 4}, kMax},
        {TestFormatOf<Probe4x4>(), {kMax, kMax}, kMax},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.format.GetPlaneSize(0, c.size), c.plane0) << c.size.width << " x " << c.size.height;
        EXPECT_EQ(c.format.GetPlaneSize(1, c.size), 0u);
    }
}

TEST(BlockFormatTest, ImageWithoutPitchTakesOneRowOfBlocks) {
    const PixelFormat& format = TestFormatOf<Probe4x4>();
    const Image image(format, SharedByteRange::Allocate(64), Dimensions{9, 8}, 0, false);
    EXPECT_EQ(image.GetPlane(0).rowPitch, 24u);
}

TEST(BlockFormatTest, StreamReportsItsFormatAndSize) {
    const PixelFormat& format = TestFormatOf<Probe4x4>();
    const InputPixelStreamPtr stream = format.CreatePlaneInputStream(MakePlane(SharedByteRange::Allocate(8), 3, 2, 0));
    EXPECT_EQ(stream->GetFormat(), format.GetInternal());
    EXPECT_EQ(stream->GetDimensions().width, 3u);
    EXPECT_EQ(stream->GetDimensions().height, 2u);
    const PixelValue* value = stream->Read();
    EXPECT_EQ(value->format, format.GetInternal());
    // Both reads give the same address, since the stream refills one PixelValue of its own. A
    // caller must copy what it wants to keep before it reads again.
    EXPECT_EQ(stream->Read(), value);
}

TEST(BlockFormatTest, StreamsKeepTheirBytesAlive) {
    const SharedByteRange bytes = SharedByteRange::Allocate(16);
    const long before = bytes.owner().use_count();
    InputPixelStreamPtr stream = TestFormatOf<Probe4x4>().CreatePlaneInputStream(MakePlane(bytes, 4, 8, 0));
    // The plane passed in is a temporary and has dropped its reference by now, so the one extra
    // count belongs to the stream. It lets a caller release the bytes while still reading.
    EXPECT_EQ(bytes.owner().use_count(), before + 1);
    stream.reset();
    EXPECT_EQ(bytes.owner().use_count(), before);
}

// Gives bounds that betray a merge into the old record. If the first texel did not seed the
// bounds, a minimum of -7 would survive under byte values, and a maximum of 7 would survive on a
// channel whose texels are all 2.
ChannelStats Sentinel() {
    ChannelStats stats;
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        stats.min[c] = -7.0;
        stats.max[c] = 7.0;
    }
    return stats;
}

bool IsSentinel(const ChannelStats& stats) {
    for (std::size_t c = 0; c < kChannelCount; ++c)
        if (stats.min[c] != -7.0 || stats.max[c] != 7.0) return false;
    return true;
}

TEST(BlockStatsTest, PlanesWithoutATexelLeaveTheRecordAsItWas) {
    struct Case {
        const char* label;
        std::size_t bytes;
        std::uint64_t width, height, rowPitch;
    };
    const Case cases[] = {
        {"fewerBytesThanABlock", 7, 4, 2, 0},
        {"widthZero", 16, 0, 2, 8},
        {"heightZero", 16, 4, 0, 8},
        // The cut at height x pitch leaves less than one block.
        {"pitchTooSmallForABlock", 16, 4, 2, 1},
    };
    for (const Case& c : cases) {
        ChannelStats stats = Sentinel();
        TestFormatOf<ByteValueBlock>().ComputePlaneStats(
            stats, MakePlane(ExactBytes(std::vector<std::uint8_t>(c.bytes, 9)), c.width, c.height, c.rowPitch));
        EXPECT_TRUE(IsSentinel(stats)) << c.label;
    }
}

TEST(BlockStatsTest, OneBlockGivesItsOwnBoundsAndZeroForOtherChannels) {
    ChannelStats stats = Sentinel();
    TestFormatOf<ByteValueBlock>().ComputePlaneStats(stats, MakePlane(ExactBytes({5, 3, 9, 4, 8, 1, 6, 7}), 4, 2, 0));
    EXPECT_EQ(stats.min[1], 1.0);
    EXPECT_EQ(stats.max[1], 9.0);
    EXPECT_EQ(stats.min[3], 2.0);
    EXPECT_EQ(stats.max[3], 2.0);
    for (const std::size_t c : {0u, 2u, 4u, 5u, 6u, 7u, 8u}) {
        EXPECT_EQ(stats.min[c], 0.0) << c;
        EXPECT_EQ(stats.max[c], 0.0) << c;
    }
}

TEST(BlockStatsTest, CountsOnlyTexelsInsideThePlane) {
    // A 3 x 1 plane: texels 3 to 7 of the block lie outside it.
    ChannelStats stats;
    // The outside bytes are picked to show up if read: the zeros would pull the minimum down from
    // 3 to 0, and the 200 would lift the maximum from 9.
    TestFormatOf<ByteValueBlock>().ComputePlaneStats(stats, MakePlane(ExactBytes({5, 3, 9, 0, 200, 0, 0, 0}), 3, 1, 0));
    EXPECT_EQ(stats.min[1], 3.0);
    EXPECT_EQ(stats.max[1], 9.0);
}

// Rests on ordered comparisons with NaN being false. A NaN met later is neither below the minimum
// nor above the maximum and is passed over, while a NaN that seeds the bounds can't be displaced
// by any number. Channels are bounded apart, so channel 3 still ends at 2.
TEST(BlockStatsTest, NaNNeverReplacesABoundButAFirstNaNStays) {
    ChannelStats later;
    TestFormatOf<ByteValueBlock>().ComputePlaneStats(later,
                                                     MakePlane(ExactBytes({5, 0xFF, 9, 4, 0xFF, 1, 6, 7}), 4, 2, 0));
    EXPECT_EQ(later.min[1], 1.0);
    EXPECT_EQ(later.max[1], 9.0);

    ChannelStats first;
    TestFormatOf<ByteValueBlock>().ComputePlaneStats(first,
                                                     MakePlane(ExactBytes({0xFF, 3, 9, 4, 8, 1, 6, 7}), 4, 2, 0));
    EXPECT_TRUE(std::isnan(first.min[1]));
    EXPECT_TRUE(std::isnan(first.max[1]));
    EXPECT_EQ(first.max[3], 2.0);
}

TEST(BlockStatsTest, ImageStatsStartFromZeros) {
    const PixelFormat& format = TestFormatOf<ByteValueBlock>();
    const Image image(format, ExactBytes({5, 3, 9, 4, 8, 1, 6, 7}), Dimensions{4, 2}, 0, false);
    const ChannelStats stats = format.ComputeStats(image);
    EXPECT_EQ(stats.max[1], 9.0);
    const Image empty(format, ExactBytes({1, 2}), Dimensions{4, 2}, 0, false);
    const ChannelStats none = format.ComputeStats(empty);
    for (std::size_t c = 0; c < kChannelCount; ++c) EXPECT_EQ(none.max[c], 0.0);
}

// The statistics of a plane as a caller reading its stream to the end would
// find them: the first texel seeds all nine entries, later ones move the
// bounds of the struct's channels by strict comparisons.
template <BlockStruct B>
ChannelStats StatsOfTheWalk(const PlaneDesc& plane) {
    // A plane without a texel never enters the loop, so the sentinel comes back and matches a
    // ComputePlaneStats call that was given the same sentinel and left it alone.
    ChannelStats found = Sentinel();
    const InputPixelStreamPtr stream = TestFormatOf<B>().CreatePlaneInputStream(plane);
    for (bool first = true; !stream->IsAtEnd(); first = false) {
        const double* v = stream->Read()->values;
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            if (first) {
                found.min[c] = found.max[c] = v[c];
            } else if (B::kChannels.Has(static_cast<ChannelId>(c))) {
                if (found.min[c] > v[c]) found.min[c] = v[c];
                if (v[c] > found.max[c]) found.max[c] = v[c];
            }
        }
    }
    return found;
}

bool SameStats(const ChannelStats& a, const ChannelStats& b) {
    // Compares bit patterns because NaN is unequal to itself under ==, which would fail two
    // records that agree. It also tells 0.0 from -0.0, so the match is stricter than one of
    // values.
    const auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    for (std::size_t c = 0; c < kChannelCount; ++c)
        if (!same(a.min[c], b.min[c]) || !same(a.max[c], b.max[c])) return false;
    return true;
}

template <BlockStruct B>
void ExpectTheWalksBounds(const std::vector<std::uint64_t>& pitches, const std::vector<std::uint64_t>& widths,
                          const std::vector<std::uint64_t>& heights, const std::vector<std::size_t>& sizes) {
    // A fixed seed gives the same bytes on each run. The generator runs on through the nested
    // loops, so adding a pitch or a size changes the data of the cases that follow.
    std::mt19937 random(7);
    for (const std::uint64_t pitch : pitches) {
        for (const std::uint64_t width : widths) {
            for (const std::uint64_t height : heights) {
                for (const std::size_t size : sizes) {
                    std::vector<std::uint8_t> bytes(size);
                    // Now and then 0xFF, which ByteValueBlock reads as NaN.
                    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random() % 64 == 0 ? 0xFF : random());
                    const PlaneDesc plane = MakePlane(ExactBytes(bytes), width, height, pitch);
                    ChannelStats stats = Sentinel();
                    TestFormatOf<B>().ComputePlaneStats(stats, plane);
                    ASSERT_TRUE(SameStats(stats, StatsOfTheWalk<B>(plane)))
                        << width << " x " << height << " pitch " << pitch << " size " << size;
                }
            }
        }
    }
}

// Rows whose pitch is below a row of blocks overlap, so the walk meets the
// same bytes again and again; the statistics come out as the walk's.
TEST(BlockStatsTest, OverlappingRowsGiveTheWalksBounds) {
    // Pitches lie below, at and above a row of blocks. At width 9 a row takes 3 x 8 = 24 bytes:
    // pitch 3 makes neighbouring rows share 21 bytes, and pitch 40 leaves a gap of 16. Sizes such
    // as 23 and 101 end inside a block.
    ExpectTheWalksBounds<ByteValueBlock>({0, 1, 3, 8, 12, 16, 20, 40}, {1, 4, 7, 9, 16, 31}, {1, 2, 3, 9, 20},
                                         {8, 9, 23, 64, 101});
    ExpectTheWalksBounds<Testing::ColumnProbe4x4>({1, 6, 8, 24}, {5, 16, 33}, {4, 9, 30}, {8, 40, 100});
    ExpectTheWalksBounds<Probe12x10>({1, 4, 24, 40}, {13, 40, 60}, {10, 21, 45}, {16, 70, 200});
}

// However many times a walk over overlapping rows meets a block's bytes,
// the statistics decode them a bounded number of times.
TEST(BlockStatsTest, DecodesStayLinearInTheBytesWhateverTheGeometry) {
    struct Case {
        const char* label;
        std::uint64_t width, height, rowPitch;
    };
    // Rows of 256 blocks take half the bytes, so the walk runs through many
    // whole rows before one no longer fits.
    const Case cases[] = {
        {"pitchOne", 256 * 4, 4096 * 4, 1},
        {"pitchBelowABlock", 256 * 4, 4096 * 4, 5},
        {"pitchOfOneBlock", 256 * 4, 4096 * 4, 8},
        {"pitchOfSomeBlocks", 256 * 4, 4096 * 4, 24},
        {"pitchOfHalfARow", 256 * 4, 4096 * 4, 1024},
    };
    // A row of blocks takes 256 x 8 = 2048 bytes. With pitch 1, rows 0 to 2048 fit whole, and a
    // plain walk over these 2049 rows would decode 524,544 blocks. Blocks can start at no more
    // than 4096 places, so decoding each start at most twice stays within the limit of 8192.
    constexpr std::size_t kBytes = 4096;
    for (const Case& c : cases) {
        const PlaneDesc plane = MakePlane(SharedByteRange::Allocate(kBytes), c.width, c.height, c.rowPitch);
        std::fill(plane.data.begin(), plane.data.end(), 0);
        // The counter is static, so it is cleared for each case; otherwise the decodes of earlier
        // cases would add up against the limit.
        Probe4x4::decodes = 0;
        ChannelStats stats;
        TestFormatOf<Probe4x4>().ComputePlaneStats(stats, plane);
        EXPECT_LE(Probe4x4::decodes, static_cast<int>(2 * kBytes)) << c.label;
        // Keeps an empty result from passing: without a single decode the count would meet the
        // limit, but channel 2 would not reach 15.
        EXPECT_EQ(stats.max[2], 15.0) << c.label;
    }
}

// Differs from 0 and from each byte of the fill block, so either kind of fill shows wherever it
// writes.
constexpr std::uint8_t kUntouched = 0x33;

// The eight bytes all differ, so after overlapping writes each byte shows which offset of a block
// was last written there. They have to match the fill block of Probe4x4.
std::vector<std::uint8_t> FillBlockBytes() { return {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7}; }

// The plane's bytes after a fill, block by block: a fill block, or bytes the fill left.
std::vector<bool> FilledBlocks(const GuardedBytes& buffer, std::size_t size) {
    std::vector<bool> filled;
    for (std::size_t at = 0; at + 8 <= size; at += 8)
        filled.push_back(std::vector<std::uint8_t>(buffer.Bytes() + at, buffer.Bytes() + at + 8) == FillBlockBytes());
    return filled;
}

TEST(BlockFillTest, TestPatternWritesWholeBlocksOnly) {
    struct Case {
        const char* label;
        std::uint64_t width, height, rowPitch;
        std::size_t size;
        std::vector<bool> filled;  // per 8 bytes of the range
    };
    // Expected entries follow from the block offsets. With width 8 and pitch 24, blocks sit at 0,
    // 8, 24 and 32, so the groups at 16 and 40 are gap. With 28 bytes the fourth block would end
    // at 32 and is dropped whole. With pitch kMax, row 0 is still filled and row 1 lies past the
    // range.
    const Case cases[] = {
        {"exact", 8, 8, 0, 32, {true, true, true, true}},
        {"endsInsideTheLastBlock", 8, 8, 0, 28, {true, true, true}},
        {"gapBetweenBlockRowsIsLeft", 8, 8, 24, 48, {true, true, false, true, true, false}},
        {"partialBlocksAtTheEdges", 5, 5, 0, 40, {true, true, true, true, false}},
        {"nothingPastTheBlockRows", 4, 4, 0, 24, {true, false, false}},
        {"widthZero", 0, 8, 8, 32, {false, false, false, false}},
        {"hugePitch", 8, 8, kMax, 32, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        GuardedBytes buffer(c.size, kUntouched);
        TestFormatOf<Probe4x4>().FillPlane(MakePlane(buffer.Range(), c.width, c.height, c.rowPitch),
                                           FillMode::TestPattern);
        EXPECT_EQ(FilledBlocks(buffer, c.size), c.filled) << c.label;
        // Looks at the tail that FilledBlocks gives no entry for: with size 28, bytes 24 to 27.
        for (std::size_t at = c.size / 8 * 8; at < c.size; ++at) EXPECT_EQ(buffer.Bytes()[at], kUntouched) << c.label;
        EXPECT_TRUE(buffer.GuardsIntact()) << c.label;
    }
}

// The fill as its rules state it: every block of every row that fits, rows
// in order, so that where rows overlap the later row's bytes stay.
std::vector<std::uint8_t> FillByTheRules(std::vector<std::uint8_t> bytes, std::uint64_t width, std::uint64_t height,
                                         std::uint64_t rowPitch) {
    const std::vector<std::uint8_t> fill = FillBlockBytes();
    const std::uint64_t columns = (width + 3) / 4;
    const std::uint64_t pitch = rowPitch != 0 ? rowPitch : columns * 8;
    // Row order decides the result. With one column, two rows and pitch 3, row 0 writes 0xF0 to
    // 0xF7 from byte 0 and row 1 writes the same from byte 3, which leaves 0xF0, 0xF1, 0xF2 and
    // then a full block. A block that would run past the end is skipped, not cut.
    for (std::uint64_t row = 0; row < (height + 3) / 4; ++row)
        for (std::uint64_t column = 0; column < columns; ++column)
            if (row * pitch + (column + 1) * 8 <= bytes.size())
                std::copy(fill.begin(), fill.end(), bytes.begin() + static_cast<std::ptrdiff_t>(row * pitch + column * 8));
    return bytes;
}

TEST(BlockFillTest, OverlappingRowsEndAsTheRowByRowFill) {
    for (const std::uint64_t pitch : {1, 3, 5, 8, 12, 13, 16, 24}) {
        for (const std::uint64_t width : {4, 9, 16, 33}) {
            for (const std::uint64_t height : {4, 8, 13, 40}) {
                for (const std::size_t size : {8, 17, 40, 100}) {
                    GuardedBytes buffer(size, kUntouched);
                    TestFormatOf<Probe4x4>().FillPlane(MakePlane(buffer.Range(), width, height, pitch),
                                                       FillMode::TestPattern);
                    const std::vector<std::uint8_t> filled(buffer.Bytes(), buffer.Bytes() + size);
                    ASSERT_EQ(filled, FillByTheRules(std::vector<std::uint8_t>(size, kUntouched), width, height, pitch))
                        << width << " x " << height << " pitch " << pitch << " size " << size;
                    ASSERT_TRUE(buffer.GuardsIntact());
                }
            }
        }
    }
}

// A pitch of one byte under a huge plane makes every byte the start of a
// row of blocks; the fill still writes each byte of the megabyte about once.
TEST(BlockFillTest, TinyPitchUnderAHugePlaneFinishes) {
    constexpr std::size_t kBytes = std::size_t{1} << 20;
    GuardedBytes buffer(kBytes, kUntouched);
    // Plain row-by-row writing would not do here: each row has 2^61 columns, and the blocks that
    // fit in the range alone number about 2^36. The work has to follow the bytes given, not the
    // size claimed.
    TestFormatOf<Probe4x4>().FillPlane(MakePlane(buffer.Range(), kMax / 2, kMax / 2, 1), FillMode::TestPattern);
    // Row r starts at byte r, so every byte but the last seven is the first of a fill block.
    EXPECT_TRUE(std::all_of(buffer.Bytes(), buffer.Bytes() + kBytes - 7, [](std::uint8_t b) { return b == 0xF0; }));
    EXPECT_EQ(buffer.Bytes()[kBytes - 1], 0xF7);
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(BlockFillTest, EveryOtherModeZeroesTheWholeRange) {
    // The last mode has 1 in its low 32 bits, so a comparison of those bits alone would confuse it
    // with mode 1. The mode counts by its full 64-bit value.
    for (const std::uint64_t mode : {std::uint64_t{0}, std::uint64_t{2}, (std::uint64_t{1} << 32) | 1}) {
        GuardedBytes buffer(50, kUntouched);
        // The plane holds a single block of 8 bytes, yet zeroing covers all 50, the two past the
        // last multiple of 8 included. It goes by the range, where the pattern fill goes by whole
        // blocks.
        TestFormatOf<Probe4x4>().FillPlane(MakePlane(buffer.Range(), 4, 4, 24), mode);
        for (std::size_t at = 0; at < 50; ++at) EXPECT_EQ(buffer.Bytes()[at], 0) << mode;
        EXPECT_TRUE(buffer.GuardsIntact());
    }
}

TEST(BlockFillTest, ImageFillFillsPlaneZero) {
    GuardedBytes buffer(16, kUntouched);
    const PixelFormat& format = TestFormatOf<Probe4x4>();
    format.Fill(Image(format, buffer.Range(), Dimensions{8, 4}, 0, false), FillMode::TestPattern);
    EXPECT_EQ(FilledBlocks(buffer, 16), (std::vector<bool>{true, true}));
    const std::vector<Testing::ProbeTexel> texels =
        Testing::ReadToEnd(*format.CreatePlaneInputStream(MakePlane(buffer.Range(), 8, 4, 0)));
    EXPECT_EQ(texels.front().block, 0xF1F0u);
}

// A probe whose decodes go through a context that the stream owns.
struct ContextCounts {
    int alive = 0;
    int made = 0;
    int decodes = 0;
    const void* lastContext = nullptr;
};
// Global because Decode is static and has no object to keep counts in. The address in it can
// outlive its context, so it serves for comparison and must not be dereferenced.
ContextCounts g_counts;

struct CountedContext {
    CountedContext() {
        ++g_counts.alive;
        ++g_counts.made;
    }
    ~CountedContext() { --g_counts.alive; }
    // With copying deleted, code that copied or moved a context would not compile, so the
    // constructor above counts each context, and alive returns to 0 only when they are all
    // destroyed.
    CountedContext(const CountedContext&) = delete;
    CountedContext& operator=(const CountedContext&) = delete;
};

struct ContextBlock : Testing::ProbeBlock<4, 4, RowMajorFootprint, 8> {
    using DecoderContext = CountedContext;
    static void Decode(CountedContext& context, DecodedBlock& decoded, BlockBytes<8> bytes) noexcept {
        ++g_counts.decodes;
        g_counts.lastContext = &context;
        decoded.number = bytes[0];
    }
};

TEST(BlockDecoderContextTest, EachStreamOwnsOneContextForAllItsDecodes) {
    g_counts = {};
    const PlaneDesc plane = MakePlane(SharedByteRange::Allocate(32), 8, 8, 0);
    {
        const InputPixelStreamPtr stream = TestFormatOf<ContextBlock>().CreatePlaneInputStream(plane);
        EXPECT_EQ(g_counts.alive, 1);
        // Already set before the first Read, since making the stream decodes its first block. That
        // decode counts among the four below, one for each 8 of the 32 bytes.
        const void* context = g_counts.lastContext;
        EXPECT_NE(context, nullptr);
        EXPECT_EQ(Testing::ReadToEnd(*stream).size(), 64u);
        EXPECT_EQ(g_counts.decodes, 4);
        EXPECT_EQ(g_counts.lastContext, context);
    }
    EXPECT_EQ(g_counts.alive, 0);
    ChannelStats stats;
    TestFormatOf<ContextBlock>().ComputePlaneStats(stats, plane);
    // ComputePlaneStats makes a context of its own and destroys it before returning. It decodes
    // the four blocks once more, which brings the total from 4 to 8.
    EXPECT_EQ(g_counts.made, 2);
    EXPECT_EQ(g_counts.alive, 0);
    EXPECT_EQ(g_counts.decodes, 8);
}

// An 8-byte half that reads its first byte into one channel, 0 to 255 (as a
// float when Id is Alpha), and fills with Id in every byte.
template <ChannelId Id, template <std::uint32_t, std::uint32_t> class Order>
struct ByteHalf : Order<4, 4> {
    using PixelBlock = StoredBlock<8>;
    struct DecodedBlock {
        std::uint8_t first = 0;
    };
    static void Decode(DecodedBlock& decoded, BlockBytes<8> bytes) noexcept { decoded.first = bytes[0]; }
    // Adding t / 100 makes the texel index readable in the value: byte 40 at texel 9 gives 40.09.
    // Writing one channel and no other lets two halves fill the same values array without erasing
    // each other.
    static void ReadTexel(const DecodedBlock& decoded, std::uint32_t t, ChannelValues& values) noexcept {
        values[ChannelIndex(Id)] = decoded.first + t / 100.0;
    }
    static constexpr BlockChannels kChannels{{Id, Id == ChannelId::Alpha ? -1.0 : 0.0, 255, Id == ChannelId::Alpha}};
    static constexpr PixelBlock kFillBlock = [] {
        PixelBlock fill{};
        fill.fill(static_cast<std::uint8_t>(Id));
        return fill;
    }();
};

using RedAlphaBlock = CombinedBlock_4x4_pixels<ByteHalf<ChannelId::Alpha, RowMajorFootprint>,
                                               ByteHalf<ChannelId::Red, RowMajorFootprint>>;
using ColumnPairBlock = CombinedBlock_4x4_pixels<ByteHalf<ChannelId::Red, ColumnMajorFootprint>,
                                                 ByteHalf<ChannelId::Green, ColumnMajorFootprint>>;

TEST(CombinedBlockTest, HalvesDecodeTheirOwnBytesIntoTheirOwnChannels) {
    const PixelFormat& format = TestFormatOf<RedAlphaBlock>();
    // Red is channel 1 and Alpha channel 4, so the bits 2 + 16 make 0x12, and Alpha's 0x10 alone
    // is float. The list below rises by index although the Alpha half comes first in the block.
    EXPECT_EQ(format.GetChannelMask(), 0x12u);
    EXPECT_EQ(format.GetFloatChannelMask(), 0x10u);
    EXPECT_EQ(std::vector<std::uint64_t>(format.GetChannels(), format.GetChannels() + 3),
              (std::vector<std::uint64_t>{1, 4, 0}));
    EXPECT_EQ(format.GetMinValues()[4], -1.0);
    EXPECT_EQ(format.GetMaxValues()[1], 255.0);
    EXPECT_EQ(format.GetPlaneSize(0, {5, 5}), 64u);

    std::vector<std::uint8_t> bytes(16, 0);
    bytes[0] = 40;
    bytes[8] = 7;
    const InputPixelStreamPtr stream = format.CreatePlaneInputStream(MakePlane(ExactBytes(bytes), 4, 4, 0));
    // Row by row, column 1 of row 2 is texel 2 x 4 + 1 = 9, hence the .09 in both channels. Byte 8
    // opens the second half, so Red reads 7 while Alpha reads 40 from byte 0.
    stream->Seek({1, 2});
    const PixelValue* value = stream->Read();
    EXPECT_EQ(value->values[4], 40.09);
    EXPECT_EQ(value->values[1], 7.09);
    EXPECT_EQ(value->values[2], 0.0);
}

TEST(CombinedBlockTest, FillBlockIsTheFirstHalfsThenTheSeconds) {
    EXPECT_EQ(std::vector<std::uint8_t>(RedAlphaBlock::kFillBlock.begin(), RedAlphaBlock::kFillBlock.end()),
              (std::vector<std::uint8_t>{4, 4, 4, 4, 4, 4, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(CombinedBlockTest, KeepsTheTexelOrderOfItsHalves) {
    std::vector<std::uint8_t> bytes(16, 0);
    const InputPixelStreamPtr stream =
        TestFormatOf<ColumnPairBlock>().CreatePlaneInputStream(MakePlane(ExactBytes(bytes), 4, 4, 0));
    stream->Read();
    // Texels run down the columns, so the second one is at column 0, row 1. The combined block has
    // to take over this order from its halves, or positions and values would no longer agree.
    const PixelValue* second = stream->Read();
    EXPECT_EQ(second->x, 0);
    EXPECT_EQ(second->y, 1);
    EXPECT_EQ(second->values[2], 0.01);
    // Column 2, row 1 is texel 2 x 4 + 1 = 9 here; counted row by row it would be 1 x 4 + 2 = 6
    // and read 0.06.
    stream->Seek({2, 1});
    EXPECT_EQ(stream->Read()->values[1], 0.09);
}

TEST(BlockStreamSlotTest, BlockStreamsKeepTheStreamSlotOrder) {
    using Stream = BlockCompressedPixelFormatBase<r1_uint_pixels>::InputPixelStream;
    using testsupport::VtableEntry;
    // Pins the place of each method in the virtual table. Virtual calls go by that place, so a
    // virtual method added, dropped or moved ahead of one of these shifts it and fails here.
    testsupport::ExpectSlots({
        {"GetDimensions", VtableEntry(&Stream::GetDimensions), 0},
        {"Read", VtableEntry(&Stream::Read), 1},
        {"IsAtEnd", VtableEntry(&Stream::IsAtEnd), 2},
        {"GetPosition", VtableEntry(&Stream::GetPosition), 3},
        {"Seek", VtableEntry(&Stream::Seek), 4},
        {"Rewind", VtableEntry(&Stream::Rewind), 5},
        {"GetFormat", VtableEntry(&Stream::GetFormat), 6},
    });
    using Format = BlockCompressedPixelFormatBase<r1_uint_pixels>;
    testsupport::ExpectSlots({
        {"GetPlaneSize", VtableEntry(&Format::GetPlaneSize), 12},
        {"GetPixelType", VtableEntry(&Format::GetPixelType), 19},
        {"ComputePlaneStats", VtableEntry(&Format::ComputePlaneStats), 21},
        {"FillPlane", VtableEntry(&Format::FillPlane), 23},
    });
}

}  // namespace
}  // namespace Tolk
