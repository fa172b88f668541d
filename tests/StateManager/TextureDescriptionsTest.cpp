/*
 * Checks how D3D12 texture descriptions and views become pitches, texture types and lists of mips
 * whose images point into a resource's bytes. The tests build up in layers: first the small
 * mapping functions, then BuildTextureMips on layouts made by hand, then
 * DXTextureToTextureResource on single entries, and last the state manager's texture queries over
 * a built capture. Image positions are compared as byte offsets into the data, which works because
 * the images refer to that data instead of holding copies. Formats mostly appear as plain DXGI
 * numbers, such as 28 for R8G8B8A8_UNORM.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/TextureDescriptions.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "tests/StateManager/CaptureFixture.h"
#include "tests/StateManager/RangeFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace StateManagerTest {
namespace {

using brevane::standin::CommittedResourceObject;
using brevane::standin::PlacedResourceObject;
using ostrum::qel::BuildTextureMips;
using ostrum::qel::ComputePitch;
using ostrum::qel::DXTextureToTextureResource;
using ostrum::qel::TextureLayoutAttributes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Used as a width or height, it pushes the pitch arithmetic past 64 bits.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// ---- Pitches, flags and type mappings -------------------------------------------

struct PitchCase {
    std::uint32_t format;
    std::uint64_t width;
    std::uint64_t height;
    std::uint64_t rowPitch;
    std::uint64_t slicePitch;
};

TEST(TexturePitch, FollowsTheRuleOfTheFormat) {
    // Partial units round up before multiplying. BC7 at 5 x 5 takes 2 x 2 blocks of 16 bytes, so
    // 32 per row and 64 in all; YUY2 at width 3 takes two pairs, so 8 bytes. NV12 at 4 x 3 has 3
    // luma rows and 2 chroma rows of 4 bytes, which gives 20. V408 at 4 x 5 counts 5 + 2 x 4 = 13
    // rows, which gives 52.
    const PitchCase cases[] = {
        {28, 64, 64, 256, 16384},  // 32 bits per texel
        {2, 3, 1, 48, 48},         // 128 bits
        {6, 2, 2, 24, 48},         // 96 bits
        {10, 3, 2, 24, 48},        // 64 bits
        {85, 3, 2, 6, 12},         // 16 bits
        {61, 3, 2, 3, 6},          // 8 bits
        {66, 9, 2, 2, 4},          // 1 bit: rows of whole bytes
        {71, 16, 16, 32, 128},     // BC1: 8-byte blocks of 4 x 4 texels
        {71, 1, 1, 8, 8},          // at least one block
        {77, 16, 16, 64, 256},     // BC3: 16-byte blocks
        {98, 5, 5, 32, 64},        // BC7
        {107, 3, 2, 8, 16},        // YUY2: texel pairs of 4 bytes
        {108, 3, 2, 16, 32},       // Y210: texel pairs of 8 bytes
        {103, 4, 3, 4, 20},        // NV12: luma, then chroma of half the height
        {104, 4, 3, 8, 40},        // P010
        {110, 5, 2, 8, 32},        // NV11
        {130, 3, 2, 4, 16},        // P208
        {131, 4, 5, 4, 44},        // V208
        {132, 4, 5, 4, 52},        // V408
    };
    for (const PitchCase& entry : cases) {
        SCOPED_TRACE(entry.format);
        // No case expects zero, so an output that was not written fails the comparison.
        std::uint64_t rowPitch = 0;
        std::uint64_t slicePitch = 0;
        EXPECT_EQ(ComputePitch(entry.format, entry.width, entry.height, rowPitch, slicePitch), S_OK);
        EXPECT_EQ(rowPitch, entry.rowPitch);
        EXPECT_EQ(slicePitch, entry.slicePitch);
    }
}

// An error must leave both outputs alone, even where the row pitch by itself would fit. Format 28
// at width 4 has a row pitch of 16, but kMax rows overflow the slice pitch, and neither value may
// be stored.
TEST(TexturePitch, FormatsWithoutARuleAndPitchesTooLargeLeaveTheOutputs) {
    struct Failure {
        std::uint32_t format;
        std::uint64_t width;
        std::uint64_t height;
        HRESULT result;
    };
    // The first overflow case is the tightest: 2^62 texels of 4 bytes need 2^64 bytes, one more
    // than a 64-bit count can hold.
    const Failure cases[] = {
        {0, 4, 4, E_INVALIDARG},
        {121, 4, 4, E_INVALIDARG},
        {200, 4, 4, E_INVALIDARG},
        {28, std::uint64_t{1} << 62, 1, HRESULT_E_ARITHMETIC_OVERFLOW},
        {71, kMax, 1, HRESULT_E_ARITHMETIC_OVERFLOW},
        {28, 4, kMax, HRESULT_E_ARITHMETIC_OVERFLOW},
        {103, 4, kMax, HRESULT_E_ARITHMETIC_OVERFLOW},
        {107, kMax, 1, HRESULT_E_ARITHMETIC_OVERFLOW},
    };
    for (const Failure& entry : cases) {
        SCOPED_TRACE(entry.format);
        // Values that none of the calls would produce, so a partial write shows up.
        std::uint64_t rowPitch = 7;
        std::uint64_t slicePitch = 9;
        EXPECT_EQ(ComputePitch(entry.format, entry.width, entry.height, rowPitch, slicePitch), entry.result);
        EXPECT_EQ(rowPitch, 7u);
        EXPECT_EQ(slicePitch, 9u);
    }
}

TEST(TextureTypes, ResourceAndViewDimensionsMapToTextureTypes) {
    using ostrum::qel::ResourceDimensionToTextureType;
    using ostrum::qel::ViewDimensionToTextureType;
    using T = TextureType;
    EXPECT_EQ(ResourceDimensionToTextureType(1, 1), T::Buffer);
    EXPECT_EQ(ResourceDimensionToTextureType(2, 1), T::Texture1D);
    // For 1D and 2D resources the second argument decides between the plain and the array type:
    // anything above 1 makes an array.
    EXPECT_EQ(ResourceDimensionToTextureType(2, 2), T::Texture1DArray);
    EXPECT_EQ(ResourceDimensionToTextureType(3, 1), T::Texture2D);
    EXPECT_EQ(ResourceDimensionToTextureType(3, 6), T::Texture2DArray);
    // In a 3D texture the same argument is the depth, so 8 does not make it an array.
    EXPECT_EQ(ResourceDimensionToTextureType(4, 8), T::Texture3D);
    EXPECT_EQ(ResourceDimensionToTextureType(0, 1), T::None);
    EXPECT_EQ(ResourceDimensionToTextureType(5, 1), T::None);

    // Indexed by the numeric value of the view dimension. Multisampled arrays (7) and the value 11
    // have no texture type and give None.
    const T shaderResource[] = {T::None,      T::Buffer,    T::Texture1D,   T::Texture1DArray,
                                T::Texture2D, T::Texture2DArray, T::Texture2DMS, T::None,
                                T::Texture3D, T::TextureCube, T::TextureCubeArray, T::None};
    for (std::int32_t dimension = 0; dimension < 12; ++dimension) {
        EXPECT_EQ(ViewDimensionToTextureType(static_cast<D3D12_SRV_DIMENSION>(dimension)), shaderResource[dimension])
            << dimension;
    }
    // The numbering agrees with the shader resource table up to 5, but 6 and 7 give None here,
    // even though 6 is Texture2DMS there. Entry 9 lies one past the 3D dimension.
    const T unorderedAccess[] = {T::None,      T::Buffer,         T::Texture1D, T::Texture1DArray, T::Texture2D,
                                 T::Texture2DArray, T::None, T::None,      T::Texture3D,      T::None};
    for (std::int32_t dimension = 0; dimension < 10; ++dimension) {
        EXPECT_EQ(ViewDimensionToTextureType(static_cast<D3D12_UAV_DIMENSION>(dimension)), unorderedAccess[dimension])
            << dimension;
    }
}

TEST(TextureFlags, ResourceFlagsBecomeUsageBitsAndPackedFormatsAreKnown) {
    using ostrum::qel::MapResourceFlags;
    EXPECT_EQ(MapResourceFlags(1), 4u);
    EXPECT_EQ(MapResourceFlags(2), 8u);
    EXPECT_EQ(MapResourceFlags(4), 32u);
    // Each flag maps on its own and the results are combined: 4 + 8 + 32 = 44.
    EXPECT_EQ(MapResourceFlags(7), 44u);
    // All bits above the lowest three are ignored instead of being passed through.
    EXPECT_EQ(MapResourceFlags(0xF8), 0u);
    std::vector<std::uint32_t> packed;
    // Scanning the whole range also proves that no other format below 200 counts as packed.
    for (std::uint32_t format = 0; format < 200; ++format) {
        if (ostrum::qel::IsPackedFormat(format)) packed.push_back(format);
    }
    EXPECT_THAT(packed, ElementsAre(68u, 69u, 107u, 108u, 109u));
}

// Outputs that a dimension has no value for must keep what the caller put there. The starting
// values 60, 70 and 80 cannot be confused with the 3, 4 and 5 in the view, so a row such as {3,
// 70, 80} means that only the mip was written.
TEST(TextureViews, UnorderedAccessViewsGiveTheSubresourcesOfTheirDimension) {
    struct Case {
        D3D12_UAV_DIMENSION dimension;
        std::uint32_t mipSlice;
        std::uint32_t firstSlice;
        std::uint32_t sliceCount;
    };
    // Every view's union holds 3, 4, 5 in its first three words.
    const Case cases[] = {
        {D3D12_UAV_DIMENSION_TEXTURE1D, 3, 70, 80},      {D3D12_UAV_DIMENSION_TEXTURE2D, 3, 70, 80},
        {D3D12_UAV_DIMENSION_TEXTURE1DARRAY, 3, 4, 5},   {D3D12_UAV_DIMENSION_TEXTURE2DARRAY, 3, 4, 5},
        {D3D12_UAV_DIMENSION_TEXTURE3D, 3, 4, 5},        {D3D12_UAV_DIMENSION_BUFFER, 60, 70, 80},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.dimension);
        D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
        view.ViewDimension = entry.dimension;
        // Filling the 3D member sets the first three words of the union, which the other
        // dimensions then read through their own members. For a 2D view the second word is the
        // plane slice, so the 4 must not turn up as the first array slice.
        view.Texture3D = {3, 4, 5};
        std::uint32_t mipSlice = 60;
        std::uint32_t firstSlice = 70;
        std::uint32_t sliceCount = 80;
        ostrum::qel::GetViewSubresourceRange(view, mipSlice, firstSlice, sliceCount);
        EXPECT_EQ(mipSlice, entry.mipSlice);
        EXPECT_EQ(firstSlice, entry.firstSlice);
        EXPECT_EQ(sliceCount, entry.sliceCount);
    }
}

// ---- The placed-footprint walk ----------------------------------------------------

// Where an image lies in the data: -1 for no data.
struct Placed {
    std::int64_t offset;
    std::size_t size;
    std::uint64_t rowPitch;
    std::uint64_t width;
    std::uint64_t height;

    // Lets ElementsAre compare whole places, so one expectation covers offset, size, pitch and
    // extent.
    friend bool operator==(const Placed&, const Placed&) = default;
};

// GoogleTest prints mismatches through this operator instead of dumping raw bytes.
std::ostream& operator<<(std::ostream& out, const Placed& placed) {
    return out << "{" << placed.offset << ", " << placed.size << ", " << placed.rowPitch << ", " << placed.width << "x"
               << placed.height << "}";
}

// Gives one inner list per mip and one place per image, looking at the first plane only. Pitch and
// extent are recorded even for an image without data, so tests can check that geometry survives
// when the bytes run out.
std::vector<std::vector<Placed>> PlacesOf(const std::vector<TextureMip>& mips, const SharedByteRange& data) {
    std::vector<std::vector<Placed>> places;
    for (const TextureMip& mip : mips) {
        auto& images = places.emplace_back();
        for (const Tolk::Image& image : mip.images) {
            const Tolk::PlaneDesc& plane = image.planes[0];
            images.push_back({plane.data.empty() ? -1 : OffsetIn(plane.data, data), plane.data.size(), plane.rowPitch,
                              plane.size.width, plane.size.height});
        }
    }
    return places;
}

// A window over all mips from the first one, with array slices up to sliceEnd. Fields not set here
// keep their defaults; depth matters only for 3D textures.
TextureLayoutAttributes Layout(std::uint32_t mipCount, std::uint32_t depth = 1, std::uint64_t sliceEnd = 1) {
    TextureLayoutAttributes layout;
    layout.mipCount = mipCount;
    layout.mipEnd = mipCount;
    layout.depth = depth;
    layout.sliceEnd = sliceEnd;
    return layout;
}

// The walk measures rows by the format object it is given; the canonical
// R8G8B8A8_UNORM has the 4-byte texels of DXGI format 28.
const Tolk::PixelFormat& kRgba8 = *Tolk::PixelFormat::R8G8B8A8_UNORM;

TEST(TextureLayout, MipLevelsStartAtMultiplesOf512AndRowsArePaddedTo256) {
    // More than the 16384 + 8064 = 24448 bytes the two mips reach, so the end of the data cuts
    // nothing here.
    const SharedByteRange data = SharedByteRange::Allocate(32768);
    const auto mips = BuildTextureMips(kRgba8, 28, TextureType::Texture2D, Texture2DDesc(28, 64, 64), Layout(2), data);
    // Mip 1: 128-byte rows padded to 256, after 64 rows of mip 0; its last row is not padded.
    EXPECT_THAT(PlacesOf(mips, data), ElementsAre(ElementsAre(Placed{0, 16384, 256, 64, 64}),
                                                  ElementsAre(Placed{16384, 128 + 31 * 256, 256, 32, 32})));
    // The mip keeps the DXGI number it was given, while the image carries the internal format of
    // the format object.
    EXPECT_EQ(mips[1].format, 28u);
    EXPECT_EQ(mips[1].images[0].GetFormat(), kRgba8.GetInternal());
}

TEST(TextureLayout, BlockCompressedRowsAreRowsOfBlocks) {
    // The canonical R16_UINT takes the 32 bytes that a row of 16 BC1 texels takes.
    const SharedByteRange data = SharedByteRange::Allocate(4096);
    const auto mips = BuildTextureMips(*Tolk::PixelFormat::R16_UINT, 71, TextureType::Texture2D,
                                       Texture2DDesc(71, 16, 16), Layout(1), data);
    // 16 texel rows are 4 rows of blocks, so the image takes 3 padded rows of 256 and a last one
    // of 32, 800 bytes in all. The plane's height still counts texels.
    EXPECT_THAT(PlacesOf(mips, data), ElementsAre(ElementsAre(Placed{0, 32 + 3 * 256, 256, 16, 16})));
}

TEST(TextureLayout, A3DTextureHasOneImagePerDepthSliceOfEachMip) {
    const SharedByteRange data = SharedByteRange::Allocate(16384);
    // An 8 x 8 x 4 volume with two mips. Rows of 32 bytes pad to 256, so a slice holds 32 + 7 x
    // 256 = 1824 bytes and the slices lie 8 x 256 = 2048 apart. The last one ends at 6144 + 1824 =
    // 7968, and the next multiple of 512 is 8192, where mip 1 starts with half the depth.
    const auto desc = TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE3D, 28, 8, 8, 4, 2);
    const auto mips = BuildTextureMips(kRgba8, 28, TextureType::Texture3D, desc, Layout(2, 4), data);
    // Depth slices a slice pitch apart; the next mip after the last slice's texels.
    EXPECT_THAT(PlacesOf(mips, data),
                ElementsAre(ElementsAre(Placed{0, 1824, 256, 8, 8}, Placed{2048, 1824, 256, 8, 8},
                                        Placed{4096, 1824, 256, 8, 8}, Placed{6144, 1824, 256, 8, 8}),
                            ElementsAre(Placed{8192, 784, 256, 4, 4}, Placed{9216, 784, 256, 4, 4})));
}

TEST(TextureLayout, TheDataEndCutsTheImageThatReachesItAndEmptiesTheRest) {
    // Mip 0 wants 64 x 256 = 16384 bytes and is cut to 16000. Mip 1 would start at 16384, past the
    // end, so it gets no bytes but keeps its pitch and extent.
    const SharedByteRange data = SharedByteRange::Allocate(16000);
    const auto mips = BuildTextureMips(kRgba8, 28, TextureType::Texture2D, Texture2DDesc(28, 64, 64), Layout(2), data);
    EXPECT_THAT(PlacesOf(mips, data), ElementsAre(ElementsAre(Placed{0, 16000, 256, 64, 64}),
                                                  ElementsAre(Placed{-1, 0, 256, 32, 32})));
    // The image shares ownership of the buffer instead of copying it, so its bytes stay valid
    // after the caller lets go of the data.
    EXPECT_EQ(mips[0].images[0].planes[0].data.owner(), data.owner());
}

TEST(TextureLayout, AFormatWithoutPitchRuleHasZeroPitches) {
    const SharedByteRange data = SharedByteRange::Allocate(1024);
    // With a zero pitch all rows of an image fall together, so mip 0 spans just one row of 4 x 4 =
    // 16 bytes. It ends at 16, which rounds up to 512 for mip 1, whose single depth slice has a
    // row of 2 x 4 = 8 bytes.
    const auto desc = TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE3D, 0, 4, 4, 2, 2);
    const auto mips = BuildTextureMips(kRgba8, 0, TextureType::Texture3D, desc, Layout(2, 2), data);
    // The images derive their own row pitch; depth slices are a zero slice pitch apart.
    EXPECT_THAT(PlacesOf(mips, data), ElementsAre(ElementsAre(Placed{0, 16, 16, 4, 4}, Placed{0, 16, 16, 4, 4}),
                                                  ElementsAre(Placed{512, 8, 8, 2, 2})));
}

// A description can claim far more than its data holds. The walk must still end after a bounded
// number of mips and must never give an image bytes beyond the 64 that exist.
TEST(TextureLayout, ClaimedGeometryBeyondTheDataStaysBoundedAndEmpty) {
    const SharedByteRange data = SharedByteRange::Allocate(64);
    // The mip count of 0 asks for a full chain, whose length has to be worked out from the size.
    const auto desc = Texture2DDesc(28, kMax, 0xFFFFFFFFu, 1, 0);
    TextureLayoutAttributes layout;
    TextureResource ignored;
    DXTexture entry;
    auto resource = std::make_shared<CommittedResourceObject>();
    resource->desc = desc;
    entry.resource = resource;
    entry.kind = 0;
    ASSERT_TRUE(ostrum::qel::GetDXTextureLayoutAttributes(entry, TextureType::Texture2D, layout));
    // A width that fills 64 bits halves down to 1 in 64 levels: kMax shifted right by 63 is 1, the
    // width checked for the last mip.
    EXPECT_EQ(layout.mipCount, 64u);
    const auto mips = BuildTextureMips(kRgba8, 28, TextureType::Texture2D, desc, layout, data);
    ASSERT_EQ(mips.size(), 64u);
    // Mip 0 takes all the bytes there are, which leaves none for the later mips.
    EXPECT_EQ(mips[0].images[0].planes[0].data.size(), 64u);
    for (std::size_t mip = 1; mip < mips.size(); ++mip) EXPECT_TRUE(mips[mip].images[0].planes[0].data.empty()) << mip;
    EXPECT_EQ(mips.back().images[0].planes[0].size.width, 1u);
}

// The row pitch is still 4 x 4 = 16 bytes padded to 256, but with no rows the image must be empty;
// counting a last unpadded row regardless would give it 16 bytes.
TEST(TextureLayout, ARowlessMipHasNoBytes) {
    const SharedByteRange data = SharedByteRange::Allocate(1024);
    const auto mips = BuildTextureMips(kRgba8, 28, TextureType::Texture2D, Texture2DDesc(28, 4, 0), Layout(1), data);
    EXPECT_THAT(PlacesOf(mips, data), ElementsAre(ElementsAre(Placed{-1, 0, 256, 4, 0})));
}

// ---- Entries as descriptions ------------------------------------------------------

class TextureEntry : public ::testing::Test {
protected:
    // A committed resource with `bytes` zero bytes of contents.
    DXTexture Entry(const D3D12_RESOURCE_DESC& desc, std::uint32_t kind = DXTexture::ShaderResource,
                    std::size_t bytes = 65536) {
        auto resource = std::make_shared<CommittedResourceObject>();
        // The tests that read resourceId and objectId expect this number.
        resource->id = 77;
        resource->desc = desc;
        resource->bytes = std::make_shared<std::vector<std::uint8_t>>(bytes);
        DXTexture entry;
        entry.resource = resource;
        entry.kind = kind;
        return entry;
    }

    // A failed conversion is reported, but the description is still returned, so callers that
    // index into its mips check the count first or use at().
    TextureResource Describe(const DXTexture& entry, bool withData = true) {
        TextureResource description;
        EXPECT_TRUE(DXTextureToTextureResource(description, entry, nullptr, withData));
        return description;
    }

    // Fetches the contents again and measures each image against them. The offsets mean something
    // only while the images point into the same memory that GetData hands out.
    static std::vector<std::int64_t> Offsets(const TextureMip& mip, const DXTexture& entry) {
        SharedByteRange data;
        entry.resource->GetData(&data);
        std::vector<std::int64_t> offsets;
        for (const Tolk::Image& image : mip.images) offsets.push_back(OffsetIn(image.planes[0].data, data));
        return offsets;
    }
};

TEST_F(TextureEntry, AShaderResourceViewDescribesItsMipWindow) {
    DXTexture entry = Entry(Texture2DDesc(28, 8, 8, 1, 4));
    // The view is edited in place, so a later change to it is seen by the next Describe of the
    // same entry.
    auto& view = entry.view.shaderResource;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Texture2D.MostDetailedMip = 1;
    view.Texture2D.MipLevels = 2;
    const TextureResource description = Describe(entry);
    EXPECT_EQ(description.type, TextureType::Texture2D);
    EXPECT_EQ(description.usage, 1u);
    EXPECT_EQ(description.firstMip, 1u);
    ASSERT_EQ(description.mips.size(), 2u);
    // Mips outside the window take no room: mip 1 starts the data.
    EXPECT_THAT(Offsets(description.mips[0], entry), ElementsAre(0));
    // Mip 1 is 4 x 4 and takes 16 + 3 x 256 = 784 bytes, so mip 2 starts at the next multiple of
    // 512, which is 1024.
    EXPECT_THAT(Offsets(description.mips[1], entry), ElementsAre(1024));
    // The size follows the resource's own mip numbering: the second mip of the window is mip 2, so
    // 8 texels become 2.
    EXPECT_EQ(description.mips[1].images[0].planes[0].size.width, 2u);
}

TEST_F(TextureEntry, AnArrayViewImagesEverySliceUpToTheEndOfItsWindow) {
    DXTexture entry = Entry(Texture2DDesc(28, 4, 4, 6));
    auto& view = entry.view.shaderResource;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
    view.Texture2DArray.MipLevels = 1;
    // The window covers slices 2 to 4, yet images are made from slice 0 on, which gives five. A
    // reader needs firstArraySlice to find where the window begins. Slice 5 lies past the end and
    // gets no image.
    view.Texture2DArray.FirstArraySlice = 2;
    view.Texture2DArray.ArraySize = 3;
    const TextureResource description = Describe(entry);
    EXPECT_EQ(description.type, TextureType::Texture2DArray);
    EXPECT_EQ(description.firstArraySlice, 2u);
    ASSERT_EQ(description.mips.size(), 1u);
    EXPECT_THAT(Offsets(description.mips[0], entry), ElementsAre(0, 1024, 2048, 3072, 4096));
}

TEST_F(TextureEntry, AWindowPastTheResourceEndsWithIt) {
    DXTexture entry = Entry(Texture2DDesc(28, 4, 4, 4, 2));
    auto& view = entry.view.shaderResource;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
    view.Texture2DArray.MipLevels = 0xFFFFFFFFu;
    view.Texture2DArray.FirstArraySlice = 1;
    // First slice plus count, 1 + 0xFFFFFFFF, wraps to 0 in 32 bits. The expected four images show
    // that the window's end is held to the slice count instead.
    view.Texture2DArray.ArraySize = 0xFFFFFFFFu;
    const TextureResource all = Describe(entry);
    ASSERT_EQ(all.mips.size(), 2u);
    EXPECT_EQ(all.mips[0].images.size(), 4u);

    // A most detailed mip past the mip count leaves an empty window.
    view.Texture2DArray.MostDetailedMip = 5;
    const TextureResource none = Describe(entry);
    // The first mip is reported as the view gave it, not clamped to the two mips that exist.
    EXPECT_EQ(none.firstMip, 5u);
    EXPECT_THAT(none.mips, IsEmpty());
}

TEST_F(TextureEntry, CubeViewsHaveSixSlicesPerCube) {
    DXTexture entry = Entry(Texture2DDesc(28, 4, 4, 12));
    auto& view = entry.view.shaderResource;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBE;
    // The cube array member starts with the same two mip fields in the union, so this count of 1
    // still applies after the dimension changes below.
    view.TextureCube.MipLevels = 1;
    EXPECT_EQ(Describe(entry).mips.at(0).images.size(), 6u);
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBEARRAY;
    view.TextureCubeArray.NumCubes = 2;
    EXPECT_EQ(Describe(entry).type, TextureType::TextureCubeArray);
    EXPECT_EQ(Describe(entry).mips.at(0).images.size(), 12u);
    // Six times this count does not fit in 32 bits; the result must stop at the resource's 12
    // slices.
    view.TextureCubeArray.NumCubes = 0xFFFFFFFFu;
    EXPECT_EQ(Describe(entry).mips.at(0).images.size(), 12u);
}

TEST_F(TextureEntry, AnUnorderedAccessViewDescribesItsMipSlice) {
    DXTexture entry = Entry(Texture2DDesc(28, 64, 64, 1, 5), DXTexture::UnorderedAccess);
    entry.flags = 5;
    entry.category = 3;
    auto& view = entry.view.unorderedAccess;
    view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
    view.Texture2D.MipSlice = 3;
    const TextureResource description = Describe(entry);
    EXPECT_EQ(description.firstMip, 3u);
    // The bits that MapResourceFlags gives for 1 and 4, the two flags set in the entry: 4 + 32 =
    // 36.
    EXPECT_EQ(description.usage, 36u);
    EXPECT_EQ(description.category, 2u);
    EXPECT_EQ(description.viewKind, 2u);
    ASSERT_EQ(description.mips.size(), 1u);
    EXPECT_THAT(Offsets(description.mips[0], entry), ElementsAre(0));
    // The described mip is level 3 of the resource, so its width is 64 / 8 = 8, although it is the
    // only entry in the list and its data starts at 0.
    EXPECT_EQ(description.mips[0].images[0].planes[0].size.width, 8u);

    // One past this mip wraps to 0 in 32 bits. In contrast to a shader resource window past the
    // end, which has no mips, the mip entry stays and only its images are missing.
    view.Texture2D.MipSlice = 0xFFFFFFFFu;
    const TextureResource past = Describe(entry);
    ASSERT_EQ(past.mips.size(), 1u);
    EXPECT_THAT(past.mips[0].images, IsEmpty());
}

TEST_F(TextureEntry, A3DViewImagesEachDepthSlice) {
    DXTexture entry = Entry(TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE3D, 28, 8, 8, 4, 2));
    entry.view.shaderResource.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE3D;
    entry.view.shaderResource.Texture3D.MipLevels = 0xFFFFFFFFu;
    const TextureResource description = Describe(entry);
    EXPECT_EQ(description.type, TextureType::Texture3D);
    ASSERT_EQ(description.mips.size(), 2u);
    // One image per depth slice, and the depth halves with each mip: 4, then 2.
    EXPECT_EQ(description.mips[0].images.size(), 4u);
    EXPECT_EQ(description.mips[1].images.size(), 2u);
}

TEST_F(TextureEntry, ABufferViewIsOneImageOverTheWholeData) {
    DXTexture entry = Entry(TextureDesc(D3D12_RESOURCE_DIMENSION_BUFFER, 0, 256, 1), DXTexture::ShaderResource, 256);
    auto& view = entry.view.shaderResource;
    view.Format = DXGI_FORMAT_R32_FLOAT;
    view.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
    // For buffers firstMip carries the first element, cut to its low 32 bits: 0x100000007 becomes
    // 7. It does not move the image, which still covers all 256 bytes.
    view.Buffer.FirstElement = 0x100000007u;
    const TextureResource description = Describe(entry);
    EXPECT_EQ(description.type, TextureType::Buffer);
    EXPECT_EQ(description.usage, 4u);
    EXPECT_EQ(description.firstMip, 7u);
    ASSERT_EQ(description.mips.size(), 1u);
    // 41 is R32_FLOAT, taken from the view because the resource itself has format 0. The image is
    // laid out as R8G8B8A8_UNORM all the same.
    EXPECT_EQ(description.mips[0].format, 41u);
    ASSERT_EQ(description.mips[0].images.size(), 1u);
    const Tolk::Image& image = description.mips[0].images[0];
    EXPECT_EQ(image.GetFormat(), Tolk::PixelFormat::R8G8B8A8_UNORM->GetInternal());
    EXPECT_EQ(image.planes[0].data.size(), 256u);
    EXPECT_EQ(image.planes[0].size.width, 256u);
}

// A false result tells the caller to leave the entry out. The cases fail in turn for a missing
// resource, a packed resource format, a packed view format over a plain resource, a view dimension
// without a texture type, and a resource dimension without one.
TEST_F(TextureEntry, EntriesWithoutResourceTypeOrWithAPackedFormatAreDropped) {
    TextureResource description;
    EXPECT_FALSE(DXTextureToTextureResource(description, DXTexture{}, nullptr, true));
    DXTexture packed = Entry(Texture2DDesc(107, 4, 4));
    EXPECT_FALSE(DXTextureToTextureResource(description, packed, nullptr, true));
    DXTexture viewedAsPacked = Entry(Texture2DDesc(28, 4, 4));
    viewedAsPacked.view.shaderResource = {DXGI_FORMAT_YUY2, D3D12_SRV_DIMENSION_TEXTURE2D, 0, {}};
    EXPECT_FALSE(DXTextureToTextureResource(description, viewedAsPacked, nullptr, true));
    DXTexture multisampledArray = Entry(Texture2DDesc(28, 4, 4, 2));
    // The resource alone would pass as a 2D array, so the view's dimension is what rejects the
    // entry; there is no fallback to the resource here.
    multisampledArray.view.shaderResource.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY;
    EXPECT_FALSE(DXTextureToTextureResource(description, multisampledArray, nullptr, true));
    DXTexture unknown = Entry(TextureDesc(D3D12_RESOURCE_DIMENSION_UNKNOWN, 28, 4, 4));
    EXPECT_FALSE(DXTextureToTextureResource(description, unknown, nullptr, true));
}

TEST_F(TextureEntry, WithoutAUsableViewTheResourceDescribesItself) {
    DXTexture entry = Entry(Texture2DDesc(28, 4, 4, 3));
    // Neither a shader resource nor an unordered access view, so type, mips and slices come from
    // the resource. The kind itself is still passed on as viewKind.
    entry.kind = 3;
    entry.flags = 2;
    entry.category = 9;
    // Refers to the same object as the entry, so the changes below reach the description.
    auto resource = std::static_pointer_cast<CommittedResourceObject>(entry.resource);
    resource->desc.SampleDesc = {4, 2};
    resource->desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    resource->desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    const TextureResource description = Describe(entry);
    EXPECT_EQ(description.type, TextureType::Texture2DArray);
    // MapResourceFlags turns the entry's flag 2 into 8. The resource's own unordered access flag
    // would have given 32, so usage follows the entry.
    EXPECT_EQ(description.usage, 8u);
    // The category 9 comes out as 0, while the unordered access test expects 2 for a 3.
    EXPECT_EQ(description.category, 0u);
    EXPECT_EQ(description.viewKind, 3u);
    EXPECT_EQ(description.sampleCount, 4u);
    EXPECT_EQ(description.sampleQuality, 2u);
    // ROW_MAJOR has the value 1 and ALLOW_UNORDERED_ACCESS the value 4, the numbers expected in
    // these two fields.
    EXPECT_EQ(description.engineValue0, 1u);
    EXPECT_EQ(description.engineValue1, 4u);
    EXPECT_EQ(description.resourceId, 77u);
    EXPECT_EQ(description.objectId, 77u);
    ASSERT_EQ(description.mips.size(), 1u);
    EXPECT_EQ(description.mips[0].images.size(), 3u);
}

// Leaving out the data may only empty the images. Mip count, slice count and row pitch come from
// the geometry, so a caller can ask for the layout alone.
TEST_F(TextureEntry, WithoutDataTheDescriptionIsTheSameWithEmptyImages) {
    DXTexture entry = Entry(Texture2DDesc(28, 16, 16, 2, 3));
    const TextureResource with = Describe(entry, true);
    const TextureResource without = Describe(entry, false);
    ASSERT_EQ(without.mips.size(), with.mips.size());
    for (std::size_t mip = 0; mip < with.mips.size(); ++mip) {
        ASSERT_EQ(without.mips[mip].images.size(), with.mips[mip].images.size());
        for (std::size_t slice = 0; slice < with.mips[mip].images.size(); ++slice) {
            const Tolk::PlaneDesc& plane = without.mips[mip].images[slice].planes[0];
            EXPECT_TRUE(plane.data.empty());
            EXPECT_FALSE(with.mips[mip].images[slice].planes[0].data.empty());
            EXPECT_EQ(plane.rowPitch, with.mips[mip].images[slice].planes[0].rowPitch);
        }
    }
}

// ---- Through the state manager ------------------------------------------------------

// A draw binding a 2D texture of three mips, with the stand-in's placed contents.
class TexturesOfRanges : public ::testing::Test {
protected:
    TexturesOfRanges() {
        list = frame.List(frame.Pipeline(7));
        // Two array slices with three mips each make six subresources, enough to tell mip order
        // from slice order.
        texture = frame.builder.Resource<PlacedResourceObject>(901, Texture2DDesc(28, 64, 64, 2, 3), "Albedo");
        second = frame.builder.Resource<CommittedResourceObject>(902, Texture2DDesc(28, 16, 16), "Normals");
    }

    static DXTexture View(const std::shared_ptr<ostrum::D3D12Resource>& resource) {
        DXTexture entry;
        entry.resource = resource;
        entry.view.shaderResource.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
        // Both counts of 0xFFFFFFFF mean everything from the first mip and slice on, so the view
        // covers the whole resource.
        entry.view.shaderResource.Texture2DArray = {0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0.0f};
        return entry;
    }

    Frame frame;
    std::shared_ptr<CommandListObject> list;
    std::shared_ptr<PlacedResourceObject> texture;
    std::shared_ptr<CommittedResourceObject> second;
};

TEST_F(TexturesOfRanges, ImagesLieOnTheEnginesPlacedFootprints) {
    auto erg = frame.builder.Erg(1, list, "DrawInstanced");
    // The second entry has no resource and must vanish from the result instead of leaving an empty
    // description.
    erg->textures = {View(texture), DXTexture{}};
    const Opened opened = Open(frame.builder.Build());
    const auto end = static_cast<std::uint32_t>(erg->end);
    std::vector<TextureResource> textures;
    opened.manager->GetTexturesForRange(&textures, {2, end, end}, true);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].name, "Albedo");
    EXPECT_EQ(textures[0].resourceId, 901u);
    ASSERT_EQ(textures[0].mips.size(), 3u);
    // Subresource s (mip + 3 x slice) is filled with s + 1 by the engine.
    SharedByteRange contents;
    texture->GetData(&contents);
    const auto footprints = brevane::standin::PlacedFootprints(texture->desc, nullptr);
    for (std::uint32_t mip = 0; mip < 3; ++mip) {
        ASSERT_EQ(textures[0].mips[mip].images.size(), 2u);
        for (std::uint32_t slice = 0; slice < 2; ++slice) {
            // The footprints run through all mips of one slice before the next slice, while
            // descriptions group the slices by mip. Mip 1 of slice 1 is therefore subresource 1 +
            // 3 = 4, and its bytes hold 5.
            const std::uint32_t subresource = mip + 3 * slice;
            const Tolk::PlaneDesc& plane = textures[0].mips[mip].images[slice].planes[0];
            EXPECT_EQ(OffsetIn(plane.data, contents), static_cast<std::int64_t>(footprints[subresource].placed.Offset))
                << subresource;
            EXPECT_EQ(plane.rowPitch, footprints[subresource].placed.Footprint.RowPitch);
            // Must stop the test before the next line reads the first byte of the data.
            ASSERT_FALSE(plane.data.empty());
            EXPECT_EQ(*plane.data.begin(), subresource + 1);
        }
    }
}

// Texture 901 is bound by both draws, as a shader resource in the first and for unordered access
// in the later one. It must appear once, described by the binding that is met first.
TEST_F(TexturesOfRanges, RangesThatBindOneResourceDescribeItOnce) {
    auto first = frame.builder.Erg(1, list, "DrawInstanced");
    first->textures = {View(second), View(texture)};
    auto later = frame.builder.Erg(1, list, "DrawInstanced");
    DXTexture again = View(texture);
    again.kind = DXTexture::UnorderedAccess;
    later->textures = {again};
    const Opened opened = Open(frame.builder.Build());
    // Starts with a leftover element; the expected size of 2 shows that the list is replaced, not
    // appended to.
    std::vector<TextureResource> textures = {TextureResource{}};
    // Both ranges start at 0 and differ only in their end, which selects the draw. The later draw
    // is asked for first, so 901 leads the result with viewKind 2, and the first draw then adds
    // only 902.
    const auto ends = std::vector<ApiRange>{{2, 0, static_cast<std::uint32_t>(later->end)},
                                            {2, 0, static_cast<std::uint32_t>(first->end)}};
    opened.manager->GetTexturesForRanges(&textures, ends, false);
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0].resourceId, 901u);
    EXPECT_EQ(textures[0].viewKind, 2u);
    EXPECT_EQ(textures[1].resourceId, 902u);
    // Without data the mips and images are still there, only their bytes are missing.
    EXPECT_TRUE(textures[1].mips.at(0).images.at(0).planes[0].data.empty());
}

TEST(TexturesOfRangesWithoutErgs, AnswerNone) {
    Frame frame;
    frame.Call();
    const Opened opened = Open(frame.builder.Build());
    // The leftover element must be gone afterwards, so finding nothing also clears the list.
    std::vector<TextureResource> textures = {TextureResource{}};
    opened.manager->GetTexturesForRange(&textures, {2, 0, 0}, true);
    EXPECT_THAT(textures, IsEmpty());
    // A null output list has to be tolerated; returning without a crash is all that is checked.
    opened.manager->GetTexturesForRange(nullptr, {2, 0, 0}, true);
}

}  // namespace
}  // namespace StateManagerTest
