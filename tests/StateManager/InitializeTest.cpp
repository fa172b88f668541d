/*
 * Checks what StateManager::Initialize makes of a captured frame. The usual path is to fill
 * pipelines and command lists through Frame, add ergs or plain calls, build the capture, open it,
 * and then read state through the path and attribute helpers of Opened. The numbers returned by
 * Draw, Erg and Call are call indexes, and they are the keys for Group, GetCallProgramRecord and
 * GetArgumentsTree. Edits to a pipeline or list come before Build. Layers are compared by pointer,
 * because the tests care about which trees are shared as well as about the values in them.
 */
#include "tests/StateManager/CaptureFixture.h"

#include "Utils/VariantTree/PathIndex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace StateManagerTest {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

// Fixes the variant's type to bool, so that visibility and editability are compared with a boolean
// variant and not with an integer one.
CVariant Bool(bool value) { return CVariant(value); }

// Two separate lists with the same content give two layers over one parent. The layers must
// differ, or an edit to one draw would show up in the other.
TEST(Initialize, EqualDrawsShareOneStateTreeWhileEditsStayPerErg) {
    Frame frame;
    auto pipeline = frame.Pipeline(7);
    const std::uint32_t first = frame.Draw(frame.List(pipeline));
    const std::uint32_t second = frame.Draw(frame.List(pipeline));
    const Opened opened = Open(frame.builder.Build());

    const StateGroup& a = opened.Group(first);
    const StateGroup& b = opened.Group(second);
    ASSERT_TRUE(a.state && b.state);
    EXPECT_NE(a.state, b.state);
    EXPECT_EQ(a.state->GetParent(), b.state->GetParent());

    // The write lands in the layer of the first draw only: it then reads 9, while the second draw
    // and the common parent still read the original 0.
    ASSERT_TRUE(opened.Set(a.state, "State/Rasterizer/Depth Bias", CVariant(std::int32_t{9})));
    EXPECT_EQ(opened.Value(a.state, "State/Rasterizer/Depth Bias"), CVariant(std::int32_t{9}));
    EXPECT_EQ(opened.Value(b.state, "State/Rasterizer/Depth Bias"), CVariant(std::int32_t{0}));
    EXPECT_FALSE(b.state->IsNodeModified(nullptr));
    EXPECT_EQ(opened.Value(a.state->GetParent(), "State/Rasterizer/Depth Bias"), CVariant(std::int32_t{0}));
}

// Which ergs of a pair share their bound tree.
struct SharingCase {
    const char* name;
    // The kinds used here are 1 for a draw, 2 for a dispatch and 3 for state-object work, as the
    // case names say. Kind 4 is tested by number alone.
    std::uint32_t firstKind;
    std::uint32_t secondKind;
    // The second width stands before the first, so a row ending in 320, 640 gives the first list
    // 640 and the second 320.
    float secondViewportWidth;
    float firstViewportWidth;
    bool shared;
};

TEST(Initialize, SharingFollowsTheRecordComparison) {
    // NaN is unequal even to itself, while -0 equals 0. The NaN row therefore must not share and
    // the signed zero row must. A comparison of raw bytes would give the opposite answer in both.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SharingCase cases[] = {
        {"equal draws", 1, 1, 640.0f, 640.0f, true},
        {"draws with other viewports", 1, 1, 320.0f, 640.0f, false},
        {"draws whose viewports are NaN", 1, 1, nan, nan, false},
        {"dispatches that differ only in viewports", 2, 2, 320.0f, 640.0f, true},
        {"state-object work", 3, 3, 640.0f, 640.0f, false},
        {"kind 4", 4, 4, 640.0f, 640.0f, false},
        {"a draw and a dispatch", 1, 2, 640.0f, 640.0f, false},
        {"-0 and 0 widths", 1, 1, -0.0f, 0.0f, true},
    };
    for (const SharingCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A new frame for each case keeps call indexes and trees of earlier rows out of the
        // comparison.
        Frame frame;
        auto graphics = frame.Pipeline(7);
        auto compute = frame.ComputePipeline(7);
        std::uint32_t ends[2];
        const std::uint32_t kinds[2] = {entry.firstKind, entry.secondKind};
        const float widths[2] = {entry.firstViewportWidth, entry.secondViewportWidth};
        for (int i = 0; i < 2; ++i) {
            auto list = frame.List(graphics);
            // Both lists hold a graphics and a compute pipeline whatever the kind, so only the
            // kind and the viewport width can cause a difference. That is why dispatches with
            // widths 640 and 320 still share: the viewport has no part in their comparison.
            list->compute = compute;
            list->viewports[0].Width = widths[i];
            ends[i] = frame.Erg(kinds[i], list);
        }
        const Opened opened = Open(frame.builder.Build());
        const auto& a = opened.Group(ends[0]).state;
        const auto& b = opened.Group(ends[1]).state;
        // Kinds 3 and 4 must have layers too. The check also guards the GetParent calls below
        // against a null pointer.
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->GetParent() == b->GetParent(), entry.shared);
    }
}

