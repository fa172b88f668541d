/*
 * Tests StateTree, a layer that keeps edits over a base tree or over another StateTree without
 * changing what lies below. Edits enter through GetModifiedTree, which shows the lower values
 * overlaid with the edits. They are stored in a DiffTree, whose records cover the edited nodes and
 * their ancestors up to the root, and are reported to the listener. Later tests stack layers, copy
 * them, take snapshots that share data until one changes, and merge them. CheckInvariant gives an
 * empty text as long as the records of a diff are consistent.
 */
#include "tests/StateTree/StateTreeTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace StateTreeTest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// root(rootAttr)
//   states S (_is-visible true)
//     group G (a, b)
//       state X (value)
//     group H (_is-visible false, c)
//       state Y (value)
//   states T
//     state Z (value)
class StateTreeTest : public ::testing::Test {
protected:
    StateTreeTest() {
        rootAttr = bottom.AddAttribute(nullptr, "rootAttr", Int(1));
        s = AddNode(bottom, nullptr, "states", "S");
        sVisible = bottom.AddAttribute(s, "_is-visible", Bool(true));
        g = AddNode(bottom, s, "group", "G");
        a = bottom.AddAttribute(g, "a", Int(1));
        b = bottom.AddAttribute(g, "b", Int(2));
        x = AddNode(bottom, g, "state", "X");
        xValue = bottom.AddAttribute(x, "value", Int(10));
        h = AddNode(bottom, s, "group", "H");
        hVisible = bottom.AddAttribute(h, "_is-visible", Bool(false));
        c = bottom.AddAttribute(h, "c", Int(3));
        y = AddNode(bottom, h, "state", "Y");
        yValue = bottom.AddAttribute(y, "value", Int(20));
        t = AddNode(bottom, nullptr, "states", "T");
        z = AddNode(bottom, t, "state", "Z");
        zValue = bottom.AddAttribute(z, "value", Int(30));
        tree.SetListener(&listener);
    }

    // True means the tree now shows the value, even if nothing had to be recorded. Hidden and null
    // attributes give false.
    bool Set(IAttr* attribute, const CVariant& value) {
        return tree.GetModifiedTree()->SetAttributeValue(attribute, value);
    }
    const CVariant& Read(IAttr* attribute) { return tree.GetModifiedTree()->GetAttributeValue(attribute); }
    void ExpectSound() { EXPECT_EQ(CheckInvariant(tree.GetDiffTree()), ""); }

    CVariantTree bottom;
    INode *s, *g, *x, *h, *y, *t, *z;
    IAttr *rootAttr, *sVisible, *a, *b, *xValue, *hVisible, *c, *yValue, *zValue;
    StateTree tree{&bottom};
    RecordingListener listener;
};

TEST_F(StateTreeTest, AnEditIsKeptInTheLayerAndMarksThePathToTheRoot) {
    ASSERT_TRUE(Set(xValue, Int(11)));

    EXPECT_EQ(Read(xValue), Int(11));
    EXPECT_EQ(bottom.GetAttributeValue(xValue), Int(10));
    EXPECT_TRUE(tree.IsAttributeModified(xValue));
    // Null stands for the root. The cast gives the braced list a single element type, without
    // which the loop could not deduce one.
    for (INode* node : {x, g, s, static_cast<INode*>(nullptr)}) EXPECT_TRUE(tree.IsNodeModified(node));
    for (INode* node : {h, y, t, z}) EXPECT_FALSE(tree.IsNodeModified(node));
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].kind, "changed");
    EXPECT_EQ(listener.events[0].handle, xValue);
    EXPECT_EQ(listener.events[0].value, Int(11));
    ExpectSound();
}

