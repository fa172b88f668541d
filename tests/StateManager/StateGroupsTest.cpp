/*
 * Checks how the state manager groups the editable layers of a captured frame, merges them for a
 * selection and resets them. The fixture builds one small frame and opens it; the tests then
 * select ranges of API indices, edit trees through the manager or through a group's own layer, and
 * look at both sides. State trees are merged over the whole selection, while resource trees are
 * merged per program key. Program overrides live in the frame file and not in the layers, so the
 * reset tests look at them separately.
 */
#include "tests/StateManager/CaptureFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace StateManagerTest {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::Eq;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tests write this attribute through one tree and read it back through another; with no edit in
// place it reads 0.
constexpr const char* kDepthBias = "State/Rasterizer/Depth Bias";

CVariant Int(std::int32_t value) { return CVariant(value); }

// Two draws of pipeline 7, a call, a draw of pipeline 8 and a clear.
class StateGroupsTest : public ::testing::Test {
protected:
    // The recording order fixes the API indices, and tests rely on it when they span a range from
    // first to third. The frame must be complete before Build, since Open works on the built
    // capture. The clear is recorded with pipeline 7 as well, so a missing layer for it cannot be
    // put down to a missing pipeline.
    StateGroupsTest() {
        auto seven = frame.Pipeline(7);
        first = frame.Draw(frame.List(seven));
        second = frame.Draw(frame.List(seven));
        call = frame.Call();
        third = frame.Draw(frame.List(frame.Pipeline(8)));
        clear = frame.Erg(0, frame.List(seven));
        opened = Open(frame.builder.Build());
    }

    StateManager& manager() { return *opened.manager; }
    // A range of type 2 with equal begin and end selects a single erg: Erg(5) gives {2, 5, 5}.
    static ApiRange Erg(std::uint32_t end) { return {2, end, end}; }

    // Members are destroyed in reverse order, so opened goes away before the frame it was built
    // from.
    Frame frame;
    std::uint32_t first = 0, second = 0, call = 0, third = 0, clear = 0;
    Opened opened;
};

// The selection is not empty, but neither a plain call nor a clear has a layer to offer, so the
// answer is a null tree and an empty map.
TEST_F(StateGroupsTest, NoSelectedLayerGivesNoCurrentTrees) {
    manager().SetCurrentStateTreeFromRanges({{1, call, call}, {2, clear, clear}});
    EXPECT_FALSE(manager().GetCurrentStateTree());
    EXPECT_TRUE(manager().GetCurrentResourceTrees().empty());
}

// With one layer there is nothing to merge: the manager hands out the erg's own trees, which
// pointer equality shows.
TEST_F(StateGroupsTest, OneErgSelectsItsOwnLayer) {
    manager().SetCurrentStateTreeFromRanges({Erg(first)});
    EXPECT_EQ(manager().GetCurrentStateTree(), opened.Group(first).state);
    ASSERT_EQ(manager().GetCurrentResourceTrees().size(), 1u);
    EXPECT_EQ(manager().GetCurrentResourceTrees().at(7), opened.Group(first).resources);
}

// The type 1 range runs over the call between the draws, which adds no layer. With three layers
// selected the manager gives out a separate merged tree, and an edit made there has to arrive in
// the layer of each draw.
TEST_F(StateGroupsTest, AnEditOfTheMergedStateReachesEverySelectedErg) {
    manager().SetCurrentStateTreeFromRanges({{1, first, third}});
    const auto current = manager().GetCurrentStateTree();
    ASSERT_TRUE(current);
    for (std::uint32_t erg : {first, second, third}) EXPECT_NE(current, opened.Group(erg).state);
    ASSERT_TRUE(opened.Set(current, kDepthBias, Int(4)));
    for (std::uint32_t erg : {first, second, third})
        EXPECT_EQ(opened.Value(opened.Group(erg).state, kDepthBias), Int(4)) << erg;

    // Resources are grouped by program key. Key 7 has the layers of two draws and gets a merged
    // tree, while key 8 has one and returns that layer itself.
    const auto& resources = manager().GetCurrentResourceTrees();
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_NE(resources.at(7), opened.Group(first).resources);
    EXPECT_EQ(resources.at(8), opened.Group(third).resources);
}

// Layers are appended range by range without removing duplicates. The first range gives a and b,
// the second gives b again, so key 7 ends up with three resource layers.
TEST_F(StateGroupsTest, AnOverlappingSelectionListsSharedLayersTwice) {
    std::vector<std::shared_ptr<Tolk::IStateTree>> states;
    std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Tolk::IStateTree>>> resources;
    manager().CollectStateTrees({{1, first, second}, Erg(second)}, &states, &resources);
    const std::shared_ptr<Tolk::IStateTree> a = opened.Group(first).state, b = opened.Group(second).state;
    EXPECT_THAT(states, ElementsAre(a, b, b));
    EXPECT_EQ(resources.at(7).size(), 3u);
}

