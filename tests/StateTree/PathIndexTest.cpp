/*
 * Tests finding nodes by slash-separated paths built from their "id" attributes. PathSearcher
 * holds the wanted path and compares texts with it; PathIndex collects the keys of the whole tree
 * and answers lookups from them. The index is built by the first FindNodes and not by the
 * constructor, so a test must shape its tree before the first lookup. A key counts together with
 * its depth, which a path gives by its number of separators.
 */
#include "Utils/VariantTree/PathIndex.h"
#include "tests/StateTree/StateTreeTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace StateTreeTest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Tolk::PathIndex;
using Tolk::PathSearcher;

TEST(PathSearcherTest, MatchTellsWholePathsPrefixesAndOthersApart) {
    const PathSearcher searcher("s/t");
    EXPECT_EQ(searcher.GetSeparatorCount(), 1u);
    // Match gives 0 for the whole path, 2 for a text the path continues, and 1 for anything else.
    // "s/t/u" gets 1 because it runs past the path, and the empty text gets 2 unless the path is
    // empty too.
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"s/t", 0}, {"s", 2}, {"s/", 2}, {"t", 1}, {"", 2}, {"s/t/u", 1}};
    for (const auto& test : cases) EXPECT_EQ(searcher.Match(nullptr, test.text), test.expected) << test.text;
    EXPECT_EQ(PathSearcher("").Match(nullptr, ""), 0);
}

// root: a (x, y), b (x), a again (z)
class PathIndexTest : public ::testing::Test {
protected:
    PathIndexTest() {
        a = AddNode(bottom, nullptr, "group", "a");
        ax = AddNode(bottom, a, "state", "x");
        ay = AddNode(bottom, a, "state", "y");
        b = AddNode(bottom, nullptr, "group", "b");
        bx = AddNode(bottom, b, "state", "x");
        a2 = AddNode(bottom, nullptr, "group", "a");
        a2z = AddNode(bottom, a2, "state", "z");
    }

    std::vector<INode*> Find(const char* path, INode* start = nullptr) {
        // The vector starts with a dummy pointer, so a FindNodes that appended to old contents, or
        // left them in place on a miss, would fail the expectations. The pointer is only compared.
        std::vector<INode*> found{reinterpret_cast<INode*>(1)};
        index.FindNodes(&found, start, PathSearcher(path));
        return found;
    }

    CVariantTree bottom;
    INode *a, *ax, *ay, *b, *bx, *a2, *a2z;
    // Built before the constructor body adds the nodes, which works only because the index reads
    // the tree at the first lookup.
    PathIndex index{&bottom, "id"};
};

TEST_F(PathIndexTest, PathsFindTheNodesAtTheirDepth) {
    // "a" gives both nodes of that id in tree order, and "a/z" is reached through the second one.
    // "x" finds nothing because both nodes with that id lie one level deeper. The empty path gives
    // null, the root.
    const struct {
        const char* path;
        std::vector<INode*> expected;
    } cases[] = {
        {"a/x", {ax}},  {"b/x", {bx}}, {"x", {}}, {"a", {a, a2}},
        {"a/z", {a2z}}, {"a/x/q", {}}, {"c", {}}, {"", {nullptr}},
    };
    for (const auto& test : cases) EXPECT_THAT(Find(test.path), ElementsAreArray(test.expected)) << test.path;
}

TEST_F(PathIndexTest, AStartNodePrefixesItsOwnPath) {
    EXPECT_THAT(Find("x", b), ElementsAre(bx));
    EXPECT_THAT(Find("y", a), ElementsAre(ay));
    // The start node's path is put in front, so this looks for "a/x/x".
    EXPECT_THAT(Find("x", ax), IsEmpty());
}

TEST_F(PathIndexTest, NodesWithoutIdsAddNothingToTheirChildrensKeys) {
    INode* anonymous = bottom.CreateNode(IVariantTree::LastChild, nullptr, "states");
    AddNode(bottom, anonymous, "group", "inner");
    // The node has an empty key on the first level and is found there, where the tree without it
    // gave null.
    EXPECT_THAT(Find(""), ElementsAre(anonymous));
    EXPECT_THAT(Find("inner"), IsEmpty());
    // The key has no leading "/", but the node is still one level down.
    std::vector<INode*> found;
    index.FindNodes(&found, nullptr, PathSearcher("/inner"));
    EXPECT_THAT(found, IsEmpty());
    EXPECT_THAT(Find("a/x"), ElementsAre(ax));
}

