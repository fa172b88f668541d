// Texture requests across the real module boundary, over the stand-in
// engine's sample frame: its ergs end at API indices 0 (the colour clear), 1,
// 3 (the scene draw, 2..3), 5, 6 and 7. Its textures: 401 the back buffer
// (64 x 32), 404 "Albedo" (BC1, 64 x 64, 7 mips of 8 x 8 tiles), 409
// "Patterns" (2 slices of 3 mips).

#include "tests/Module/PlaybackRequests.h"

#include "PixelFormats/Core/PixelFormat.h"
#include "StandIns/TestHost/TestHost.h"
#include "Utils/VariantTree/Variant.h"

#include <IStateSource.h>

#include "brevane/standin/Footprints.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ModuleTest::CodeIn;
using ModuleTest::BytesOf;
using ModuleTest::CodeOf;
using ModuleTest::JournalLines;
using ModuleTest::PlayHook;
using namespace brevane::standin;
using Result = IDXPlayback::Result;

// The DXGI number for BC1_UNORM. Its blocks cover 4 x 4 texels in 8 bytes, so a row of 8 texels
// takes 2 blocks, or 16 bytes.
constexpr std::uint32_t kBC1 = 71;
// Kept as plain numbers because CodeIn hands back the number inside a result's error container,
// not an error handle.
const std::uint32_t kNoErg = error::IsNot.Valid.Erg.value;
const std::uint32_t kInvalid = error::IsNot.Valid.Result.value;

// Leaves the selector and both bounds at their defaults; a test that cares about them sets them on
// the returned request.
TextureRequest Request(std::uint32_t apiIndex, std::uint64_t resource, std::uint32_t subresource = 0,
                       std::uint32_t kind = 0) {
    TextureRequest request;
    request.api_index = apiIndex;
    request.resource_id = resource;
    request.subresource = subresource;
    request.kind = kind;
    return request;
}

// The capture stores each object as a variant over shared pointers, so the type is tested before
// the pointer is taken. Anything that is not a placed resource is read as a swap chain one; at()
// throws for an unknown id. The reference points into an object the capture owns.
const ostrum::D3D12Resource& SampleResource(std::uint64_t id) {
    const Tolk::CVariant& object = SampleCapture()->objects->objects.at(id);
    if (object.CompareType<std::shared_ptr<ostrum::D3D12PlacedResource>>())
        return *object.Get<std::shared_ptr<ostrum::D3D12PlacedResource>>();
    return *object.Get<std::shared_ptr<ostrum::D3D12SwapChainResource>>();
}

// The bytes of one subresource of a sample texture, as the capture keeps it.
std::vector<std::uint8_t> SampleSubresource(std::uint64_t id, std::size_t subresource) {
    // The expected bytes are cut straight out of the capture with the footprints of the resource's
    // own description, so they do not depend on the module under test. A subresource past the last
    // one throws in at().
    const ostrum::D3D12Resource& resource = SampleResource(id);
    SharedByteRange bytes;
    resource.GetData(&bytes);
    const SubresourceLayout layout = PlacedFootprints(*resource.GetDesc(), nullptr).at(subresource);
    return BytesOf(bytes.SubRange(layout.placed.Offset, layout.size));
}

// Tests call Get and then read the results member. It stays filled between calls, so a second Get
// also shows what becomes of results that an earlier one left.
class ModuleTextures : public ModuleTest::ModulePlayback {
protected:
    error::result_t Get(const std::vector<TextureRequest>& requests, IStateSource* source = nullptr) {
        return playback->GetTexture(results, requests, source);
    }

    std::vector<TextureResult> results;
};