TEST_F(StateTreeTest, TheDiffViewShowsOnlyTheEditedPath) {
    Set(xValue, Int(11));
    Set(zValue, Int(31));
    DiffTree& diff = tree.GetDiffTree();

    // The diff view links only nodes that have records, so G has no sibling here although H
    // follows it in the base.
    EXPECT_EQ(diff.GetFirstChild(nullptr), s);
    EXPECT_EQ(diff.GetNext(s), t);
    EXPECT_EQ(diff.GetNext(t), nullptr);
    EXPECT_EQ(diff.GetFirstChild(s), g);
    EXPECT_EQ(diff.GetNext(g), nullptr);
    EXPECT_EQ(diff.GetFirstChild(g), x);
    // G is in the view because of its child X, while its own attributes are unedited and so left
    // out.
    EXPECT_EQ(diff.GetFirstAttribute(g), nullptr);
    EXPECT_EQ(diff.GetFirstAttribute(x), xValue);
    EXPECT_EQ(diff.GetNext(xValue), nullptr);
    EXPECT_EQ(diff.GetFirstAttribute(h), nullptr);
    EXPECT_EQ(diff.GetAttributeValue(xValue), Int(11));
    // Reading by handle falls through to the base value for an unedited attribute. Finding the
    // same attribute by name, below, gives null.
    EXPECT_EQ(diff.GetAttributeValue(a), Int(1));
    EXPECT_EQ(diff.GetAttributeByName(x, "value"), xValue);
    EXPECT_EQ(diff.GetAttributeByName(g, "a"), nullptr);
    EXPECT_EQ(diff.GetName(x), bottom.GetName(x));
}

TEST_F(StateTreeTest, TheDiffViewRefusesEdits) {
    try {
        tree.GetDiffTree().SetAttributeValue(a, Int(5));
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Changing attributes is not supported, use IStateTree to do that!");
    }
}

TEST_F(StateTreeTest, SettingAnUneditedAttributeToItsBaseValueRecordsNothing) {
    // The value equals what the base shows, so the call succeeds without a record or an event.
    EXPECT_TRUE(Set(a, Int(1)));
    EXPECT_FALSE(tree.IsNodeModified(nullptr));
    EXPECT_THAT(listener.events, IsEmpty());
}

TEST_F(StateTreeTest, SettingAnEditBackToTheBaseValueDropsEveryEmptyRecord) {
    Set(xValue, Int(11));
    Set(a, Int(5));
    listener.events.clear();

    // X loses its only edit and its record goes. G stays because a is still edited; setting a back
    // to 1 then removes G, S and the root as well.
    EXPECT_TRUE(Set(xValue, Int(10)));
    EXPECT_FALSE(tree.IsAttributeModified(xValue));
    EXPECT_FALSE(tree.IsNodeModified(x));
    EXPECT_TRUE(tree.IsNodeModified(g));
    ExpectSound();
    EXPECT_TRUE(Set(a, Int(1)));
    EXPECT_FALSE(tree.IsNodeModified(nullptr));
    ASSERT_EQ(listener.events.size(), 2u);
    // Returning to the base value is reported as a change that carries that value, not as a reset.
    EXPECT_EQ(listener.events[0].kind, "changed");
    EXPECT_EQ(listener.events[0].value, Int(10));
    EXPECT_EQ(listener.events[1].value, Int(1));
}

TEST_F(StateTreeTest, ReplacingAnEditNotifiesOnlyWhenTheValueChanges) {
    Set(xValue, Int(11));
    // Writing the same value succeeds silently, so the two events counted below belong to 11 and
    // 12.
    EXPECT_TRUE(Set(xValue, Int(11)));
    EXPECT_TRUE(Set(xValue, Int(12)));
    EXPECT_EQ(Read(xValue), Int(12));
    EXPECT_EQ(listener.events.size(), 2u);
    ExpectSound();
}

TEST_F(StateTreeTest, AValueOfAnotherTypeIsAnEdit) {
    // Unsigned 10 is not equal to the base value, the int 10, because the types differ.
    EXPECT_TRUE(Set(xValue, CVariant(10u)));
    EXPECT_TRUE(tree.IsAttributeModified(xValue));
}