// An inclusive end at the largest 32-bit value would make a plain counter wrap to 0 and never
// finish, so the walk has to be bounded by the number of calls. The second range begins past the
// last call and adds nothing.
TEST_F(StateGroupsTest, AnEndOf0xFFFFFFFFStopsAfterTheLastCall) {
    std::vector<std::shared_ptr<Tolk::IStateTree>> states;
    std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Tolk::IStateTree>>> resources;
    manager().CollectStateTrees({{1, third, 0xFFFFFFFFu}, {1, 0xFFFFFFFFu, 0xFFFFFFFFu}}, &states, &resources);
    EXPECT_THAT(states, ElementsAre(std::shared_ptr<Tolk::IStateTree>(opened.Group(third).state)));
}

TEST_F(StateGroupsTest, ResetStateTreesDropsStateAndArgumentEditsButKeepsResources) {
    manager().SetCurrentStateTreeFromRanges({Erg(first), Erg(second)});
    const auto merged = manager().GetCurrentStateTree();
    // Nothing edited: nothing re-merged.
    EXPECT_TRUE(manager().ResetStateTrees());
    EXPECT_EQ(manager().GetCurrentStateTree(), merged);
    // The edit through the merged tree reaches both state layers. The resource edit below is made
    // directly in the first draw's layer, to show that this reset leaves it alone.
    ASSERT_TRUE(opened.Set(merged, kDepthBias, Int(3)));
    const auto& resources = opened.Group(first).resources;
    Tolk::IVariantTreeNavigator* view = resources->GetModifiedTree();
    ASSERT_TRUE(view->SetAttributeValue(view->GetAttributeByName(opened.ResourceNode("Programs"), "index"),
                                        CVariant(std::uint64_t{99})));

    EXPECT_TRUE(manager().ResetStateTrees());
    EXPECT_FALSE(opened.Group(first).state->IsNodeModified(nullptr));
    EXPECT_FALSE(opened.Group(second).state->IsNodeModified(nullptr));
    EXPECT_TRUE(resources->IsNodeModified(nullptr));
    // The local merged still owns the old tree, so its address cannot be reused and a different
    // pointer proves a new merge. The new tree reads 0 where the edit had put 3.
    EXPECT_NE(manager().GetCurrentStateTree(), merged);
    EXPECT_EQ(opened.Value(manager().GetCurrentStateTree(), kDepthBias), Int(0));
}

// Ranges are handled in order and the first one that is not an erg ends the call with false.
// Earlier ranges are already reset by then, so the first draw loses its edit and the third keeps
// it.
TEST_F(StateGroupsTest, ResetResourcesStopsAtANonErgRangeAndSkipsRangesPastTheCalls) {
    for (std::uint32_t erg : {first, third}) {
        Tolk::IVariantTreeNavigator* view = opened.Group(erg).resources->GetModifiedTree();
        ASSERT_TRUE(view->SetAttributeValue(view->GetAttributeByName(opened.ResourceNode("Programs"), "index"),
                                            CVariant(std::uint64_t{99})));
    }
    manager().SetProgramOverride({1, 1}, {Erg(first)}, "edited", 0);
    Alerts alerts;
    EXPECT_FALSE(manager().ResetResources({Erg(first), {1, call, call}, Erg(third)}));
    EXPECT_THAT(alerts.Messages(), ElementsAre("range.type == RangeType::Erg: "));
    EXPECT_FALSE(opened.Group(first).resources->IsNodeModified(nullptr));
    EXPECT_TRUE(opened.Group(third).resources->IsNodeModified(nullptr));
    // The overrides stay: the frame file was not asked.
    EXPECT_EQ(opened.frameFile->GetProgramOverride(first, 1, 1, 0), "edited");

    // An index past the calls raises an alert but is only skipped: the third draw is still reset
    // and the result stays true.
    EXPECT_TRUE(manager().ResetResources({Erg(third), Erg(1000)}));
    EXPECT_THAT(alerts.Messages(), Contains("(size_t)range.end_api_index < m_stateGroups.size(): "));
    EXPECT_THAT(alerts.Functions(), Each(Eq("ostrum::qel::StateManager::ResetResourceTrees")));
    EXPECT_FALSE(opened.Group(third).resources->IsNodeModified(nullptr));
}