// The seven mips come from one engine entry; each result holds its own mip.
TEST_F(ModuleTextures, EveryMipOfTheAlbedoArrivesAsAnImage) {
    // The requests differ in nothing but their subresource, which is why the journal may show a
    // single read for all seven.
    std::vector<TextureRequest> requests;
    for (std::uint32_t mip = 0; mip < 7; ++mip) requests.push_back(Request(3, 404, mip));
    ASSERT_EQ(Get(requests), error::Ok);
    EXPECT_THAT(JournalLines("Resource "), ElementsAre("Resource 404 at 3 class 0 kind 0"));
    ASSERT_EQ(results.size(), 7u);
    for (std::uint32_t mip = 0; mip < 7; ++mip) {
        SCOPED_TRACE(mip);
        const TextureResult& result = results[mip];
        EXPECT_EQ(result.subresource, mip);
        EXPECT_TRUE(result.error.empty());
        ASSERT_EQ(result.images.size(), 1u);
        const Tolk::Image& image = result.images[0];
        EXPECT_STREQ(image.format->GetName(), "BC1_UNORM");
        // Halving goes down to 64 >> 6 = 1 texel in the last mip, although BC1 still stores a
        // whole 4 x 4 block for it.
        EXPECT_EQ(image.planes[0].size.width, 64u >> mip);
        EXPECT_EQ(image.planes[0].size.height, 64u >> mip);
        // Mip 0 has 16 blocks of 8 bytes in a row, 128 bytes, which D3D12's row alignment rounds
        // up to 256. Smaller mips have shorter rows but the same aligned pitch.
        EXPECT_EQ(image.planes[0].rowPitch, 256u);
        EXPECT_EQ(BytesOf(image.planes[0].data), SampleSubresource(404, mip));
        // All seven share the one buffer that left the response.
        EXPECT_EQ(image.planes[0].data.owner(), results[0].images[0].planes[0].data.owner());
    }
    // One reference for each image and none besides: neither the response nor the module still
    // holds the buffer.
    EXPECT_EQ(results[0].images[0].planes[0].data.owner().use_count(), 7);
}

// Tiles fill whole blocks or pairs of them, so each block decodes to its two
// colours exactly: terracotta (25, 22, 6) and cream (29, 57, 23) in 5:6:5.
TEST_F(ModuleTextures, TheAlbedoDecodesToItsTwoTileColours) {
    ASSERT_EQ(Get({Request(3, 404, 0), Request(3, 404, 2)}), error::Ok);
    for (const TextureResult& result : results) {
        ASSERT_EQ(result.images.size(), 1u);
        const Tolk::Image& image = result.images[0];
        // The statistics are the stored 5:6:5 integers, not values scaled to 0..1. Slots 1 to 4
        // are red, green, blue and alpha. BC1 alpha is either 0 or 1, so a minimum of 1 means that
        // no texel is transparent.
        const Tolk::ChannelStats stats = image.format->ComputeStats(image);
        EXPECT_EQ(stats.min[1], 25.0);
        EXPECT_EQ(stats.max[1], 29.0);
        EXPECT_EQ(stats.min[2], 22.0);
        EXPECT_EQ(stats.max[2], 57.0);
        EXPECT_EQ(stats.min[3], 6.0);
        EXPECT_EQ(stats.max[3], 23.0);
        EXPECT_EQ(stats.min[4], 1.0);
    }
}

// Subresource s of an array with m mips is mip s mod m of slice s / m.
TEST_F(ModuleTextures, ArraySlicesAndMipsPickTheirSubresource) {
    // With 3 mips in a slice, subresource 4 is mip 4 mod 3 = 1 of slice 4 / 3 = 1, while 0 is the
    // top mip of the first slice.
    ASSERT_EQ(Get({Request(3, 409, 4), Request(3, 409, 0)}), error::Ok);
    ASSERT_EQ(results[0].images.size(), 1u);
    const Tolk::PlaneDesc& plane = results[0].images[0].planes[0];
    EXPECT_EQ(plane.size.width, 16u);
    EXPECT_EQ(plane.size.height, 16u);
    EXPECT_EQ(BytesOf(plane.data), SampleSubresource(409, 4));
    EXPECT_NE(BytesOf(plane.data), BytesOf(results[1].images[0].planes[0].data));
}

// The channel is an index into the min and max of ChannelStats: 1 to 4 for red to alpha, 5 for
// depth. Both ends are compared exactly.
struct ChannelRange {
    std::uint64_t channel;
    double min;
    double max;
};

// A case checks just the channels listed in its ranges. The name becomes part of the test's name,
// so it must be unique and hold only letters, digits or underscores.
struct FormatCase {
    const char* name;
    TextureRequest request;
    const char* format;
    std::vector<ChannelRange> ranges;
};

class ModuleTextureFormats : public ModuleTextures, public ::testing::WithParamInterface<FormatCase> {};