TEST_F(StateTreeTest, AHiddenSubtreeRefusesEditsUntilItsFlagIsSet) {
    // c sits on the node that carries the false flag and Y lies below it, so the flag covers its
    // own node and the subtree.
    EXPECT_FALSE(Set(c, Int(4)));
    EXPECT_FALSE(Set(yValue, Int(21)));
    EXPECT_FALSE(tree.IsNodeModified(nullptr));
    EXPECT_THAT(listener.events, IsEmpty());

    // The flag itself can be edited while its node is hidden; otherwise a hidden subtree could
    // never be shown again through the layer.
    EXPECT_TRUE(Set(hVisible, Bool(true)));
    EXPECT_TRUE(Set(yValue, Int(21)));
    EXPECT_EQ(Read(yValue), Int(21));

    EXPECT_TRUE(Set(sVisible, Bool(false)));
    EXPECT_FALSE(Set(xValue, Int(12)));
    // H's own flag is true by now, but the false flag on S above it is enough to refuse the edit.
    // T is outside S and still takes edits.
    EXPECT_FALSE(Set(yValue, Int(22)));
    EXPECT_TRUE(Set(zValue, Int(31)));
    ExpectSound();
}

TEST_F(StateTreeTest, AVisibilityFlagThatIsNoBoolThrowsOnTheEditBelowIt) {
    // The wrong type goes in unchecked. It is met when an edit below S looks at the flag, and that
    // edit throws before anything is recorded.
    Set(sVisible, Int(1));
    EXPECT_THROW(Set(xValue, Int(12)), std::runtime_error);
    EXPECT_FALSE(tree.IsAttributeModified(xValue));
}

TEST_F(StateTreeTest, ANullAttributeIsRefused) {
    AlertCapture alerts;
    EXPECT_FALSE(Set(nullptr, Int(1)));
    EXPECT_FALSE(tree.IsNodeModified(nullptr));
    // The alert text is the failed condition, a colon and a detail, which is empty here.
    EXPECT_THAT(alerts.Messages(), ElementsAre("attribute: "));
}

TEST_F(StateTreeTest, AnEditOfARootAttributeCountsInTheRootRecord) {
    Set(rootAttr, Int(2));
    EXPECT_TRUE(tree.IsNodeModified(nullptr));
    // No child node is edited, yet the count is 1: edited attributes count here along with child
    // nodes.
    EXPECT_EQ(tree.GetDiffTree().GetRecords().at(nullptr).modified_children, 1u);
    ExpectSound();
    tree.ResetAttribute(rootAttr);
    EXPECT_FALSE(tree.IsNodeModified(nullptr));
}

TEST_F(StateTreeTest, ResetAttributeNotifiesOnlyForAnEdit) {
    // Without an edit there is nothing to drop, so the listener hears nothing.
    tree.ResetAttribute(a);
    EXPECT_THAT(listener.events, IsEmpty());
    Set(a, Int(7));
    Set(b, Int(8));
    listener.events.clear();

    tree.ResetAttribute(a);
    EXPECT_EQ(Read(a), Int(1));
    // G keeps its record because the edit of b is still in it.
    EXPECT_TRUE(tree.IsNodeModified(g));
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].kind, "attribute reset");
    EXPECT_EQ(listener.events[0].handle, a);
    ExpectSound();
}

TEST_F(StateTreeTest, ResetNodeDropsTheSubtreeAndPrunesEmptyAncestors) {
    Set(a, Int(7));
    Set(xValue, Int(11));
    Set(zValue, Int(31));
    listener.events.clear();

    // The records of G and X go. S then has nothing left and is pruned, while the root stays
    // because T still leads to the edit of Z. The listener gets one event for the whole subtree,
    // not one per dropped edit.
    tree.ResetNode(g);
    EXPECT_FALSE(tree.IsNodeModified(g));
    EXPECT_FALSE(tree.IsNodeModified(x));
    EXPECT_FALSE(tree.IsNodeModified(s));
    EXPECT_TRUE(tree.IsNodeModified(z));
    EXPECT_EQ(Read(xValue), Int(10));
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].kind, "node reset");
    EXPECT_EQ(listener.events[0].handle, g);
    ExpectSound();
}

