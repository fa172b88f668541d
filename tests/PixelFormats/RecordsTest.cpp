/*
 * Checks the small value types beneath the pixel formats: packed format codes, channel bits,
 * images with their planes, shared byte ranges and the byte fill. Images are built from a format,
 * a range and dimensions, then read back through GetPlane to see which values were derived, kept
 * or emptied. The fill tests hand FillBytes two ranges, the second marking where to stop, and then
 * inspect both the buffer and its guards. Ownership is followed through owner() and its use count,
 * which tells a shared range from a new allocation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "PixelFormats/Core/FillBytes.h"
#include "PixelFormats/Core/FormatCode.h"
#include "PixelFormats/Core/Image.h"
#include "PixelFormats/Core/PixelFormat.h"
#include "PlaneFixtures.h"

namespace Tolk {
namespace {

using Testing::GuardedBytes;

// The API number takes the top byte and the native number the bits below, so DXGI 28 gives 0x03 on
// top and 0x1C at the bottom. A GL pair puts the type above the format: 0x1908 with 0x1401 packs
// to 0x14011908.
TEST(FormatCodeTest, TopByteNamesTheApi) {
    EXPECT_EQ(MakeFormatCode(FormatApi::DXGI, 28), 0x030000000000001Cu);
    EXPECT_EQ(MakeGLFormatTypeCode(0x1908, 0x1401), 0x0100000014011908u);
    EXPECT_EQ(MakeFormatCode(FormatApi::GLInternalFormat, 0x8058), 0x0200000000008058u);
    EXPECT_EQ(MakeFormatCode(FormatApi::Vulkan, 37), 0x0400000000000025u);
    // A native number never spills into the API byte.
    EXPECT_EQ(MakeFormatCode(FormatApi::Canonical, ~std::uint64_t{0}), kNativeFormatMask);
}

// Red, green, blue and alpha together take bits 1 to 4, which makes 0x1E and leaves bit 0 clear.
// Luminance takes bit 8.
TEST(FormatCodeTest, ChannelBitsFollowIds) {
    EXPECT_EQ(ChannelBit(ChannelId::Red) | ChannelBit(ChannelId::Green) | ChannelBit(ChannelId::Blue) |
                  ChannelBit(ChannelId::Alpha),
              0x1Eu);
    EXPECT_EQ(ChannelBit(ChannelId::Luminance), 0x100u);
}

struct ImagePitchCase {
    // Becomes the suffix of the test name, so it has to be unique within the suite and made of
    // letters, digits or underscores.
    const char* label;
    const PixelFormat* format;
    std::uint64_t width;
    // Zero asks the Image constructor to derive the pitch; a nonzero value is kept as given.
    std::uint64_t rowPitch;
    std::uint64_t expectedPitch;
};

class ImagePitchTest : public ::testing::TestWithParam<ImagePitchCase> {};

TEST_P(ImagePitchTest, ZeroPitchBecomesOneRowOfTheFormat) {
    const ImagePitchCase& c = GetParam();
    // Sixteen bytes are too few for a 10 by 3 plane of 4-byte pixels, which needs 120.
    // Construction records the range without touching the pixels, so one small buffer serves every
    // case.
    const SharedByteRange bytes = SharedByteRange::Allocate(16);
    const Image image(*c.format, bytes, Dimensions{c.width, 3}, c.rowPitch, false);
    EXPECT_EQ(image.GetFormat(), c.format->GetInternal());
    EXPECT_EQ(image.GetPlane(0).rowPitch, c.expectedPitch);
    EXPECT_EQ(image.GetPlane(0).size.width, c.width);
    EXPECT_EQ(image.GetPlane(0).size.height, 3u);
    EXPECT_EQ(image.GetPlane(0).data, bytes);
}

// A derived pitch is width times pixel size: 10 * 4 = 40, 3 * 16 = 48, and 7 * 1 = 7 because
// UNDEFINED counts one byte per pixel. In the last case 2^62 * 16 is 2^66, which would wrap to 0
// in 64 bits, so the pitch stops at the largest value instead.
INSTANTIATE_TEST_SUITE_P(
    Pitches, ImagePitchTest,
    ::testing::Values(ImagePitchCase{"derived4", PixelFormat::R8G8B8A8_UNORM, 10, 0, 40},
                      ImagePitchCase{"explicit", PixelFormat::R8G8B8A8_UNORM, 10, 64, 64},
                      ImagePitchCase{"derived16", PixelFormat::R32G32B32A32_FLOAT, 3, 0, 48},
                      ImagePitchCase{"derived1", PixelFormat::UNDEFINED, 7, 0, 7},
                      ImagePitchCase{"widthZero", PixelFormat::R16_UINT, 0, 0, 0},
                      ImagePitchCase{"saturated", PixelFormat::R32G32B32A32_FLOAT, std::uint64_t{1} << 62, 0,
                                     ~std::uint64_t{0}}),
    [](const auto& info) { return info.param.label; });

TEST(ImageTest, VectorsEmplaceAndGrowImages) {
    std::vector<Image> images;
    // The first image takes its format by pointer and the second by reference, so both
    // constructors have to work through emplace_back. The resize then moves or copies these two
    // and default-constructs two more.
    images.emplace_back(PixelFormat::R32_UINT, SharedByteRange::Allocate(8), Dimensions{2, 1}, 0, false);
    images.emplace_back(*PixelFormat::R16_UINT, SharedByteRange::Allocate(8), Dimensions{2, 2}, 0, false);
    images.resize(4);
    EXPECT_EQ(images[0].GetPlane(0).rowPitch, 8u);
    EXPECT_EQ(images[1].GetFormat(), PixelFormat::R16_UINT->GetInternal());
    EXPECT_EQ(images[3].GetFormat(), PixelFormat::UNDEFINED->GetInternal());
    EXPECT_TRUE(images[3].GetPlane(0).data.empty());
}

TEST(ImageTest, EmptyRangeKeepsSizeAndPitch) {
    // The pitch of 9 differs from the 5 that would be derived, so a recomputed pitch would show.
    const Image image(*PixelFormat::R8_UINT, SharedByteRange(), Dimensions{5, 2}, 9, false);
    EXPECT_TRUE(image.GetPlane(0).data.empty());
    EXPECT_EQ(image.GetPlane(0).data.begin(), nullptr);
    EXPECT_EQ(image.GetPlane(0).size.width, 5u);
    EXPECT_EQ(image.GetPlane(0).rowPitch, 9u);
}

TEST(ImageTest, DefaultImageIsUndefinedWithEmptyPlanes) {
    const Image image;
    EXPECT_EQ(image.GetFormat(), PixelFormat::UNDEFINED->GetInternal());
    EXPECT_FALSE(image.flag);
    for (std::size_t i = 0; i < Image::kMaxPlanes; ++i) {
        EXPECT_EQ(image.GetPlane(i).data.begin(), nullptr);
        EXPECT_EQ(image.GetPlane(i).data.owner(), nullptr);
        EXPECT_EQ(image.GetPlane(i).size.width, 0u);
        EXPECT_EQ(image.GetPlane(i).rowPitch, 0u);
    }
}

TEST(ImageTest, NullFormatPointerStandsForUndefined) {
    // The cast gives the null argument the pointer type, which selects the constructor taking a
    // format pointer.
    const Image image(static_cast<const PixelFormat*>(nullptr), SharedByteRange::Allocate(4), Dimensions{4, 1}, 0,
                      false);
    EXPECT_EQ(image.GetFormat(), PixelFormat::UNDEFINED->GetInternal());
    EXPECT_EQ(image.GetPlane(0).rowPitch, 4u);
}

TEST(ImageTest, OtherPlanesAreDefaultAndBadIndexThrows) {
    const Image image(*PixelFormat::R8_UINT, SharedByteRange::Allocate(4), Dimensions{2, 2}, 0, true);
    EXPECT_TRUE(image.flag);
    // Index 3 is the last valid plane and 4 is the first that throws.
    EXPECT_EQ(image.GetPlane(3).data.begin(), nullptr);
    EXPECT_THROW(static_cast<void>(image.GetPlane(4)), std::out_of_range);
}

TEST(ImageTest, CopySharesBytesAndMoveEmptiesTheSource) {
    const SharedByteRange bytes = SharedByteRange::Allocate(8);
    Image original(*PixelFormat::R8_UINT, bytes, Dimensions{4, 2}, 0, true);
    // Taken after original already holds its share, so only the later copy and move can change the
    // count.
    const long before = bytes.owner().use_count();
    Image copy(original);
    EXPECT_EQ(bytes.owner().use_count(), before + 1);
    EXPECT_TRUE(copy.flag);
    EXPECT_EQ(copy.GetPlane(0).data, bytes);

    // The move hands over original's share, so the count stays at one above the starting value.
    // The moved-from image is read on purpose: its range must be null, while size, pitch and
    // format remain.
    Image moved(std::move(original));
    EXPECT_EQ(bytes.owner().use_count(), before + 1);
    EXPECT_TRUE(moved.flag);
    EXPECT_EQ(moved.GetPlane(0).data, bytes);
    EXPECT_EQ(original.GetPlane(0).data.begin(), nullptr);
    EXPECT_EQ(original.GetPlane(0).data.owner(), nullptr);
    EXPECT_EQ(original.GetPlane(0).size.width, 4u);
    EXPECT_EQ(original.GetPlane(0).rowPitch, 4u);
    EXPECT_EQ(original.GetFormat(), PixelFormat::R8_UINT->GetInternal());
}

struct FillCase {
    const char* label;
    std::size_t size;
    std::size_t lastOffset;  // where `last` stands in the range; size + 1 means another buffer
    std::size_t expectedFilled;
};

class FillBytesTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillBytesTest, FillsUpToLastButNeverPastTheEnd) {
    const FillCase& c = GetParam();
    GuardedBytes buffer(c.size);
    const SharedByteRange& range = buffer.Range();
    const SharedByteRange other = SharedByteRange::Allocate(4);
    // FillBytes stops where last begins. SubRange is asked for c.size bytes and clamps the count,
    // so offset 6 of 10 yields the final 4 bytes and 6 bytes get filled. An offset of size + 1
    // selects the other buffer, which cannot bound the fill, so the whole range is written.
    const SharedByteRange last = c.lastOffset <= c.size ? range.SubRange(c.lastOffset, c.size) : other;
    const std::uint8_t value = 0x3C;
    FillBytes(range, last, &value);
    std::size_t filled = 0;
    // Counting over the whole buffer catches bytes written past last; the next loop then shows
    // that the filled ones are the leading ones.
    for (std::size_t i = 0; i < c.size; ++i) filled += buffer.Bytes()[i] == value;
    EXPECT_EQ(filled, c.expectedFilled);
    for (std::size_t i = 0; i < c.expectedFilled; ++i) EXPECT_EQ(buffer.Bytes()[i], value) << i;
    EXPECT_TRUE(buffer.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Fills, FillBytesTest,
                         ::testing::Values(FillCase{"toEnd", 10, 10, 10}, FillCase{"empty", 0, 0, 0},
                                           FillCase{"middle", 10, 6, 6}, FillCase{"atBegin", 10, 0, 0},
                                           FillCase{"foreignLast", 10, 11, 10}),
                         [](const auto& info) { return info.param.label; });

TEST(FillBytesTest, RangeAndItsEndFillEveryByte) {
    // 33 leaves a one-byte tail for any power-of-two block size above 1.
    GuardedBytes buffer(33);
    const std::uint8_t value = 7;
    FillBytes(buffer.Range(), buffer.Range().End(), &value);
    for (std::size_t i = 0; i < 33; ++i) ASSERT_EQ(buffer.Bytes()[i], 7);
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(FillBytesTest, LastBeforeFirstFillsToTheEnd) {
    GuardedBytes buffer(12);
    const std::uint8_t value = 9;
    // The first range starts at byte 4 and last at byte 0, so last cannot end the fill. Bytes 4 to
    // 11 are written and the first four keep their zeros.
    FillBytes(buffer.Range().DropFront(4), buffer.Range(), &value);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(buffer.Bytes()[i], i < 4 ? 0 : 9) << i;
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(ByteRangeTest, SubRangeDropFrontAndEndShareTheOwner) {
    const SharedByteRange range = SharedByteRange::Allocate(10);
    // An empty subrange still keeps its position and its owner rather than turning into a null
    // range.
    const SharedByteRange empty = range.SubRange(3, 0);
    EXPECT_EQ(empty.begin(), range.begin() + 3);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.owner(), range.owner());

    const SharedByteRange middle = range.SubRange(2, 5);
    EXPECT_EQ(middle.begin(), range.begin() + 2);
    EXPECT_EQ(middle.size(), 5u);

    const SharedByteRange tail = range.DropFront(4);
    EXPECT_EQ(tail.begin(), range.begin() + 4);
    EXPECT_EQ(tail.end(), range.end());

    const SharedByteRange end = range.End();
    EXPECT_EQ(end.begin(), range.end());
    EXPECT_EQ(end.end(), range.end());
    EXPECT_EQ(end.owner(), range.owner());
}

TEST(ByteRangeTest, OffsetsBeyondTheRangeAreClamped) {
    const SharedByteRange range = SharedByteRange::Allocate(10);
    // Adding 8 to the largest count would wrap to 7, so the count has to be limited to the 2 bytes
    // left instead of comparing a wrapped end.
    EXPECT_EQ(range.SubRange(8, ~std::uint64_t{0}).size(), 2u);
    EXPECT_EQ(range.SubRange(~std::uint64_t{0}, 5).begin(), range.end());
    EXPECT_TRUE(range.DropFront(11).empty());
    EXPECT_EQ(range.DropFront(11).begin(), range.end());
}

TEST(PlaneDescTest, MoveEmptiesTheRangeButKeepsSizeAndPitch) {
    PlaneDesc source = Testing::MakePlane(SharedByteRange::Allocate(6), 3, 2, 0);
    // Set to a nonzero value so that a move that cleared the pitch would be noticed.
    source.rowPitch = 3;
    const PlaneDesc target(std::move(source));
    EXPECT_EQ(target.data.size(), 6u);
    EXPECT_EQ(source.data.owner(), nullptr);
    EXPECT_EQ(source.data.begin(), nullptr);
    EXPECT_EQ(source.size.width, 3u);
    EXPECT_EQ(source.rowPitch, 3u);
}

}  // namespace
}  // namespace Tolk
