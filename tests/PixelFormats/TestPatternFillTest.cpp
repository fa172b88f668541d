#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Simple/TestPattern.h"
#include "PlaneFixtures.h"
#include "StructCatalogue.h"

// The test-pattern fill: what mode 1 stores for each kind of struct, that it
// is the pattern written pixel by pixel in row order (whatever the pitch),
// and that every other mode clears the range.
namespace Tolk {
namespace {

using Testing::AllPixelStructs;
using Testing::GuardedBytes;
using Testing::MakePlane;
using Testing::SpecOf;
using Testing::StructSpec;

// The pixel at (x, y) as the published tile table gives it, from the
// format's own description.
PixelValue TileValue(const PixelFormat& format, std::int64_t x, std::int64_t y) {
    const std::uint64_t masks[] = {~std::uint64_t{0}, 0x12, 0x14, 0x18};
    const std::uint64_t mask = masks[(x & 1) + 2 * (y & 1)];
    PixelValue value;
    for (const std::uint64_t* c = format.GetChannels(); *c != 0; ++c) {
        const bool high = (mask >> *c) & 1;
        const bool isFloat = (format.GetFloatChannelMask() >> *c) & 1;
        value.values[*c] = isFloat ? (high ? 1.0 : 0.0) : (high ? format.GetMaxValues()[*c] : format.GetMinValues()[*c]);
    }
    value.x = x;
    value.y = y;
    return value;
}

std::vector<std::uint8_t> Filled(const StructSpec& spec, std::uint64_t width, std::uint64_t height, std::uint64_t pitch,
                                 const std::vector<std::uint8_t>& before, std::uint64_t mode = FillMode::TestPattern) {
    GuardedBytes buffer(before.size());
    if (!before.empty()) std::memcpy(buffer.Bytes(), before.data(), before.size());
    spec.format->FillPlane(MakePlane(buffer.Range(), width, height, pitch), mode);
    EXPECT_TRUE(buffer.GuardsIntact());
    return std::vector<std::uint8_t>(buffer.Bytes(), buffer.Bytes() + before.size());
}

TEST(TestPatternFillTest, MasksAreThePublishedTiles) {
    EXPECT_EQ(TestPatternMasks, (std::array<std::uint64_t, 4>{~std::uint64_t{0}, 0x12, 0x14, 0x18}));
}

// Random small planes over random bytes, rows overlapping on and off the
// pixel grid among them: the fill leaves what writing every pixel's tile
// through the format's output stream, row by row, leaves.
TEST(TestPatternFillTest, EveryStructFillsAsItsStreamWritesThePattern) {
    std::mt19937_64 random(77);
    for (const StructSpec& spec : AllPixelStructs()) {
        SCOPED_TRACE(spec.name);
        for (int trial = 0; trial < 40; ++trial) {
            const Testing::RandomPlaneShape shape = Testing::RandomShape(random, spec.bytes, trial % 4 == 0 ? 40 : 7);
            const std::uint64_t width = shape.width;
            const std::uint64_t height = shape.height;
            const std::uint64_t pitch = shape.rowPitch;
            std::vector<std::uint8_t> before(shape.bytes);
            for (std::uint8_t& b : before) b = static_cast<std::uint8_t>(random());

            const SharedByteRange expected = Testing::ExactBytes(before);
            const OutputPixelStreamPtr out = spec.format->CreatePlaneOutputStream(MakePlane(expected, width, height, pitch));
            for (std::uint64_t y = 0; y < height; ++y)
                for (std::uint64_t x = 0; x < width; ++x)
                    out->Write(TileValue(*spec.format, static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)));
            const std::vector<std::uint8_t> filled = Filled(spec, width, height, pitch, before);
            ASSERT_EQ(filled, std::vector<std::uint8_t>(expected.begin(), expected.end()))
                << "trial " << trial << ": " << width << " x " << height << " pitch " << pitch << " bytes " << before.size();
            ASSERT_EQ(Filled(spec, width, height, pitch, filled), filled) << "trial " << trial << " twice";
        }
    }
}

struct ImageCase {
    const char* structName;
    std::uint64_t width;
    std::uint64_t height;
    std::uint8_t background;
    std::vector<std::uint8_t> bytes;
};

TEST(TestPatternFillTest, StructKindsStoreThePublishedBytes) {
    const ImageCase cases[] = {
        {"R8G8B8A8UintPixel", 2, 2, 0x77, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF}},
        {"R8G8B8A8SintPixel", 2, 2, 0x77, {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x80, 0x80, 0x7F, 0x80, 0x7F, 0x80, 0x7F, 0x80, 0x80, 0x7F, 0x7F}},
        // white, red, white / green, blue, green / white, red, white
        {"R3G3B2UintPixel", 3, 3, 0x00, {0xFF, 0x07, 0xFF, 0x38, 0xC0, 0x38, 0xFF, 0x07, 0xFF}},
        {"R32FloatPixel", 2, 2, 0x77, {0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"R16FloatPixel", 2, 2, 0x77, {0x00, 0x3C, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x00}},
        {"A8UintPixel", 2, 2, 0x77, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"D16UintPixel", 2, 2, 0x77, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"L8SintPixel", 2, 2, 0x77, {0x7F, 0x80, 0x80, 0x80}},
        {"D24X8UintPixel", 2, 1, 0x77, {0xFF, 0xFF, 0xFF, 0x77, 0x00, 0x00, 0x00, 0x77}},
        {"S24UintG8UintPixel", 2, 1, 0x77, {0x77, 0x77, 0x77, 0xFF, 0x77, 0x77, 0x77, 0x00}},
        {"X32UintG8X24UintPixel", 1, 1, 0x77, {0x77, 0x77, 0x77, 0x77, 0xFF, 0x77, 0x77, 0x77}},
        {"D32FloatS8UintPixel", 2, 1, 0x77, {0, 0, 0x80, 0x3F, 0xFF, 0, 0, 0, 0, 0x00}},
        // 1.0 in red; green and blue 0.0 in the red tile.
        {"R11G11B10FloatPixel", 2, 1, 0x77, {0xC0, 0x03, 0x1E, 0x78, 0xC0, 0x03, 0x00, 0x00}},
        // 1.0 is mantissa 256 at exponent 16.
        {"R9G9B9E5FloatPixel", 2, 1, 0x77, {0x00, 0x01, 0x02, 0x84, 0x00, 0x01, 0x00, 0x80}},
        // Codes 894 and 384, alpha 3.
        {"r10g10b10_xr_bias_a2_uint_pixel", 2, 1, 0x77, {0x7E, 0xFB, 0xED, 0xF7, 0x7E, 0x03, 0x06, 0xD8}},
        // 511 in each colour, the 2-bit alpha's maximum 1.
        {"R10G10B10A2SintPixel", 1, 1, 0x00, {0xFF, 0xFD, 0xF7, 0x5F}},
        // The maximum 2^64 stores 2^63 (red is high in both tiles of row 0), the minimum 0.
        {"R64UintPixel", 2, 2, 0x77, {0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x80,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Minimum and maximum alike store -2^63.
        {"R64SintPixel", 1, 2, 0x77, {0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        // Pairs: yellow, red / cyan, blue when read back by pairs.
        {"R8G8B8G8UintPixel", 2, 2, 0x77, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00}},
        {"G8R8G8B8UintPixel", 2, 2, 0x77, {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF}},
        // A pixel without its partner in the row is not written.
        {"R8G8B8G8UintPixel", 3, 1, 0x77, {0xFF, 0xFF, 0x00, 0x00, 0x77, 0x77}},
        {"A4X4UintPixel", 2, 1, 0x00, {0x0F, 0x0F}},
        {"S1X7UintPixel", 2, 1, 0xAA, {0xAB, 0xAA}},
    };
    for (const ImageCase& c : cases) {
        const StructSpec& spec = SpecOf(c.structName);
        EXPECT_EQ(Filled(spec, c.width, c.height, 0, std::vector<std::uint8_t>(c.bytes.size(), c.background)), c.bytes)
            << c.structName << " " << c.width << " x " << c.height;
    }
    const std::vector<std::uint8_t> before = {1, 2, 3, 4};
    EXPECT_EQ(Filled(AllPixelStructs().back(), 2, 2, 0, before), before) << "empty_pixel";
}

TEST(TestPatternFillTest, EveryOtherModeClearsTheWholeRange) {
    const std::uint64_t modes[] = {FillMode::Zero, 2, (std::uint64_t{1} << 32) | 1, std::uint64_t{1} << 63, ~std::uint64_t{0}};
    for (const StructSpec& spec : AllPixelStructs()) {
        for (const std::uint64_t mode : modes) {
            // Beyond the last row and between rows too, whatever the geometry.
            EXPECT_EQ(Filled(spec, 1, 1, 5 * spec.bytes, std::vector<std::uint8_t>(7 * spec.bytes, 0x5A), mode),
                      std::vector<std::uint8_t>(7 * spec.bytes, 0))
                << spec.name << " " << mode;
            EXPECT_EQ(Filled(spec, 0, 0, 0, std::vector<std::uint8_t>(3, 0x5A), mode), std::vector<std::uint8_t>(3, 0));
        }
    }
}

TEST(TestPatternFillTest, RowsOfOtherPitchesKeepTheirGaps) {
    const StructSpec& r8 = SpecOf("R8G8B8A8UintPixel");
    // Pitch 12 for 2 pixels: bytes 8 to 11 between the rows keep their contents.
    const std::vector<std::uint8_t> bytes = Filled(r8, 2, 2, 12, std::vector<std::uint8_t>(20, 0x77));
    const std::vector<std::uint8_t> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x77, 0x77,
                                                0x77, 0x77, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF};
    EXPECT_EQ(bytes, expected);
    // Pitch 6 overlaps: row 1's pixels replace row 0's last two bytes.
    const std::vector<std::uint8_t> overlapped = Filled(r8, 2, 2, 6, std::vector<std::uint8_t>(14, 0x77));
    const std::vector<std::uint8_t> later = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF};
    EXPECT_EQ(overlapped, later);
}

// Rows one byte apart over 256 KiB, 2^18 x 2^18 pixels claimed: each byte
// ends as the first pixel of the row starting at it leaves it.
TEST(TestPatternFillTest, OverlappingRowsCostTheirBytesOnly) {
    const std::size_t size = std::size_t{1} << 18;
    std::vector<std::uint8_t> bytes = Filled(SpecOf("R8UintPixel"), size, size, 1, std::vector<std::uint8_t>(size, 0x77));
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], i % 2 == 0 ? 0xFF : 0x00) << i;
    // Four-byte pixels: byte b is the red of row b's first pixel, white on even
    // rows and green on odd ones; the last three bytes end the last row's pixel.
    bytes = Filled(SpecOf("R8G8B8A8UintPixel"), std::uint64_t{1} << 40, std::uint64_t{1} << 40, 1,
                   std::vector<std::uint8_t>(size, 0x77));
    for (std::size_t i = 0; i + 4 <= size; ++i) ASSERT_EQ(bytes[i], i % 2 == 0 ? 0xFF : 0x00) << i;
    for (std::size_t i = size - 3; i < size; ++i) EXPECT_EQ(bytes[i], 0xFF) << i;
}

}  // namespace
}  // namespace Tolk