TEST_F(StateTreeTest, ResetNodeWithoutEditsDoesNothing) {
    Set(zValue, Int(31));
    listener.events.clear();
    // G has no record although S beside T is part of the base, so the reset neither notifies nor
    // touches other edits.
    tree.ResetNode(g);
    EXPECT_THAT(listener.events, IsEmpty());
    EXPECT_TRUE(tree.IsNodeModified(z));
}

TEST_F(StateTreeTest, ResetOfTheRootDropsEverything) {
    Set(a, Int(7));
    Set(zValue, Int(31));
    Set(rootAttr, Int(3));
    listener.events.clear();

    // Null resets the root, which includes the edit of its own attribute, and again only one event
    // is sent.
    tree.ResetNode(nullptr);
    EXPECT_TRUE(tree.GetDiffTree().GetRecords().empty());
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].kind, "node reset");
    EXPECT_EQ(listener.events[0].handle, nullptr);
}

TEST_F(StateTreeTest, ARemovedListenerIsNotCalled) {
    tree.SetListener(nullptr);
    Set(a, Int(7));
    tree.ResetNode(nullptr);
    EXPECT_THAT(listener.events, IsEmpty());
}

TEST_F(StateTreeTest, ResettingALinkLeavesTheEditsOfItsTarget) {
    INode* types = AddNode(bottom, nullptr, "types", "Types");
    INode* type = AddNode(bottom, types, "type", "E");
    INode* item = AddNode(bottom, type, "item", "ONE");
    IAttr* itemValue = bottom.AddAttribute(item, "value", Int(1));
    INode* link = bottom.CreateLinkNode(IVariantTree::LastChild, z, type);
    ASSERT_EQ(tree.GetModifiedTree()->GetFirstChild(link), item);
    // The item is shown below the link, but its edit is recorded along its real parents: E, Types
    // and the root.
    Set(itemValue, Int(2));

    // Neither the link nor Z owns the item, so these resets leave its edit alone. Only the reset
    // of Types, which does own it, drops it.
    tree.ResetNode(link);
    tree.ResetNode(z);
    EXPECT_EQ(Read(itemValue), Int(2));
    ExpectSound();
    tree.ResetNode(types);
    EXPECT_FALSE(tree.IsNodeModified(nullptr));
}

TEST_F(StateTreeTest, ResettingALinkDropsTheEditsOfTheChildrenItOwns) {
    INode* link = bottom.CreateLinkNode(IVariantTree::LastChild, z, g);
    // A link can have children of its own beside those of its target. The edit of this one belongs
    // to the link, while the edit of a belongs to G.
    INode* own = AddNode(bottom, link, "state", "Own");
    IAttr* ownValue = bottom.AddAttribute(own, "value", Int(40));
    Set(ownValue, Int(41));
    Set(a, Int(5));

    tree.ResetNode(link);
    EXPECT_FALSE(tree.IsAttributeModified(ownValue));
    EXPECT_FALSE(tree.IsNodeModified(link));
    EXPECT_TRUE(tree.IsAttributeModified(a));
    ExpectSound();
}

TEST(DiffTreeTest, CleanupOfARecordWithoutCountAlertsAndErasesIt) {
    CVariantTree bottom;
    INode* node = AddNode(bottom, nullptr, "group", "G");
    DiffTree diff(&bottom);
    // GetRecord creates the record without an edit to count, a state that ordinary edits do not
    // leave behind. CleanupPath has to report it and still remove it.
    diff.GetRecord(node);
    AlertCapture alerts;

    // GetRecords gives a const map while CleanupPath needs an iterator it can erase through, hence
    // the casts.
    diff.CleanupPath(diff.GetRecords().size() ? const_cast<DiffTree::Records&>(diff.GetRecords()).find(node)
                                              : const_cast<DiffTree::Records&>(diff.GetRecords()).end());
    EXPECT_TRUE(diff.GetRecords().empty());
    ASSERT_EQ(alerts.Entries().size(), 1u);
    EXPECT_EQ(alerts.Entries()[0].message, "child_it == m_nodes.end() || child_it->second.modified_children: ");
    EXPECT_EQ(alerts.Entries()[0].function, "Tolk::StateTree::DiffTree::CleanupPath");
}

