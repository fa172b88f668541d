/*
 * Checks how a render target is described and how a range of calls finds its targets. The
 * description tests fill a descriptor that already holds marker values, from a view or from a bare
 * resource description, and compare its type, mip slice and slice window. Others check which bound
 * handles are collected from a command list and which resources an erg reaches. The query tests
 * open a frame with two draws that have a gap between them and look up ranges inside, between and
 * outside them.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/RenderTargetDescriptions.h"
#include "tests/StateManager/CaptureFixture.h"
#include "tests/StateManager/RangeFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace StateManagerTest {
namespace {

using brevane::standin::CommittedResourceObject;
using brevane::standin::DepthStencilViewObject;
using brevane::standin::MakeView;
using brevane::standin::RenderTargetViewObject;
using ostrum::qel::FillTextureDescription;
using ostrum::qel::FillViewDescription;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// A descriptor whose window fields are all marked, to tell set fields from
// fields left as they were.
RenderTargetDescriptor Marked() {
    RenderTargetDescriptor target;
    target.textureType = TextureType::Texture2DMSArray;
    target.mipSlice = 99;
    target.firstSlice = 98;
    target.sliceCount = 97;
    return target;
}

struct Window {
    TextureType type;
    std::uint32_t mipSlice;
    std::uint32_t firstSlice;
    std::uint32_t sliceCount;
};

// Uses EXPECT, so one run reports each field that differs; the callers' SCOPED_TRACE tells which
// case it was.
void ExpectWindow(const RenderTargetDescriptor& target, const Window& window) {
    EXPECT_EQ(target.textureType, window.type);
    EXPECT_EQ(target.mipSlice, window.mipSlice);
    EXPECT_EQ(target.firstSlice, window.firstSlice);
    EXPECT_EQ(target.sliceCount, window.sliceCount);
}

// Has to repeat the values set in Marked(): a case that expects this window says that the type and
// slices were not touched.
constexpr Window kUnchanged{TextureType::Texture2DMSArray, 99, 98, 97};

TEST(RenderTargetViews, RenderTargetViewsAreReadInTheirOwnNumbering) {
    struct Case {
        D3D12_RTV_DIMENSION dimension;
        // Mip slice, first slice and slice count. The array views have their three words in the
        // same places of the union, so one member can fill them all; for 1D and 2D views only the
        // first word should be read.
        D3D12_TEX3D_RTV words;
        Window window;
    };
    const Case cases[] = {
        {D3D12_RTV_DIMENSION_TEXTURE1D, {3, 4, 5}, {TextureType::Texture1D, 3, 98, 97}},
        {D3D12_RTV_DIMENSION_TEXTURE1DARRAY, {3, 4, 5}, {TextureType::Texture1DArray, 3, 4, 5}},
        {D3D12_RTV_DIMENSION_TEXTURE2D, {3, 4, 5}, {TextureType::Texture2D, 3, 98, 97}},
        {D3D12_RTV_DIMENSION_TEXTURE2DARRAY, {3, 4, 5}, {TextureType::Texture2DArray, 3, 4, 5}},
        // All W slices of the resource's depth, then windows of at most one slice.
        {D3D12_RTV_DIMENSION_TEXTURE3D, {3, 5, 0xFFFFFFFFu}, {TextureType::Texture3D, 3, 0xFFFFFFFFu, 8}},
        {D3D12_RTV_DIMENSION_TEXTURE3D, {3, 5, 2}, {TextureType::Texture3D, 3, 0xFFFFFFFFu, 2}},
        {D3D12_RTV_DIMENSION_TEXTURE3D, {3, 5, 1}, {TextureType::Texture3D, 3, 5, 1}},
        {D3D12_RTV_DIMENSION_TEXTURE3D, {3, 5, 0}, {TextureType::Texture3D, 3, 5, 0}},
        {D3D12_RTV_DIMENSION_TEXTURE2DMS, {3, 4, 5}, kUnchanged},
        {D3D12_RTV_DIMENSION_BUFFER, {3, 4, 5}, kUnchanged},
    };
    // Its depth of 8 is the slice count expected when a view asks for all slices with 0xFFFFFFFF.
    // A view of 2 slices from slice 5 gives a count of 2 and 0xFFFFFFFF as first slice; with a
    // count of 1 or 0 the first slice stays 5.
    const D3D12_RESOURCE_DESC volume = TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE3D, 28, 8, 8, 8);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.dimension);
        D3D12_RENDER_TARGET_VIEW_DESC view{};
        view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        view.ViewDimension = entry.dimension;
        view.Texture3D = entry.words;
        RenderTargetDescriptor target = Marked();
        FillViewDescription(target, view, volume);
        ExpectWindow(target, entry.window);
        // Holds for the unchanged windows too: the flag is set from the format whether or not the
        // dimension is handled.
        EXPECT_EQ(target.isFloatOrNorm, 1u);
    }
}

// A depth-stencil view has a Flags word before its union and its own
// dimension numbering: read as a render-target view, its 2D array (4) would
// be a 2D view whose mip slice is the flags.
TEST(RenderTargetViews, DepthStencilViewsAreReadInTheirOwnLayoutAndNumbering) {
    struct Case {
        D3D12_DSV_DIMENSION dimension;
        Window window;
    };
    const Case cases[] = {
        {D3D12_DSV_DIMENSION_TEXTURE1D, {TextureType::Texture1D, 3, 98, 97}},
        {D3D12_DSV_DIMENSION_TEXTURE1DARRAY, {TextureType::Texture1DArray, 3, 4, 5}},
        {D3D12_DSV_DIMENSION_TEXTURE2D, {TextureType::Texture2D, 3, 98, 97}},
        {D3D12_DSV_DIMENSION_TEXTURE2DARRAY, {TextureType::Texture2DArray, 3, 4, 5}},
        {D3D12_DSV_DIMENSION_TEXTURE2DMS, kUnchanged},
        {D3D12_DSV_DIMENSION_TEXTURE2DMSARRAY, kUnchanged},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.dimension);
        D3D12_DEPTH_STENCIL_VIEW_DESC view{};
        view.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
        view.ViewDimension = entry.dimension;
        // A flag that is not zero, so that a read at the render-target layout would deliver it in
        // place of mip slice 3.
        view.Flags = D3D12_DSV_FLAG_READ_ONLY_STENCIL;
        view.Texture2DArray = {3, 4, 5};
        RenderTargetDescriptor target = Marked();
        FillViewDescription(target, view, Texture2DDesc(45, 8, 8, 8));
        ExpectWindow(target, entry.window);
        // The D24S8 format does not count as float or normalised here, despite its normalised
        // depth part.
        EXPECT_EQ(target.isFloatOrNorm, 0u);
    }
}

// Only the dimension is looked at: four 1D slices still give Texture1D, and six 2D slices with
// four samples give Texture2D. The mip slice becomes 0, and the slice fields keep their markers
// except for 3D textures, whose count is the depth. A buffer changes nothing but the format flag.
TEST(RenderTargetViews, WithoutAViewTheResourceDimensionDecides) {
    struct Case {
        D3D12_RESOURCE_DESC desc;
        Window window;
    };
    const Case cases[] = {
        {TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE1D, 28, 8, 1, 4), {TextureType::Texture1D, 0, 98, 97}},
        {TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE2D, 28, 8, 8, 6, 1, 4), {TextureType::Texture2D, 0, 98, 97}},
        {TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE3D, 28, 8, 8, 4), {TextureType::Texture3D, 0, 1, 4}},
        {TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE3D, 28, 8, 8, 1), {TextureType::Texture3D, 0, 0, 1}},
        {TextureDesc(D3D12_RESOURCE_DIMENSION_BUFFER, 28, 8, 1), kUnchanged},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.desc.Dimension);
        RenderTargetDescriptor target = Marked();
        FillTextureDescription(target, entry.desc);
        ExpectWindow(target, entry.window);
        EXPECT_EQ(target.isFloatOrNorm, 1u);
    }
}

// Unlike the description without a view, this mapping does look at slices and samples: six slices
// with four samples give Texture2DMSArray. For a 3D texture the same numbers change nothing, since
// the six is its depth, and a buffer has no texture type.
TEST(RenderTargetViews, ResourceDescriptionsGiveArrayAndMultisampledTypes) {
    using ostrum::qel::ResourceDescToTextureType;
    using T = TextureType;
    EXPECT_EQ(ResourceDescToTextureType(TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE1D, 28, 8, 1)), T::Texture1D);
    EXPECT_EQ(ResourceDescToTextureType(TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE1D, 28, 8, 1, 3)),
              T::Texture1DArray);
    EXPECT_EQ(ResourceDescToTextureType(Texture2DDesc(28, 8, 8)), T::Texture2D);
    EXPECT_EQ(ResourceDescToTextureType(Texture2DDesc(28, 8, 8, 6)), T::Texture2DArray);
    EXPECT_EQ(ResourceDescToTextureType(TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE2D, 28, 8, 8, 1, 1, 2)),
              T::Texture2DMS);
    EXPECT_EQ(ResourceDescToTextureType(TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE2D, 28, 8, 8, 6, 1, 4)),
              T::Texture2DMSArray);
    EXPECT_EQ(ResourceDescToTextureType(TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE3D, 28, 8, 8, 6, 1, 4)),
              T::Texture3D);
    EXPECT_EQ(ResourceDescToTextureType(TextureDesc(D3D12_RESOURCE_DIMENSION_BUFFER, 0, 8, 1)), T::None);
}

TEST(RenderTargetViews, FloatAndNormalisedColourFormats) {
    std::vector<std::uint32_t> found;
    // Tries each value below 256, so a format accepted by mistake fails the test as much as a
    // missing one. The results come out in ascending order, as the expected list needs.
    for (std::uint32_t format = 0; format < 256; ++format) {
        if (ostrum::qel::IsFloatOrNormFormat(format)) found.push_back(format);
    }
    EXPECT_EQ(found, (std::vector<std::uint32_t>{2,  10, 11, 13, 16, 24, 26, 28, 29, 31, 34, 35, 37, 41,
                                                 49, 51, 54, 56, 58, 61, 63, 65, 85, 87, 88, 91, 93}));
}

TEST(RenderTargetViews, ANewDescriptorHasTheCanonicalFormatAndOneSlice) {
    const RenderTargetDescriptor target;
    EXPECT_EQ(target.format, Tolk::PixelFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(target.sliceCount, 1u);
    const RenderTargetSet set;
    // Both bounds at 0xFFFFFFFF stand for no range; a query that finds nothing is expected to
    // leave the same value.
    EXPECT_EQ(set.range, (ApiRange{0, 0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST(RenderTargetHandles, OneEntryPerBoundHandleAndResource) {
    CommandListObject list;
    // Of these five only handle 0x10 with resource 5 remains, once. The null slot, the view with
    // resource 0 and the view with handle 0 are left out, as is the depth view with resource 0
    // below.
    list.renderTargets = {MakeView<RenderTargetViewObject>(0x10, 5), MakeView<RenderTargetViewObject>(0x10, 5),
                          nullptr, MakeView<RenderTargetViewObject>(0x20, 0),
                          MakeView<RenderTargetViewObject>(0, 6)};
    list.depthStencil = MakeView<DepthStencilViewObject>(0x30, 0);
    EXPECT_THAT(StateManager::CollectRenderTargetDescriptors(list), ElementsAre(Pair(0x10u, 5u)));
    list.depthStencil = MakeView<DepthStencilViewObject>(0x8, 7);
    // The depth entry now has both a handle and a resource, and it comes ahead of the colour
    // entry, 0x8 being below 0x10.
    EXPECT_THAT(StateManager::CollectRenderTargetDescriptors(list), ElementsAre(Pair(0x8u, 7u), Pair(0x10u, 5u)));
}

TEST(RenderTargetResources, AnErgReachesTheFourKindsOfResource) {
    Frame frame;
    const auto desc = Texture2DDesc(28, 4, 4);
    frame.builder.Resource<brevane::standin::PlacedResourceObject>(11, desc);
    frame.builder.Resource<brevane::standin::SwapChainResourceObject>(12, desc);
    frame.builder.Resource<brevane::standin::ReservedResourceObject>(13, desc);
    frame.builder.Resource<CommittedResourceObject>(14, desc);
    frame.builder.DescriptorHeap(15, 0x100, {});
    auto erg = frame.builder.Erg(1, frame.List(frame.Pipeline(7)), "DrawInstanced");
    for (std::uint64_t id : {11u, 12u, 13u, 14u}) {
        const auto resource = StateManager::GetResourceOfVariant(erg, id);
        // Asserted, because the next line dereferences the result.
        ASSERT_TRUE(resource) << id;
        EXPECT_EQ(resource->GetId(), id);
    }
    // Id 15 is a descriptor heap, not a resource, and no object has the id 16. These and a null
    // erg give an empty result, not a failure.
    EXPECT_FALSE(StateManager::GetResourceOfVariant(erg, 15));
    EXPECT_FALSE(StateManager::GetResourceOfVariant(erg, 16));
    EXPECT_FALSE(StateManager::GetResourceOfVariant(nullptr, 11));
}

// Draws with their own targets ending at 20 (from 10) and 40 (from 30).
class RenderTargetQueries : public ::testing::Test {
protected:
    RenderTargetQueries() {
        for (std::uint64_t id : {801u, 802u}) {
            frame.builder.Resource<CommittedResourceObject>(id, Texture2DDesc(28, 4, 4));
        }
        // Draws have to be added by rising end, since DrawAt can only append calls.
        DrawAt(10, 20, 801);
        DrawAt(30, 40, 802);
        frame.Call();
        opened = Open(frame.builder.Build());
    }

    void DrawAt(std::uint32_t begin, std::uint32_t end, std::uint64_t resourceId) {
        while (frame.builder.capture().calls.size() < end) frame.Call();
        // With calls 0 to end - 1 in place, the erg's own call gets the index end; its begin is
        // then moved back, so that the first draw covers 10 to 20.
        auto list = frame.List(frame.Pipeline(7));
        list->renderTargets = {MakeView<RenderTargetViewObject>(0x100 + resourceId, resourceId)};
        frame.builder.Erg(1, list, "DrawInstanced")->begin = begin;
    }

    std::vector<ApiRange> Found(const std::vector<ApiRange>& ranges) {
        // Starts with one default set in the output, so the tests that expect an empty list also
        // prove that the query discards old contents.
        std::vector<RenderTargetSet> sets = {RenderTargetSet{}};
        opened.manager->GetRenderTargetsForRanges(&sets, ranges);
        std::vector<ApiRange> found;
        for (const RenderTargetSet& set : sets) found.push_back(set.range);
        return found;
    }

    std::optional<ApiRange> FoundFor(std::uint32_t begin, std::uint32_t end) {
        RenderTargetSetResult result;
        // Set beforehand, so a miss passes only if the query itself resets the flag.
        result.found = true;
        opened.manager->GetRenderTargetsForRange(&result, {2, begin, end});
        if (!result.found) {
            EXPECT_EQ(result.id, 0u);
            EXPECT_EQ(result.range, (ApiRange{0, 0xFFFFFFFFu, 0xFFFFFFFFu}));
            return std::nullopt;
        }
        return result.range;
    }

    Frame frame;
    Opened opened;
};

TEST_F(RenderTargetQueries, ARangeFindsTheSetItMeets) {
    ASSERT_EQ(opened.manager->GetRenderTargetSets().size(), 2u);
    EXPECT_EQ(FoundFor(15, 15), (ApiRange{0, 10, 20}));
    // The range begins in the gap after the first set and reaches into the second, so it finds the
    // second. One that stays within the gap, such as 21 to 29, finds nothing.
    EXPECT_EQ(FoundFor(25, 35), (ApiRange{0, 30, 40}));
    EXPECT_EQ(FoundFor(21, 29), std::nullopt);
    // Beginning before the first set finds nothing, even reaching into it.
    EXPECT_EQ(FoundFor(5, 12), std::nullopt);
    EXPECT_EQ(FoundFor(41, 50), std::nullopt);
    RenderTargetSetResult result;
    // Call 10 is the first of the set, so this also checks that the lower bound is inclusive.
    opened.manager->GetRenderTargetsForRange(&result, {2, 10, 10});
    ASSERT_TRUE(result.found);
    EXPECT_EQ(result.id, 1u);
    ASSERT_EQ(result.targets.size(), 1u);
    EXPECT_EQ(result.targets[0].resourceId, 801u);
    // A null result pointer has to be tolerated; there is nothing to compare, the call must simply
    // return.
    opened.manager->GetRenderTargetsForRange(nullptr, {2, 10, 10});
}

TEST_F(RenderTargetQueries, SeveralRangesListEachSetOnceByBegin) {
    // Both ranges lie inside the set from 10 to 20, which is listed once. In the next check the
    // ranges are given in reverse, and the sets still come out by their begin.
    EXPECT_THAT(Found({{2, 12, 12}, {2, 18, 19}}), ElementsAre(ApiRange{0, 10, 20}));
    EXPECT_THAT(Found({{2, 35, 35}, {2, 12, 12}}), ElementsAre(ApiRange{0, 10, 20}, ApiRange{0, 30, 40}));
    EXPECT_THAT(Found({{2, 21, 29}}), IsEmpty());
    EXPECT_THAT(Found({}), IsEmpty());
}

TEST(RenderTargetQueriesBeforeInitialisation, FindNothing) {
    // The frame pointer is empty and the manager is never initialised, so it has no sets; the
    // query must still clear the flag set above.
    StateManager manager{std::weak_ptr<IFrameFile>()};
    RenderTargetSetResult result;
    result.found = true;
    manager.GetRenderTargetsForRange(&result, {2, 0, 0});
    EXPECT_FALSE(result.found);
}

}  // namespace
}  // namespace StateManagerTest