// The 64 draws use 32 stencil references, each twice, so 32 trees are expected, each with two
// layers above it.
TEST(Initialize, ManyDynamicStatesOfOnePipelineGetTreesOfTheirOwn) {
    Frame frame;
    auto pipeline = frame.Pipeline(7);
    std::vector<std::uint32_t> ends;
    for (int i = 0; i < 64; ++i) {
        auto list = frame.List(pipeline);
        list->stencilRef = static_cast<std::uint32_t>(i % 32);
        ends.push_back(frame.Draw(list));
    }
    const Opened opened = Open(frame.builder.Build());
    for (int i = 0; i < 64; ++i) {
        const auto& layer = opened.Group(ends[i]).state;
        // Draw 40 has reference 8 and must share the parent of draw 8. For the first 32 draws this
        // compares a parent with itself, so the real check starts at draw 32.
        EXPECT_EQ(layer->GetParent(), opened.Group(ends[i % 32]).state->GetParent()) << i;
        // Draws 1 to 31 are compared with draw 0 only. That they also differ from one another
        // follows from the value check below, since one parent cannot supply two references to
        // unedited layers.
        if (i > 0 && i < 32) {
            EXPECT_NE(layer->GetParent(), opened.Group(ends[0]).state->GetParent()) << i;
        }
        EXPECT_EQ(opened.Value(layer, "State/Stencil/Reference Value"), CVariant(std::uint32_t(i % 32)));
    }
}

// A dispatch on a compute-only list hides the graphics root and shows the compute root, with the
// node mask and flags of the pipeline description read back as unsigned 32-bit values.
TEST(Initialize, AComputeErgShowsComputeStateOnly) {
    Frame frame;
    auto pipeline = frame.ComputePipeline(11);
    pipeline->desc.NodeMask = 3;
    pipeline->desc.Flags = D3D12_PIPELINE_STATE_FLAGS(1);
    const std::uint32_t end = frame.Erg(2, frame.ComputeList(pipeline));
    const Opened opened = Open(frame.builder.Build());
    const auto& state = opened.Group(end).state;
    EXPECT_EQ(opened.Value(state, "State", "_is-visible"), Bool(false));
    EXPECT_EQ(opened.Value(state, "Compute State", "_is-visible"), Bool(true));
    EXPECT_EQ(opened.Value(state, "Compute State/Misc/Node Mask"), CVariant(std::uint32_t{3}));
    EXPECT_EQ(opened.Value(state, "Compute State/Misc/Pipeline State Flags"), CVariant(std::uint32_t{1}));
    // Without the hashing library the compute hash is all ones: hidden and unset.
    EXPECT_EQ(opened.Value(state, "Compute State/PSO Hash", "_is-visible"), Bool(false));
    EXPECT_EQ(opened.Value(state, "DX Experiments/Texture 2x2", "_is-visible"), Bool(false));
    // This experiment stays visible although the draw-only ones are hidden.
    EXPECT_EQ(opened.Value(state, "DX Experiments/Disable Event(s)", "_is-visible"), Bool(true));
}

// What each kind of captured erg shows of the default state.
struct KindVisibilityCase {
    std::uint32_t kind;
    bool graphics;
    bool compute;
    // Covers the three experiments that make sense for draws only and are looped over in the test.
    // "Disable Event(s)" is checked apart, as it is visible for every kind in the table.
    bool drawExperiments;
};

