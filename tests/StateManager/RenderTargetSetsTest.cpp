/*
 * Records small frames of draws, clears, dispatches and presentations and checks how StateManager
 * groups their render targets into sets and segments. A test first adds its ergs or ranges through
 * the fixture's helpers; Sets() or Segments() then builds the capture, opens it and returns plain
 * values for gmock to compare, so whatever is recorded after that call is not in the result. The
 * opened capture stays in the fixture for further queries to the manager. The segment fixture
 * derives from the set fixture to share its resources, views and heaps. One test reads the sample
 * capture instead.
 */
#include "tests/StateManager/CaptureFixture.h"
#include "tests/StateManager/RangeFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace StateManagerTest {
namespace {

using brevane::standin::ApiRangeObject;
using brevane::standin::CommittedResourceObject;
using brevane::standin::DepthStencilViewObject;
using brevane::standin::MakeView;
using brevane::standin::RenderTargetViewObject;
using brevane::standin::SwapChainResourceObject;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What a test reads of one target.
struct Target {
    std::uint64_t resourceId;
    // In the sets expected below, 1 is a colour target of a draw, 2 a depth target and 4 a depth
    // target with stencil; 10, 11 and 12 are the clears of these three, and 13 is a presentation.
    std::uint32_t usage;
    // The position among the bound colour targets, counting empty slots; depth targets have 0.
    std::uint32_t slotIndex;
    // The tests expect 3 for committed resources and 1 for the swap chain's.
    std::uint32_t category;
    TextureType type;

    friend bool operator==(const Target&, const Target&) = default;
};

// GoogleTest finds this operator through the argument's namespace and uses it in failure messages;
// without it a Target would be printed as raw bytes.
std::ostream& operator<<(std::ostream& out, const Target& target) {
    return out << "{" << target.resourceId << ", usage " << target.usage << ", slot " << target.slotIndex
               << ", category " << target.category << ", type " << static_cast<std::uint32_t>(target.type) << "}";
}

// What a test reads of one set. Sets begun by draws are numbered from 1, while a clear or a
// presentation takes the id of its resource and uses up no number: a draw, a clear of 802 and
// another draw give 1, 802 and 2.
struct Set {
    std::uint64_t id;
    ApiRange range;
    std::vector<Target> targets;