TEST_F(StateTreeTest, LayersReadThroughTheirParentsAndKeepTheirOwnEdits) {
    auto lower = std::make_shared<StateTree>(&bottom);
    auto middle = std::make_shared<StateTree>(lower);
    StateTree top(middle);

    EXPECT_EQ(top.GetRootTree(), &bottom);
    // Layers are chained through views: what one layer calls its original tree is the modified
    // tree of its parent.
    EXPECT_EQ(top.GetOriginalTree(), middle->GetModifiedTree());
    EXPECT_EQ(middle->GetOriginalTree(), lower->GetModifiedTree());
    EXPECT_EQ(top.GetParent(), middle);

    lower->GetModifiedTree()->SetAttributeValue(a, Int(5));
    // The value comes from lower through middle, which has no edit of its own. Seeing it leaves no
    // record in top.
    EXPECT_EQ(top.GetModifiedTree()->GetAttributeValue(a), Int(5));
    EXPECT_FALSE(top.IsNodeModified(nullptr));

    top.GetModifiedTree()->SetAttributeValue(a, Int(6));
    EXPECT_TRUE(top.IsAttributeModified(a));
    EXPECT_EQ(middle->GetModifiedTree()->GetAttributeValue(a), Int(5));
    // An edit equal to what the parent shows is no edit of this layer.
    top.GetModifiedTree()->SetAttributeValue(a, Int(5));
    EXPECT_FALSE(top.IsNodeModified(nullptr));

    // The parent's hidden subtree is hidden in the layer too.
    lower->GetModifiedTree()->SetAttributeValue(sVisible, Bool(false));
    EXPECT_FALSE(top.GetModifiedTree()->SetAttributeValue(b, Int(9)));
}

TEST_F(StateTreeTest, ALayerKeepsItsParentAlive) {
    std::weak_ptr<StateTree> watched;
    std::unique_ptr<StateTree> top;
    {
        auto parent = std::make_shared<StateTree>(&bottom);
        parent->GetModifiedTree()->SetAttributeValue(a, Int(5));
        watched = parent;
        top = std::make_unique<StateTree>(parent);
    }
    // The local pointer is gone by now, so the layer is the parent's only owner. Resetting the
    // layer must then free the parent.
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(top->GetModifiedTree()->GetAttributeValue(a), Int(5));
    top.reset();
    EXPECT_TRUE(watched.expired());
}

TEST_F(StateTreeTest, ALayerNeedsAParent) {
    // The typed empty pointer selects the constructor that takes a parent layer.
    EXPECT_THROW(StateTree(std::shared_ptr<StateTree>()), std::invalid_argument);
}

TEST_F(StateTreeTest, ACopyHasTheEditsButNoListenerAndEditsItsOwnDiff) {
    Set(a, Int(7));
    listener.events.clear();
    StateTree copy(tree);

    EXPECT_EQ(copy.GetListener(), nullptr);
    EXPECT_EQ(copy.GetModifiedTree()->GetAttributeValue(a), Int(7));
    EXPECT_EQ(copy.GetOriginalTree(), &bottom);

    ASSERT_TRUE(copy.GetModifiedTree()->SetAttributeValue(b, Int(8)));
    EXPECT_TRUE(copy.IsAttributeModified(b));
    EXPECT_FALSE(tree.IsAttributeModified(b));
    EXPECT_EQ(Read(b), Int(2));
    // The value 1 is the base value, so this drops the edit from the copy only; the source still
    // shows 7.
    copy.GetModifiedTree()->SetAttributeValue(a, Int(1));
    EXPECT_EQ(Read(a), Int(7));

    Set(zValue, Int(40));
    EXPECT_EQ(copy.GetModifiedTree()->GetAttributeValue(zValue), Int(30));
    EXPECT_EQ(CheckInvariant(copy.GetDiffTree()), "");
    // The events were cleared before copying, and the copy has no listener, so only the edit of
    // zValue is counted.
    EXPECT_EQ(listener.events.size(), 1u);
}

