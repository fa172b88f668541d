/*
 * Drives the two pair formats over small planes whose bytes are spelled out, so that the expected
 * numbers can be followed by hand. Two neighbouring pixels share four bytes: a green for each, and
 * one red and one blue between them; the formats differ in the order of those bytes. A test makes
 * a plane with the fixtures, opens an input or output stream on it, and compares either the pixels
 * that ReadAll decodes or the raw bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <typeinfo>
#include <vector>

#include "PixelFormats/Simple/PixelPairFormats.h"
#include "PlaneFixtures.h"

// The packed 4:2:2 formats: pixels read and written with their partner by the
// parity of x, pairs that the plane cuts, and statistics and fill by pairs.
namespace Tolk {
namespace {

using Testing::GuardedBytes;
using Testing::MakePlane;
using Testing::ValueAt;

// Tests that loop over both formats compare the pointer with &kRGBG to pick the expected bytes, so
// the two must stay distinct named objects.
constexpr R8G8B8G8Format kRGBG{"R8G8_B8G8_UNORM", kConstantFormat};
constexpr G8R8G8B8Format kGRGB{"G8R8_G8B8_UNORM", kConstantFormat};

struct Rgb {
    double red;
    double green;
    double blue;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")"; }

std::vector<Rgb> ReadAll(const PixelFormat& format, const PlaneDesc& plane) {
    std::vector<Rgb> read;
    const InputPixelStreamPtr stream = format.CreatePlaneInputStream(plane);
    while (!stream->IsAtEnd()) {
        const PixelValue* value = stream->Read();
        // Index 4 lies outside the channel mask 0xE of both formats, so each read must leave it at
        // 0.
        EXPECT_EQ(value->values[4], 0.0);
        read.push_back({value->values[1], value->values[2], value->values[3]});
    }
    return read;
}

TEST(PixelPairFormatsTest, FormatsDescribeThemselves) {
    struct Case {
        const PixelFormat& format;
        FormatCode code;
        const char* name;
        const std::type_info& type;
    };
    const Case cases[] = {{kRGBG, 0x0300000000000044u, "R8G8_B8G8_UNORM", typeid(R8G8B8G8UintPixel)},
                          {kGRGB, 0x0300000000000045u, "G8R8_G8B8_UNORM", typeid(G8R8G8B8UintPixel)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.format.GetCode(), c.code);
        EXPECT_STREQ(c.format.GetName(), c.name);
        EXPECT_TRUE(c.format.IsWritable());
        EXPECT_FALSE(c.format.IsSRGB() || c.format.IsInteger() || c.format.IsTypeless());
        EXPECT_EQ(c.format.GetPlaneCount(), 1u);
        EXPECT_EQ(c.format.GetChannelMask(), 0xEu);
        EXPECT_EQ(c.format.GetFloatChannelMask(), 0u);
        EXPECT_EQ(c.format.GetPixelType(), c.type);
        EXPECT_EQ(c.format.GetPlaneSize(0, Dimensions{4, 2}), 16u);
        const std::uint64_t* channels = c.format.GetChannels();
        EXPECT_EQ(std::vector<std::uint64_t>(channels, channels + 4), (std::vector<std::uint64_t>{1, 2, 3, 0}));
        for (std::size_t id = 0; id < kChannelCount; ++id) {
            EXPECT_EQ(c.format.GetMinValues()[id], 0.0);
            EXPECT_EQ(c.format.GetMaxValues()[id], id >= 1 && id <= 3 ? 255.0 : 0.0);
        }
    }
}

TEST(PixelPairFormatsTest, PixelsReadTheirPairByParity) {
    const PlaneDesc plane = MakePlane(Testing::ExactBytes({10, 20, 30, 40, 50, 60, 70, 80}), 4, 1, 0);
    // kRGBG stores red, the even pixel's green, blue, then the odd pixel's green: pixel 3 takes
    // red 50 and blue 70 from its pair and has its own green 80. kGRGB puts each green before a
    // shared byte, so the same pixel reads 60, 70, 80.
    EXPECT_EQ(ReadAll(kRGBG, plane), (std::vector<Rgb>{{10, 20, 30}, {10, 40, 30}, {50, 60, 70}, {50, 80, 70}}));
    EXPECT_EQ(ReadAll(kGRGB, plane), (std::vector<Rgb>{{20, 10, 40}, {20, 30, 40}, {60, 50, 80}, {60, 70, 80}}));
    // Default pitch: width x 2.
    const PlaneDesc twoRows = MakePlane(Testing::ExactBytes({1, 2, 3, 4, 5, 6, 7, 8}), 2, 2, 0);
    EXPECT_EQ(ReadAll(kRGBG, twoRows), (std::vector<Rgb>{{1, 2, 3}, {1, 4, 3}, {5, 6, 7}, {5, 8, 7}}));
}

TEST(PixelPairFormatsTest, SeekReadsThePixelAtItsParity) {
    const PlaneDesc plane = MakePlane(Testing::ExactBytes({10, 20, 30, 40, 50, 60, 70, 80}), 4, 1, 0);
    for (const PixelFormat* format : {static_cast<const PixelFormat*>(&kRGBG), static_cast<const PixelFormat*>(&kGRGB)}) {
        const InputPixelStreamPtr stream = format->CreatePlaneInputStream(plane);
        stream->Seek({3, 0});
        const PixelValue odd = *stream->Read();
        // Pixel 3's green is the last byte in kRGBG and the last but one in kGRGB.
        EXPECT_EQ(odd.values[2], format == &kRGBG ? 80.0 : 70.0);
        stream->Seek({1, 0});
        // Copied out of the stream, because the reads after Rewind may reuse the value that Read
        // points to.
        const PixelValue first = *stream->Read();
        stream->Rewind();
        stream->Read();
        const PixelValue second = *stream->Read();
        for (std::size_t c = 1; c < 4; ++c) EXPECT_EQ(first.values[c], second.values[c]);
    }
}

TEST(PixelPairFormatsTest, WritesStoreOwnGreenAndThePairsRedAndBlue) {
    for (const PixelFormat* format : {static_cast<const PixelFormat*>(&kRGBG), static_cast<const PixelFormat*>(&kGRGB)}) {
        GuardedBytes bytes(4, 0x77);
        const PlaneDesc plane = MakePlane(bytes.Range(), 2, 1, 0);
        const OutputPixelStreamPtr out = format->CreatePlaneOutputStream(plane);
        EXPECT_TRUE(out->Write(ValueAt(0, 0, 1, 2, 3)));
        EXPECT_TRUE(out->Write(ValueAt(1, 0, 4, 5, 6)));
        const std::vector<std::uint8_t> stored(bytes.Bytes(), bytes.Bytes() + 4);
        // The second write wins the shared bytes: red 1 and blue 3 become 4 and 6, while the
        // greens 2 and 5 both stay.
        EXPECT_EQ(stored, format == &kRGBG ? (std::vector<std::uint8_t>{4, 2, 6, 5}) : (std::vector<std::uint8_t>{2, 4, 5, 6}));
        EXPECT_EQ(ReadAll(*format, plane), (std::vector<Rgb>{{4, 2, 6}, {4, 5, 6}}));
        EXPECT_TRUE(bytes.GuardsIntact());
    }
    GuardedBytes bytes(4, 0x77);
    const OutputPixelStreamPtr out = kRGBG.CreatePlaneOutputStream(MakePlane(bytes.Range(), 2, 1, 0));
    EXPECT_TRUE(out->Write(ValueAt(0, 0, 256, -1, 300.7)));
    // Values are truncated and cut to their low byte, not clamped: 256 gives 0, -1 gives 255, and
    // 300.7 becomes 300 and then 300 - 256 = 44.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.Bytes(), bytes.Bytes() + 3), (std::vector<std::uint8_t>{0, 255, 44}));
    EXPECT_TRUE(out->Write(ValueAt(0, 0, 255.9, std::numeric_limits<double>::quiet_NaN(), 3e9)));
    // 255.9 drops its fraction and gives 255; NaN and 3e9 both have to store 0.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.Bytes(), bytes.Bytes() + 3), (std::vector<std::uint8_t>{255, 0, 0}));
    // Byte 3 is the partner's green, which writes to pixel 0 must leave alone.
    EXPECT_EQ(bytes.Bytes()[3], 0x77);
}

// An odd width: the last pixel of each row has no partner. Its shared byte
// reads 0 and it is not written; nothing outside the exact bytes is touched.
TEST(PixelPairFormatsTest, OddWidthsCutTheLastPair) {
    const std::vector<std::uint8_t> bytes = {10, 20, 30, 40, 50, 60, 11, 21, 31, 41, 51, 61};
    const PlaneDesc plane = MakePlane(Testing::ExactBytes(bytes), 3, 2, 0);
    // Pixel 2 of the first row ends at byte 5. Its blue must read 0 and not 11, the byte that
    // follows, which opens the next row.
    EXPECT_EQ(ReadAll(kRGBG, plane), (std::vector<Rgb>{{10, 20, 30}, {10, 40, 30}, {50, 60, 0}, {11, 21, 31}, {11, 41, 31}, {51, 61, 0}}));
    EXPECT_EQ(ReadAll(kGRGB, plane), (std::vector<Rgb>{{20, 10, 40}, {20, 30, 40}, {60, 50, 0}, {21, 11, 41}, {21, 31, 41}, {61, 51, 0}}));
    const OutputPixelStreamPtr out = kRGBG.CreatePlaneOutputStream(plane);
    EXPECT_FALSE(out->Write(ValueAt(2, 0, 1, 2, 3)));
    EXPECT_FALSE(out->Write(ValueAt(2, 1, 1, 2, 3)));
    EXPECT_TRUE(out->Write(ValueAt(1, 1, 1, 2, 3)));
    // The refused writes leave 50, 60, 51 and 61 as they were; the accepted one stores red at byte
    // 6, blue at 8 and its green at 9.
    EXPECT_EQ(std::vector<std::uint8_t>(plane.data.begin(), plane.data.end()),
              (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60, 1, 21, 3, 2, 51, 61}));
}

// Bytes that end inside a pair cut it the same way.
TEST(PixelPairFormatsTest, BytesEndingInsideAPairCutIt) {
    const PlaneDesc plane = MakePlane(Testing::ExactBytes({10, 20, 30}), 2, 1, 0);
    // Three bytes yield one pixel, not two. The kRGBG blue byte, 30, is present, yet blue reads 0:
    // the pair counts as cut until all four bytes are there.
    EXPECT_EQ(ReadAll(kRGBG, plane), (std::vector<Rgb>{{10, 20, 0}}));
    EXPECT_EQ(ReadAll(kGRGB, plane), (std::vector<Rgb>{{20, 10, 0}}));
    for (const PixelFormat* format : {static_cast<const PixelFormat*>(&kRGBG), static_cast<const PixelFormat*>(&kGRGB)}) {
        const OutputPixelStreamPtr out = format->CreatePlaneOutputStream(plane);
        // Even pixel 0 is refused, although its own two bytes exist, because its pair is
        // incomplete.
        EXPECT_FALSE(out->Write(ValueAt(0, 0, 1, 2, 3)));
        EXPECT_FALSE(out->Write(ValueAt(1, 0, 1, 2, 3)));
    }
    EXPECT_EQ(std::vector<std::uint8_t>(plane.data.begin(), plane.data.end()), (std::vector<std::uint8_t>{10, 20, 30}));
}

struct PairStatsCase {
    const char* label;
    const PixelFormat& format;
    std::vector<std::uint8_t> bytes;
    std::uint64_t width;
    Rgb minimum;
    Rgb maximum;
};

// Red and blue come from their own bytes; a blue no pair holds reads 0.
TEST(PixelPairFormatsTest, StatisticsMeasureEachChannelsOwnBytes) {
    // In oddWidth blue has one byte, 30, as the third pixel is cut after 5 and 60. That pixel must
    // not pull the blue minimum down to 0; only noBlueAtAll, with no blue byte in the row, gives
    // 0.
    const PairStatsCase cases[] = {
        {"greenFirst", kGRGB, {1, 200, 2, 50}, 2, {200, 1, 50}, {200, 2, 50}},
        {"redFirst", kRGBG, {10, 20, 30, 40, 50, 60, 70, 80}, 4, {10, 20, 30}, {50, 80, 70}},
        {"oddWidth", kRGBG, {10, 20, 30, 40, 5, 60}, 3, {5, 20, 30}, {10, 60, 30}},
        {"noBlueAtAll", kRGBG, {10, 20}, 1, {10, 20, 0}, {10, 20, 0}},
    };
    for (const PairStatsCase& c : cases) {
        ChannelStats stats;
        // Index 4 is preset to a mark, to see that the statistics leave a channel the format lacks
        // alone.
        stats.min[4] = stats.max[4] = 9;
        c.format.ComputePlaneStats(stats, MakePlane(Testing::ExactBytes(c.bytes), c.width, 1, 0));
        EXPECT_EQ((Rgb{stats.min[1], stats.min[2], stats.min[3]}), c.minimum) << c.label;
        EXPECT_EQ((Rgb{stats.max[1], stats.max[2], stats.max[3]}), c.maximum) << c.label;
        EXPECT_EQ(stats.min[4], 9.0) << c.label;
    }
}

TEST(PixelPairFormatsTest, FilledPlanesReadBackAsTheTestPattern) {
    // Both pixels of a row share red and blue, so only green varies along it: the first row holds
    // red 255 and blue 0 with green 255 then 0, the second red 0 and blue 255.
    const std::vector<Rgb> expected = {{255, 255, 0}, {255, 0, 0}, {0, 255, 255}, {0, 0, 255}};
    for (const PixelFormat* format : {static_cast<const PixelFormat*>(&kRGBG), static_cast<const PixelFormat*>(&kGRGB)}) {
        const PlaneDesc plane = MakePlane(SharedByteRange::Allocate(8), 2, 2, 0);
        format->FillPlane(plane, FillMode::TestPattern);
        EXPECT_EQ(ReadAll(*format, plane), expected) << format->GetName();
    }
}

}  // namespace
}  // namespace Tolk