    friend bool operator==(const Set&, const Set&) = default;
};

std::ostream& operator<<(std::ostream& out, const Set& set) {
    out << "{id " << set.id << ", " << set.range.begin_api_index << ".." << set.range.end_api_index << ",";
    for (const Target& target : set.targets) out << ' ' << target;
    return out << "}";
}

constexpr std::uint64_t kColour = 801;
constexpr std::uint64_t kOtherColour = 802;
constexpr std::uint64_t kDepth = 803;
constexpr std::uint64_t kDepthStencil = 804;
constexpr std::uint64_t kSwapChain = 805;
constexpr std::uint64_t kViews = 850;
constexpr std::uint64_t kDepthViews = 851;
// Each heap's first descriptor handle. The view helpers add their offset to it, so the depth view
// at offset 0x40 has the handle 0x2040.
constexpr std::uint64_t kViewsStart = 0x1000;
constexpr std::uint64_t kDepthViewsStart = 0x2000;

constexpr auto k2D = TextureType::Texture2D;

// Colour, depth and swap-chain targets with views in two descriptor heaps;
// every erg has a command list of its own.
class RenderTargetWalk : public ::testing::Test {
protected:
    RenderTargetWalk() {
        auto& builder = frame.builder;
        builder.Resource<CommittedResourceObject>(kColour, Texture2DDesc(28, 4, 4), "Colour");
        builder.Resource<CommittedResourceObject>(kOtherColour, Texture2DDesc(10, 4, 4), "Other colour");
        builder.Resource<CommittedResourceObject>(kDepth, Texture2DDesc(40, 4, 4), "Depth");
        // Two array slices, but its view below is a plain 2D one, which shows whether the type
        // comes from the view or from the resource.
        builder.Resource<CommittedResourceObject>(kDepthStencil, Texture2DDesc(45, 4, 4, 2), "Depth stencil");
        builder.Resource<SwapChainResourceObject>(kSwapChain, Texture2DDesc(28, 4, 4), "Back buffer")->resourceType =
            ostrum::kSwapChainResourceType;
        colour = RenderTarget(0x00, kColour, D3D12_RTV_DIMENSION_TEXTURE2D);
        // A second handle for the resource of the view before it, to tell grouping by resource
        // from grouping by handle.
        colourAgain = RenderTarget(0x40, kColour, D3D12_RTV_DIMENSION_TEXTURE2D);
        otherColour = RenderTarget(0x80, kOtherColour, D3D12_RTV_DIMENSION_TEXTURE2D);
        stencilPlane = RenderTarget(0xC0, kColour, D3D12_RTV_DIMENSION_TEXTURE2DARRAY);
        // A plane other than 0, which the clear test relies on.
        stencilPlane->view->Texture2DArray.PlaneSlice = 1;
        swapChain = RenderTarget(0x100, kSwapChain, D3D12_RTV_DIMENSION_TEXTURE2D);
        // No resource 899 is added to the builder, so this descriptor is found but its resource is
        // not.
        missing = RenderTarget(0x140, 899, D3D12_RTV_DIMENSION_TEXTURE2D);
        depth = DepthStencil(0x00, kDepth, DXGI_FORMAT_D32_FLOAT);
        depthStencil = DepthStencil(0x40, kDepthStencil, DXGI_FORMAT_D24_UNORM_S8_UINT);
        // The offsets used with ClearColour and ClearDepth refer to the descriptors listed in
        // these two heaps.
        builder.DescriptorHeap(kViews, kViewsStart,
                               {colour, colourAgain, otherColour, stencilPlane, swapChain, missing});
        builder.DescriptorHeap(kDepthViews, kDepthViewsStart, {depth, depthStencil});
    }

    std::shared_ptr<RenderTargetViewObject> RenderTarget(std::uint64_t offset, std::uint64_t resourceId,
                                                         D3D12_RTV_DIMENSION dimension) {
        D3D12_RENDER_TARGET_VIEW_DESC view{};
        // The same view format for each colour target, whatever the format of the resource; the
        // other colour resource, for example, has format 10.
        view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        view.ViewDimension = dimension;
        return MakeView<RenderTargetViewObject>(kViewsStart + offset, resourceId, view);
    }

    std::shared_ptr<DepthStencilViewObject> DepthStencil(std::uint64_t offset, std::uint64_t resourceId,
                                                         DXGI_FORMAT format) {
        D3D12_DEPTH_STENCIL_VIEW_DESC view{};
        // The tests expect usage 2 or 11 with the D32 format and 4 or 12 with the D24S8 one.
        view.Format = format;
        view.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
        return MakeView<DepthStencilViewObject>(kDepthViewsStart + offset, resourceId, view);
    }

    std::shared_ptr<ApiRangeObject> Draw(std::vector<std::shared_ptr<ostrum::D3DDescriptorRTV>> targets,
                                         std::shared_ptr<ostrum::D3DDescriptorDSV> depthView = nullptr) {
        // A fresh list for each draw, so its bindings cannot carry over into another draw. An
        // empty target vector and a null depth view mean that nothing is bound.
        auto list = frame.List(frame.Pipeline(7));
        list->renderTargets = std::move(targets);
        list->depthStencil = std::move(depthView);
        return frame.builder.Erg(1, list, "DrawInstanced");
    }

    // The target of a clear is named by heap id and offset and not by the list's bindings, so the
    // list needs no targets or pipeline.
    std::shared_ptr<ApiRangeObject> Clear(const char* call, std::uint64_t heap, std::uint64_t offset) {
        return frame.builder.Clear(call, frame.List(nullptr), heap, offset);
    }
    std::shared_ptr<ApiRangeObject> ClearColour(std::uint64_t offset) {
        return Clear("ClearRenderTargetView", kViews, offset);
    }
    std::shared_ptr<ApiRangeObject> ClearDepth(std::uint64_t offset) {
        return Clear("ClearDepthStencilView", kDepthViews, offset);
    }
    std::shared_ptr<ApiRangeObject> Present(std::uint64_t resourceId) {
        return frame.builder.Present(frame.List(nullptr), resourceId);
    }