// The list carries both pipelines in each row, so what is hidden is hidden because of the kind and
// not for lack of a pipeline. Kinds 3 and 4 still get a state layer, but neither root is visible
// in it.
TEST(Initialize, TheErgKindDecidesWhichStateIsShown) {
    const KindVisibilityCase cases[] = {
        {1, true, false, true},
        {2, false, true, false},
        {3, false, false, false},
        {4, false, false, false},
    };
    for (const KindVisibilityCase& entry : cases) {
        SCOPED_TRACE(entry.kind);
        Frame frame;
        auto list = frame.List(frame.Pipeline(7));
        list->compute = frame.ComputePipeline(8);
        const std::uint32_t end = frame.Erg(entry.kind, list);
        const Opened opened = Open(frame.builder.Build());
        const auto& state = opened.Group(end).state;
        ASSERT_TRUE(state);
        EXPECT_EQ(opened.Value(state, "State", "_is-visible"), Bool(entry.graphics));
        // The last blend target and the first viewport stand for the children of the graphics
        // root: their own visibility has to follow the kind as well.
        EXPECT_EQ(opened.Value(state, "State/RT7 Blending", "_is-visible"), Bool(entry.graphics));
        EXPECT_EQ(opened.Value(state, "State/Viewport 0", "_is-visible"), Bool(entry.graphics));
        EXPECT_EQ(opened.Value(state, "Compute State", "_is-visible"), Bool(entry.compute));
        for (const char* experiment : {"Texture 2x2", "Simple PS", "Scissor 1x1"}) {
            EXPECT_EQ(opened.Value(state, std::string("DX Experiments/") + experiment, "_is-visible"),
                      Bool(entry.drawExperiments))
                << experiment;
        }
        EXPECT_EQ(opened.Value(state, "DX Experiments/Disable Event(s)", "_is-visible"), Bool(true));
    }
}

// Follows one draw from its pipeline description and list values to the nodes that show them,
// including entries the list does not fill.
TEST(Initialize, ADrawShowsItsViewportsScissorsAndValues) {
    Frame frame;
    auto pipeline = frame.Pipeline(7);
    pipeline->desc.RasterizerState.CullMode = D3D12_CULL_MODE(1);
    // 32-bit BOOLs: any non-zero value is true, 256 included.
    pipeline->desc.BlendState.RenderTarget[2].BlendEnable = 256;
    pipeline->desc.BlendState.RenderTarget[2].LogicOpEnable = 1;
    // The low 16 bits of 0x10000 are zero, so a conversion that first narrowed the value to 8 or
    // 16 bits would turn this enabled depth test into false. In the same way 256 above has a zero
    // low byte.
    pipeline->desc.DepthStencilState.DepthEnable = 0x10000;
    auto list = frame.List(pipeline);
    // The fields run top left X, top left Y, width, height, minimum depth, maximum depth. The
    // third entry thus supplies the 9 and the 0.5 that are read from viewport 2 below.
    list->viewports = {{1, 2, 3, 4, 0, 1}, {5, 6, 7, 8, 0, 1}, {9, 10, 11, 12, 0, 0.5f}};
    list->blendFactor = {0.25f, 0.5f, 0.75f, 1.0f};
    const std::uint32_t end = frame.Draw(list);
    const Opened opened = Open(frame.builder.Build());
    const auto& state = opened.Group(end).state;

    EXPECT_EQ(opened.Value(state, "State", "_is-visible"), Bool(true));
    EXPECT_EQ(opened.Value(state, "Compute State", "_is-visible"), Bool(false));
    EXPECT_EQ(opened.Value(state, "State/PSO Hash", "_is-visible"), Bool(false));
    // There are 16 viewport and 16 scissor nodes whatever the list holds. Three viewports make
    // nodes 0 to 2 visible; no scissor node is visible, as this test adds no rectangles.
    for (int i = 0; i < 16; ++i) {
        const std::string viewport = "State/Viewport " + std::to_string(i);
        EXPECT_EQ(opened.Value(state, viewport, "_is-visible"), Bool(i < 3)) << viewport;
        EXPECT_EQ(opened.Value(state, "State/Scissor Rect " + std::to_string(i), "_is-visible"), Bool(false));
    }
    EXPECT_EQ(opened.Value(state, "State/Viewport 2/Top Left X"), CVariant(9.0f));
    EXPECT_EQ(opened.Value(state, "State/Viewport 2/Max Depth"), CVariant(0.5f));
    // Viewport 3 lies past the end of the list, so the node is hidden but can still be read, and
    // gives 0.
    EXPECT_EQ(opened.Value(state, "State/Viewport 3/Width"), CVariant(0.0f));
    // Items are counted from zero, so item 1 is the second factor, 0.5.
    EXPECT_EQ(opened.Value(state, "State/Blending/Factors/Items/1"), CVariant(0.5f));
    EXPECT_EQ(opened.Value(state, "State/Rasterizer/Cull Mode"), CVariant(std::uint32_t{1}));
    EXPECT_EQ(opened.Value(state, "State/RT2 Blending/Enable"), Bool(true));
    EXPECT_EQ(opened.Value(state, "State/RT2 Blending/Logic Op Enable"), Bool(true));
    EXPECT_EQ(opened.Value(state, "State/RT3 Blending/Enable"), Bool(false));
    EXPECT_EQ(opened.Value(state, "State/Depth/Enable"), Bool(true));
    EXPECT_EQ(opened.Value(state, "DX Experiments/Texture 2x2", "_is-visible"), Bool(true));
}

