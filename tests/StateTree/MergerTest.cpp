/*
 * Tests how Tolk::Merger joins several StateTree layers into one tree and passes edits and resets
 * of that tree back to the layers it came from. The fixture stacks three layers on one shared
 * parent, which itself lies over a small base tree. With more than one component, the merger is
 * the listener of its current merged tree, so GetListener shows whether forwarding is connected.
 * Forwarding ends when a later merge replaces that tree or the merger is destroyed.
 */
#include "Utils/VariantTree/Merger.h"
#include "tests/StateTree/StateTreeTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace StateTreeTest {
namespace {

using ::testing::HasSubstr;
using Tree = std::shared_ptr<StateTree>;

// root: group G (_is-visible, a, b)
class MergerTest : public ::testing::Test {
protected:
    MergerTest() {
        g = AddNode(bottom, nullptr, "group", "G");
        gVisible = bottom.AddAttribute(g, "_is-visible", Bool(true));
        a = bottom.AddAttribute(g, "a", Int(1));
        b = bottom.AddAttribute(g, "b", Int(2));
        for (int i = 0; i < 3; ++i) trees.push_back(std::make_shared<StateTree>(parent));
    }

    static const CVariant& Read(const Tree& tree, IAttr* attribute) {
        return tree->GetModifiedTree()->GetAttributeValue(attribute);
    }

    CVariantTree bottom;
    INode* g;
    IAttr *gVisible, *a, *b;
    // Declared after bottom, whose address it takes, so it is built later and destroyed earlier.
    // The constructor body can already stack the three layers on it.
    Tree parent = std::make_shared<StateTree>(&bottom);
    std::vector<Tree> trees;
    Tolk::Merger merger;
};

TEST_F(MergerTest, NoTreeGivesNothingAndOneTreeGivesItself) {
    EXPECT_EQ(merger.Merge({}), nullptr);
    const Tree merged = merger.Merge({trees[0]});
    EXPECT_EQ(merged, trees[0]);
    EXPECT_EQ(merged->GetListener(), nullptr);
}

TEST_F(MergerTest, AnEditOfTheMergedTreeReachesEveryComponentThatShowsIt) {
    // Only trees[1] hides G. The merged tree still accepts the edit of a, but trees[1] refuses it
    // and keeps showing 1.
    trees[1]->GetModifiedTree()->SetAttributeValue(gVisible, Bool(false));
    const Tree merged = merger.Merge(trees);
    EXPECT_EQ(merged->GetListener(), &merger);

    ASSERT_TRUE(merged->GetModifiedTree()->SetAttributeValue(a, Int(7)));
    EXPECT_EQ(Read(trees[0], a), Int(7));
    EXPECT_EQ(Read(trees[1], a), Int(1));
    EXPECT_EQ(Read(trees[2], a), Int(7));
    EXPECT_EQ(Read(merged, a), Int(7));
}

TEST_F(MergerTest, AComponentThatThrowsIsSkippedWithAnAlert) {
    const Tree merged = merger.Merge(trees);
    // Set after the merge, so that only the component's own check meets it.
    trees[1]->GetModifiedTree()->SetAttributeValue(gVisible, Int(1));
    AlertCapture alerts;

    // The exception from trees[1] ends neither the edit nor the forwarding: trees[2] comes later
    // in the list and still receives 7.
    ASSERT_TRUE(merged->GetModifiedTree()->SetAttributeValue(a, Int(7)));
    EXPECT_EQ(Read(trees[0], a), Int(7));
    EXPECT_EQ(Read(trees[2], a), Int(7));
    ASSERT_EQ(alerts.Entries().size(), 1u);
    EXPECT_EQ(alerts.Entries()[0].function, "Tolk::Merger::OnAttributeChanged");
    EXPECT_THAT(alerts.Entries()[0].message, HasSubstr("Type mismatch: '"));
}

TEST_F(MergerTest, ResetsOfTheMergedTreeReachEveryComponent) {
    for (const Tree& tree : trees) {
        tree->GetModifiedTree()->SetAttributeValue(a, Int(5));
        tree->GetModifiedTree()->SetAttributeValue(b, Int(6));
    }
    const Tree merged = merger.Merge(trees);

    merged->ResetAttribute(b);
    for (const Tree& tree : trees) EXPECT_FALSE(tree->IsAttributeModified(b));
    // The edits of a are still there after b is reset. Dropping them too empties the records up to
    // the root, the null node.
    merged->ResetNode(g);
    for (const Tree& tree : trees) EXPECT_FALSE(tree->IsNodeModified(nullptr));
    EXPECT_EQ(Read(merger.Remerge(), a), Int(1));
}

TEST_F(MergerTest, RemergeShowsTheComponentsAsTheyAreNow) {
    trees[0]->GetModifiedTree()->SetAttributeValue(a, Int(5));
    const Tree first = merger.Merge(trees);
    // The components show 5, 1 and 1, and a value they disagree on reads as Undefined.
    EXPECT_EQ(Read(first, a), Undefined());

    trees[0]->ResetNode(nullptr);
    const Tree second = merger.Remerge();
    EXPECT_NE(second, first);
    EXPECT_EQ(Read(second, a), Int(1));
    EXPECT_EQ(first->GetListener(), nullptr);
    EXPECT_EQ(second->GetListener(), &merger);
}

TEST_F(MergerTest, AnEarlierMergedTreeNoLongerForwardsEdits) {
    const Tree first = merger.Merge(trees);
    merger.Merge({trees[0], trees[1]});
    // The second merge took the listener off first, so this edit stays in first alone.
    first->GetModifiedTree()->SetAttributeValue(a, Int(9));
    for (const Tree& tree : trees) EXPECT_FALSE(tree->IsNodeModified(nullptr));
}

TEST_F(MergerTest, AFailedMergeKeepsTheNewListAndNoMergedTree) {
    const Tree first = merger.Merge(trees);
    // This tree lies directly on bottom while trees[0] has a parent layer, and the merge refuses
    // that mix.
    const Tree plain = std::make_shared<StateTree>(&bottom);
    EXPECT_THROW(merger.Merge({plain, trees[0]}), std::runtime_error);
    EXPECT_EQ(first->GetListener(), nullptr);
    // Remerge works from the list of the failed call; the earlier list of three would have merged
    // again.
    EXPECT_THROW(merger.Remerge(), std::runtime_error);
}

TEST_F(MergerTest, ADestroyedMergerStopsListening) {
    Tree merged;
    {
        Tolk::Merger shortLived;
        merged = shortLived.Merge(trees);
    }
    // The merged tree outlives its merger, so the destructor has to detach itself, or the next
    // edit would call a dead listener.
    EXPECT_EQ(merged->GetListener(), nullptr);
    EXPECT_TRUE(merged->GetModifiedTree()->SetAttributeValue(a, Int(3)));
    for (const Tree& tree : trees) EXPECT_FALSE(tree->IsNodeModified(nullptr));
}

}  // namespace
}  // namespace StateTreeTest