    // Call it after the last erg is recorded. It replaces the opened capture, whose manager the
    // tests may then query directly.
    std::vector<Set> Sets() {
        opened = Open(frame.builder.Build());
        std::vector<Set> sets;
        for (const RenderTargetSet& set : opened.manager->GetRenderTargetSets()) {
            // This reference points into the vector and is valid only until the next emplace_back,
            // hence its use within one pass of the loop.
            Set& read = sets.emplace_back(Set{set.id, set.range, {}});
            EXPECT_EQ(set.objectId, set.id);
            for (const RenderTargetDescriptor& target : set.targets) {
                read.targets.push_back(
                    {target.resourceId, target.usage, target.slotIndex, target.category, target.textureType});
                // These are EXPECT and not ASSERT checks because an ASSERT cannot be used in a
                // function that returns a value.
                EXPECT_EQ(target.objectId, target.resourceId);
                // Depth targets and colour targets of other formats are expected to carry this
                // same format.
                EXPECT_EQ(target.format, Tolk::PixelFormat::R8G8B8A8_UNORM);
            }
        }
        return sets;
    }

    // The range a set should have: type 0, from the begin of the first erg to the end of the last.
    static ApiRange RangeOf(const std::shared_ptr<ApiRangeObject>& first, const std::shared_ptr<ApiRangeObject>& last) {
        return {0, first->begin, static_cast<std::uint32_t>(last->end)};
    }