// The edit goes in through the merged tree for key 7 and shows up in the second draw's layer.
// Resetting must clear both layers, replace the merged tree and, unlike the failed reset above,
// also clear the frame file's override.
TEST_F(StateGroupsTest, ResetRemergesTheCurrentResourceTreesOfResetPrograms) {
    manager().SetCurrentStateTreeFromRanges({Erg(first), Erg(second)});
    const auto before = manager().GetCurrentResourceTrees().at(7);
    Tolk::IVariantTreeNavigator* view = before->GetModifiedTree();
    ASSERT_TRUE(view->SetAttributeValue(view->GetAttributeByName(opened.ResourceNode("Programs"), "index"),
                                        CVariant(std::uint64_t{99})));
    EXPECT_TRUE(opened.Group(second).resources->IsNodeModified(nullptr));
    manager().SetProgramOverride({1, 1}, {Erg(first)}, "edited", 0);

    EXPECT_TRUE(manager().ResetAllResources());
    EXPECT_FALSE(opened.Group(first).resources->IsNodeModified(nullptr));
    EXPECT_FALSE(opened.Group(second).resources->IsNodeModified(nullptr));
    EXPECT_NE(manager().GetCurrentResourceTrees().at(7), before);
    EXPECT_EQ(opened.frameFile->GetProgramOverride(first, 1, 1, 0), "");
}

// No layer is modified here, so a reset that returned early on unmodified layers would leave the
// override behind.
TEST_F(StateGroupsTest, ResetResourcesDropsOverridesEvenWithoutLayerEdits) {
    manager().SetProgramOverride({8, 1}, {Erg(third)}, "edited", 0);
    EXPECT_TRUE(manager().ResetResources({Erg(third)}));
    EXPECT_EQ(opened.frameFile->GetProgramOverride(third, 8, 1, 0), "");
}

// The index belongs to a call and not to an erg. The frame file's std::out_of_range must pass
// through the manager uncaught.
TEST_F(StateGroupsTest, AnOverrideTheFrameFileRefusesLeavesTheManagerWithItsException) {
    EXPECT_THROW(manager().SetProgramOverride({1, 1}, {Erg(call)}, "edited", 0), std::out_of_range);
}

TEST_F(StateGroupsTest, ArgumentEditsStayInTheirCallsLayer) {
    const auto arguments = manager().GetArgumentsTree(call);
    ASSERT_TRUE(arguments);
    EXPECT_FALSE(arguments->IsNodeModified(nullptr));
    EXPECT_FALSE(manager().GetArgumentsTree(1000));
}

// The middle value of the range is the key: {2, 5, 9} and {6, 5, 12} share the block for 5, while
// {2, 6, 9} gets another. The block keeps the range it was first asked for, so the later lookup
// does not overwrite it.
TEST_F(StateGroupsTest, ErgStateBlocksAreKeyedByTheirFirstApiIndex) {
    np::IStateBlock* block = manager().GetErgState({2, 5, 9});
    EXPECT_EQ(manager().GetErgState({6, 5, 12}), block);
    EXPECT_EQ(static_cast<ostrum::qel::StateBlock*>(block)->range, (ApiRange{2, 5, 9}));
    EXPECT_EQ(static_cast<ostrum::qel::StateBlock*>(block)->owner, &manager());
    EXPECT_NE(manager().GetErgState({2, 6, 9}), block);
    EXPECT_EQ(block->Unsupported0(), error::Fail);
    EXPECT_EQ(block->Unsupported3(), error::Fail);
    EXPECT_EQ(block->ReturnsNull4(), nullptr);
    EXPECT_EQ(block->ReturnsNull5(), nullptr);
}

TEST_F(StateGroupsTest, TheHostsUnusedSlotsAnswerAsFixed) {
    EXPECT_FALSE(manager().ReturnsFalse());
    EXPECT_EQ(manager().ReturnsNull(), nullptr);
    EXPECT_TRUE(manager().GetEmptyRecordList().empty());
    // The list is returned by reference, and repeated calls must yield the same object rather than
    // a fresh one.
    EXPECT_EQ(&manager().GetEmptyRecordList(), &manager().GetEmptyRecordList());
    EXPECT_EQ(manager().GetFrameFile(), opened.frameFile.get());
    EXPECT_EQ(static_cast<const StateManager&>(manager()).GetFrameFile(), opened.frameFile.get());
    EXPECT_EQ(&manager().GetApiCalls(2), &opened.frameFile->GetApiCalls(2));
    EXPECT_NE(manager().GetDefaultStateTree(), nullptr);
}

// The manager does not keep the frame file alive. Once the fixture drops its pointer, calls must
// still return: resets answer false, the override is ignored, and the queries give empty values.
TEST_F(StateGroupsTest, WithoutTheFrameFileResetsAnswerFalseAndOverridesDoNothing) {
    opened.frameFile.reset();
    manager().SetProgramOverride({1, 1}, {Erg(first)}, "edited", 0);
    EXPECT_FALSE(manager().ResetResources({Erg(first)}));
    EXPECT_FALSE(manager().ResetAllResources());
    EXPECT_EQ(manager().GetApiInfo(), ApiInfo{});
    EXPECT_THAT(manager().GetApiCalls(2), IsEmpty());
}

}  // namespace
}  // namespace StateManagerTest
