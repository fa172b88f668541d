/*
 * Short byte rows are read, sought, filled and measured through the registered one-bit format, and
 * the results are compared with values worked out from the bits. ReadAll drains a stream into
 * Texel values, so a test can compare whole rows and print a mismatch with its position. The tests
 * go from description and sizes to reading, seeking, filling and statistics.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "BlockTestSupport.h"
#include "PixelFormats/BlockCompressed/R1Blocks.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"

// "R1_UNORM": one bit a pixel, eight pixels of a row a byte, least significant bit leftmost.
namespace Tolk {
namespace {

using Testing::ExactBytes;
using Testing::GuardedBytes;
using Testing::MakePlane;

const PixelFormat& R1() { return *GetPixelFormatByDXGIFormat(66); }

struct Texel {
    std::int64_t x;
    std::int64_t y;
    double red;
    friend bool operator==(const Texel&, const Texel&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Texel& t) {
        return out << "(" << t.x << "," << t.y << ")=" << t.red;
    }
};

// Red is channel 1 and goes into the texel; the channels from 2 up must be zero in each pixel
// read. Reading starts wherever the stream stands.
std::vector<Texel> ReadAll(IInputPixelStream& stream) {
    std::vector<Texel> texels;
    while (!stream.IsAtEnd()) {
        const PixelValue* value = stream.Read();
        for (std::size_t c = 2; c < kChannelCount; ++c) EXPECT_EQ(value->values[c], 0.0);
        texels.push_back({value->x, value->y, value->values[1]});
    }
    return texels;
}

TEST(R1FormatTest, IsRegisteredUnderDXGI66WithItsDescription) {
    const PixelFormat& format = R1();
    EXPECT_STREQ(format.GetName(), "R1_UNORM");
    EXPECT_EQ(format.GetCode(), 0x0300000000000042u);
    EXPECT_EQ(GetPixelFormatByCode(0x0300000000000042u), &format);
    EXPECT_FALSE(format.IsSRGB());
    EXPECT_FALSE(format.IsInteger());
    EXPECT_FALSE(format.IsTypeless());
    EXPECT_FALSE(format.IsWritable());
    // Bit 1 stands for channel 1, the only one present; the list below names the same index first
    // and fills up with zeros.
    EXPECT_EQ(format.GetChannelMask(), 0x2u);
    EXPECT_EQ(format.GetFloatChannelMask(), 0u);
    EXPECT_EQ(std::vector<std::uint64_t>(format.GetChannels(), format.GetChannels() + kChannelCount),
              (std::vector<std::uint64_t>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        EXPECT_EQ(format.GetMinValues()[c], 0.0);
        EXPECT_EQ(format.GetMaxValues()[c], c == 1 ? 1.0 : 0.0);
    }
    EXPECT_EQ(format.GetPixelType(), typeid(r1_uint_pixels));
    EXPECT_EQ(format.CreatePlaneOutputStream(MakePlane(ExactBytes({0}), 8, 1, 0)), nullptr);
}

TEST(R1FormatTest, PlaneSizeIsOneByteForEveryEightPixelsOfARow) {
    // Nine pixels need two bytes a row, so two rows take 4; the format has one plane, so plane 1
    // has size 0.
    EXPECT_EQ(R1().GetPlaneSize(0, {9, 2}), 4u);
    EXPECT_EQ(R1().GetPlaneSize(0, {8, 3}), 3u);
    EXPECT_EQ(R1().GetPlaneSize(0, {1, 1}), 1u);
    EXPECT_EQ(R1().GetPlaneSize(1, {9, 2}), 0u);
}

TEST(R1FormatTest, BitsReadLeastSignificantFirstAndTheRowTailIsNeverReported) {
    const InputPixelStreamPtr stream = R1().CreatePlaneInputStream(MakePlane(ExactBytes({0x01, 0x02}), 10, 1, 0));
    const std::vector<Texel> expected = {{0, 0, 1}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0},
                                         {5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}, {9, 0, 1}};
    EXPECT_EQ(ReadAll(*stream), expected);
    // A read past the end still returns a value, marked by position -1, -1 and a zero channel.
    const PixelValue* end = stream->Read();
    EXPECT_EQ(end->x, -1);
    EXPECT_EQ(end->y, -1);
    EXPECT_EQ(end->values[1], 0.0);
}

TEST(R1FormatTest, HighBitIsTheEighthPixelOfItsGroup) {
    const InputPixelStreamPtr stream =
        R1().CreatePlaneInputStream(MakePlane(ExactBytes({0x00, 0x80, 0x80, 0x00}), 16, 2, 0));
    std::vector<Texel> lit;
    for (const Texel& t : ReadAll(*stream))
        if (t.red == 1.0) lit.push_back(t);
    // 0x80 in byte 1 is x = 8 + 7 = 15 of row 0; byte 2 starts row 1, where the same bit is x = 7.
    EXPECT_EQ(lit, (std::vector<Texel>{{15, 0, 1}, {7, 1, 1}}));
}

TEST(R1FormatTest, RowsFollowAtTheRowPitch) {
    // Pitch 3: byte 1 and 2 of each row lie beyond the plane's 8 pixels.
    const InputPixelStreamPtr stream =
        R1().CreatePlaneInputStream(MakePlane(ExactBytes({0x0F, 0xFF, 0xFF, 0xF0}), 8, 2, 3));
    // Row 1 starts at byte 3, so 0x0F and 0xF0 are the bytes read. The last row needs no padding
    // after it: four bytes serve two rows of pitch 3.
    const std::vector<Texel> texels = ReadAll(*stream);
    ASSERT_EQ(texels.size(), 16u);
    EXPECT_EQ(texels[3], (Texel{3, 0, 1}));
    EXPECT_EQ(texels[4], (Texel{4, 0, 0}));
    EXPECT_EQ(texels[8], (Texel{0, 1, 0}));
    EXPECT_EQ(texels[15], (Texel{7, 1, 1}));
}

TEST(R1FormatTest, SeekReadsTheBitOfItsByte) {
    const InputPixelStreamPtr stream = R1().CreatePlaneInputStream(MakePlane(ExactBytes({0x00, 0x20}), 16, 1, 0));
    // 13 = 8 + 5, so the pixel is bit 5 of byte 1, the one set by 0x20; the next read moves on to
    // bit 6.
    stream->Seek({13, 0});
    const PixelValue* value = stream->Read();
    EXPECT_EQ(value->x, 13);
    EXPECT_EQ(value->values[1], 1.0);
    EXPECT_EQ(stream->Read()->values[1], 0.0);
    // Column 16 is one past the last: the stream is at its end, yet keeps the position it was
    // given.
    stream->Seek({16, 0});
    EXPECT_TRUE(stream->IsAtEnd());
    EXPECT_EQ(stream->GetPosition().x, 16);
}

TEST(R1FormatTest, FillWritesStripesOnePixelWide) {
    GuardedBytes buffer(5, 0x00);
    const PlaneDesc plane = MakePlane(buffer.Range(), 16, 2, 0);
    R1().FillPlane(plane, FillMode::TestPattern);
    // 0xAA sets bits 1, 3, 5 and 7, which are the odd columns. Two rows of two bytes make 4, so
    // the fifth byte keeps its zero.
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.Bytes(), buffer.Bytes() + 5),
              (std::vector<std::uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 0x00}));
    for (const Texel& t : ReadAll(*R1().CreatePlaneInputStream(plane))) EXPECT_EQ(t.red, t.x % 2 == 1 ? 1.0 : 0.0) << t;
    R1().FillPlane(plane, FillMode::Zero);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.Bytes(), buffer.Bytes() + 5), std::vector<std::uint8_t>(5, 0));
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(R1FormatTest, StatsReportTheBitsFound) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint64_t width;
        double min;
        double max;
    };
    const Case cases[] = {
        {{0x00, 0x00}, 16, 0, 0},
        {{0xFF, 0xFF}, 16, 1, 1},
        {{0xFF, 0x01}, 16, 0, 1},
        // The bits past the width are not pixels.
        {{0xFF, 0x07}, 11, 1, 1},
    };
    for (const Case& c : cases) {
        ChannelStats stats;
        // The stale 5.0 in a channel the format lacks must come back as zero.
        stats.min[4] = stats.max[4] = 5.0;
        R1().ComputePlaneStats(stats, MakePlane(ExactBytes(c.bytes), c.width, 1, 0));
        EXPECT_EQ(stats.min[1], c.min) << c.width;
        EXPECT_EQ(stats.max[1], c.max) << c.width;
        EXPECT_EQ(stats.max[4], 0.0);
    }
    // With no bytes to measure, the statistics stay as the caller left them.
    ChannelStats untouched;
    untouched.max[1] = 5.0;
    R1().ComputePlaneStats(untouched, MakePlane(SharedByteRange(), 8, 1, 0));
    EXPECT_EQ(untouched.max[1], 5.0);
}

}  // namespace
}  // namespace Tolk