// With 20 entries for 16 nodes, entries 0 to 15 are bound and the last four are dropped without
// disturbing the others.
TEST(Initialize, ListsLongerThanTheirFamiliesBindTheirFirstEntries) {
    Frame frame;
    auto list = frame.List(frame.Pipeline(7));
    // Emptying both lists first makes position and value agree: entry 15 then holds 15. An entry
    // left over from the fixture would shift the values by one.
    list->viewports.clear();
    list->scissorRects.clear();
    for (int i = 0; i < 20; ++i) {
        list->viewports.push_back({float(i), 0, 1, 1, 0, 1});
        list->scissorRects.push_back({i, 0, 1, 1});
    }
    const std::uint32_t end = frame.Draw(list);
    const Opened opened = Open(frame.builder.Build());
    const auto& state = opened.Group(end).state;
    EXPECT_EQ(opened.Value(state, "State/Viewport 15", "_is-visible"), Bool(true));
    EXPECT_EQ(opened.Value(state, "State/Viewport 15/Top Left X"), CVariant(15.0f));
    EXPECT_EQ(opened.Value(state, "State/Scissor Rect 15/Left"), CVariant(std::int32_t{15}));
}

struct FeatureCase {
    // A bit mask handed to the device information. The rows use bit 4 for sample positions, bits 6
    // and 7 for shading rates and bit 8 for conservative rasterization.
    std::uint32_t features;
    std::uint32_t sampleCount;
    // Four positions for each sample, up to the 16 nodes there are: a count of 1 shows 4, 3 shows
    // 12, and 8 would need 32 but shows 16. Without bit 4 none are shown, even with a count of 4.
    int shownPositions;
    bool shadingRate;
    // At most one of the two rate lists is visible. Bit 6 alone shows the basic one; with bit 7
    // added, the additional rates take its place.
    bool rates;
    bool additionalRates;
    bool conservativeEditable;
};

TEST(Initialize, DeviceFeaturesDecideSamplePositionsShadingRatesAndConservativeRaster) {
    const FeatureCase cases[] = {
        {0, 4, 0, false, false, false, false},
        {1u << 4, 1, 4, false, false, false, false},
        {1u << 4, 2, 8, false, false, false, false},
        {1u << 4, 3, 12, false, false, false, false},
        {1u << 4, 8, 16, false, false, false, false},
        {1u << 6, 1, 0, true, true, false, false},
        {(1u << 6) | (1u << 7), 1, 0, true, false, true, false},
        {1u << 8, 1, 0, false, false, false, true},
    };
    for (const FeatureCase& entry : cases) {
        SCOPED_TRACE(entry.features);
        SCOPED_TRACE(entry.sampleCount);
        Frame frame;
        auto pipeline = frame.Pipeline(7);
        pipeline->desc.SampleDesc.Count = entry.sampleCount;
        auto list = frame.List(pipeline);
        // Only two positions are supplied, fewer than any row with bit 4 shows. Position 2 is
        // therefore visible but not enabled.
        list->samplePositions = {{-8, 7}, {3, -2}};
        // The base rate is 2 and the two combiners are 1 and 3, so Combiner B is expected to read
        // 3.
        list->shadingRate = {2, {1, 3}};
        const std::uint32_t end = frame.Draw(list);
        DeviceInformation device;
        device.feature_flags = entry.features;
        // The device goes in when the capture is opened, because its flags are needed while the
        // state trees are being initialized.
        const Opened opened = Open(frame.builder.Build(), &device);
        const auto& state = opened.Group(end).state;
        for (int i = 0; i < 16; ++i) {
            const std::string position = "State/Sample position " + std::to_string(i);
            EXPECT_EQ(opened.Value(state, position, "_is-visible"), Bool(i < entry.shownPositions)) << position;
        }
        if (entry.shownPositions > 0) {
            EXPECT_EQ(opened.Value(state, "State/Sample position 0/X"), CVariant(std::int32_t{-8}));
            EXPECT_EQ(opened.Value(state, "State/Sample position 1/Y"), CVariant(std::int32_t{-2}));
            EXPECT_EQ(opened.Value(state, "State/Sample position 1/Enable"), Bool(true));
            EXPECT_EQ(opened.Value(state, "State/Sample position 2/Enable"), Bool(false));
        }
        // The shading rate group exists under both roots, and the same visibility rules must hold
        // in each.
        for (const char* root : {"State", "DX Experiments"}) {
            const std::string rate = std::string(root) + "/Shading rate";
            EXPECT_EQ(opened.Value(state, rate, "_is-visible"), Bool(entry.shadingRate)) << rate;
            EXPECT_EQ(opened.Value(state, rate + "/Rates", "_is-visible"), Bool(entry.rates)) << rate;
            EXPECT_EQ(opened.Value(state, rate + "/Additional rates", "_is-visible"), Bool(entry.additionalRates));
        }
        if (entry.shadingRate) {
            EXPECT_EQ(opened.Value(state, "State/Shading rate/Combiner B"), CVariant(std::uint32_t{3}));
            // The rate itself is checked in whichever of the two lists is visible for this row.
            const char* shown = entry.rates ? "DX Experiments/Shading rate/Rates"
                                            : "DX Experiments/Shading rate/Additional rates";
            EXPECT_EQ(opened.Value(state, shown), CVariant(std::uint32_t{2}));
        } else {
            // Without the feature the captured combiner must not be bound at all. The shared
            // parent is asked, since captured values are kept there and not in the erg's own
            // layer.
            EXPECT_FALSE(state->GetParent()->IsNodeModified(opened.StateNode("State/Shading rate/Combiner B")));
        }
        EXPECT_EQ(opened.Value(state, "State/Rasterizer/Conservative Raster", "_is-editable"),
                  Bool(entry.conservativeEditable));
    }
}