TEST_F(StateTreeTest, ACopySharesTheParent) {
    auto parent = std::make_shared<StateTree>(&bottom);
    StateTree layer(parent);
    StateTree copy(layer);
    EXPECT_EQ(copy.GetParent(), parent);
    EXPECT_EQ(copy.GetOriginalTree(), parent->GetModifiedTree());
}

// The diff view as lines "node/attribute=value", for comparing two diffs.
std::vector<std::string> Edits(const DiffTree& diff) {
    std::vector<std::string> lines;
    diff.ForEachEdit([&](INode* owner, IAttr* attribute, const CVariant& value) {
        lines.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(owner)) + "/" +
                        diff.GetAttributeName(attribute).GetText() + "=" +
                        (value.CompareType<int>() ? std::to_string(value.Get<int>()) : "?"));
    });
    return lines;
}

TEST_F(StateTreeTest, ASnapshotShowsTheEditsAndBecomesOrdinaryOnItsFirstChange) {
    ASSERT_TRUE(Set(xValue, Int(11)));
    ASSERT_TRUE(Set(zValue, Int(31)));
    ASSERT_TRUE(Set(rootAttr, Int(2)));
    // Without an earlier snapshot and without named changes, the snapshot is made from the tree
    // alone.
    const std::shared_ptr<StateTree> snapshot = tree.Snapshot(nullptr, nullptr);
    EXPECT_EQ(snapshot->GetOriginalTree(), tree.GetOriginalTree());
    EXPECT_EQ(snapshot->GetListener(), nullptr);
    EXPECT_EQ(Edits(snapshot->GetDiffTree()), Edits(tree.GetDiffTree()));
    for (INode* node : {static_cast<INode*>(nullptr), s, g, x, t, z, h})
        EXPECT_EQ(snapshot->IsNodeModified(node), tree.IsNodeModified(node));
    EXPECT_EQ(snapshot->GetModifiedTree()->GetAttributeValue(xValue), Int(11));
    EXPECT_EQ(snapshot->GetModifiedTree()->GetAttributeValue(a), Int(1));
    EXPECT_EQ(snapshot->GetDiffTree().GetFirstChild(s), g);
    EXPECT_EQ(snapshot->GetDiffTree().GetFirstAttribute(x), xValue);
    EXPECT_EQ(snapshot->GetDiffTree().GetNext(xValue), nullptr);

    // A copy shares the snapshot; the first change thaws only the changed tree.
    StateTree copy(*snapshot);
    // Y lies in the hidden H, so this edit is refused and leaves the copy as it was. The edit of b
    // in the next step is the first real change.
    ASSERT_TRUE(copy.GetModifiedTree()->SetAttributeValue(yValue, Int(1)) == false);
    ASSERT_TRUE(copy.GetModifiedTree()->SetAttributeValue(b, Int(5)));
    EXPECT_EQ(CheckInvariant(copy.GetDiffTree()), "");
    // G already has a record because of X, so the edit of b raises a count there but adds no
    // record.
    EXPECT_EQ(copy.GetDiffTree().GetRecords().size(), tree.GetDiffTree().GetRecords().size());
    EXPECT_FALSE(snapshot->IsAttributeModified(b));
    // Now the snapshot itself is changed. It must drop Z and keep xValue, whatever it shared with
    // the copy.
    snapshot->ResetNode(t);
    EXPECT_FALSE(snapshot->IsNodeModified(z));
    EXPECT_TRUE(snapshot->IsAttributeModified(xValue));
    EXPECT_EQ(CheckInvariant(snapshot->GetDiffTree()), "");
    snapshot->ResetNode(nullptr);
    EXPECT_FALSE(snapshot->IsNodeModified(nullptr));
}