    Frame frame;
    Opened opened;
    std::shared_ptr<RenderTargetViewObject> colour, colourAgain, otherColour, stencilPlane, swapChain, missing;
    std::shared_ptr<DepthStencilViewObject> depth, depthStencil;
};

// The draws use the handles 0x1000 and 0x1040, both views of resource 801, with the same depth
// view. Equal resources are enough to continue the set, so it runs from the first draw to the
// second.
TEST_F(RenderTargetWalk, DrawsOnTheSameResourcesFormOneSet) {
    const auto first = Draw({colour}, depth);
    const auto second = Draw({colourAgain}, depth);
    EXPECT_THAT(Sets(), ElementsAre(Set{1, RangeOf(first, second),
                                        {{kColour, 1, 0, 3, k2D}, {kDepth, 2, 0, 3, k2D}}}));
    const RenderTargetDescriptor& target = opened.manager->GetRenderTargetSets()[0].targets[0];
    EXPECT_EQ(target.name, "Colour");
    EXPECT_EQ(target.isFloatOrNorm, 1u);
    EXPECT_EQ(opened.manager->GetRenderTargetSets()[0].targets[1].name, "Depth");
}

// After the dispatch the same target starts set 2 instead of extending set 1. The presentation
// adds a set but leaves the run open, so the third draw starts none and only moves the end of the
// latest set, which is the presentation's; its own target is not added there.
TEST_F(RenderTargetWalk, ADispatchEndsARunAndAPresentationDoesNot) {
    const auto first = Draw({colour});
    const auto dispatch = frame.builder.Erg(2, frame.ComputeList(frame.ComputePipeline(9)), "Dispatch");
    const auto second = Draw({colour});
    const auto present = Present(kSwapChain);
    const auto third = Draw({colour});
    EXPECT_THAT(Sets(), ElementsAre(Set{1, RangeOf(first, first), {{kColour, 1, 0, 3, k2D}}},
                                    Set{2, RangeOf(second, second), {{kColour, 1, 0, 3, k2D}}},
                                    // The run goes on after the presentation, whose set it extends.
                                    Set{kSwapChain, RangeOf(present, third), {{kSwapChain, 13, 0, 1, k2D}}}));
}

TEST_F(RenderTargetWalk, ADrawWithoutTargetsAddsNoSetAndTheNextTargetsStartOne) {
    const auto first = Draw({colour});
    // Binding nothing still ends the run: the next draw has the first one's target and yet gets
    // set 2.
    Draw({});
    const auto third = Draw({colour});
    // The null first slot keeps its number, so the other colour target is expected at slot 1.
    const auto fourth = Draw({nullptr, otherColour}, depthStencil);
    EXPECT_THAT(Sets(), ElementsAre(Set{1, RangeOf(first, first), {{kColour, 1, 0, 3, k2D}}},
                                    Set{2, RangeOf(third, third), {{kColour, 1, 0, 3, k2D}}},
                                    // An empty slot is skipped; a depth view with stencil has usage 4.
                                    Set{3, RangeOf(fourth, fourth),
                                        {{kOtherColour, 1, 1, 3, k2D}, {kDepthStencil, 4, 0, 3, k2D}}}));
}

// The draws around the first clear share a target and still become sets 1 and 2. The two depth
// clears follow each other directly and stay separate sets, each covering its own call alone.
TEST_F(RenderTargetWalk, ClearsHaveSetsOfTheirOwnAndEndARun) {
    const auto first = Draw({colour});
    const auto clearColour = ClearColour(0x80);
    const auto second = Draw({colour});
    const auto clearDepth = ClearDepth(0x00);
    const auto clearStencil = ClearDepth(0x40);
    EXPECT_THAT(Sets(), ElementsAre(Set{1, RangeOf(first, first), {{kColour, 1, 0, 3, k2D}}},
                                    Set{kOtherColour, RangeOf(clearColour, clearColour),
                                        {{kOtherColour, 10, 0, 3, k2D}}},
                                    Set{2, RangeOf(second, second), {{kColour, 1, 0, 3, k2D}}},
                                    Set{kDepth, RangeOf(clearDepth, clearDepth), {{kDepth, 11, 0, 3, k2D}}},
                                    // The depth view, not the array resource, gives the type.
                                    Set{kDepthStencil, RangeOf(clearStencil, clearStencil),
                                        {{kDepthStencil, 12, 0, 3, k2D}}}));
}

// The view at 0xC0 has plane slice 1. Unlike a clear of plane 0 it neither adds a set nor ends the
// run, so set 1 reaches across it from the first draw to the second.
TEST_F(RenderTargetWalk, AClearOfALaterPlaneIsNoSetAndKeepsTheRun) {
    const auto first = Draw({colour});
    ClearColour(0xC0);
    const auto second = Draw({colour});
    EXPECT_THAT(Sets(), ElementsAre(Set{1, RangeOf(first, second), {{kColour, 1, 0, 3, k2D}}}));
}

// The category follows the kind of resource, while the usage stays 1 because a draw writes it. The
// set is numbered like that of any draw, without the swap chain's id.
TEST_F(RenderTargetWalk, ASwapChainTargetIsOfCategoryOne) {
    const auto draw = Draw({swapChain});
    EXPECT_THAT(Sets(), ElementsAre(Set{1, RangeOf(draw, draw), {{kSwapChain, 1, 0, 1, k2D}}}));
}

TEST_F(RenderTargetWalk, MissingDescriptorsAndResourcesAreAlertedInInitialisation) {
    const auto first = Draw({colour});
    // The last descriptor of the colour heap is at 0x140, so nothing is found at 0x1000 and the
    // first alert is raised.
    ClearColour(0x1000);
    const auto second = Draw({colour});
    // This descriptor exists but its resource does not: an alert is raised and a set with id 899
    // is still added. The run stays open, so the third draw extends that set.
    const auto clearMissing = ClearColour(0x140);
    const auto third = Draw({colour});
    // The colour and the depth resource are both missing, which gives the last two alerts. The
    // colour target keeps the id 899 and category 3, while the depth target is left with id 0 and
    // category 0.
    const auto fourth = Draw({missing}, DepthStencil(0x80, 898, DXGI_FORMAT_D32_FLOAT));
    // Created before Sets(), because the alerts are raised while the capture is being opened.
    Alerts alerts;
    const auto sets = Sets();
    EXPECT_THAT(alerts.Messages(),
                ElementsAre("cpu_desc_it != cpu_desc_map.end(): ", "pResource: ", "pResource: ", "pResource: "));
    EXPECT_THAT(alerts.Functions(), ::testing::Each(std::string("ostrum::qel::StateManager::Initialize")));
    // The missing clear view ends nothing; a target without resource keeps what it had.
    EXPECT_THAT(sets, ElementsAre(Set{1, RangeOf(first, second), {{kColour, 1, 0, 3, k2D}}},
                                  Set{899, RangeOf(clearMissing, third), {{899, 10, 0, 3, TextureType::None}}},
                                  Set{2, RangeOf(fourth, fourth),
                                      {{899, 1, 0, 3, TextureType::None}, {0, 2, 0, 0, TextureType::None}}}));
}

TEST_F(RenderTargetWalk, ClearsWithoutAHeapOrArgumentsAndOtherPresentationsAreSkipped) {
    // The id given as the heap is that of a texture, which leads to the first alert.
    Clear("ClearRenderTargetView", kColour, 0);
    ClearDepth(0x00)->withoutCallArguments = true;
    // Resource 801 is a committed one and not the swap chain's, so this presentation adds no set,
    // and no alert is expected for it.
    Present(kColour);
    const auto draw = Draw({colour});
    Alerts alerts;
    EXPECT_THAT(Sets(), ElementsAre(Set{1, RangeOf(draw, draw), {{kColour, 1, 0, 3, k2D}}}));
    EXPECT_THAT(alerts.Messages(), ElementsAre("heap_object.CompareType<std::shared_ptr<D3D12DescriptorHeap>>(): ",
                                               "call_arguments: "));
}

TEST_F(RenderTargetWalk, AnErgWithoutCommandListIsAlertedAndSkipped) {
    const auto clear = frame.builder.Clear("ClearRenderTargetView", nullptr, kViews, 0);
    // Two ways to lack a command list: here the self object holds an integer, so the type check
    // fails; for the presentation below it has the right type but the pointer is null. Each leads
    // to its own alert.
    frame.SetSelfObject(*clear, Tolk::CVariant(std::int32_t{3}));
    const auto present = frame.builder.Erg(6, nullptr, "Present");
    frame.SetSelfObject(*present, Tolk::CVariant(std::shared_ptr<ostrum::D3D12GraphicsCommandList>()));
    const auto draw = Draw({colour});
    Alerts alerts;
    EXPECT_THAT(Sets(), ElementsAre(Set{1, RangeOf(draw, draw), {{kColour, 1, 0, 3, k2D}}}));
    EXPECT_THAT(alerts.Messages(), ElementsAre("self_object.CompareType<std::shared_ptr<D3D12GraphicsCommandList>>(): ",
                                               "command_list: "));
    // Skipping applies to the sets only: the clear, the presentation and the draw are all still
    // listed as type-2 ranges.
    EXPECT_EQ(opened.manager->GetApiRanges(2).size(), 3u);
}

TEST(RenderTargetSample, TheSampleFrameClearsDrawsAndPresents) {
    const Opened opened = Open(brevane::standin::SampleCapture());
    using Usages = std::vector<std::uint32_t>;
    using Entry = std::pair<std::uint64_t, Usages>;
    std::vector<Entry> sets;
    for (const RenderTargetSet& set : opened.manager->GetRenderTargetSets()) {
        // The reference reaches into the entry just added and is filled before the next one is
        // appended.
        Usages& usages = sets.emplace_back(set.id, Usages{}).second;
        for (const RenderTargetDescriptor& target : set.targets) usages.push_back(target.usage);
    }
    // In order: a colour clear, a depth clear, a draw with colour and depth, a draw with colour
    // only, and the presentation. Resource 401 appears twice because its clear and its
    // presentation each have a set.
    EXPECT_THAT(sets,
                ElementsAre(Entry{401, {10}}, Entry{403, {11}}, Entry{1, {1, 2}}, Entry{2, {1}}, Entry{401, {13}}));
}

// ---- Type-3 segments ------------------------------------------------------------------

class RangeSegments : public RenderTargetWalk {
protected:
    // A type-3 range over the calls from begin to a new call, on a command list binding the targets.
    void Segment(std::uint32_t begin, std::vector<std::shared_ptr<ostrum::D3DDescriptorRTV>> targets,
                 std::shared_ptr<ostrum::D3DDescriptorDSV> depthView = nullptr) {
        auto list = frame.List(nullptr);
        list->renderTargets = std::move(targets);
        list->depthStencil = std::move(depthView);
        // The new call's index is the range's inclusive end; it is kept so that tests can state
        // the bounds they expect.
        ends.push_back(frame.Call());
        frame.builder.Range(3, begin, ends.back(), list);
    }