// Each image reads as the DXGI format of its texture, raw values by channel.
TEST_P(ModuleTextureFormats, ImagesReadAsTheirTexturesFormat) {
    ASSERT_EQ(Get({GetParam().request}), error::Ok);
    ASSERT_EQ(results.at(0).images.size(), 1u);
    const Tolk::Image& image = results[0].images[0];
    EXPECT_STREQ(image.format->GetName(), GetParam().format);
    const Tolk::ChannelStats stats = image.format->ComputeStats(image);
    for (const ChannelRange& range : GetParam().ranges) {
        EXPECT_EQ(stats.min[range.channel], range.min) << range.channel;
        EXPECT_EQ(stats.max[range.channel], range.max) << range.channel;
    }
}

// Each API index picks the erg whose contents are read: 0 for the clear, 1 for the depth, 3 and 5
// for later ergs. Subresources 0 and 3 of texture 409 are the top mips of its two slices. The HDR
// bounds are multiples of 1/32, such as 3.96875 = 127/32, which a half float holds exactly, so
// comparing them with doubles needs no tolerance.
INSTANTIATE_TEST_SUITE_P(
    Sample, ModuleTextureFormats,
    ::testing::Values(
        FormatCase{"ClearedBackBuffer", Request(0, 401), "R8G8B8A8_UNORM",
                   {{1, 26, 26}, {2, 26, 26}, {3, 38, 38}, {4, 255, 255}}},
        FormatCase{"StripedSlice", Request(3, 409, 0), "R8G8B8A8_UNORM",
                   {{1, 230, 255}, {2, 26, 255}, {3, 26, 255}, {4, 255, 255}}},
        FormatCase{"RingedSlice", Request(3, 409, 3), "R8G8B8A8_UNORM",
                   {{1, 0, 26}, {2, 0, 204}, {3, 0, 51}, {4, 255, 255}}},
        FormatCase{"HdrTarget", Request(5, 402), "R16G16B16A16_FLOAT",
                   {{1, 0.03125, 3.96875}, {2, 0.03125, 1.96875}, {3, 0.5, 0.5}, {4, 1, 1}}},
        FormatCase{"ClearedDepth", Request(1, 403), "D32_FLOAT", {{5, 1, 1}}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The clear leaves its colour; the draw its picture.
TEST_F(ModuleTextures, ARenderTargetShowsWhatEachErgLeft) {
    // One resource at two ergs cannot share an entry: each result must show the texture as it
    // stood at the end of its own erg.
    ASSERT_EQ(Get({Request(0, 401), Request(3, 401)}), error::Ok);
    ASSERT_EQ(results[0].images.size(), 1u);
    ASSERT_EQ(results[1].images.size(), 1u);
    const SharedByteRange& cleared = results[0].images[0].planes[0].data;
    EXPECT_THAT(BytesOf(cleared.SubRange(0, 4)), ElementsAre(26, 26, 38, 255));
    // Contents are keyed by resource id and the last API index of the erg, so 3 stands for the
    // draw over 2..3.
    const std::vector<std::uint8_t>& drawn = SampleCapture()->contents.at({401, 3});
    EXPECT_EQ(BytesOf(results[1].images[0].planes[0].data), std::vector<std::uint8_t>(drawn.begin(), drawn.end()));
}

// A request whose index lies in no erg reads nothing, not even contents of
// an erg that ends at API index 0.
TEST_F(ModuleTextures, ARequestInNoErgReadsNothing) {
    // The last erg ends at 7, so 99 is beyond all of them. The first request puts real contents
    // with erg end 0 into the response, which the second would pick up if its missing erg were
    // taken for 0.
    ASSERT_EQ(Get({Request(0, 401), Request(99, 401)}), error::Ok);
    EXPECT_THAT(JournalLines("Resource "), ElementsAre("Resource 401 at 0 class 0 kind 0"));
    EXPECT_EQ(results[0].images.size(), 1u);
    EXPECT_THAT(results[1].images, IsEmpty());
    EXPECT_EQ(CodeIn(results[1].error), kNoErg);
}

// Engine elements that the tests lay out by hand.
ResourceData Element(std::uint32_t kind, std::vector<std::uint8_t> bytes, std::vector<Subresource> subresources,
                     std::uint32_t dxgiFormat = kBC1) {
    ResourceData data;
    // Resource, erg end and kind are what ties an element to a request. These values fit requests
    // for 404 at index 2 or 3, since both lie in the erg 2..3.
    data.resource_id = 404;
    data.erg_end = 3;
    data.kind = kind;
    data.dxgi_format = dxgiFormat;
    // With a stride of 1 and one slice in each layout, subresource n is looked up as index n;
    // Strided changes this.
    data.subresource_stride = 1;
    data.bytes = std::move(bytes);
    data.subresources = std::move(subresources);
    return data;
}

// Byte i is i, so that an image's first byte tells where it begins.
std::vector<std::uint8_t> Counting(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // The cast wraps at 256, so the first byte names an offset by itself only below that; byte 300
    // would read 44.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

// An 8 x 8 BC1 image: two block rows of 16 bytes.
Subresource Bc1Slice(std::uint64_t index, std::uint64_t offset, std::uint64_t pitch = 16,
                     std::uint64_t sliceSize = 32) {
    // In order: index, offset, width, height, slice count, row pitch and slice size. The defaults
    // describe a tightly packed image, and callers change one value to bend one rule.
    return {index, offset, 8, 8, 1, pitch, sliceSize};
}

// Same resource, erg and kind: one entry with the first request's selector
// and subresource and the largest bounds; each result takes its own image.
TEST_F(ModuleTextures, RequestsForOneTextureShareAnEntry) {
    // The hook has to live until Get returns, because its destructor takes the answer away from
    // the engine again. The 96 bytes are three images of 32 bytes side by side.
    const PlayHook hook([](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        response.resources.push_back(
            Element(0, Counting(96), {Bc1Slice(0, 0), Bc1Slice(1, 32), Bc1Slice(2, 64)}));
        return Result::Success;
    });
    TextureRequest first = Request(3, 404, 1);
    first.selector = 7;
    first.bound_a = 5;
    first.bound_b = 1;
    // Index 2 differs from the first request's 3 but lies in the same erg, so both resolve to erg
    // end 3 and can be merged.
    TextureRequest second = Request(2, 404, 2);
    second.selector = 8;
    second.bound_a = 3;
    second.bound_b = 9;
    ASSERT_EQ(Get({first, second}), error::Ok);
    ASSERT_EQ(hook.Requests().size(), 1u);
    ASSERT_EQ(hook.Requests()[0].resources.size(), 1u);
    const ResourceEntry& entry = hook.Requests()[0].resources[0];
    EXPECT_EQ(entry.resource_id, 404u);
    EXPECT_EQ(entry.erg_end, 3u);
    EXPECT_EQ(entry.resource_class, 0u);
    EXPECT_EQ(entry.selector, 7u);
    EXPECT_EQ(entry.subresource, 1u);
    EXPECT_EQ(entry.flag, 1u);
    // Each bound is the larger of the two requests' values on its own: max(5, 3) = 5 from the
    // first request and max(1, 9) = 9 from the second.
    EXPECT_EQ(entry.bound_a, 5u);
    EXPECT_EQ(entry.bound_b, 9u);
    // Subresource 1 begins at byte 32 and subresource 2 at byte 64, so the values prove that the
    // merged entry, which names subresource 1, did not give both results the same image.
    EXPECT_EQ(results[0].images.at(0).planes[0].data.begin()[0], 32);
    EXPECT_EQ(results[1].images.at(0).planes[0].data.begin()[0], 64);
}

// Each kind gets its entry through to the engine and reads its own contents.
TEST_F(ModuleTextures, KindsAreToldApart) {
    // The answer comes in the opposite order to the requests, and each element is filled with its
    // own kind number. Pairing elements with results by position would swap the two values.
    const PlayHook hook([](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        response.resources.push_back(Element(2, std::vector<std::uint8_t>(32, 2), {Bc1Slice(0, 0)}));
        response.resources.push_back(Element(1, std::vector<std::uint8_t>(32, 1), {Bc1Slice(0, 0)}));
        return Result::Success;
    });
    ASSERT_EQ(Get({Request(3, 404, 0, 1), Request(3, 404, 0, 2)}), error::Ok);
    ASSERT_EQ(hook.Requests().at(0).resources.size(), 2u);
    EXPECT_EQ(hook.Requests()[0].resources[1].kind, 2u);
    EXPECT_EQ(results[0].images.at(0).planes[0].data.begin()[0], 1);
    EXPECT_EQ(results[1].images.at(0).planes[0].data.begin()[0], 2);
}

// One engine element and what its conversion must yield. A null alert means that the conversion
// must stay silent.
struct ConversionCase {
    const char* name;
    ResourceData element;
    std::uint32_t subresource;
    // The image's first byte, size in bytes and pitch; no image when the size is 0.
    std::uint8_t firstByte;
    std::size_t byteCount;
    std::uint64_t rowPitch;
    const char* alert;
};

class ModuleTextureConversions : public ModuleTextures, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ModuleTextureConversions, AnImageOnlyOverBytesThatAreThere) {
    const PlayHook hook([](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        response.resources.push_back(GetParam().element);
        return Result::Success;
    });
    // Set up ahead of Get so that it sees the alerts raised during the conversion.
    const TestHost::AlertCapture alerts;
    // A layout that cannot be converted is an error of that one result; the request as a whole
    // still succeeds.
    ASSERT_EQ(Get({Request(3, 404, GetParam().subresource)}), error::Ok);
    const TextureResult& result = results.at(0);
    if (GetParam().byteCount == 0) {
        EXPECT_THAT(result.images, IsEmpty());
        EXPECT_EQ(CodeIn(result.error), kInvalid);
    } else {
        ASSERT_EQ(result.images.size(), 1u);
        EXPECT_TRUE(result.error.empty());
        const Tolk::PlaneDesc& plane = result.images[0].planes[0];
        EXPECT_EQ(plane.data.begin()[0], GetParam().firstByte);
        EXPECT_EQ(plane.data.size(), GetParam().byteCount);
        EXPECT_EQ(plane.rowPitch, GetParam().rowPitch);
    }
    if (GetParam().alert)
        EXPECT_THAT(alerts.Messages(), ElementsAre(GetParam().alert));
    else
        EXPECT_THAT(alerts.Messages(), IsEmpty());
}

// Works on its own copy of the element. A subresource s in layouts of n slices is looked up as
// index stride * (s / n) + base, and its slice is s mod n. With stride 2, base 1 and n = 2,
// subresource 3 gives index 3 and slice 1, which begins at 100 + 1 * 40 = 140.
ResourceData Strided(ResourceData element, std::uint32_t stride, std::uint32_t base) {
    element.subresource_stride = stride;
    element.subresource_base = base;
    return element;
}

// As a BC1 width this gives 2^38 blocks and a pitch of 2^41 bytes. Times the 2^29 block rows of a
// height of 2^31 that is 2^70, which wraps to 0 in 64 bits and would then seem to fit.
constexpr std::uint64_t kHuge = std::uint64_t{1} << 40;

// The limits are met from both sides. A slice of 1000 bytes at offset 8 of 40 is cut to 32, just
// enough for the image; at offset 16 only 24 remain, which is too few. A slice of 24 bytes is also
// too short for 32, and a pitch of 8 for a row of 16. Slice 2 with a slice size of 2^63 lies at
// 2^64, which wraps to 0 and would look like a valid offset. A slice count of 0 must be refused
// before anything is divided by it.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ModuleTextureConversions,
    ::testing::Values(
        ConversionCase{"Plain", Element(0, Counting(64), {Bc1Slice(0, 8)}), 0, 8, 32, 16, nullptr},
        ConversionCase{"ZeroPitchIsDerived", Element(0, Counting(64), {Bc1Slice(0, 0, 0)}), 0, 0, 32, 16, nullptr},
        // Subresource 3 of two slices each: index 2 * 1 + 1, slice 1.
        ConversionCase{"SlicesOfAStridedLayout",
                       Strided(Element(0, Counting(200), {{1, 0, 8, 8, 2, 16, 40}, {3, 100, 8, 8, 2, 16, 40}}), 2, 1),
                       3, 140, 40, 16, nullptr},
        ConversionCase{"SliceCutAtTheEndStillHoldsTheImage",
                       Element(0, Counting(40), {Bc1Slice(0, 8, 16, 1000)}), 0, 8, 32, 16, nullptr},
        ConversionCase{"ImageLongerThanItsSlice", Element(0, Counting(64), {Bc1Slice(0, 0, 16, 24)}), 0, 0, 0, 0,
                       nullptr},
        ConversionCase{"ImageLongerThanTheBytes", Element(0, Counting(40), {Bc1Slice(0, 16)}), 0, 0, 0, 0, nullptr},
        ConversionCase{"PitchShorterThanARow", Element(0, Counting(64), {Bc1Slice(0, 0, 8)}), 0, 0, 0, 0, nullptr},
        ConversionCase{"HugeImage", Element(0, Counting(64), {{0, 0, kHuge, 1u << 31, 1, 0, 64}}), 0, 0, 0, 0,
                       nullptr},
        ConversionCase{"OffsetAtTheEnd", Element(0, Counting(64), {Bc1Slice(0, 64)}), 0, 0, 0, 0, nullptr},
        ConversionCase{"SliceOffsetOverflows",
                       Element(0, Counting(64), {{0, 0, 8, 8, 3, 16, std::uint64_t{1} << 63}}), 2, 0, 0, 0, nullptr},
        ConversionCase{"NoSliceCount", Element(0, Counting(64), {{0, 0, 8, 8, 0, 16, 32}}), 0, 0, 0, 0, nullptr},
        ConversionCase{"NoSubresources", Element(0, Counting(64), {}), 0, 0, 0, 0, nullptr},
        ConversionCase{"NoSubresourceOfTheIndex", Element(0, Counting(64), {Bc1Slice(1, 0)}), 0, 0, 0, 0,
                       "subresource != res.subresources.end(): "}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

// Each matching element converts; the last conversion decides the error.
TEST_F(ModuleTextures, AResultMatchedTwiceKeepsEveryImageItGot) {
    const PlayHook hook([](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        response.resources.push_back(Element(0, Counting(64), {Bc1Slice(0, 0)}));
        // An offset equal to the 64 bytes leaves nothing to read, so this second conversion fails.
        // The image from the first element stays, but its success is replaced by the failure's
        // code.
        response.resources.push_back(Element(0, Counting(64), {Bc1Slice(0, 64)}));
        return Result::Success;
    });
    ASSERT_EQ(Get({Request(3, 404)}), error::Ok);
    EXPECT_EQ(results[0].images.size(), 1u);
    EXPECT_EQ(CodeIn(results[0].error), kInvalid);
}

// The response's vector becomes the images' bytes: no second copy, and the
// bytes outlive the response.
TEST_F(ModuleTextures, ImageBytesLeaveTheResponseWithoutACopy) {
    const std::uint8_t* sent = nullptr;
    const PlayHook hook([&sent](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        response.resources.push_back(Element(0, Counting(64), {Bc1Slice(0, 0), Bc1Slice(1, 32)}));
        // Taken after the push, when the bytes sit in the response's own vector. Moving a vector
        // hands over its heap buffer, so the address still identifies the bytes if they were moved
        // and not copied.
        sent = response.resources.back().bytes.data();
        return Result::Success;
    });
    // Asked for in reverse, so results[0] holds the image at byte 32 and results[1] the one at
    // byte 0. Together they use all 64 bytes without overlapping, which is what lets them keep the
    // element's buffer.
    ASSERT_EQ(Get({Request(3, 404, 1), Request(3, 404, 0)}), error::Ok);
    const SharedByteRange& second = results[0].images.at(0).planes[0].data;
    const SharedByteRange& first = results[1].images.at(0).planes[0].data;
    EXPECT_EQ(first.begin(), sent);
    EXPECT_EQ(second.begin(), sent + 32);
    EXPECT_EQ(first.owner(), second.owner());
    EXPECT_EQ(first.owner().use_count(), 2);
    const std::vector<std::uint8_t> counting = Counting(64);
    EXPECT_EQ(BytesOf(second), std::vector<std::uint8_t>(counting.begin() + 32, counting.end()));
}

// Images never share bytes, and a small image does not keep a large
// element alive: both get bytes of their own.
TEST_F(ModuleTextures, SharedOrSmallPiecesGetBytesOfTheirOwn) {
    // Two things speak against keeping the element's buffer here: subresource 1 is asked for
    // twice, and the images need 32 bytes each out of 1024.
    const std::uint8_t* sent = nullptr;
    const PlayHook hook([&sent](const IDXPlayback::Request&, IDXPlayback::Response& response) {
        response.resources.push_back(Element(0, Counting(1024), {Bc1Slice(0, 0), Bc1Slice(1, 64)}));
        sent = response.resources.back().bytes.data();
        return Result::Success;
    });
    ASSERT_EQ(Get({Request(3, 404, 1), Request(3, 404, 1), Request(3, 404, 0)}), error::Ok);
    for (const TextureResult& result : results) {
        ASSERT_EQ(result.images.size(), 1u);
        const SharedByteRange& bytes = result.images[0].planes[0].data;
        // The image must begin outside the 1024 bytes that the engine's answer occupied.
        EXPECT_TRUE(bytes.begin() < sent || bytes.begin() >= sent + 1024);
        // An owner of exactly 32 bytes holds nothing but this image, and a count of 1 shows that
        // even the two equal requests do not share it.
        EXPECT_EQ(bytes.owner()->size(), 32u);
        EXPECT_EQ(bytes.owner().use_count(), 1);
    }
    EXPECT_EQ(BytesOf(results[0].images[0].planes[0].data), BytesOf(results[1].images[0].planes[0].data));
}

TEST_F(ModuleTextures, ReusedResultsLoseTheirEarlierImages) {
    // Leaves three filled results behind. The next call has two requests, so the vector must
    // shrink, and the second result, which gets no contents this time, must lose the mip it held.
    ASSERT_EQ(Get({Request(3, 404, 0), Request(3, 404, 1), Request(3, 404, 2)}), error::Ok);
    ASSERT_EQ(Get({Request(3, 404, 3), Request(99, 404)}), error::Ok);
    ASSERT_EQ(results.size(), 2u);
    ASSERT_EQ(results[0].images.size(), 1u);
    // Mip 3 is 64 >> 3 = 8 wide; 64 here would be mip 0 from the first call.
    EXPECT_EQ(results[0].images[0].planes[0].size.width, 8u);
    EXPECT_THAT(results[1].images, IsEmpty());
}

// A host state source: lists and colour values by kind, with the calls it got.
class StateSource final : public IStateSource {
public:
    // This and HasKind deny that there are any kinds, yet the tests below expect highlights, so
    // these must come from GetIndices and GetValue alone.
    std::uint32_t GetKindCount() const override { return 0; }
    bool HasKind(std::uint32_t) const override { return false; }
    std::vector<std::uint32_t> GetIndices(std::uint32_t kind) const override {
        // The interface's getters are const, which is why the call records are mutable.
        indexCalls.push_back(kind);
        const auto found = lists.find(kind);
        return found == lists.end() ? std::vector<std::uint32_t>{} : found->second;
    }
    const Tolk::CVariantSimpleFlavor* GetValue(std::uint32_t kind) const override {
        valueCalls.push_back(kind);
        // operator[] adds an empty value for a kind that has none, so the pointer is never null.
        // Map nodes do not move, so it stays valid when later calls add other kinds.
        return &values[kind];
    }

    std::map<std::uint32_t, std::vector<std::uint32_t>> lists;
    mutable std::map<std::uint32_t, Tolk::CVariantSimpleFlavor> values;
    mutable std::vector<std::uint32_t> indexCalls;
    mutable std::vector<std::uint32_t> valueCalls;
};

// Each play answered with nothing; its requests kept.
struct EmptyAnswers : PlayHook {
    EmptyAnswers() : PlayHook([](const IDXPlayback::Request&, IDXPlayback::Response&) { return Result::Success; }) {}
};

TEST_F(ModuleTextures, HighlightsComeInKindOrderWithTheirModesAndColours) {
    StateSource source;
    // Kind 5 is left without a list: its value is still asked for, but it adds no highlight. The
    // expected order 3, 4, 5, 8, 6 is fixed and not numeric.
    source.lists = {{3, {10}}, {4, {11, 12}}, {8, {13}}, {6, {14}}};
    source.values[3] = Tolk::CVariantSimpleFlavor(HighlightColor{0.5f, 0.25f, 1.0f, 0.75f});
    const EmptyAnswers hook;
    // No texture is requested, yet the play must still take place and carry the highlights.
    ASSERT_EQ(Get({}, &source), error::Ok);
    EXPECT_THAT(source.valueCalls, ElementsAre(3, 4, 5, 8, 6));
    const std::vector<HighlightEntry>& highlights = hook.Requests().at(0).highlights;
    std::vector<std::string> seen;
    for (const HighlightEntry& entry : highlights)
        seen.push_back(std::to_string(entry.api_index) + " mode " + std::to_string(entry.mode) + " colours " +
                       std::to_string(entry.colour.size()));
    EXPECT_THAT(seen, ElementsAre("10 mode 8 colours 3", "11 mode 2 colours 0", "12 mode 2 colours 0",
                                  "13 mode 9 colours 0", "14 mode 7 colours 0"));
    // Colours travel as the bit patterns of their floats. The fourth component, 0.75, is not sent;
    // kinds whose value is empty send no colour at all.
    EXPECT_THAT(highlights[0].colour, ElementsAre(std::bit_cast<std::uint32_t>(0.5f),
                                                  std::bit_cast<std::uint32_t>(0.25f),
                                                  std::bit_cast<std::uint32_t>(1.0f)));
}

// A colour of another type is noticed only when its list names an index.
TEST_F(ModuleTextures, AValueOfAnotherTypeThrowsOnlyForAListedIndex) {
    StateSource source;
    source.values[5] = Tolk::CVariantSimpleFlavor(std::string("red"));
    const EmptyAnswers hook;
    // The string under kind 5 does no harm yet, because without a listed index there is no entry
    // that would need a colour.
    EXPECT_EQ(Get({}, &source), error::Ok);
    source.lists[5] = {2};
    try {
        Get({Request(3, 404)}, &source);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("Type mismatch: '"));
    }
    // The exception leaves Get after the results were sized and given their starting error, so the
    // caller finds one result marked as having no erg.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(CodeIn(results[0].error), kNoErg);
}

TEST_F(ModuleTextures, AListUnderKindOneKeepsTheStateModificationsOut) {
    const EmptyAnswers hook;
    StateSource source;
    // Three plays to compare: without a source, with a source that lists nothing, and with an
    // index under kind 1. The first two must send the same modifications.
    ASSERT_EQ(Get({}), error::Ok);
    ASSERT_EQ(Get({}, &source), error::Ok);
    source.lists[1] = {4};
    ASSERT_EQ(Get({}, &source), error::Ok);
    ASSERT_EQ(hook.Requests().size(), 3u);
    EXPECT_FALSE(hook.Requests()[0].state_modifications.empty());
    EXPECT_EQ(hook.Requests()[1].state_modifications, hook.Requests()[0].state_modifications);
    EXPECT_THAT(hook.Requests()[2].state_modifications, IsEmpty());
    // Two rounds, since the first Get had no source to ask. Kind 1 is asked first, and finding an
    // index there does not stop the five highlight kinds from being asked.
    EXPECT_THAT(source.indexCalls, ElementsAre(1, 3, 4, 5, 8, 6, 1, 3, 4, 5, 8, 6));
}

TEST_F(ModuleTextures, AFailedPlayLeavesEveryResultWithoutAnErg) {
    SetFault(Fault::Play, true);
    const TestHost::AlertCapture alerts;
    EXPECT_EQ(CodeOf(Get({Request(3, 404), Request(3, 401)})), error::FailedTo.Execute.Playback.Request.value);
    EXPECT_THAT(alerts.Messages(),
                ElementsAre("playWithTiming(playback_req, playback_res, \"textures request\") == "
                            "IDXPlayback::Result::Success: error::FailedTo.Execute.Playback.Request:"));
    // Results are prepared before the play. As no response arrives to replace it, the starting
    // error remains in each of them.
    ASSERT_EQ(results.size(), 2u);
    for (const TextureResult& result : results) EXPECT_EQ(CodeIn(result.error), kNoErg);
}

TEST_F(ModuleTextures, AGoneStateManagerLeavesResultsWithItsFailure) {
    ASSERT_EQ(Get({Request(3, 404)}), error::Ok);
    // The playback only watches the state manager, as the expired() in the alert shows, so
    // dropping the test's pointer makes the next call fail.
    stateManager.reset();
    const TestHost::AlertCapture alerts;
    EXPECT_EQ(CodeOf(Get({Request(3, 404), Request(3, 401)})), error::IsNot.Initialized.Pointer.value);
    EXPECT_THAT(alerts.Messages(), ElementsAre("!_state_manager.expired(): error::IsNot.Initialized.Pointer:"));
    ASSERT_EQ(results.size(), 2u);
    // In contrast to a missing frame file, this failure is written into the results: they are
    // resized to the new requests, and the image from the first call is gone.
    for (const TextureResult& result : results) {
        EXPECT_THAT(result.images, IsEmpty());
        EXPECT_EQ(CodeIn(result.error), error::IsNot.Initialized.Pointer.value);
    }
}

TEST_F(ModuleTextures, AGoneFrameFileLeavesTheResultsUntouched) {
    ASSERT_EQ(Get({Request(3, 404)}), error::Ok);
    // The frame file is checked before the results are touched, so the one result of the earlier
    // call keeps its size, image and empty error although two were requested.
    frameFile.reset();
    const TestHost::AlertCapture alerts;
    EXPECT_EQ(CodeOf(Get({Request(3, 404), Request(3, 401)})), error::IsNot.Initialized.Pointer.value);
    EXPECT_THAT(alerts.Messages(), ElementsAre("!_frame_file.expired(): error::IsNot.Initialized.Pointer:"));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].images.size(), 1u);
    EXPECT_TRUE(results[0].error.empty());
}

}  // namespace