TEST_F(StateTreeTest, SnapshotsOfSimilarTreesShowTheirOwnEdits) {
    std::shared_ptr<StateTree> previous;
    std::vector<std::shared_ptr<StateTree>> snapshots;
    std::vector<std::vector<std::string>> expected;
    // Each step changes the tree a little; with the changes named, the
    // snapshot shares the rest with the one before.
    const struct {
        IAttr* attribute;
        CVariant value;
    } steps[] = {{xValue, Int(11)}, {zValue, Int(31)}, {xValue, Int(12)}, {xValue, Int(10)},
                 {rootAttr, Int(5)}, {a, Int(7)}, {zValue, Int(30)}};
    for (const auto& step : steps) {
        ASSERT_TRUE(Set(step.attribute, step.value));
        const std::vector<IAttr*> changed{step.attribute};
        // The tree is captured twice over the same earlier snapshot, once with the change named
        // and once without, and both must show the same edits.
        for (const std::vector<IAttr*>* named : {&changed, static_cast<const std::vector<IAttr*>*>(nullptr)}) {
            snapshots.push_back(tree.Snapshot(previous.get(), named));
            expected.push_back(Edits(tree.GetDiffTree()));
        }
        previous = snapshots.back();
    }
    // The comparison waits until the steps are done, so a later step that leaked into an earlier
    // snapshot would show up.
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        EXPECT_EQ(Edits(snapshots[i]->GetDiffTree()), expected[i]) << i;
        EXPECT_EQ(CheckInvariant(snapshots[i]->GetDiffTree()), "") << i;
    }
}

// Over a tree of a few hundred edited nodes, so that snapshots span many
// chunks: each step sets, changes or drops edits, and every snapshot, taken
// over the one before with or without the changes named, keeps showing the
// edits of its own moment.
TEST(StateTreeSnapshots, ManyChunksShowTheirOwnMomentWhateverChangesAfter) {
    // The loops make 48 groups with 6 states each, that is 336 nodes, and two attributes per
    // state, that is 576 attributes.
    CVariantTree bottom;
    std::vector<INode*> nodes;
    std::vector<IAttr*> attributes;
    for (int g = 0; g < 48; ++g) {
        INode* group = AddNode(bottom, nullptr, "group", "g");
        nodes.push_back(group);
        for (int s = 0; s < 6; ++s) {
            INode* state = AddNode(bottom, group, "state", "s");
            nodes.push_back(state);
            attributes.push_back(bottom.AddAttribute(state, "value", Int(0)));
            attributes.push_back(bottom.AddAttribute(state, "other", Int(0)));
        }
    }
    StateTree tree(&bottom);
    // The fixed seed makes the sequence of edits the same on every run.
    std::mt19937 random(25);
    std::shared_ptr<StateTree> previous;
    std::vector<std::shared_ptr<StateTree>> snapshots;
    std::vector<std::vector<std::string>> expected;
    std::vector<std::vector<bool>> modified;
    for (int step = 0; step < 120; ++step) {
        // Early steps add many edits; later ones change a few, some back to the default.
        std::vector<IAttr*> changed;
        const int edits = step < 4 ? 150 : 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            IAttr* attribute = attributes[random() % attributes.size()];
            // Values run from 0 to 2 and the default is 0, so some of these calls drop an edit or
            // change nothing. The list of changes may therefore name an attribute twice or one
            // that kept its value.
            tree.GetModifiedTree()->SetAttributeValue(attribute, Int(static_cast<int>(random() % 3)));
            changed.push_back(attribute);
        }
        // Steps 2, 5, 8 and so on pass no list, so snapshots made both ways follow one another in
        // the same chain.
        const bool named = step % 3 != 2;
        snapshots.push_back(tree.Snapshot(previous.get(), named ? &changed : nullptr));
        previous = snapshots.back();
        expected.push_back(Edits(tree.GetDiffTree()));
        std::vector<bool>& shown = modified.emplace_back();
        for (INode* node : nodes) shown.push_back(tree.IsNodeModified(node));
    }
    // Checked only after the last step, against lists and flags recorded at the time of each
    // snapshot.
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        SCOPED_TRACE(i);
        const StateTree& snapshot = *snapshots[i];
        EXPECT_EQ(Edits(snapshot.GetDiffTree()), expected[i]);
        for (std::size_t n = 0; n < nodes.size(); ++n)
            ASSERT_EQ(snapshot.IsNodeModified(nodes[n]), modified[i][n]) << n;
        EXPECT_EQ(CheckInvariant(snapshot.GetDiffTree()), "");
    }
    // A snapshot thawed by a change keeps the counts sound.
    StateTree& last = *snapshots.back();
    last.ResetNode(nodes[0]);
    last.GetModifiedTree()->SetAttributeValue(attributes.back(), Int(7));
    EXPECT_EQ(CheckInvariant(last.GetDiffTree()), "");
    // The snapshot before the last was the one the last was built over, so it must keep its edits
    // when the last is changed.
    EXPECT_EQ(Edits(snapshots[snapshots.size() - 2]->GetDiffTree()), expected[expected.size() - 2]);
}

