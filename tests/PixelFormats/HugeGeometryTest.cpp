/*
 * Runs streams, scans and fills on planes whose width, height or pitch reach 2^62 to 2^64 - 1
 * while their ranges hold a few bytes. The parameterised tests take each geometry through reads,
 * writes, fills and the scan, and a further test repeats that for the catalogue of pixel structs.
 * The remaining tests trace single cases by hand: offsets that wrap to 0, cursor steps at the
 * signed limits, and sizes and pitches that saturate. Stray writes show up as damaged guard zones,
 * stray reads as wrong values or sanitizer reports.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "PixelFormats/Core/PixelFormat.h"
#include "PlaneFixtures.h"
#include "StructCatalogue.h"

// Host-given sizes, pitches and positions at the edges of 64 bits: no stream,
// scan or fill may touch a byte outside the plane's range, and no position
// arithmetic may overflow. The plane bytes sit between guard zones inside an
// allocation that a sanitizer watches.
namespace Tolk {
namespace {

using Testing::GuardedBytes;
using Testing::MakePlane;
using Testing::ValueAt;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// Four times this is 2^64, which wraps to 0, so a row of 2^62 four-byte pixels would look empty to
// unchecked arithmetic.
constexpr std::uint64_t k2Pow62 = std::uint64_t{1} << 62;
// Twice this wraps to 0, and as a signed 64-bit number it is the most negative value.
constexpr std::uint64_t k2Pow63 = std::uint64_t{1} << 63;
constexpr std::int64_t kMaxPos = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinPos = std::numeric_limits<std::int64_t>::min();

// The bytes field is the real size of the range and need not agree with the other three. A
// rowPitch of 0 asks for a pitch derived from the width.
struct Geometry {
    const char* label;
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t rowPitch;
    std::size_t bytes;
};

// Each entry breaks a different product or sum. With pitchMax, row 1 starts at 2^64 - 1, which is
// -1 in wrapped arithmetic; with pitchAndHeight2Pow62, row 4 starts at 2^64 and wraps to 0. The 10
// bytes of widthAndHeightMax hold two four-byte pixels and a rest of two bytes, and
// tinyPitchHugeHeight makes rows overlap, so that row 5 is the last whole pixel in its 9 bytes.
const Geometry kGeometries[] = {
    {"pitchMax", 2, 4, kMax, 16},
    {"pitchWrapsToZeroAtRowTwo", 1, 4, k2Pow63, 16},
    {"pitchAndHeight2Pow62", 2, k2Pow62, k2Pow62, 16},
    {"widthMax", kMax, 3, 0, 16},
    {"heightMax", 2, kMax, 0, 16},
    {"widthAndHeightMax", kMax, kMax, 0, 10},
    {"width2Pow62", k2Pow62, 2, 0, 16},
    {"tinyPitchHugeHeight", 1, k2Pow62, 1, 9},
};

class HugeGeometryTest : public ::testing::TestWithParam<Geometry> {};

TEST_P(HugeGeometryTest, InputStreamStaysInsideTheBytes) {
    const Geometry& g = GetParam();
    GuardedBytes buffer(g.bytes, 0x11);
    const PlaneDesc plane = MakePlane(buffer.Range(), g.width, g.height, g.rowPitch);
    const InputPixelStreamPtr stream = PixelFormat::R8G8B8A8_UNORM->CreatePlaneInputStream(plane);
    const std::vector<PixelPosition> seeks = {
        {0, 0}, {1, 1}, {0, 2}, {kMaxPos, 0}, {0, kMaxPos}, {kMaxPos, kMaxPos}, {kMinPos, kMinPos}, {kMaxPos - 1, 1}};
    for (const PixelPosition& seek : seeks) {
        stream->Seek(seek);
        EXPECT_EQ(stream->GetPosition().x, seek.x);
        for (int i = 0; i < 6; ++i) {
            // Asked before Read, since Read moves the cursor and the answer would then be about
            // the next pixel.
            const bool atEnd = stream->IsAtEnd();
            const PixelValue* value = stream->Read();
            // Every stored pixel of these planes is 0x11 in each channel.
            EXPECT_EQ(value->values[1], atEnd ? 0.0 : 17.0);
        }
    }
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST_P(HugeGeometryTest, OutputStreamWritesOnlyInsideTheBytes) {
    const Geometry& g = GetParam();
    GuardedBytes buffer(g.bytes);
    const PlaneDesc plane = MakePlane(buffer.Range(), g.width, g.height, g.rowPitch);
    const OutputPixelStreamPtr stream = PixelFormat::R32G32B32A32_FLOAT->CreatePlaneOutputStream(plane);
    // None of these 16-byte pixels fits in a range of at most 16 bytes, but some seem to once
    // products wrap. Column 2^60 times 16 is 2^64, which wraps to 0, and column 2^62 - 1 starts at
    // 2^64 - 16 after wrapping, so that its end wraps to 0 as well.
    const std::vector<PixelPosition> targets = {{1, 0},       {0, 1},        {0, 2},          {kMaxPos, 0},
                                                {0, kMaxPos}, {kMaxPos - 1, kMaxPos - 1}, {static_cast<std::int64_t>(k2Pow62 - 1), 0},
                                                {static_cast<std::int64_t>(std::uint64_t{1} << 60), 1}};
    for (const PixelPosition& at : targets) stream->Write(ValueAt(at.x, at.y, 1, 2, 3, 4));
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST_P(HugeGeometryTest, FillAndScanFinishAndStayInsideTheBytes) {
    const Geometry& g = GetParam();
    GuardedBytes buffer(g.bytes);
    const PlaneDesc plane = MakePlane(buffer.Range(), g.width, g.height, g.rowPitch);
    // The height goes up to 2^64 - 1 rows, so the fill and the scan can finish only if the bytes,
    // not the height, bound their loops.
    PixelFormat::R8G8B8A8_UNORM->FillPlane(plane, FillMode::TestPattern);
    EXPECT_TRUE(buffer.GuardsIntact());
    // Only whole pixels of tiles were written: every byte is 0 or 255.
    for (std::size_t i = 0; i < g.bytes; ++i) EXPECT_TRUE(buffer.Bytes()[i] == 0 || buffer.Bytes()[i] == 255) << i;

    ChannelStats stats;
    PixelFormat::R8G8B8A8_UNORM->ComputePlaneStats(stats, plane);
    // The scan must reach at least one pixel that the pattern wrote with alpha 255, so a scan that
    // gives up on odd geometry fails here.
    EXPECT_EQ(stats.max[4], 255.0);

    PixelFormat::R8G8B8A8_UNORM->FillPlane(plane, FillMode::Zero);
    for (std::size_t i = 0; i < g.bytes; ++i) EXPECT_EQ(buffer.Bytes()[i], 0) << i;
    EXPECT_TRUE(buffer.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Edges, HugeGeometryTest, ::testing::ValuesIn(kGeometries),
                         [](const auto& info) { return info.param.label; });

// Every element size and layout over the same hostile planes, a range one
// byte short of the last pixel among them: reads, writes, the scan and both
// fills stay inside the bytes.
TEST(HugeGeometryTest, EveryStructStaysInsideTheBytes) {
    std::vector<Geometry> geometries(std::begin(kGeometries), std::end(kGeometries));
    geometries.push_back({"widthZero", 0, 3, 0, 16});
    geometries.push_back({"heightZero", 3, 0, 0, 16});
    const std::vector<PixelPosition> positions = {{0, 0}, {1, 1}, {2, 1}, {kMaxPos, 0}, {0, kMaxPos}, {kMinPos, 0}, {kMaxPos - 1, 1}};
    for (const Testing::StructSpec& spec : Testing::AllPixelStructs()) {
        SCOPED_TRACE(spec.name);
        std::vector<Geometry> planes = geometries;
        // Tight rows of 3 x 2 pixels need 6 times the pixel size; one byte less leaves the last
        // pixel incomplete.
        planes.push_back({"oneByteShort", 3, 2, 0, 6 * spec.bytes - 1});
        for (const Geometry& g : planes) {
            SCOPED_TRACE(g.label);
            GuardedBytes buffer(g.bytes, 0x3C);
            const PlaneDesc plane = MakePlane(buffer.Range(), g.width, g.height, g.rowPitch);
            const InputPixelStreamPtr in = spec.format->CreatePlaneInputStream(plane);
            const OutputPixelStreamPtr out = spec.format->CreatePlaneOutputStream(plane);
            for (const PixelPosition& at : positions) {
                in->Seek(at);
                // Four reads per position carry the cursor on past the pixel it was sent to, so
                // the steps after a Seek are exercised and not just the Seek.
                for (int i = 0; i < 4; ++i) in->Read();
                out->Write(ValueAt(at.x, at.y, 1, 2, 3, 4));
            }
            ChannelStats stats;
            spec.format->ComputePlaneStats(stats, plane);
            spec.format->FillPlane(plane, FillMode::TestPattern);
            EXPECT_TRUE(buffer.GuardsIntact());
            spec.format->FillPlane(plane, FillMode::Zero);
            // The range began as 0x3C, so the zero fill has to clear all of it: bytes too few for
            // a whole pixel, gaps between rows, and also planes of width or height 0.
            for (std::size_t i = 0; i < g.bytes; ++i) ASSERT_EQ(buffer.Bytes()[i], 0) << i;
            EXPECT_TRUE(buffer.GuardsIntact());
        }
        // The last pixel of the short range is refused whole.
        GuardedBytes shortRange(6 * spec.bytes - 1, 0x3C);
        // For a four-byte struct the pixel (2, 1) covers bytes 20 to 23, and the range ends after
        // byte 22. Write must return false and leave the three bytes that do exist alone.
        EXPECT_FALSE(spec.format->CreatePlaneOutputStream(MakePlane(shortRange.Range(), 3, 2, 0))->Write(ValueAt(2, 1, 1)));
        for (std::size_t i = 0; i < 6 * spec.bytes - 1; ++i) ASSERT_EQ(shortRange.Bytes()[i], 0x3C) << i;
    }
}

TEST(HugeGeometryTest, RowsWhoseOffsetWouldWrapAreNeverRead) {
    // Row 2 of pitch 2^63 starts at 2^64: unchecked, it would be byte 0 again.
    const PlaneDesc plane = MakePlane(Testing::ExactBytes({9, 0, 0, 0, 0, 0, 0, 0}), 1, 4, k2Pow63);
    const InputPixelStreamPtr stream = PixelFormat::R32_UINT->CreatePlaneInputStream(plane);
    EXPECT_EQ(stream->Read()->values[1], 9.0);
    for (int row = 1; row < 4; ++row) {
        EXPECT_TRUE(stream->IsAtEnd()) << row;
        EXPECT_EQ(stream->Read()->values[1], 0.0) << row;
    }
    // The walk above reached row 2 step by step; a Seek finds the row on its own, so its offset
    // needs the same check.
    stream->Seek({0, 2});
    EXPECT_TRUE(stream->IsAtEnd());
}

TEST(HugeGeometryTest, WritesWhoseOffsetWouldWrapAreRefused) {
    GuardedBytes buffer(8);
    const PlaneDesc plane = MakePlane(buffer.Range(), 1, 4, k2Pow63);
    const OutputPixelStreamPtr stream = PixelFormat::R32_UINT->CreatePlaneOutputStream(plane);
    // 2 times 2^63 wraps to 0, so a test on the wrapped offset would accept this write and
    // overwrite row 0.
    EXPECT_FALSE(stream->Write(ValueAt(0, 2, 7)));
    EXPECT_FALSE(stream->Write(ValueAt(0, 1, 7)));
    // This pixel really lies in the range, which shows that the refusals above come from the
    // offsets and not from the plane as a whole.
    EXPECT_TRUE(stream->Write(ValueAt(0, 0, 7)));
    EXPECT_EQ(buffer.Bytes()[0], 7);
    EXPECT_TRUE(buffer.GuardsIntact());
}

// Positions compare signed: a width or height from 2^63 on is negative, so
// no position lies inside the plane to be written, whatever its bytes.
TEST(HugeGeometryTest, APlaneWiderOrTallerThanTheSignedLimitTakesNoWrite) {
    // As signed numbers kMax is -1 and 2^63 is the smallest value. The range has room for the
    // pixel at (0, 0), so the refusal can come only from the size. The fill test above still
    // expects pixels on planes this large.
    for (const auto& [width, height] : {std::pair{kMax, std::uint64_t{1}}, std::pair{std::uint64_t{1}, k2Pow63}}) {
        GuardedBytes buffer(16);
        const PlaneDesc plane = MakePlane(buffer.Range(), width, height, 4);
        EXPECT_FALSE(PixelFormat::R32_UINT->CreatePlaneOutputStream(plane)->Write(ValueAt(0, 0, 7)));
        EXPECT_EQ(buffer.Bytes()[0], 0);
        EXPECT_TRUE(buffer.GuardsIntact());
    }
}

TEST(HugeGeometryTest, ScanWithMaximalPitchReadsRowZeroOnly) {
    // Unchecked, row 1 would start one byte before the data.
    const PlaneDesc plane = MakePlane(Testing::ExactBytes({10, 20, 30, 40, 1, 2, 3, 4}), 1, 2, kMax);
    // Row 0 is the pixel 10, 20, 30, 40. If the scan took in the bytes after it or before it, the
    // red minimum would not stay 10.
    ChannelStats stats;
    PixelFormat::R8G8B8A8_UNORM->ComputePlaneStats(stats, plane);
    EXPECT_EQ(stats.min[1], 10.0);
    EXPECT_EQ(stats.max[4], 40.0);
}

TEST(HugeGeometryTest, PositionsAtTheSignedLimitsDoNotOverflow) {
    const PlaneDesc plane = MakePlane(Testing::ExactBytes({1, 2, 3, 4}), 2, 2, 0);
    const InputPixelStreamPtr stream = PixelFormat::R8_UINT->CreatePlaneInputStream(plane);
    stream->Seek({kMaxPos, 0});
    EXPECT_EQ(stream->Read()->x, kMaxPos);
    // The column is past the width, so the step goes to the start of row 1 instead of computing
    // kMaxPos + 1. The next read is then byte 1 * 2 + 0, which holds 3.
    EXPECT_EQ(stream->GetPosition().x, 0);
    EXPECT_EQ(stream->GetPosition().y, 1);
    EXPECT_EQ(stream->Read()->values[1], 3.0);

    stream->Seek({kMaxPos, kMaxPos});
    stream->Read();
    EXPECT_EQ(stream->GetPosition().x, 0);
    // The row stays at its limit, because one more would overflow a signed number.
    EXPECT_EQ(stream->GetPosition().y, kMaxPos);
    EXPECT_TRUE(stream->IsAtEnd());

    stream->Seek({kMinPos, kMinPos});
    EXPECT_EQ(stream->Read()->y, kMinPos);
    // Left of the row the cursor still moves one column at a time, so the minimum becomes the
    // minimum plus one.
    EXPECT_EQ(stream->GetPosition().x, kMinPos + 1);
}

struct PlaneSizeCase {
    const PixelFormat* format;
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t expected;
};

TEST(HugeGeometryTest, PlaneSizeSaturatesInsteadOfWrapping) {
    // Saturation must not catch products that fit: R16 at 2^62 pixels is exactly 2^63, and R8 at
    // kMax pixels is exactly kMax. In contrast 2^32 times 2^32 is already 2^64 before the pixel
    // size comes in.
    const PlaneSizeCase cases[] = {
        {PixelFormat::R32_UINT, 3, 2, 24},
        {PixelFormat::R8G8B8A8_UNORM, std::uint64_t{1} << 32, std::uint64_t{1} << 32, kMax},
        {PixelFormat::R8_UINT, kMax, 1, kMax},
        {PixelFormat::R32G32B32A32_FLOAT, k2Pow62, 1, kMax},
        {PixelFormat::R16_UINT, k2Pow62, 1, k2Pow63},
        {PixelFormat::UNDEFINED, 5, 5, 25},
    };
    for (const PlaneSizeCase& c : cases) {
        EXPECT_EQ(c.format->GetPlaneSize(0, Dimensions{c.width, c.height}), c.expected) << c.format->GetName();
        EXPECT_EQ(c.format->GetPlaneSize(1, Dimensions{c.width, c.height}), 0u) << c.format->GetName();
    }
}

TEST(HugeGeometryTest, ImageWithSaturatedPitchStreamsSafely) {
    GuardedBytes buffer(32, 0x22);
    const Image image(*PixelFormat::R32G32B32A32_FLOAT, buffer.Range(), Dimensions{k2Pow62, 4}, 0, false);
    // 2^62 pixels of 16 bytes make 2^66, so the derived pitch saturates. Row 1 then starts far
    // beyond the 32 bytes, while row 0 keeps its two whole pixels: (1, 0) ends exactly at byte 32
    // and (2, 0) would start there.
    EXPECT_EQ(image.GetPlane(0).rowPitch, kMax);
    const InputPixelStreamPtr in = PixelFormat::R32G32B32A32_FLOAT->CreateInputStream(image);
    in->Seek({1, 1});
    EXPECT_TRUE(in->IsAtEnd());
    const OutputPixelStreamPtr out = PixelFormat::R32G32B32A32_FLOAT->CreateOutputStream(image);
    EXPECT_FALSE(out->Write(ValueAt(0, 1, 1)));
    EXPECT_FALSE(out->Write(ValueAt(2, 0, 1)));
    EXPECT_TRUE(out->Write(ValueAt(1, 0, 1)));
    EXPECT_TRUE(buffer.GuardsIntact());
}

}  // namespace
}  // namespace Tolk
