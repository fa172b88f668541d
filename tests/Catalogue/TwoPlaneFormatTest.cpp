/*
 * Small images with one depth plane and one stencil plane are built in memory, read through the
 * merged stream, filled and measured. Whole-image calls cover both planes, and the merged stream
 * joins them in one value: depth in channel 5, stencil in channel 6. The depth plane alone sets
 * the length of the stream. Plane streams, statistics and fills asked of the two-plane format
 * itself yield nothing, while its plane formats yield nothing when asked about a whole image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "PixelFormats/Simple/MultiplePlanePixelFormat.h"
#include "tests/PixelFormats/PlaneFixtures.h"

// "D32_SFLOAT_S8_UINT": float depth in plane 0, 8-bit stencil in plane 1,
// read together through one merged stream.
namespace Tolk {
namespace {

using Testing::ExactBytes;
using Testing::MakePlane;

constexpr std::size_t kDepth = 5;
constexpr std::size_t kStencil = 6;
// The largest finite float, written out as a double.
constexpr double kFloatMax = 3.4028234663852886e+38;

const PixelFormat& TwoPlaneFormat() { return *GetPixelFormatByCode(MakeFormatCode(FormatApi::Vulkan, 130)); }

// A cast to a reference throws std::bad_cast if the registry holds another class, so there is no
// null to check for.
const D32FloatS8UintFormat& TwoPlaneObject() { return dynamic_cast<const D32FloatS8UintFormat&>(TwoPlaneFormat()); }

SharedByteRange DepthBytes(const std::vector<float>& depths) {
    std::vector<std::uint8_t> bytes(depths.size() * sizeof(float));
    // data() of an empty vector may be null, which memcpy does not accept even for zero bytes.
    if (!depths.empty()) std::memcpy(bytes.data(), depths.data(), bytes.size());
    return ExactBytes(bytes);
}

// A row-packed image of the two-plane format; each plane has its own width.
Image TwoPlaneImage(const std::vector<float>& depths, std::uint64_t depthWidth,
                    const std::vector<std::uint8_t>& stencils, std::uint64_t stencilWidth) {
    Image image;
    image.format = TwoPlaneFormat().GetInternal();
    // The height follows from the count, 4 depths at width 2 giving 2 rows; width 0 means an empty
    // plane and must not reach the division.
    image.planes[0] = MakePlane(DepthBytes(depths), depthWidth, depthWidth == 0 ? 0 : depths.size() / depthWidth, 0);
    image.planes[1] =
        MakePlane(ExactBytes(stencils), stencilWidth, stencilWidth == 0 ? 0 : stencils.size() / stencilWidth, 0);
    return image;
}

struct Merged {
    std::int64_t x;
    std::int64_t y;
    double depth;
    double stencil;
};

void ExpectMerged(const PixelValue& value, const Merged& expected) {
    EXPECT_EQ(value.x, expected.x);
    EXPECT_EQ(value.y, expected.y);
    EXPECT_EQ(value.values[kDepth], expected.depth);
    EXPECT_EQ(value.values[kStencil], expected.stencil);
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        if (c == kDepth || c == kStencil) continue;
        EXPECT_EQ(value.values[c], 0.0) << c;
    }
    // The value names the two-plane format, even when the image it came from names another one.
    EXPECT_EQ(value.format, TwoPlaneFormat().GetInternal());
}

TEST(TwoPlaneFormatTest, DescribesTwoPlanesOfDepthAndStencil) {
    const PixelFormat& format = TwoPlaneFormat();
    EXPECT_STREQ(format.GetName(), "D32_SFLOAT_S8_UINT");
    EXPECT_EQ(format.GetCode(), 0x0400000000000082u);
    EXPECT_FALSE(format.IsWritable());
    EXPECT_FALSE(format.IsSRGB());
    EXPECT_TRUE(format.IsInteger());
    EXPECT_FALSE(format.IsTypeless());
    EXPECT_EQ(format.GetPlaneCount(), 2u);
    // 0x60 is bit 5 and bit 6, for depth and stencil; only bit 5 is in the float mask, since the
    // stencil is an integer.
    EXPECT_EQ(format.GetChannelMask(), 0x60u);
    EXPECT_EQ(format.GetFloatChannelMask(), 0x20u);
    const std::vector<std::uint64_t> channels(format.GetChannels(), format.GetChannels() + kChannelCount);
    EXPECT_EQ(channels, (std::vector<std::uint64_t>{5, 6, 0, 0, 0, 0, 0, 0, 0}));
    const std::vector<double> minimum(format.GetMinValues(), format.GetMinValues() + kChannelCount);
    const std::vector<double> maximum(format.GetMaxValues(), format.GetMaxValues() + kChannelCount);
    EXPECT_EQ(minimum, (std::vector<double>{0, 0, 0, 0, 0, -kFloatMax, 0, 0, 0}));
    EXPECT_EQ(maximum, (std::vector<double>{0, 0, 0, 0, 0, kFloatMax, 255, 0, 0}));
    EXPECT_EQ(format.GetPixelType(), typeid(std::tuple<PlanePixelFormat<1, 1, SimplePixelFormatBase<D32FloatPixel>>,
                                                       PlanePixelFormat<1, 1, SimplePixelFormatBase<S8UintPixel>>>));
}

TEST(TwoPlaneFormatTest, PlaneGeometryComesFromThePlaneFormats) {
    const PixelFormat& format = TwoPlaneFormat();
    const Dimensions size{3, 2};
    // 3 * 2 pixels take 4 bytes each for depth and 1 each for stencil.
    EXPECT_EQ(format.GetPlaneSize(0, size), 24u);
    EXPECT_EQ(format.GetPlaneSize(1, size), 6u);
    EXPECT_EQ(format.GetPlaneSize(2, size), 0u);
    // This product does not fit in 64 bits; the answer is the largest value, not a wrapped small
    // one that would pass for a real size.
    EXPECT_EQ(format.GetPlaneSize(0, Dimensions{~std::uint64_t{0}, 2}), ~std::uint64_t{0});
    for (const std::uint64_t plane : {0u, 1u}) {
        const Dimensions dims = format.GetPlaneDimensions(plane, size);
        EXPECT_EQ(dims.width, 3u);
        EXPECT_EQ(dims.height, 2u);
    }
    const Dimensions none = format.GetPlaneDimensions(2, size);
    EXPECT_EQ(none.width, 0u);
    EXPECT_EQ(none.height, 0u);
}

TEST(TwoPlaneFormatTest, HasNoWritersAndNoPlaneOperationsOfItsOwn) {
    const PixelFormat& format = TwoPlaneFormat();
    const Image image = TwoPlaneImage({0.5f}, 1, {7}, 1);
    EXPECT_EQ(format.CreateOutputStream(image), nullptr);
    EXPECT_EQ(format.CreatePlaneInputStream(image.GetPlane(0)), nullptr);
    EXPECT_EQ(format.CreatePlaneOutputStream(image.GetPlane(0)), nullptr);
    ChannelStats stats;
    // The 42 here and the stencil byte 7 are markers that must survive the two calls.
    stats.min[kDepth] = 42;
    format.ComputePlaneStats(stats, image.GetPlane(0));
    EXPECT_EQ(stats.min[kDepth], 42);
    format.FillPlane(image.GetPlane(1), FillMode::Zero);
    EXPECT_EQ(image.GetPlane(1).data.begin()[0], 7);
}

TEST(TwoPlaneFormatTest, PlaneFormatsAnswerNeutrallyButReadTheirPlanes) {
    const auto& [depth, stencil] = TwoPlaneObject().GetPlaneFormats();
    const Image image = TwoPlaneImage({0.25f}, 1, {9}, 1);
    const PixelFormat* const planes[] = {&depth, &stencil};
    // Asked about a whole image, these two answer with zeros and null streams; their masks, sizes
    // and plane streams, checked after the loop, do work.
    for (const PixelFormat* plane : planes) {
        EXPECT_EQ(plane->GetCode(), 0u);
        EXPECT_STREQ(plane->GetName(), "");
        EXPECT_FALSE(plane->IsWritable() || plane->IsSRGB() || plane->IsInteger() || plane->IsTypeless());
        EXPECT_EQ(plane->GetPlaneCount(), 0u);
        EXPECT_EQ(plane->GetPlaneDimensions(0, Dimensions{3, 2}).width, 0u);
        EXPECT_EQ(plane->CreateInputStream(image), nullptr);
        EXPECT_EQ(plane->CreateOutputStream(image), nullptr);
        const ChannelStats stats = plane->ComputeStats(image);
        EXPECT_TRUE(std::all_of(std::begin(stats.max), std::end(stats.max), [](double v) { return v == 0; }));
        plane->Fill(image, FillMode::Zero);
    }
    // The stencil byte has outlived two zero fills, one from each plane format.
    EXPECT_EQ(image.GetPlane(1).data.begin()[0], 9);
    EXPECT_EQ(depth.GetChannelMask(), 0x20u);
    EXPECT_EQ(depth.GetFloatChannelMask(), 0x20u);
    EXPECT_EQ(stencil.GetChannelMask(), 0x40u);
    EXPECT_EQ(stencil.GetFloatChannelMask(), 0u);
    EXPECT_EQ(stencil.GetPlaneSize(0, Dimensions{3, 2}), 6u);

    const InputPixelStreamPtr stream = stencil.CreatePlaneInputStream(image.GetPlane(1));
    EXPECT_EQ(stream->GetFormat(), &stencil);
    EXPECT_EQ(stream->Read()->values[kStencil], 9);
}

TEST(TwoPlaneFormatTest, ReadMergesDepthAndStencilOfEachPixel) {
    const Image image = TwoPlaneImage({0.5f, 1.0f}, 2, {7, 9}, 2);
    const InputPixelStreamPtr stream = TwoPlaneFormat().CreateInputStream(image);
    EXPECT_EQ(stream->GetDimensions().width, 2u);
    ExpectMerged(*stream->Read(), {0, 0, 0.5, 7});
    ExpectMerged(*stream->Read(), {1, 0, 1.0, 9});
    EXPECT_TRUE(stream->IsAtEnd());
}

TEST(TwoPlaneFormatTest, DepthPlaneAloneDecidesTheEnd) {
    const Image shortStencil = TwoPlaneImage({0.5f, 1.0f}, 2, {7}, 1);
    const InputPixelStreamPtr first = TwoPlaneFormat().CreateInputStream(shortStencil);
    ExpectMerged(*first->Read(), {0, 0, 0.5, 7});
    EXPECT_FALSE(first->IsAtEnd());
    // The stencil plane ran out after one pixel, so its channel reads 0 while the depth goes on.
    ExpectMerged(*first->Read(), {1, 0, 1.0, 0});
    EXPECT_TRUE(first->IsAtEnd());

    const Image longStencil = TwoPlaneImage({0.5f}, 1, {7, 9, 11}, 3);
    const InputPixelStreamPtr second = TwoPlaneFormat().CreateInputStream(longStencil);
    ExpectMerged(*second->Read(), {0, 0, 0.5, 7});
    // The stencils 9 and 11 are never reached: one depth pixel makes one merged pixel.
    EXPECT_TRUE(second->IsAtEnd());

    // Without depth there is nothing to read, though a stencil is present.
    const Image noDepth = TwoPlaneImage({}, 0, {7}, 1);
    EXPECT_TRUE(TwoPlaneFormat().CreateInputStream(noDepth)->IsAtEnd());
}

TEST(TwoPlaneFormatTest, SeekAndRewindMoveEveryPlane) {
    const Image image = TwoPlaneImage({0.5f, 1.0f, 2.0f, 4.0f}, 2, {7, 9, 11, 13}, 2);
    const InputPixelStreamPtr stream = TwoPlaneFormat().CreateInputStream(image);
    stream->Seek(PixelPosition{1, 1});
    EXPECT_EQ(stream->GetPosition().x, 1);
    // Row 1, column 1 is element 1 * 2 + 1 = 3 in both planes, so 4.0 comes with 13.
    ExpectMerged(*stream->Read(), {1, 1, 4.0, 13});

    // A position outside the image counts as the end, yet is reported back unchanged, negative row
    // included; Rewind recovers from it.
    stream->Seek(PixelPosition{5, -3});
    EXPECT_TRUE(stream->IsAtEnd());
    EXPECT_EQ(stream->GetPosition().x, 5);
    EXPECT_EQ(stream->GetPosition().y, -3);

    stream->Rewind();
    ExpectMerged(*stream->Read(), {0, 0, 0.5, 7});
}

TEST(TwoPlaneFormatTest, StreamNamesTheImagesFormatAndKeepsItsBytes) {
    Image image = TwoPlaneImage({0.5f}, 1, {7}, 1);
    image.format = PixelFormat::R8_UINT->GetInternal();
    const InputPixelStreamPtr stream = TwoPlaneFormat().CreateInputStream(image);
    // Dropping the image releases the test's hold on the bytes, so the read below works only if
    // the stream keeps them alive itself.
    image = Image();
    EXPECT_EQ(stream->GetFormat(), PixelFormat::R8_UINT->GetInternal());
    ExpectMerged(*stream->Read(), {0, 0, 0.5, 7});
}

TEST(TwoPlaneFormatTest, FillWritesEachPlaneByItsOwnPitch) {
    // Rows of 2 pixels in pitches of 3 pixels; the padding is marked.
    constexpr std::uint8_t kMark = 0xEE;
    Image image = TwoPlaneImage({}, 0, {}, 0);
    // A pitch of 3 pixels is 12 bytes of float depth or 3 bytes of stencil, so each row ends in
    // one unused pixel. Using one plane's pitch for the other would misplace row 1.
    image.planes[0] = MakePlane(SharedByteRange::Allocate(2 * 12), 2, 2, 12);
    image.planes[1] = MakePlane(SharedByteRange::Allocate(2 * 3), 2, 2, 3);
    for (const PlaneDesc& plane : image.planes) std::fill(plane.data.begin(), plane.data.end(), kMark);

    TwoPlaneFormat().Fill(image, FillMode::TestPattern);
    const auto depthAt = [&](std::size_t x, std::size_t y) {
        float depth = 0;
        // Copied out rather than read through a float pointer, since the storage is an array of
        // bytes.
        std::memcpy(&depth, image.planes[0].data.begin() + y * 12 + x * 4, 4);
        return depth;
    };
    const auto stencilAt = [&](std::size_t x, std::size_t y) { return image.planes[1].data.begin()[y * 3 + x]; };
    // At this size the pattern lights only the top left pixel, with 1.0 in depth and 255 in
    // stencil.
    EXPECT_EQ(depthAt(0, 0), 1.0f);
    EXPECT_EQ(stencilAt(0, 0), 255);
    for (const auto& [x, y] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        EXPECT_EQ(depthAt(x, y), 0.0f) << x << y;
        EXPECT_EQ(stencilAt(x, y), 0) << x << y;
    }
    // Byte 8 is the first after two 4-byte pixels, so the pattern left the padding alone.
    EXPECT_EQ(image.planes[0].data.begin()[8], kMark);
    EXPECT_EQ(stencilAt(2, 0), kMark);

    // Mode 7 gives the same result as Zero, and both clear the padding too, unlike the pattern.
    // Writing 7 as a uint64_t gives the list a single element type.
    for (const std::uint64_t mode : {FillMode::Zero, std::uint64_t{7}}) {
        for (const PlaneDesc& plane : image.planes) std::fill(plane.data.begin(), plane.data.end(), kMark);
        TwoPlaneFormat().Fill(image, mode);
        for (const PlaneDesc& plane : image.planes)
            EXPECT_TRUE(std::all_of(plane.data.begin(), plane.data.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(TwoPlaneFormatTest, StatisticsMeasureEachChannelInItsPlane) {
    const Image image = TwoPlaneImage({-2.5f, 4.0f}, 2, {200, 3}, 2);
    const ChannelStats stats = TwoPlaneFormat().ComputeStats(image);
    // Depth rises and stencil falls along the row, so taking the first pixel as minimum and the
    // last as maximum would fail.
    EXPECT_EQ(stats.min[kDepth], -2.5);
    EXPECT_EQ(stats.max[kDepth], 4.0);
    EXPECT_EQ(stats.min[kStencil], 3);
    EXPECT_EQ(stats.max[kStencil], 200);
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        if (c == kDepth || c == kStencil) continue;
        EXPECT_EQ(stats.min[c], 0) << c;
        EXPECT_EQ(stats.max[c], 0) << c;
    }

    // An empty stencil plane leaves its channel at zero and does not disturb the depth result.
    const ChannelStats depthOnly = TwoPlaneFormat().ComputeStats(TwoPlaneImage({-2.5f, 4.0f}, 2, {}, 0));
    EXPECT_EQ(depthOnly.max[kDepth], 4.0);
    EXPECT_EQ(depthOnly.max[kStencil], 0);
}

}  // namespace
}  // namespace Tolk
