/*
 * Runs streams, statistics and fills over a table of extreme plane shapes laid on buffers of a few
 * dozen bytes. Each parameterized test builds its plane from one table entry inside a GuardedBytes
 * buffer, caps how many texels a walk may return, and then checks the guards around the buffer.
 * Two separate tests pin exact texel and decode counts for a wrapping row offset and for a width
 * no signed position can cover.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "BlockTestSupport.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"

// Host-given sizes, pitches and positions at the edges of 64 bits: block
// streams, statistics and fills touch no byte outside the plane's range, their
// work stays bounded by the bytes given, and no position arithmetic overflows.
namespace Tolk {
namespace {

using Testing::GuardedBytes;
using Testing::MakePlane;
using Testing::Probe12x10;
using Testing::Probe4x4;
using Testing::TestFormatOf;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t k2Pow62 = std::uint64_t{1} << 62;
constexpr std::uint64_t k2Pow63 = std::uint64_t{1} << 63;
constexpr std::int64_t kMaxPos = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinPos = std::numeric_limits<std::int64_t>::min();

struct Geometry {
    const char* label;
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t rowPitch;
    std::size_t bytes;
};

// With pitch 2^63, block row 2 starts at 2 x 2^63 = 2^64, which wraps to 0; with pitch 2^62 the
// same happens at row 4. Sizes of 41 and 45 bytes leave a tail shorter than a block. Labels become
// test names, so they must be unique and free of spaces and punctuation.
const Geometry kGeometries[] = {
    {"pitchMax", 8, 8, kMax, 40},
    {"pitchWrapsToZeroAtRowTwo", 4, 16, k2Pow63, 40},
    {"pitchAndHeight2Pow62", 8, k2Pow62, k2Pow62, 40},
    {"widthMax", kMax, 8, 0, 40},
    {"heightMax", 8, kMax, 0, 40},
    {"widthAndHeightMax", kMax, kMax, 0, 45},
    {"width2Pow63", k2Pow63, 4, 0, 40},
    {"widthOverSigned", k2Pow63 + 5, 4, 64, 40},
    {"tinyPitchHugeHeight", 4, k2Pow62, 1, 41},
    {"tinyPitchWideRows", 400, 8, 3, 41},
    {"widthZeroTinyPitch", 0, kMax, 1, 41},
};

class BlockGeometryTest : public ::testing::TestWithParam<Geometry> {};

TEST_P(BlockGeometryTest, StreamStaysInsideTheBytesAndEnds) {
    const Geometry& g = GetParam();
    GuardedBytes buffer(g.bytes, 0x11);
    const PlaneDesc plane = MakePlane(buffer.Range(), g.width, g.height, g.rowPitch);
    // A block can start at any byte, so 16 texels for every byte is a bound on any walk.
    const std::size_t bound = 16 * g.bytes;
    Probe4x4::decodes = 0;
    const InputPixelStreamPtr stream = TestFormatOf<Probe4x4>().CreatePlaneInputStream(plane);
    // The limit of bound + 1 stops a stream that would not end and lets it fail with one texel too
    // many.
    EXPECT_LE(Testing::ReadToEnd(*stream, bound + 1).size(), bound);
    EXPECT_LE(Probe4x4::decodes, static_cast<int>(g.bytes));

    // Seeking outside the plane is allowed and keeps the position as given. In the last entry, y =
    // 2^63 - 4 begins the last row of blocks a signed y can reach; the end of that row, 2^63, no
    // longer fits.
    const std::vector<PixelPosition> seeks = {
        {0, 0},           {5, 5},          {kMaxPos, 0}, {0, kMaxPos}, {kMaxPos, kMaxPos}, {kMinPos, kMinPos},
        {kMaxPos - 1, 1}, {4, kMaxPos - 3}};
    for (const PixelPosition& seek : seeks) {
        stream->Seek(seek);
        EXPECT_EQ(stream->GetPosition().x, seek.x);
        EXPECT_LE(Testing::ReadToEnd(*stream, bound + 1).size(), bound);
    }
    stream->Rewind();
    EXPECT_LE(Testing::ReadToEnd(*stream, bound + 1).size(), bound);
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST_P(BlockGeometryTest, LargeFootprintStreamStaysInsideTheBytes) {
    const Geometry& g = GetParam();
    GuardedBytes buffer(g.bytes, 0x22);
    const PlaneDesc plane = MakePlane(buffer.Range(), g.width, g.height, g.rowPitch);
    const InputPixelStreamPtr stream = TestFormatOf<Probe12x10>().CreatePlaneInputStream(plane);
    EXPECT_LE(Testing::ReadToEnd(*stream, 120 * g.bytes + 1).size(), 120 * g.bytes);
    stream->Seek({11, 9});
    EXPECT_LE(Testing::ReadToEnd(*stream, 120 * g.bytes + 1).size(), 120 * g.bytes);
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST_P(BlockGeometryTest, FillAndStatsFinishInsideTheBytes) {
    const Geometry& g = GetParam();
    GuardedBytes buffer(g.bytes, 0x00);
    const PlaneDesc plane = MakePlane(buffer.Range(), g.width, g.height, g.rowPitch);
    TestFormatOf<Probe4x4>().FillPlane(plane, FillMode::TestPattern);
    EXPECT_TRUE(buffer.GuardsIntact());
    ChannelStats stats;
    TestFormatOf<Probe4x4>().ComputePlaneStats(stats, plane);
    // Zeroing comes last, after the pattern may have put other bytes in the range; on the buffer
    // as created, already all zero, the check would show nothing.
    TestFormatOf<Probe4x4>().FillPlane(plane, FillMode::Zero);
    for (std::size_t i = 0; i < g.bytes; ++i) EXPECT_EQ(buffer.Bytes()[i], 0) << i;
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST_P(BlockGeometryTest, RegisteredOneBitFormatStaysInsideTheBytes) {
    const Geometry& g = GetParam();
    GuardedBytes buffer(g.bytes, 0x5A);
    const PlaneDesc plane = MakePlane(buffer.Range(), g.width, g.height, g.rowPitch);
    // DXGI format 66 is R1_UNORM, one bit a texel, hence the bound of eight texels for each byte.
    const PixelFormat& r1 = *GetPixelFormatByDXGIFormat(66);
    const InputPixelStreamPtr stream = r1.CreatePlaneInputStream(plane);
    EXPECT_LE(Testing::ReadToEnd(*stream, 8 * g.bytes + 1).size(), 8 * g.bytes);
    ChannelStats stats;
    r1.ComputePlaneStats(stats, plane);
    r1.FillPlane(plane, FillMode::TestPattern);
    EXPECT_TRUE(buffer.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Edges, BlockGeometryTest, ::testing::ValuesIn(kGeometries),
                         [](const auto& info) { return info.param.label; });

TEST(BlockGeometryEdgeTest, BlocksWhoseOffsetWouldWrapAreNeverRead) {
    // Block row 2 of pitch 2^63 starts at 2^64: unchecked, it would be byte 0 again.
    const PlaneDesc plane = MakePlane(Testing::NumberedBlocks(1, 1, 8, 8, 8), 4, 16, k2Pow63);
    Probe4x4::decodes = 0;
    const InputPixelStreamPtr stream = TestFormatOf<Probe4x4>().CreatePlaneInputStream(plane);
    EXPECT_EQ(Testing::ReadToEnd(*stream).size(), 16u);
    // Texel row 8 lies in block row 2. The stream must report its end there without another
    // decode, so the count stays at the one from block row 0.
    stream->Seek({0, 8});
    EXPECT_TRUE(stream->IsAtEnd());
    EXPECT_EQ(Probe4x4::decodes, 1);
}

TEST(BlockGeometryEdgeTest, AWidthBeyondTheSignedRangeHoldsNoTexel) {
    GuardedBytes buffer(64, 0x11);
    Probe4x4::decodes = 0;
    const InputPixelStreamPtr stream =
        TestFormatOf<Probe4x4>().CreatePlaneInputStream(MakePlane(buffer.Range(), k2Pow63, 4, 0));
    // The 64 bytes have room for eight blocks, but the plane counts as empty, and nothing is
    // decoded even when the stream is made.
    EXPECT_TRUE(Testing::ReadToEnd(*stream).empty());
    EXPECT_EQ(Probe4x4::decodes, 0);
}

}  // namespace
}  // namespace Tolk
