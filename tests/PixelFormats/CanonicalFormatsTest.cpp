/*
 * Checks the seven basic pixel formats from end to end: what they report about themselves, how
 * streams turn stored bytes into doubles and back, how FillPlane writes a plane, and how minimum
 * and maximum per channel are collected. Planes are built over small byte buffers, often shorter
 * than their dimensions need, to pin down where reading and writing stop. Output goes into buffers
 * with guards, so a write past the range is noticed. Expected bytes are spelled out in memory
 * order, so the multi-byte cases assume a little-endian machine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Simple/PixelStructs.h"
#include "PlaneFixtures.h"

namespace Tolk {
namespace {

using Testing::GuardedBytes;
using Testing::MakePlane;
using Testing::ValueAt;

// The largest finite float, 2^128 - 2^104, written as a double, which holds it exactly.
constexpr double kFloatMax = 3.4028234663852886e+38;

// What a format should report. The channel masks have one bit per channel id, so channels 1 to 4
// give binary 11110, or 0x1E, and a single channel 1 gives 0x2. The minimum and maximum apply to
// the channels present; the other ids are expected to report 0.
struct Description {
    const PixelFormat* format;
    std::uint64_t code;
    const char* name;
    std::vector<std::uint64_t> channels;
    std::uint64_t channelMask;
    std::uint64_t floatMask;
    double minimum;
    double maximum;
    std::uint64_t bytesPerPixel;
};

// The table is built on the first call, while a test runs, so the format pointers are read after
// static initialization is over.
const std::vector<Description>& Descriptions() {
    static const std::vector<Description> table = {
        {PixelFormat::UNDEFINED, 0, "UNDEFINED", {}, 0, 0, 0, 0, 1},
        {PixelFormat::R8G8B8A8_UNORM, 1, "R8G8B8A8_UNORM", {1, 2, 3, 4}, 0x1E, 0, 0, 255, 4},
        {PixelFormat::B8G8R8A8_UNORM, 2, "B8G8R8A8_UNORM", {1, 2, 3, 4}, 0x1E, 0, 0, 255, 4},
        {PixelFormat::R32G32B32A32_FLOAT, 3, "R32G32B32A32_FLOAT", {1, 2, 3, 4}, 0x1E, 0x1E, -kFloatMax, kFloatMax, 16},
        {PixelFormat::R32_UINT, 4, "R32_UINT", {1}, 0x2, 0, 0, 4294967295.0, 4},
        {PixelFormat::R16_UINT, 5, "R16_UINT", {1}, 0x2, 0, 0, 65535, 2},
        {PixelFormat::R8_UINT, 6, "R8_UINT", {1}, 0x2, 0, 0, 255, 1},
    };
    return table;
}

TEST(CanonicalFormatsTest, DescribeThemselves) {
    for (const Description& d : Descriptions()) {
        SCOPED_TRACE(d.name);
        const PixelFormat& f = *d.format;
        EXPECT_EQ(f.GetCode(), d.code);
        EXPECT_STREQ(f.GetName(), d.name);
        EXPECT_TRUE(f.IsWritable());
        EXPECT_FALSE(f.IsSRGB());
        EXPECT_FALSE(f.IsInteger());
        EXPECT_FALSE(f.IsTypeless());
        EXPECT_EQ(f.GetPlaneCount(), 1u);
        EXPECT_EQ(f.GetChannelMask(), d.channelMask);
        EXPECT_EQ(f.GetFloatChannelMask(), d.floatMask);
        EXPECT_EQ(f.GetInternal(), static_cast<const IPixelFormatInternal*>(&f));
        std::vector<std::uint64_t> channels;
        // The channel list ends with a 0, so 0 cannot be the id of a listed channel. For UNDEFINED
        // the first entry is already the end.
        for (const std::uint64_t* c = f.GetChannels(); *c != 0; ++c) channels.push_back(*c);
        EXPECT_EQ(channels, d.channels);
        for (std::uint64_t id = 0; id < kChannelCount; ++id) {
            const bool present = (d.channelMask >> id) & 1;
            EXPECT_EQ(f.GetMinValues()[id], present ? d.minimum : 0.0) << id;
            EXPECT_EQ(f.GetMaxValues()[id], present ? d.maximum : 0.0) << id;
        }
        // 3 x 2 is 6 pixels, which makes 96 bytes for the 16-byte float format and 6 for
        // UNDEFINED, counted as one byte per pixel. These formats have one plane, so plane 1 must
        // report size and dimensions of 0.
        EXPECT_EQ(f.GetPlaneSize(0, Dimensions{3, 2}), 6 * d.bytesPerPixel);
        EXPECT_EQ(f.GetPlaneSize(1, Dimensions{3, 2}), 0u);
        EXPECT_EQ(f.GetPlaneDimensions(0, Dimensions{3, 2}).width, 3u);
        EXPECT_EQ(f.GetPlaneDimensions(1, Dimensions{3, 2}).width, 0u);
        EXPECT_EQ(f.GetPlaneDimensions(1, Dimensions{3, 2}).height, 0u);
    }
}

TEST(CanonicalFormatsTest, PixelTypesAreTheirStructs) {
    EXPECT_EQ(PixelFormat::R8G8B8A8_UNORM->GetPixelType(), typeid(R8G8B8A8UintPixel));
    EXPECT_EQ(PixelFormat::B8G8R8A8_UNORM->GetPixelType(), typeid(B8G8R8A8UintPixel));
    EXPECT_EQ(PixelFormat::R32G32B32A32_FLOAT->GetPixelType(), typeid(R32G32B32A32FloatPixel));
    EXPECT_EQ(PixelFormat::R32_UINT->GetPixelType(), typeid(R32UintPixel));
    EXPECT_EQ(PixelFormat::R16_UINT->GetPixelType(), typeid(R16UintPixel));
    EXPECT_EQ(PixelFormat::R8_UINT->GetPixelType(), typeid(R8UintPixel));
    // The text of a type's name depends on the compiler, so only a part of it is looked for.
    EXPECT_NE(std::string(PixelFormat::UNDEFINED->GetPixelType().name()).find("empty_pixel"), std::string::npos);
}

TEST(CanonicalFormatsTest, UnpackGivesStoredNumbersUnchanged) {
    // Reads the one pixel of a 1 x 1 plane with pitch 0, which stands for tightly packed rows. The
    // pixel is returned by value because the stream is gone when the statement ends.
    const auto readOne = [](const PixelFormat* format, std::vector<std::uint8_t> bytes) {
        const PlaneDesc plane = MakePlane(Testing::ExactBytes(bytes), 1, 1, 0);
        return *format->CreatePlaneInputStream(plane)->Read();
    };
    // values is indexed by channel id, not by byte position: red is id 1 and comes from the third
    // stored byte, 30, while blue, id 3, comes from the first, 10.
    const PixelValue bgra = readOne(PixelFormat::B8G8R8A8_UNORM, {10, 20, 30, 40});
    EXPECT_EQ(bgra.values[1], 30.0);
    EXPECT_EQ(bgra.values[2], 20.0);
    EXPECT_EQ(bgra.values[3], 10.0);
    EXPECT_EQ(bgra.values[4], 40.0);
    EXPECT_EQ(readOne(PixelFormat::R8G8B8A8_UNORM, {255, 0, 1, 2}).values[1], 255.0);
    EXPECT_EQ(readOne(PixelFormat::R32_UINT, {0xFF, 0xFF, 0xFF, 0xFF}).values[1], 4294967295.0);
    // The low byte comes first: 0x34, 0x12 is 0x1234, or 4660.
    EXPECT_EQ(readOne(PixelFormat::R16_UINT, {0x34, 0x12}).values[1], 4660.0);

    std::vector<std::uint8_t> floats(16);
    const float stored[4] = {0.1f, -2.5f, std::numeric_limits<float>::infinity(), -0.0f};
    std::memcpy(floats.data(), stored, sizeof stored);
    const PixelValue rgba = readOne(PixelFormat::R32G32B32A32_FLOAT, floats);
    // The float nearest to 0.1 is widened without change, so it is compared with 0.1f as a double;
    // the double 0.1 is a different number.
    EXPECT_EQ(rgba.values[1], static_cast<double>(0.1f));
    EXPECT_EQ(rgba.values[2], -2.5);
    EXPECT_TRUE(std::isinf(rgba.values[3]));
    // -0.0 compares equal to 0.0, so only the sign bit shows that it survived.
    EXPECT_TRUE(std::signbit(rgba.values[4]));
}

struct PackCase {
    const char* label;
    const PixelFormat* format;
    double value;
    std::uint64_t stored;  // the red field's stored integer
};

class PackTruncationTest : public ::testing::TestWithParam<PackCase> {};

// The fraction is dropped first and then the field's low bits are kept: 300 is 0x12C, whose low
// byte is 0x2C, or 44, and -2.5 becomes -2, stored as 254. The buffer starts as 0xEE, so a byte
// left unwritten shows.
TEST_P(PackTruncationTest, TruncatesTowardZeroAndKeepsTheLowBits) {
    const PackCase& c = GetParam();
    const std::uint64_t size = c.format->GetPlaneSize(0, Dimensions{1, 1});
    GuardedBytes buffer(size, 0xEE);
    const PlaneDesc plane = MakePlane(buffer.Range(), 1, 1, 0);
    ASSERT_TRUE(c.format->CreatePlaneOutputStream(plane)->Write(ValueAt(0, 0, c.value)));
    // size is 1, 2 or 4 here, so the rest of the integer must start as zero. For the four-channel
    // formats the whole pixel is compared, which also requires the three other channels to be
    // stored as 0.
    std::uint64_t stored = 0;
    std::memcpy(&stored, buffer.Bytes(), size);
    EXPECT_EQ(stored, c.stored);
    EXPECT_TRUE(buffer.GuardsIntact());
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Converting NaN or an out-of-range double straight to an integer is undefined in C++, so the
// results for them are a rule of their own and must not be left to a plain cast. R32 keeps the low
// bits of values past 32 bits, so 2^32 + 5 gives 5, while 1e20, too large for 64 bits, gives 0.
// For R16, 70000.7 gives 70000 - 65536 = 4464. In BGRA the red byte is the third one, hence 44
// shifted by 16.
INSTANTIATE_TEST_SUITE_P(
    Truncation, PackTruncationTest,
    ::testing::Values(PackCase{"r8_300", PixelFormat::R8_UINT, 300.0, 44},
                      PackCase{"r8_minus2_5", PixelFormat::R8_UINT, -2.5, 254},
                      PackCase{"r8_256", PixelFormat::R8_UINT, 256.0, 0},
                      PackCase{"r8_minus1", PixelFormat::R8_UINT, -1.0, 255},
                      PackCase{"r8_255_9", PixelFormat::R8_UINT, 255.9, 255},
                      PackCase{"r8_NaN", PixelFormat::R8_UINT, kNaN, 0},
                      PackCase{"r8_3e9", PixelFormat::R8_UINT, 3e9, 0},
                      PackCase{"r8_infinity", PixelFormat::R8_UINT, kInf, 0},
                      PackCase{"r8_2pow31minus", PixelFormat::R8_UINT, 2147483647.5, 255},
                      PackCase{"r8_belowInt32", PixelFormat::R8_UINT, -2147483648.9, 0},
                      PackCase{"r16_minus1", PixelFormat::R16_UINT, -1.0, 65535},
                      PackCase{"r16_65536", PixelFormat::R16_UINT, 65536.0, 0},
                      PackCase{"r16_70000_7", PixelFormat::R16_UINT, 70000.7, 4464},
                      PackCase{"r16_NaN", PixelFormat::R16_UINT, kNaN, 0},
                      PackCase{"r32_minus1", PixelFormat::R32_UINT, -1.0, 4294967295},
                      PackCase{"r32_2pow32", PixelFormat::R32_UINT, 4294967296.0, 0},
                      PackCase{"r32_3e9", PixelFormat::R32_UINT, 3e9, 3000000000},
                      PackCase{"r32_max_9", PixelFormat::R32_UINT, 4294967295.9, 4294967295},
                      PackCase{"r32_NaN", PixelFormat::R32_UINT, kNaN, 0},
                      PackCase{"r32_1e20", PixelFormat::R32_UINT, 1e20, 0},
                      PackCase{"r32_minusInfinity", PixelFormat::R32_UINT, -kInf, 0},
                      PackCase{"r32_2pow32plus5", PixelFormat::R32_UINT, 4294967301.0, 5},
                      PackCase{"rgba8_300", PixelFormat::R8G8B8A8_UNORM, 300.0, 44},
                      PackCase{"bgra8_300", PixelFormat::B8G8R8A8_UNORM, 300.0, 44u << 16}),
    [](const auto& info) { return info.param.label; });

TEST(PackTest, SinglesRoundToNearestAndOverflowToInfinity) {
    struct Case {
        double value;
        float expected;
    };
    // Neighbouring floats near the maximum are 2^104 apart, so adding 2^103 lands exactly halfway
    // to 2^128. The tie goes to the even side, which overflows to infinity; adding only 2^102
    // rounds back to the maximum.
    const double halfwayAboveMax = kFloatMax + 0x1p103;
    // The last two rows are ties between neighbours 2^-23 apart. 1 + 2^-24 goes down to 1, whose
    // last bit is even, and 1 + 2^-23 + 2^-24 goes up to 1 + 2^-22 for the same reason.
    const Case cases[] = {
        {0.1, 0.1f},
        {1e39, std::numeric_limits<float>::infinity()},
        {-1e39, -std::numeric_limits<float>::infinity()},
        {halfwayAboveMax, std::numeric_limits<float>::infinity()},
        {kFloatMax + 0x1p102, std::numeric_limits<float>::max()},
        {-(kFloatMax + 0x1p102), std::numeric_limits<float>::lowest()},
        {1.0 + 0x1p-24, 1.0f},
        {1.0 + 0x1p-23 + 0x1p-24, 1.0f + 0x1p-22f},
    };
    for (const Case& c : cases) {
        GuardedBytes buffer(16);
        const PlaneDesc plane = MakePlane(buffer.Range(), 1, 1, 0);
        ASSERT_TRUE(PixelFormat::R32G32B32A32_FLOAT->CreatePlaneOutputStream(plane)->Write(ValueAt(0, 0, c.value)));
        float stored = 0;
        std::memcpy(&stored, buffer.Bytes(), sizeof stored);
        EXPECT_EQ(stored, c.expected) << c.value;
    }
    // NaN has its own check because it is not equal to itself, so the comparison used for the
    // table would fail even for a correct result.
    GuardedBytes buffer(16);
    const PlaneDesc plane = MakePlane(buffer.Range(), 1, 1, 0);
    ASSERT_TRUE(PixelFormat::R32G32B32A32_FLOAT->CreatePlaneOutputStream(plane)->Write(ValueAt(0, 0, kNaN)));
    float stored = 0;
    std::memcpy(&stored, buffer.Bytes(), sizeof stored);
    EXPECT_TRUE(std::isnan(stored));
}

TEST(PackTest, UnpackThenPackKeepsEveryStoredByte) {
    std::vector<std::uint8_t> bytes(256 * 4);
    // 7 is odd, so i * 7 runs through all 256 byte values in each block of 256, and i / 256 shifts
    // the four blocks against one another. As a result each of the four byte positions of a 4-byte
    // pixel sees every value once.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    // The float format would need other data: arbitrary bytes can form a NaN, whose bits need not
    // survive the trip through double.
    for (const PixelFormat* format : {PixelFormat::R8G8B8A8_UNORM, PixelFormat::B8G8R8A8_UNORM, PixelFormat::R32_UINT,
                                      PixelFormat::R16_UINT, PixelFormat::R8_UINT}) {
        // The same 1024 bytes make one row of 256, 512 or 1024 pixels, depending on the pixel
        // size.
        const std::uint64_t width = bytes.size() / format->GetPlaneSize(0, Dimensions{1, 1});
        const PlaneDesc source = MakePlane(Testing::ExactBytes(bytes), width, 1, 0);
        GuardedBytes copy(bytes.size());
        const PlaneDesc target = MakePlane(copy.Range(), width, 1, 0);
        const InputPixelStreamPtr in = format->CreatePlaneInputStream(source);
        const OutputPixelStreamPtr out = format->CreatePlaneOutputStream(target);
        while (!in->IsAtEnd()) ASSERT_TRUE(out->Write(*in->Read()));
        EXPECT_EQ(std::vector<std::uint8_t>(copy.Bytes(), copy.Bytes() + bytes.size()), bytes) << format->GetName();
    }
}

// Fills a plane over a buffer preset to a known byte and returns the buffer's contents, so bytes
// that the fill skipped still show the initial value. The range may be smaller or larger than the
// dimensions need.
std::vector<std::uint8_t> Filled(const PixelFormat* format, std::uint64_t width, std::uint64_t height,
                                 std::uint64_t rowPitch, std::size_t bytes, std::uint64_t mode,
                                 std::uint8_t initial = 0x77) {
    GuardedBytes buffer(bytes, initial);
    format->FillPlane(MakePlane(buffer.Range(), width, height, rowPitch), mode);
    EXPECT_TRUE(buffer.GuardsIntact());
    return std::vector<std::uint8_t>(buffer.Bytes(), buffer.Bytes() + bytes);
}

// The pattern is a 2 x 2 tile: white and red in the first row, green and blue in the second, with
// full alpha. Both formats show the same picture, so BGRA stores red as 0, 0, 255, 255.
TEST(FillPlaneTest, TestPatternTilesOfEightBitFormats) {
    EXPECT_EQ(Filled(PixelFormat::R8G8B8A8_UNORM, 2, 2, 8, 16, FillMode::TestPattern),
              (std::vector<std::uint8_t>{255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}));
    EXPECT_EQ(Filled(PixelFormat::B8G8R8A8_UNORM, 2, 2, 0, 16, FillMode::TestPattern),
              (std::vector<std::uint8_t>{255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}));
}

// Float channels use 1 for full intensity, not the maximum the format reports. A format with red
// alone keeps the red part of the tile: full for white and red in row 0, zero for green and blue
// in row 1.
TEST(FillPlaneTest, TestPatternOfFloatAndSingleChannelFormats) {
    const std::vector<std::uint8_t> floats = Filled(PixelFormat::R32G32B32A32_FLOAT, 2, 2, 0, 64, FillMode::TestPattern);
    std::vector<float> values(16);
    std::memcpy(values.data(), floats.data(), floats.size());
    EXPECT_EQ(values, (std::vector<float>{1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}));

    const std::vector<std::uint8_t> r16 = Filled(PixelFormat::R16_UINT, 2, 2, 0, 8, FillMode::TestPattern);
    EXPECT_EQ(r16, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(Filled(PixelFormat::R32_UINT, 2, 1, 0, 8, FillMode::TestPattern),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(FillPlaneTest, PixelsPastTheRangeAreSkipped) {
    // 3 x 2 with pitch 12 over 22 bytes: row 1 holds two whole pixels.
    const std::vector<std::uint8_t> bytes = Filled(PixelFormat::R8G8B8A8_UNORM, 3, 2, 12, 22, FillMode::TestPattern);
    // The third pixel of row 0 is white again, as the tile repeats every two columns. Row 1 starts
    // at byte 12 and leaves 10 bytes: green, blue, and two bytes that keep their initial 0x77.
    const std::vector<std::uint8_t> expected = {255, 255, 255, 255, 255, 0,   0,   255, 255,  255,  255,
                                                255, 0,   255, 0,   255, 0,   0,   255, 255, 0x77, 0x77};
    EXPECT_EQ(bytes, expected);
}

// Two 1-byte pixels in a pitch of 3 leave one byte at the end of each row, at offsets 2 and 5,
// which the pattern must not touch.
TEST(FillPlaneTest, PitchTailIsLeftAlone) {
    const std::vector<std::uint8_t> bytes = Filled(PixelFormat::R8_UINT, 2, 2, 3, 6, FillMode::TestPattern);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{255, 255, 0x77, 0, 0, 0x77}));
}

// Zeroing follows the byte range and ignores pixels and dimensions: 13 bytes are cleared for a
// single 4-byte pixel, and 5 bytes for a plane of 0 x 0. UNDEFINED takes part too, although it has
// no channels.
TEST(FillPlaneTest, OtherModesZeroTheWholeRange) {
    for (const std::uint64_t mode : {std::uint64_t{0}, std::uint64_t{2}, std::uint64_t{1} << 32, ~std::uint64_t{0}}) {
        EXPECT_EQ(Filled(PixelFormat::R8G8B8A8_UNORM, 1, 1, 0, 13, mode), std::vector<std::uint8_t>(13, 0)) << mode;
        EXPECT_EQ(Filled(PixelFormat::UNDEFINED, 0, 0, 0, 5, mode), std::vector<std::uint8_t>(5, 0)) << mode;
    }
}

// Without channels there is nothing to store, so the bytes keep their initial value and are not
// zeroed, unlike in the other modes.
TEST(FillPlaneTest, UndefinedStoresNothingInTestPatternMode) {
    EXPECT_EQ(Filled(PixelFormat::UNDEFINED, 2, 2, 0, 4, FillMode::TestPattern), std::vector<std::uint8_t>(4, 0x77));
}

TEST(FillPlaneTest, WholeImageFillUsesPlaneZero) {
    GuardedBytes buffer(2, 0x77);
    // Column 0 of row 1 is the green tile, where red takes its minimum.
    const Image image(*PixelFormat::R8_UINT, buffer.Range(), Dimensions{1, 2}, 0, false);
    PixelFormat::R8_UINT->Fill(image, FillMode::TestPattern);
    EXPECT_EQ(buffer.Bytes()[0], 255);
    EXPECT_EQ(buffer.Bytes()[1], 0);
}

// The record is filled with marks beforehand. Channels 1 to 4 must end up with the extremes of the
// pixels alone, such as 5 and 10 for red from 10, 5 and 7, and the other entries must keep their
// marks.
TEST(PlaneStatsTest, ScanWritesOnlyTheFormatsChannels) {
    const PlaneDesc plane = MakePlane(Testing::ExactBytes({10, 20, 30, 40, 5, 25, 35, 45, 7, 7, 7, 7}), 3, 1, 0);
    ChannelStats stats = Testing::MarkedStats();
    PixelFormat::R8G8B8A8_UNORM->ComputePlaneStats(stats, plane);
    const ChannelStats before = Testing::MarkedStats();
    // These arrays list nine entries while the loop runs to kChannelCount, so they must grow with
    // it.
    const double mins[] = {before.min[0], 5, 7, 7, 7, before.min[5], before.min[6], before.min[7], before.min[8]};
    const double maxs[] = {before.max[0], 10, 25, 35, 45, before.max[5], before.max[6], before.max[7], before.max[8]};
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        EXPECT_EQ(stats.min[i], mins[i]) << i;
        EXPECT_EQ(stats.max[i], maxs[i]) << i;
    }
}

struct UnreadablePlane {
    const char* label;
    std::size_t bytes;
    std::uint64_t width;
    std::uint64_t height;
};

// A plane with no whole pixel to read must not even reset the record. Comparing raw bytes catches
// any change, including one between values that compare equal, such as 0.0 and -0.0.
TEST(PlaneStatsTest, UnreadablePlanesLeaveTheRecordUnchanged) {
    const UnreadablePlane cases[] = {{"lessThanOnePixel", 3, 1, 1}, {"widthZero", 8, 0, 1}, {"heightZero", 8, 2, 0},
                                     {"noBytes", 0, 1, 1}};
    for (const UnreadablePlane& c : cases) {
        const PlaneDesc plane = MakePlane(Testing::ExactBytes(std::vector<std::uint8_t>(c.bytes, 9)), c.width, c.height, 0);
        ChannelStats stats = Testing::MarkedStats();
        PixelFormat::R8G8B8A8_UNORM->ComputePlaneStats(stats, plane);
        const ChannelStats marked = Testing::MarkedStats();
        EXPECT_EQ(std::memcmp(&stats, &marked, sizeof stats), 0) << c.label;
    }
    ChannelStats stats = Testing::MarkedStats();
    // Here the plane can be read, but the format has no channels to record.
    PixelFormat::UNDEFINED->ComputePlaneStats(stats, MakePlane(Testing::ExactBytes({1, 2}), 2, 1, 0));
    const ChannelStats marked = Testing::MarkedStats();
    EXPECT_EQ(std::memcmp(&stats, &marked, sizeof stats), 0);
}

TEST(PlaneStatsTest, RowsEndWhereTheBytesEnd) {
    // 2 x 3 of R16 with 9 bytes: row 2 starts at 8 and does not fit.
    const PlaneDesc r16 = MakePlane(Testing::ExactBytes({5, 0, 6, 0, 3, 0, 9, 0, 1}), 2, 3, 0);
    ChannelStats stats;
    PixelFormat::R16_UINT->ComputePlaneStats(stats, r16);
    EXPECT_EQ(stats.min[1], 3.0);
    EXPECT_EQ(stats.max[1], 9.0);

    // 3 x 2 of RGBA8, pitch 16, 26 bytes: row 1 has two whole pixels; the pitch
    // tail (bytes 12-15) and the cut pixel are not read.
    std::vector<std::uint8_t> bytes(26, 50);
    // The bytes that must be skipped are smaller than the rest, so reading one as red would pull
    // the minimum below 50. Byte 16 is red in the first pixel of row 1; its 60 proves that the
    // shortened row is still scanned.
    for (std::size_t i = 12; i < 16; ++i) bytes[i] = 1;
    bytes[24] = bytes[25] = 2;
    bytes[16] = 60;
    ChannelStats rgba;
    PixelFormat::R8G8B8A8_UNORM->ComputePlaneStats(rgba, MakePlane(Testing::ExactBytes(bytes), 3, 2, 16));
    EXPECT_EQ(rgba.min[1], 50.0);
    EXPECT_EQ(rgba.max[1], 60.0);
}

// The first pixel seeds both extremes, and later ones replace them only if strictly smaller or
// larger. Comparisons with NaN are false, so a NaN seed stays, while a later NaN is passed over.
// Zeros of either sign compare equal, so the sign of the first one is kept.
TEST(PlaneStatsTest, FloatChannelsOrderWithoutNaNs) {
    struct Case {
        const char* label;
        std::vector<float> reds;
        double minimum;
        double maximum;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"nanSeedStays", {nan, 1.0f}, kNaN, kNaN},
        {"nanSkipped", {1.0f, nan, 2.0f}, 1.0, 2.0},
        {"plusZeroFirst", {0.0f, -0.0f}, 0.0, 0.0},
        {"minusZeroFirst", {-0.0f, 0.0f}, -0.0, -0.0},
        {"infinity", {1.0f, inf}, 1.0, kInf},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(c.reds.size() * 16, 0);
        // Only red, the first float of each 16-byte pixel, is set; the other channels stay 0.
        for (std::size_t i = 0; i < c.reds.size(); ++i) std::memcpy(bytes.data() + 16 * i, &c.reds[i], sizeof(float));
        ChannelStats stats;
        PixelFormat::R32G32B32A32_FLOAT->ComputePlaneStats(stats,
                                                           MakePlane(Testing::ExactBytes(bytes), c.reds.size(), 1, 0));
        if (std::isnan(c.minimum)) {
            EXPECT_TRUE(std::isnan(stats.min[1]) && std::isnan(stats.max[1])) << c.label;
        } else {
            EXPECT_EQ(stats.min[1], c.minimum) << c.label;
            EXPECT_EQ(stats.max[1], c.maximum) << c.label;
            // The equality checks above cannot tell 0.0 from -0.0, so the signs are compared
            // separately.
            EXPECT_EQ(std::signbit(stats.min[1]), std::signbit(c.minimum)) << c.label;
            EXPECT_EQ(std::signbit(stats.max[1]), std::signbit(c.maximum)) << c.label;
        }
    }
}

// Unlike the plane scan, which leaves an unreadable plane's record alone, the whole-image call
// returns a new record. An empty image and channels the format lacks therefore give 0.
TEST(PlaneStatsTest, WholeImageStatsStartFromZeros) {
    const ChannelStats empty = PixelFormat::R8G8B8A8_UNORM->ComputeStats(Image());
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        EXPECT_EQ(empty.min[i], 0.0);
        EXPECT_EQ(empty.max[i], 0.0);
    }
    // 0x80 must count as 128; read as a signed byte it would be -128 and become the minimum.
    const Image image(*PixelFormat::R8_UINT, Testing::ExactBytes({1, 0x80}), Dimensions{2, 1}, 0, false);
    const ChannelStats stats = PixelFormat::R8_UINT->ComputeStats(image);
    EXPECT_EQ(stats.min[1], 1.0);
    EXPECT_EQ(stats.max[1], 128.0);
    EXPECT_EQ(stats.max[2], 0.0);
}

}  // namespace
}  // namespace Tolk