// Depth and stencil are locked separately according to the view. The view is zeroed apart from its
// format, and for format 47 depth is locked while stencil and the combined operations stay
// editable.
TEST(Initialize, TheDepthStencilViewDecidesWhatIsEditable) {
    Frame frame;
    auto list = frame.List(frame.Pipeline(7));
    auto view = std::make_shared<brevane::standin::DepthStencilViewObject>();
    view->view = D3D12_DEPTH_STENCIL_VIEW_DESC{};
    view->view->Format = DXGI_FORMAT(47);
    list->depthStencil = view;
    const std::uint32_t end = frame.Draw(list);
    const Opened opened = Open(frame.builder.Build());
    const auto& state = opened.Group(end).state;
    EXPECT_EQ(opened.Value(state, "State/Depth", "_is-editable"), Bool(false));
    EXPECT_EQ(opened.Value(state, "State/Stencil", "_is-editable"), Bool(true));
    EXPECT_EQ(opened.Value(state, "State/Depth-Stencil Operations", "_is-editable"), Bool(true));
}

// Both runs set the same depth bounds, mask and locations. Only the creation kind differs, so
// whatever changes between them comes from whether the pipeline counts as extended.
TEST(Initialize, ExtendedStateShowsDepthBoundsAndViewInstancing) {
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        Frame frame;
        auto pipeline = frame.Pipeline(7);
        pipeline->creationKind = extended ? 12 : 0;
        pipeline->depthBoundsEnable = 1;
        pipeline->viewInstanceLocations = {{1, 2}, {3, 4}};
        pipeline->Finish();
        auto list = frame.List(pipeline);
        list->depthBounds = {0.25f, 0.75f};
        list->viewInstanceMask = 5;
        const std::uint32_t end = frame.Draw(list);
        const Opened opened = Open(frame.builder.Build());
        const auto& state = opened.Group(end).state;
        EXPECT_EQ(opened.Value(state, "State/Depth bound test", "_is-visible"), Bool(extended));
        EXPECT_EQ(opened.Value(state, "State/View instancing", "_is-visible"), Bool(extended));
        EXPECT_EQ(opened.Value(state, "State/View instance location 1", "_is-visible"), Bool(extended));
        // Two locations were given, so index 2 stays hidden even for the extended pipeline.
        EXPECT_EQ(opened.Value(state, "State/View instance location 2", "_is-visible"), Bool(false));
        // In the run that is not extended the captured 0.75 is ignored and the default maximum of
        // 1 remains. Likewise the test reads as disabled although depthBoundsEnable is set.
        EXPECT_EQ(opened.Value(state, "State/Depth bound test/Max"), CVariant(extended ? 0.75f : 1.0f));
        EXPECT_EQ(opened.Value(state, "State/Depth bound test/Enable"), Bool(extended));
        EXPECT_EQ(opened.Value(state, "State/View instancing/Mask"), CVariant(std::uint32_t{extended ? 5u : 0u}));
        // Location 1 is the pair {3, 4}, and its second number is the render target index.
        EXPECT_EQ(opened.Value(state, "State/View instance location 1/Rendertarget index"),
                  CVariant(std::uint32_t{extended ? 4u : 0u}));
    }
}