    // Like Sets(), this builds and opens the capture, so it has to come after the last range and
    // before ObjectsOf().
    std::vector<ApiRange> Segments() {
        opened = Open(frame.builder.Build());
        return opened.manager->GetApiRanges(3);
    }

    // The argument is an index into the list that Segments() returned, not a call index.
    std::vector<std::uint64_t> ObjectsOf(std::uint64_t segment) {
        std::vector<std::uint64_t> ids;
        for (const RangeObjectEntry& entry : opened.manager->GetRangeObjects(segment)) {
            EXPECT_EQ(entry.objectId, entry.resourceId);
            ids.push_back(entry.resourceId);
        }
        return ids;
    }

    std::vector<std::uint32_t> ends;
};

TEST_F(RangeSegments, RangesBindingTheSameHandlesFormOneSegment) {
    frame.Call();
    Segment(1, {colour}, depth);
    // The null slot does not count as a difference, so this range joins the one before it.
    Segment(2, {colour, nullptr}, depth);
    Segment(3, {otherColour});
    // The segments leave no gap: the first begins at call 0 although its first range begins at 1,
    // and the second begins right after the end of the first.
    EXPECT_THAT(Segments(), ElementsAre(ApiRange{3, 0, ends[1]}, ApiRange{3, ends[1] + 1, ends[2]}));
    EXPECT_THAT(ObjectsOf(0), ElementsAre(kColour, kDepth));
    EXPECT_THAT(ObjectsOf(1), ElementsAre(kOtherColour));
    EXPECT_EQ(opened.manager->GetRangeObjects(1).at(0).name, "Other colour");
    // An index past the last segment gives an empty list.
    EXPECT_THAT(opened.manager->GetRangeObjects(2), IsEmpty());
}

// The range itself begins at call 4, yet its segment reaches back to call 0 and covers the four
// calls before it.
TEST_F(RangeSegments, OneRangeIsOneSegmentFromTheFirstCall) {
    for (int i = 0; i < 4; ++i) frame.Call();
    Segment(4, {colour});
    EXPECT_THAT(Segments(), ElementsAre(ApiRange{3, 0, ends[0]}));
    EXPECT_THAT(ObjectsOf(0), ElementsAre(kColour));
}

TEST_F(RangeSegments, RangesWithoutTargetsOrCommandListsStillCoverTheirCalls) {
    Segment(0, {});
    // The end of this range is not added to ends, so ends[1] below is the end of the third range.
    // Without a command list it forms no segment of its own, and its call falls into the next one,
    // which begins at ends[0] + 1.
    frame.builder.Range(3, 1, frame.Call(), nullptr);
    Segment(2, {colourAgain});
    Alerts alerts;
    EXPECT_THAT(Segments(), ElementsAre(ApiRange{3, 0, ends[0]}, ApiRange{3, ends[0] + 1, ends[1]}));
    // A range whose list binds nothing still forms a segment, only one without objects.
    EXPECT_THAT(ObjectsOf(0), IsEmpty());
    EXPECT_THAT(ObjectsOf(1), ElementsAre(kColour));
    EXPECT_THAT(alerts.Messages(),
                ElementsAre("self_object.CompareType<std::shared_ptr<D3D12GraphicsCommandList>>(): "));
}

// The frame has a call but no type-3 range, so there is no segment to cover it, and even index 0
// gives no objects.
TEST_F(RangeSegments, NoRangeNoSegment) {
    frame.Call();
    EXPECT_THAT(Segments(), IsEmpty());
    EXPECT_THAT(opened.manager->GetRangeObjects(0), IsEmpty());
}

}  // namespace
}  // namespace StateManagerTest
