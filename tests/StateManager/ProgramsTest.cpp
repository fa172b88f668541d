/*
 * Checks how StateManager finds the program used by a range of calls and describes its shaders. A
 * query searches from the end of the range down to its beginning and takes the first erg that has
 * shaders, choosing the compute, graphics or state-object branch by erg kind. The result lists one
 * entry for each source group of each shader, with overrides applied. ProgramsTest opens one
 * capture whose call indexes are used throughout; the free tests at the end build their own for
 * state objects, index 0, bad self objects and a frame file that is gone.
 */
#include "tests/StateManager/CaptureFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace StateManagerTest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

// A failed search has key 0 but a pipeline hash of all ones, so neither value should be tested in
// place of the valid flag.
void ExpectNotFound(const ProgramInfo& info) {
    EXPECT_FALSE(info.valid);
    EXPECT_EQ(info.programKey, 0u);
    EXPECT_EQ(info.pipelineHash, kAllOnes);
    EXPECT_THAT(info.stages, IsEmpty());
}

// Keeps order and repeats: a shader with two source groups appears twice.
std::vector<std::uint64_t> ShaderIds(const ProgramDescription& program) {
    std::vector<std::uint64_t> ids;
    for (const ShaderDescription& stage : program.stages) ids.push_back(stage.shaderId);
    return ids;
}

// A draw of pipeline 7, a clear, a call, a dispatch on a list that also holds
// a graphics pipeline, and a draw of pipeline 3.
class ProgramsTest : public ::testing::Test {
protected:
    ProgramsTest() {
        auto seven = frame.Pipeline(7);
        // Gives the vertex shader a second source group, of kind 4 with two sources, next to the
        // one the fixture made.
        seven->vertex->sourceGroups.push_back({4, {{"first", "a"}, {"second", "b"}}});
        seven->vertex->title = "vertex title";
        seven->vertex->pairs = {{"key", "value"}};
        frame.Call();
        draw = frame.Draw(frame.List(seven));
        clear = frame.Erg(0, frame.List(seven));
        call = frame.Call();
        auto list = frame.ComputeList(frame.ComputePipeline(9));
        // The graphics pipeline is there as a lure: the dispatch must not pick it up.
        list->graphics = seven;
        dispatch = frame.Erg(2, list);
        other = frame.Draw(frame.List(frame.Pipeline(3)));
        opened = Open(frame.builder.Build());
    }

    ProgramInfo Program(std::uint32_t begin, std::uint32_t end) {
        return opened.manager->GetProgramForRange({2, begin, end});
    }

    Frame frame;
    // Indexes of the last call of each erg. After the plain call at 0 they are draw 1, clear 2,
    // call 3, dispatch 4 and other 5.
    std::uint32_t draw = 0, clear = 0, call = 0, dispatch = 0, other = 0;
    Opened opened;
};

// Vertex shader 71 has two groups and pixel shader 72 has one, which gives 71, 71, 72.
TEST_F(ProgramsTest, AGraphicsErgListsTheGroupsOfItsVertexThenPixelShader) {
    const ProgramInfo info = Program(draw, draw);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.programKey, 7u);
    EXPECT_EQ(info.pipelineHash, opened.manager->GetCallProgramRecord(draw).graphicsHash);
    EXPECT_EQ(info.flag, 0u);
    EXPECT_THAT(ShaderIds(info), ElementsAre(71u, 71u, 72u));
    const ShaderDescription& vertex = info.stages[0];
    EXPECT_TRUE(vertex.flag);
    EXPECT_EQ(vertex.stage, 1);
    EXPECT_EQ(vertex.sourceKind, 1);
    // The shader has a title, but the group of kind 1 is described without it; the group of kind 4
    // below carries it.
    EXPECT_EQ(vertex.title, "");
    ASSERT_EQ(vertex.sources.size(), 1u);
    EXPECT_EQ(vertex.sources[0].text, "source of 71");
    EXPECT_EQ(vertex.sources[0].label, "main.hlsl");
    EXPECT_FALSE(vertex.sources[0].overridden);
    EXPECT_THAT(vertex.pairs, ElementsAre(std::pair<std::string, std::string>("key", "value")));

    const ShaderDescription& titled = info.stages[1];
    EXPECT_EQ(titled.sourceKind, 4);
    EXPECT_EQ(titled.title, "vertex title");
    EXPECT_EQ(titled.sources.size(), 2u);
    // Once per source of the group.
    EXPECT_EQ(titled.pairs.size(), 2u);
    EXPECT_EQ(info.stages[2].stage, 8);
}