// Pipeline 7 comes with vertex shader 71 and pixel shader 72. The absent compute shader reads as
// 0.
TEST(Initialize, ResourceLayersCarryTheProgramAndItsShaders) {
    Frame frame;
    auto pipeline = frame.Pipeline(7);
    const std::uint32_t first = frame.Draw(frame.List(pipeline));
    const std::uint32_t second = frame.Draw(frame.List(pipeline));
    const Opened opened = Open(frame.builder.Build());
    const auto& a = opened.Group(first).resources;
    const auto& b = opened.Group(second).resources;
    ASSERT_TRUE(a && b);
    EXPECT_EQ(opened.ResourceValue(a, "Programs", "index"), CVariant(std::uint64_t{7}));
    EXPECT_EQ(opened.ResourceValue(a, "Programs/Shaders/Vertex"), CVariant(std::uint64_t{71}));
    EXPECT_EQ(opened.ResourceValue(b, "Programs/Shaders/Pixel"), CVariant(std::uint64_t{72}));
    EXPECT_EQ(opened.ResourceValue(b, "Programs/Shaders/Compute"), CVariant(std::uint64_t{0}));
    // Each erg has its own program layer over one program tree.
    EXPECT_NE(a->GetParent(), b->GetParent());
    EXPECT_EQ(a->GetParent()->GetParent(), b->GetParent()->GetParent());
    EXPECT_EQ(opened.manager->GetCallProgramRecord(first).programKey, 7u);
    // Shader ids are stored by stage number, and index 1 is the vertex stage.
    EXPECT_EQ(opened.manager->GetCallProgramRecord(first).shaderIds[1], 71u);
}

// The calls get indexes 0 to 3 in the order they are added. All four have a group with arguments,
// but only the draw has state and resource layers; kinds 0 and 6 get none even though they have a
// list with a pipeline.
TEST(Initialize, OnlyErgsWithPipelineStateGetLayersAndEveryCallGetsArguments) {
    Frame frame;
    auto list = frame.List(frame.Pipeline(7));
    const std::uint32_t before = frame.Call();
    const std::uint32_t clear = frame.Erg(0, list);
    const std::uint32_t present = frame.Erg(6, list);
    const std::uint32_t draw = frame.Draw(list);
    const Opened opened = Open(frame.builder.Build());
    EXPECT_EQ(opened.manager->GetStateGroups().size(), 4u);
    for (std::uint32_t index : {before, clear, present}) {
        EXPECT_FALSE(opened.Group(index).state) << index;
        EXPECT_FALSE(opened.Group(index).resources) << index;
        EXPECT_EQ(opened.manager->GetCallProgramRecord(index).programKey, 0u);
    }
    EXPECT_TRUE(opened.Group(draw).state);
    for (std::uint32_t index = 0; index < 4; ++index) {
        ASSERT_TRUE(opened.Group(index).arguments) << index;
        EXPECT_EQ(opened.manager->GetArgumentsTree(index), opened.Group(index).arguments);
    }
    // Index 4 is one past the last call. It gives a null tree and does not throw.
    EXPECT_FALSE(opened.manager->GetArgumentsTree(4));
}

TEST(Initialize, TwoErgsEndingAtOneCallShowTheLaterCapture) {
    Frame frame;
    auto earlier = frame.List(frame.Pipeline(7));
    earlier->stencilRef = 1;
    const std::uint32_t end = frame.Draw(earlier);
    auto later = frame.List(frame.Pipeline(8));
    later->stencilRef = 2;
    // Adds a second range of type 2 over the call the draw already ends at. Both compete for the
    // same group, and the one added later wins: stencil reference 2 and program 8.
    frame.builder.Range(2, end, end, later)->kind = 1;
    const Opened opened = Open(frame.builder.Build());
    EXPECT_EQ(opened.Value(opened.Group(end).state, "State/Stencil/Reference Value"), CVariant(std::uint32_t{2}));
    EXPECT_EQ(opened.manager->GetCallProgramRecord(end).programKey, 8u);
}