TEST_F(PathIndexTest, TheIndexShowsTheTreeAsItWasWhenBuilt) {
    EXPECT_THAT(Find("a/x"), ElementsAre(ax));
    INode* late = AddNode(bottom, b, "state", "late");
    EXPECT_THAT(Find("b/late"), IsEmpty());
    // An index built after the change sees the new node, while the older one keeps its first
    // picture.
    PathIndex fresh(&bottom, "id");
    std::vector<INode*> found;
    fresh.FindNodes(&found, nullptr, PathSearcher("b/late"));
    EXPECT_THAT(found, ElementsAre(late));
}

TEST_F(PathIndexTest, ALinkIndexesItsTargetsSubtreeUnderItsOwnPath) {
    INode* link = bottom.CreateLinkNode(IVariantTree::LastChild, b, a);
    bottom.AddAttribute(link, "id", Str("l"));
    // The same node is now listed under two keys, once through the link and once through its real
    // parent.
    EXPECT_THAT(Find("b/l/y"), ElementsAre(ay));
    EXPECT_THAT(Find("a/y"), ElementsAre(ay));
}

// Keys are texts at a depth: a node without an id and an id that holds "/"
// make the key of a chain of plain ids at the same depth, and the ids that
// split a key differently at another depth make another key.
TEST_F(PathIndexTest, IdsHoldingSlashesShareTheKeyTheirTextsMake) {
    INode* chain = AddNode(bottom, AddNode(bottom, a, "group", "b"), "state", "c");
    INode* anonymous = bottom.CreateNode(IVariantTree::LastChild, nullptr, "states");
    INode* slashed = AddNode(bottom, AddNode(bottom, anonymous, "group", "a/b"), "state", "c");
    // This node's text is "a/b/c" as well, but it lies two levels down. The path has two
    // separators and so asks for the third level.
    AddNode(bottom, a, "group", "b/c");
    EXPECT_THAT(Find("a/b/c"), ElementsAre(chain, slashed));
}

TEST_F(PathIndexTest, AChainDeeperThanAnyStackIsIndexedToItsBottom) {
    // Recursion once per level could exhaust the call stack at this depth.
    constexpr int kDepth = 100000;
    INode* node = nullptr;
    std::string path;
    for (int depth = 0; depth < kDepth; ++depth) {
        const std::string id = depth % 2 ? "n" : "m";
        node = AddNode(bottom, node, "group", id.c_str());
        path += (depth ? "/" : "") + id;
    }
    EXPECT_THAT(Find(path.c_str()), ElementsAre(node));
    // The last id is "n", since depth 99999 is odd. The changed path has the same length and depth
    // and differs only in its final character.
    path.back() = 'm';
    EXPECT_THAT(Find(path.c_str()), IsEmpty());
}

// The index holds every path, and 2^40 paths of links lead into T0.
TEST(PathIndexBudget, ATreeWithMorePathsThanItsBudgetThrowsAndStaysEmpty) {
    CVariantTree tree;
    AddSharingChain(tree, 40);
    PathIndex index(&tree, "id");
    std::vector<INode*> found;
    EXPECT_THROW(index.FindNodes(&found, nullptr, PathSearcher("Types/T1")), std::length_error);
    // The second call must throw again; a partly filled index left by the first would answer with
    // an incomplete result.
    EXPECT_THROW(index.FindNodes(&found, nullptr, PathSearcher("Types/T1")), std::length_error);
}

TEST_F(PathIndexTest, AnIdThatIsNoStringThrowsAndLeavesNoHalfBuiltIndex) {
    IAttr* id = Attr(bottom, ay, "id");
    // The bad id belongs to y, yet the lookup of "a/x" fails, because building reads the ids of
    // the whole tree. Once the id is a string again, the next lookup builds anew.
    bottom.SetAttributeValue(id, Int(5));
    EXPECT_THROW(Find("a/x"), std::runtime_error);
    bottom.SetAttributeValue(id, Str("y"));
    EXPECT_THAT(Find("a/y"), ElementsAre(ay));
}

}  // namespace
}  // namespace StateTreeTest