// Only the second source of the kind 4 group gets the new text. It keeps its label, and the first
// source and the other group stay as captured.
TEST_F(ProgramsTest, OverridesReplaceExactlyTheirSource) {
    opened.manager->SetProgramOverride({1, 4}, {{2, draw, draw}}, "replaced", 1);
    const ProgramInfo info = Program(draw, draw);
    ASSERT_EQ(info.stages.size(), 3u);
    const auto& sources = info.stages[1].sources;
    EXPECT_EQ(sources[0].text, "first");
    EXPECT_FALSE(sources[0].overridden);
    EXPECT_EQ(sources[1].text, "replaced");
    EXPECT_EQ(sources[1].label, "b");
    EXPECT_TRUE(sources[1].overridden);
    EXPECT_EQ(info.stages[0].sources[0].text, "source of 71");
}

TEST_F(ProgramsTest, TheSearchGoesDownToTheLastErgWithShaders) {
    // The clear is not examined, the call ends no erg: both lead to the draw.
    EXPECT_EQ(Program(draw, clear).programKey, 7u);
    EXPECT_EQ(Program(draw, call).programKey, 7u);
    EXPECT_TRUE(Program(draw, call).valid);
    // The range starts at 2, so the search stops before it reaches the draw at 1.
    ExpectNotFound(Program(clear, call));
}

TEST_F(ProgramsTest, AComputeErgUsesTheComputeBranchOnly) {
    const ProgramInfo info = Program(dispatch, dispatch);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.programKey, 9u);
    EXPECT_THAT(ShaderIds(info), ElementsAre(93u));
    EXPECT_EQ(info.stages[0].stage, 10);
}