// Calls share an argument tree only if the call name and all arguments agree, nested ones
// included. Each call still has its own layer, so editing one leaves its twin alone.
TEST(Initialize, CallsWithEqualArgumentsShareATreeUnderLayersOfTheirOwn) {
    Frame frame;
    const auto count = [](std::uint64_t value) {
        return std::vector<ApiCallArgument>{{"UINT", "InstanceCount", "", ApiCallArgument::Unsigned, value, {}}};
    };
    const std::uint32_t a = frame.builder.Call("DrawInstanced", count(1));
    const std::uint32_t b = frame.builder.Call("DrawInstanced", count(1));
    const std::uint32_t other = frame.builder.Call("DrawInstanced", count(2));
    const std::uint32_t renamed = frame.builder.Call("DrawIndexedInstanced", count(1));
    // The outer argument is the same every time and only the number inside it varies. A comparison
    // that stopped at the top level would wrongly merge boxA with boxC.
    const auto nested = [&](std::uint64_t value) {
        return std::vector<ApiCallArgument>{{"D3D12_BOX", "pBox", "", ApiCallArgument::None, 0, count(value)}};
    };
    const std::uint32_t boxA = frame.builder.Call("CopyTextureRegion", nested(1));
    const std::uint32_t boxB = frame.builder.Call("CopyTextureRegion", nested(1));
    const std::uint32_t boxC = frame.builder.Call("CopyTextureRegion", nested(3));
    const Opened opened = Open(frame.builder.Build());
    const auto layer = [&](std::uint32_t index) { return opened.manager->GetArgumentsTree(index); };
    EXPECT_EQ(layer(a)->GetOriginalTree(), layer(b)->GetOriginalTree());
    EXPECT_NE(layer(a), layer(b));
    EXPECT_NE(layer(a)->GetOriginalTree(), layer(other)->GetOriginalTree());
    EXPECT_NE(layer(a)->GetOriginalTree(), layer(renamed)->GetOriginalTree());
    EXPECT_EQ(layer(boxA)->GetOriginalTree(), layer(boxB)->GetOriginalTree());
    EXPECT_NE(layer(boxA)->GetOriginalTree(), layer(boxC)->GetOriginalTree());

    // The node is looked up in the shared original tree, so the same pointer is valid in the views
    // of both a and b. That makes it possible to edit it through one and read it through the
    // other.
    Tolk::PathIndex index(layer(a)->GetOriginalTree(), Tolk::Names().id);
    std::vector<INode*> found;
    index.FindNodes(&found, nullptr, Tolk::PathSearcher("Arguments/DrawInstanced/InstanceCount"));
    ASSERT_EQ(found.size(), 1u);
    Tolk::IVariantTreeNavigator* view = layer(a)->GetModifiedTree();
    ASSERT_TRUE(view->SetAttributeValue(view->GetAttributeByName(found.front(), "value"), CVariant(std::uint64_t{5})));
    EXPECT_EQ(view->GetAttributeValue(found.front(), "value"), CVariant(std::uint64_t{5}));
    // The view of b reads the same node and still finds the captured 1 after a was set to 5.
    EXPECT_EQ(layer(b)->GetModifiedTree()->GetAttributeValue(found.front(), "value"), CVariant(std::uint64_t{1}));
    // The call with count 2 has a tree of its own, so its node has to be found through a separate
    // index.
    Tolk::PathIndex otherIndex(layer(other)->GetOriginalTree(), Tolk::Names().id);
    std::vector<INode*> otherFound;
    otherIndex.FindNodes(&otherFound, nullptr, Tolk::PathSearcher("Arguments/DrawInstanced/InstanceCount"));
    ASSERT_EQ(otherFound.size(), 1u);
    EXPECT_EQ(layer(other)->GetModifiedTree()->GetAttributeValue(otherFound.front(), "value"),
              CVariant(std::uint64_t{2}));
}

TEST(Initialize, AnErgWithoutCommandListKeepsAZeroProgramRecordAndNoLayers) {
    Frame frame;
    auto erg = frame.builder.Erg(1, nullptr, "DrawInstanced");
    // The variant has the right type but the pointer in it is null. The type check passes, and the
    // null list is what gets reported.
    frame.SetSelfObject(*erg, CVariant(std::shared_ptr<ostrum::D3D12GraphicsCommandList>()));
    // Has to exist before Open, since the alert is raised during initialization.
    Alerts alerts;
    const Opened opened = Open(frame.builder.Build());
    EXPECT_THAT(alerts.Messages(), Contains("command_list: "));
    EXPECT_EQ(opened.manager->GetCallProgramRecord(erg->end).programKey, 0u);
    EXPECT_FALSE(opened.Group(erg->end).state);
}