TEST_F(StateTreeTest, LayersAndMergesReadThroughSnapshots) {
    ASSERT_TRUE(Set(xValue, Int(11)));
    auto first = tree.Snapshot(nullptr, nullptr);
    ASSERT_TRUE(Set(zValue, Int(31)));
    const std::vector<IAttr*> changed{zValue};
    // Taken over first with zValue named, so second shows 11 for xValue and 31 for zValue.
    auto second = tree.Snapshot(first.get(), &changed);
    auto above = std::make_shared<StateTree>(first);
    auto other = std::make_shared<StateTree>(second);
    EXPECT_EQ(above->GetModifiedTree()->GetAttributeValue(xValue), Int(11));
    ASSERT_TRUE(above->GetModifiedTree()->SetAttributeValue(xValue, Int(13)));
    // The edit went into the layer above, and the snapshot beneath still shows 11.
    EXPECT_EQ(first->GetModifiedTree()->GetAttributeValue(xValue), Int(11));
    // The two layers show 13 and 11 for xValue, and 30 and 31 for zValue, so both read as
    // Undefined. Their parents first and second agree on 11 for xValue, which is what the merged
    // tree's parent shows.
    StateTree merged({above, other});
    EXPECT_EQ(merged.GetModifiedTree()->GetAttributeValue(xValue), Undefined());
    EXPECT_EQ(merged.GetModifiedTree()->GetAttributeValue(zValue), Undefined());
    EXPECT_EQ(merged.GetParent()->GetModifiedTree()->GetAttributeValue(xValue), Int(11));
    EXPECT_EQ(Edits(first->GetDiffTree()).size(), 1u);
}

// Visibility flags are found without searching, as GetAttributeByName finds
// them: the first of the node's own, and for views over a layer the first
// one a walk of the attributes meets.
TEST_F(StateTreeTest, VisibilityFlagsAreTheFirstOfTheirNode) {
    // G had no flag before, so this false one hides G and with it X.
    IAttr* second = bottom.AddAttribute(g, "_is-visible", Bool(false));
    EXPECT_TRUE(Set(xValue, Int(11)) == false);
    IAttr* first = bottom.AddAttribute(x, "_is-visible", Bool(true));
    bottom.AddAttribute(x, "_is-visible", Bool(false));
    // With G's flag gone, X is decided by its own two flags, and the true one comes first.
    bottom.RemoveAttribute(second);
    EXPECT_TRUE(Set(xValue, Int(11)));
    EXPECT_EQ(tree.GetDiffTree().FindVisibilityFlag(x), first);
    // The false flag is now the first on X, so the next edit is refused. The lookup must follow
    // changes made directly in the base.
    bottom.RemoveAttribute(first);
    EXPECT_FALSE(Set(xValue, Int(12)));
    EXPECT_EQ(tree.GetDiffTree().FindVisibilityFlag(x), bottom.GetAttributeByName(x, "_is-visible"));

    // A link shows its target's flag to walks, not to its own lookup.
    INode* link = bottom.CreateLinkNode(IVariantTree::LastChild, t, h);
    // The extra layer in between matters: tree lies directly on the base and finds no flag on the
    // link, while this view walks the attributes and meets the one of H.
    auto layer = std::make_shared<StateTree>(std::make_shared<StateTree>(&bottom));
    EXPECT_EQ(tree.GetDiffTree().FindVisibilityFlag(link), nullptr);
    EXPECT_EQ(layer->GetDiffTree().FindVisibilityFlag(link), hVisible);
}

}  // namespace
}  // namespace StateTreeTest