// The three ranges lie past the last call, cover a call that ends no erg, and run backwards from 5
// to 1. Each is an ordinary miss and raises no alert.
TEST_F(ProgramsTest, RangesThatCannotHoldAProgramAreNotFound) {
    Alerts alerts;
    ExpectNotFound(opened.manager->GetProgramForRange({2, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    ExpectNotFound(Program(0, 0));
    ExpectNotFound(Program(other, draw));
    EXPECT_THAT(alerts.Messages(), IsEmpty());
}

// The four ranges find programs 7, 3, 7 and nothing. The repeat is merged, the miss is dropped,
// and the rest is sorted by key, giving 3 and 7.
TEST_F(ProgramsTest, ThePluralQueryListsEachProgramOnceInKeyOrder) {
    EXPECT_THAT(opened.manager->GetProgramsForRanges({}), IsEmpty());
    const std::vector<ProgramDescription> programs = opened.manager->GetProgramsForRanges(
        {{2, draw, draw}, {2, other, other}, {2, draw, clear}, {2, clear, call}});
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].programKey, 3u);
    EXPECT_EQ(programs[1].programKey, 7u);
}

// For kind 3 the state object comes first, so the key is 40 and not that of pipeline 7 on the same
// list. Without a state object the graphics pipeline is used, here 8.
TEST(Programs, StateObjectWorkUsesItsLibraryAndFallsBackToTheGraphicsPipeline) {
    Frame frame;
    frame.Call();
    auto stateObject = std::make_shared<brevane::standin::StateObjectObject>();
    stateObject->id = 40;
    stateObject->library = std::make_shared<ShaderObject>();
    stateObject->library->id = 401;
    stateObject->library->stage = ShaderStage::Library;
    stateObject->library->sourceGroups.push_back({1, {{"library source", "lib.hlsl", false}}});
    auto withStateObject = frame.List(frame.Pipeline(7));
    withStateObject->stateObject = stateObject;
    const std::uint32_t library = frame.Erg(3, withStateObject);
    const std::uint32_t fallback = frame.Erg(3, frame.List(frame.Pipeline(8)));
    const std::uint32_t unexamined = frame.Erg(4, frame.List(frame.Pipeline(9)));
    const Opened opened = Open(frame.builder.Build());

    const ProgramInfo fromLibrary = opened.manager->GetProgramForRange({2, library, library});
    EXPECT_EQ(fromLibrary.programKey, 40u);
    EXPECT_THAT(ShaderIds(fromLibrary), ElementsAre(401u));
    EXPECT_EQ(fromLibrary.stages[0].stage, 11);
    EXPECT_EQ(opened.manager->GetCallProgramRecord(library).shaderIds[11], 401u);
    EXPECT_EQ(opened.manager->GetProgramForRange({2, fallback, fallback}).programKey, 8u);
    // Kind 4 is never examined; the search goes on below it.
    EXPECT_EQ(opened.manager->GetProgramForRange({2, fallback, unexamined}).programKey, 8u);
}

// The search counts down and must examine index 0 as well, then stop there without wrapping round.
TEST(Programs, ADrawAtIndex0IsFoundThroughARangeEndingThere) {
    Frame frame;
    const std::uint32_t draw = frame.Draw(frame.List(frame.Pipeline(7)));
    frame.Call();
    ASSERT_EQ(draw, 0u);
    const Opened opened = Open(frame.builder.Build());
    const ProgramInfo info = opened.manager->GetProgramForRange({2, 0, 0});
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.programKey, 7u);
    EXPECT_EQ(info.stages.size(), opened.manager->GetProgramForRange({2, 0, 1}).stages.size());
}

TEST(Programs, AnErgWithoutACommandListIsReported) {
    struct Case {
        std::uint32_t kind;
        CVariant self;
        const char* alert;
    };
    const Case cases[] = {
        {1, CVariant(std::shared_ptr<ostrum::D3D12GraphicsCommandList>()), "command_list: "},
        // Kind 5 is searched but never captured, so initialisation reads no self object.
        {5, CVariant(std::int32_t{3}), "self_object.CompareType<std::shared_ptr<D3D12GraphicsCommandList>>(): "},
        {5, CVariant(), "self_object.CompareType<std::shared_ptr<D3D12GraphicsCommandList>>(): "},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.alert);
        Frame frame;
        frame.Call();
        auto erg = frame.builder.Erg(entry.kind, nullptr, "DrawInstanced");
        frame.SetSelfObject(*erg, entry.self);
        const auto end = static_cast<std::uint32_t>(erg->end);
        // The capture is opened before Alerts exists, because kind 1 already raises an alert
        // during initialization. Only the one from the query may be counted.
        Opened opened = Open(frame.builder.Build());
        Alerts alerts;
        ExpectNotFound(opened.manager->GetProgramForRange({2, end, end}));
        EXPECT_THAT(alerts.Messages(), ElementsAre(entry.alert));
        EXPECT_THAT(alerts.Functions(), ElementsAre("ostrum::qel::StateManager::GetProgramForRange"));
    }
}

TEST(Programs, TheFrameFileIsHeldForTheWholeSearch) {
    Frame frame;
    frame.Call();
    const std::uint32_t end = frame.Draw(frame.List(frame.Pipeline(7)));
    Opened opened = Open(frame.builder.Build());
    EXPECT_TRUE(opened.manager->GetProgramForRange({2, end, end}).valid);
    const std::shared_ptr<StateManager> manager = opened.manager;
    // Dropping this owner ends the frame file, as the manager does not keep it alive between
    // calls. The same query that just succeeded then reports nothing found.
    opened.frameFile.reset();
    ExpectNotFound(manager->GetProgramForRange({2, end, end}));
}

}  // namespace
}  // namespace StateManagerTest