// Such an erg is left out like one without command list; the ergs around it
// keep their layers and the ranges are filled.
TEST(Initialize, AnErgWhoseSelfObjectIsNoCommandListIsLeftOut) {
    // An empty variant and an integer both fail the type check, before there is any list pointer
    // to look at.
    for (const CVariant& self : {CVariant(), CVariant(std::int32_t{3})}) {
        Frame frame;
        auto list = frame.List(frame.Pipeline(7));
        const std::uint32_t before = frame.Draw(list);
        auto odd = frame.builder.Erg(1, nullptr, "DrawInstanced");
        frame.SetSelfObject(*odd, self);
        const std::uint32_t after = frame.Draw(list);
        Alerts alerts;
        // The macro runs its statement in a block of its own, so the result is kept in an optional
        // declared outside it.
        std::optional<Opened> opened;
        ASSERT_NO_THROW(opened = Open(frame.builder.Build()));
        EXPECT_THAT(alerts.Messages(),
                    Contains("self_object.CompareType<std::shared_ptr<D3D12GraphicsCommandList>>(): "));
        EXPECT_FALSE(opened->Group(odd->end).state);
        EXPECT_EQ(opened->manager->GetCallProgramRecord(odd->end).programKey, 0u);
        EXPECT_TRUE(opened->Group(before).state);
        EXPECT_TRUE(opened->Group(after).state);
        // The erg that was left out still counts as a range: it loses its layers, not its place
        // among the three.
        EXPECT_EQ(opened->manager->GetApiRanges(2).size(), 3u);
        EXPECT_EQ(opened->manager->GetProgramForRange({2, after, after}).programKey, 7u);
    }
}

// A call with id 27 records the last erg that ended before it, keyed by that erg's end. Call 5
// comes after the erg [0, 3] and yields the entry for 3; call 2 has no finished erg before it and
// adds nothing.
TEST(Initialize, CallsOfId27MapTheLastErgBeforeThem) {
    Frame frame;
    auto list = frame.List(frame.Pipeline(7));
    for (int i = 0; i < 3; ++i) frame.Call();
    frame.Draw(list);  // [0, 3]
    for (int i = 0; i < 5; ++i) frame.Call();
    frame.Draw(list);  // [4, 9]
    auto capture = frame.builder.Build();
    // The ids are changed after Build but before Open, which is early enough because the calls are
    // read when the capture is opened.
    for (std::size_t index : {2u, 5u}) {
        std::static_pointer_cast<brevane::standin::ApiCallObject>(frame.builder.capture().calls[index])->callId = 27;
    }
    const Opened opened = Open(capture);
    const auto& collapsed = opened.manager->GetCollapsedRangeEndToRange();
    ASSERT_EQ(collapsed.size(), 1u);
    EXPECT_EQ(collapsed.at(3), (ApiRange{2, 0, 3}));
}

TEST(Initialize, TheSampleCaptureInitialisesWithoutAlerts) {
    Alerts alerts;
    const Opened opened = Open(brevane::standin::SampleCapture());
    EXPECT_THAT(alerts.Messages(), IsEmpty());
    const auto& ergs = opened.manager->GetApiRanges(2);
    ASSERT_FALSE(ergs.empty());
    // Counts the ergs whose last call has a state layer. The sample also serves to show that the
    // other range types can be queried without the exception thrown for an unknown type.
    std::size_t withState = 0;
    for (const ApiRange& erg : ergs) withState += opened.Group(erg.end_api_index).state ? 1 : 0;
    EXPECT_EQ(withState, 3u);
    for (std::uint32_t type : {3u, 5u, 6u, 7u, 12u}) EXPECT_NO_THROW(opened.manager->GetApiRanges(type)) << type;
    EXPECT_TRUE(opened.manager->BuildStateInstance());
    // Every table of the manager resolved one attribute per row.
    auto tables = opened.manager->GetDescriptionTables();
    std::vector<ostrum::qel::DescriptionTable*> all = tables.StateTables();
    for (auto* table : tables.ProgramTables()) all.push_back(table);
    for (const auto* table : all) {
        // The two vectors run in parallel. Their sizes are asserted first because the loop uses
        // one index for both.
        ASSERT_EQ(table->pathShortcuts.size(), table->pathValues.size());
        for (std::size_t i = 0; i < table->pathShortcuts.size(); ++i)
            EXPECT_NE(table->pathShortcuts[i], nullptr) << table->pathValues[i].path;
    }
}

TEST(Initialize, WithoutAFrameFileNothingIsBuilt) {
    std::weak_ptr<IFrameFile> gone;
    {
        auto frameFile = std::make_shared<ostrum::qel::FrameFile>("nowhere", HostArgument{}, false, Engine());
        // The inner scope drops the only owner, so the weak pointer has expired before the manager
        // sees it.
        gone = frameFile;
    }
    StateManager manager(gone);
    manager.Initialize(nullptr);
    EXPECT_TRUE(manager.GetStateGroups().empty());
    // With nothing initialized, asking for ranges throws instead of returning an empty list,
    // whereas the state groups are simply empty.
    EXPECT_THROW(manager.GetApiRanges(2), std::out_of_range);
    EXPECT_EQ(manager.GetFrameFile(), nullptr);
    EXPECT_FALSE(manager.BuildStateInstance());
}

}  // namespace
}  // namespace StateManagerTest
