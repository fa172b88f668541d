/*
 * Builds small variant trees through the tree interface and checks their shape, their handles and
 * the alerts they raise. The fixture pairs one tree with a recorder: a test creates nodes and
 * attributes, then compares the text from Dump, which walks the tree through its navigator calls,
 * or compares the handles themselves. A null node handle stands for the root throughout. The link
 * tests start from a shared layout of a target with two children beside a holder, and check that
 * links show the target's content, refuse cycles and let go of removed nodes.
 */
#include "Utils/VariantTree/VariantTree.h"

#include "tests/VariantTree/VariantTreeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tolk::CVariant;
using Tolk::CVariantTree;
using Tolk::IVariantTree;
using INode = Tolk::IVariantTreeNavigator::INode;
using IAttr = Tolk::IVariantTreeNavigator::IAttr;
using VariantTreeTest::AlertRecorder;
using VariantTreeTest::Dump;

// The member order matters: alerts is built before tree and destroyed after it, so alerts raised
// while the tree is set up or torn down are also recorded. The api reference comes last because it
// binds to tree.
class VariantTreeTest : public testing::Test {
protected:
    // Reduces the records to their messages, in the order they were raised, so that one comparison
    // checks both the number of alerts and their text.
    std::vector<std::string> AlertMessages() const {
        std::vector<std::string> messages;
        for (const auto& record : alerts.Records()) messages.push_back(record.message);
        return messages;
    }

    // Appends, so repeated calls with the same parent give children in call order. A null parent
    // puts the node at the top level.
    INode* Child(INode* parent, const char* name) { return tree.CreateNode(IVariantTree::LastChild, parent, name); }

    AlertRecorder alerts;
    CVariantTree tree;
    IVariantTree& api = tree;
};

TEST_F(VariantTreeTest, NewTreeHoldsOnlyAnEmptyNamedRoot) {
    EXPECT_EQ(api.GetName(nullptr), TName(""));
    EXPECT_EQ(api.GetFirstChild(nullptr), nullptr);
    EXPECT_EQ(api.GetFirstAttribute(nullptr), nullptr);
    // GetNext and GetParent are overloaded for nodes and attributes, so a bare nullptr would be
    // ambiguous. The cast picks the node overload, for which null means the root and raises no
    // alert.
    EXPECT_EQ(api.GetNext(static_cast<INode*>(nullptr)), nullptr);
    EXPECT_EQ(api.GetParent(static_cast<INode*>(nullptr)), nullptr);
    EXPECT_TRUE(alerts.Records().empty());
}

TEST_F(VariantTreeTest, NullNameIsRefusedEmptyNameIsOrdinary) {
    EXPECT_EQ(api.CreateNode(IVariantTree::LastChild, nullptr, TName()), nullptr);
    EXPECT_EQ(api.AddAttribute(nullptr, TName(), CVariant(1)), nullptr);
    // A const variant cannot be moved from, so this call takes the copying overload while the
    // temporary above takes the moving one. Each has to refuse the null name by itself.
    const CVariant kept(2);
    EXPECT_EQ(api.AddAttribute(nullptr, TName(), kept), nullptr);
    EXPECT_EQ(api.GetAttributeByName(nullptr, TName()), nullptr);
    // One alert for each of the four calls above, in call order, which is why index 0 below is
    // CreateNode and index 3 is GetAttributeByName.
    EXPECT_EQ(AlertMessages(), std::vector<std::string>(4, "name != TName(): "));
    for (const auto& record : alerts.Records()) {
        EXPECT_EQ(record.component, "Tolk");
        EXPECT_EQ(record.kind, "ERROR");
    }
    EXPECT_EQ(alerts.Records()[0].function, "Tolk::CVariantTree::CreateNode");
    EXPECT_EQ(alerts.Records()[3].function, "Tolk::CVariantTree::GetAttributeByName");
    // The refused calls must leave nothing behind, neither a node nor a root attribute.
    EXPECT_EQ(Dump(tree), "");

    INode* unnamed = api.CreateNode(IVariantTree::LastChild, nullptr, TName(""));
    ASSERT_NE(unnamed, nullptr);
    EXPECT_NE(api.AddAttribute(unnamed, TName(""), CVariant(1)), nullptr);
    // The node's empty name prints as nothing and so does the attribute's, which leaves "(" + "" +
    // "=" + "i32:1" + ")".
    EXPECT_EQ(Dump(tree), "(=i32:1)");
}

// For an attribute handle null has no meaning, unlike a null node handle, so each access reports
// it and falls back to a neutral result: null, false, the empty name or the empty variant.
TEST_F(VariantTreeTest, NullAttributeIsReportedByEverySlot) {
    EXPECT_EQ(api.GetNext(static_cast<IAttr*>(nullptr)), nullptr);
    EXPECT_EQ(api.GetParent(static_cast<IAttr*>(nullptr)), nullptr);
    EXPECT_FALSE(api.SetAttributeValue(nullptr, CVariant(1)));
    EXPECT_EQ(api.GetAttributeName(nullptr), Tolk::Names().empty);
    const Tolk::IVariantTreeNavigator& readOnly = tree;
    // Comparing addresses shows that the returned reference is the shared empty variant itself and
    // not some other variant that happens to be empty.
    EXPECT_EQ(&readOnly.GetAttributeValue(static_cast<IAttr*>(nullptr)), &CVariant::Empty());
    EXPECT_EQ(&api.GetAttributeValue(static_cast<IAttr*>(nullptr)), &CVariant::Empty());
    EXPECT_EQ(AlertMessages(), std::vector<std::string>(6, "attribute: "));
    // Alerts follow call order: index 0 is GetNext, 1 is GetParent and 2 is SetAttributeValue.
    EXPECT_EQ(alerts.Records()[2].function, "Tolk::CVariantTree::SetAttributeValue");
    // Removing a null attribute is a silent no-op, so the count stays at the six alerts raised
    // above.
    api.RemoveAttribute(nullptr);
    EXPECT_EQ(alerts.Records().size(), 6u);
}

TEST_F(VariantTreeTest, PositionsPlaceNodesAmongSiblings) {
    INode* a = Child(nullptr, "A");
    INode* b = Child(nullptr, "B");
    // The relative node is the sibling here and not the parent, so X lands between A and B under
    // their common parent.
    INode* x = api.CreateNode(IVariantTree::PreviousSibling, b, "X");
    EXPECT_EQ(Dump(tree), "A X B");
    api.CreateNode(IVariantTree::NextSibling, a, "Y");
    EXPECT_EQ(Dump(tree), "A Y X B");
    api.CreateNode(7, b, "Z");  // any other position: after
    EXPECT_EQ(Dump(tree), "A Y X B Z");
    // Inserting before the first child has to replace the parent's first child, or a walk would
    // still start at A and miss W.
    api.CreateNode(IVariantTree::PreviousSibling, a, "W");
    EXPECT_EQ(Dump(tree), "W A Y X B Z");
    Child(x, "x1");
    // The same head insertion one level down. The new node must also take its parent from x1,
    // which the last check reads back through x0.
    api.CreateNode(IVariantTree::PreviousSibling, api.GetFirstChild(x), "x0");
    EXPECT_EQ(Dump(tree), "W A Y X{x0 x1} B Z");
    EXPECT_EQ(api.GetParent(api.GetFirstChild(x)), x);
}

// The root has no parent that could hold a sibling, so both sibling positions yield null. Unlike a
// null name this raises no alert, and a link node is treated the same way as a plain one.
TEST_F(VariantTreeTest, RootHasNoSiblingPositions) {
    Child(nullptr, "A");
    EXPECT_EQ(api.CreateNode(IVariantTree::PreviousSibling, nullptr, "X"), nullptr);
    EXPECT_EQ(api.CreateNode(IVariantTree::NextSibling, nullptr, "X"), nullptr);
    EXPECT_EQ(api.CreateLinkNode(IVariantTree::NextSibling, nullptr, api.GetFirstChild(nullptr)), nullptr);
    EXPECT_EQ(Dump(tree), "A");
    EXPECT_TRUE(alerts.Records().empty());
}

TEST_F(VariantTreeTest, ParentsAndSiblingsEndAtTheRoot) {
    INode* top = Child(nullptr, "top");
    INode* inner = Child(top, "inner");
    IAttr* rootAttribute = api.AddAttribute(nullptr, "r", CVariant(1));
    IAttr* innerAttribute = api.AddAttribute(inner, "i", CVariant(2));
    // A top-level node's parent is the root, which is reported as null. Code climbing the tree
    // therefore can't tell "parent is the root" from "this is the root" by the result alone. The
    // attribute of the root below gives null for the same reason.
    EXPECT_EQ(api.GetParent(top), nullptr);
    EXPECT_EQ(api.GetParent(inner), top);
    EXPECT_EQ(api.GetParent(rootAttribute), nullptr);
    EXPECT_EQ(api.GetParent(innerAttribute), inner);
    EXPECT_EQ(api.GetNext(top), nullptr);
    EXPECT_EQ(api.GetNext(inner), nullptr);
    EXPECT_TRUE(alerts.Records().empty());
}

// Names need not be unique within a node. A lookup by name returns the earliest match, so the
// second "v" is reached by walking with GetNext, or by name once the first one is gone.
TEST_F(VariantTreeTest, AttributesKeepOrderAndDuplicateNames) {
    INode* node = Child(nullptr, "n");
    IAttr* first = api.AddAttribute(node, "v", CVariant(1));
    IAttr* second = api.AddAttribute(node, "v", CVariant(2));
    IAttr* other = api.AddAttribute(node, "w", CVariant(std::string("text")));
    EXPECT_EQ(api.GetFirstAttribute(node), first);
    EXPECT_EQ(api.GetNext(first), second);
    EXPECT_EQ(api.GetNext(second), other);
    EXPECT_EQ(api.GetNext(other), nullptr);
    EXPECT_EQ(api.GetAttributeByName(node, "v"), first);
    EXPECT_EQ(api.GetAttributeValue(node, "v"), CVariant(1));
    EXPECT_EQ(api.GetAttributeName(other), TName("w"));

    api.RemoveAttribute(first);
    EXPECT_EQ(api.GetAttributeByName(node, "v"), second);
    EXPECT_EQ(Dump(tree), "n(v=i32:2,w=str:'text')");
}

// A missing name is an ordinary outcome and stays silent, while a null name is a caller's mistake
// and raises one alert. The caller gets an empty variant in both cases, so the value alone does
// not tell them apart.
TEST_F(VariantTreeTest, AttributeValueByNameForMissingAndNullNames) {
    INode* node = Child(nullptr, "n");
    api.AddAttribute(node, "v", CVariant(1));
    EXPECT_TRUE(api.GetAttributeValue(node, "missing").IsEmpty());
    EXPECT_TRUE(alerts.Records().empty());
    EXPECT_TRUE(api.GetAttributeValue(node, TName()).IsEmpty());
    EXPECT_EQ(AlertMessages(), std::vector<std::string>{"name != TName(): "});
}

TEST_F(VariantTreeTest, AddAttributeMovesOrCopies) {
    CVariant moved(std::string("moved"));
    const CVariant copied(std::string("copied"));
    IAttr* a = api.AddAttribute(nullptr, "a", std::move(moved));
    IAttr* b = api.AddAttribute(nullptr, "b", copied);
    // The moving overload must leave its source empty, whereas the const source below keeps its
    // text.
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_EQ(copied.Get<std::string>(), "copied");
    EXPECT_EQ(api.GetAttributeValue(a), CVariant(std::string("moved")));
    // Replaces a string by a double, so an attribute may change its type. The source variant is
    // unaffected because the tree holds its own copy.
    EXPECT_TRUE(api.SetAttributeValue(b, CVariant(3.0)));
    EXPECT_EQ(api.GetAttributeValue(b), CVariant(3.0));
    EXPECT_EQ(copied.Get<std::string>(), "copied");
}

// Handles are raw pointers, so nodes and attributes must keep their address while others come and
// go. Fifty insertions directly before b, the removal of a and a further attribute on b would
// expose storage that moves its elements when it grows or shrinks.
TEST_F(VariantTreeTest, HandlesStayValidWhileSiblingsChange) {
    INode* a = Child(nullptr, "a");
    INode* b = Child(nullptr, "b");
    IAttr* attribute = api.AddAttribute(b, "v", CVariant(5));
    for (int i = 0; i < 50; ++i) api.CreateNode(IVariantTree::PreviousSibling, b, "before");
    api.RemoveNode(a);
    api.AddAttribute(b, "w", CVariant(6));
    EXPECT_EQ(api.GetName(b), TName("b"));
    EXPECT_EQ(api.GetAttributeValue(attribute), CVariant(5));
    EXPECT_EQ(api.GetParent(attribute), b);
}

TEST_F(VariantTreeTest, RemovingANodeTakesItsSubtree) {
    INode* a = Child(nullptr, "a");
    INode* b = Child(nullptr, "b");
    Child(Child(b, "b1"), "b11");
    api.AddAttribute(b, "v", CVariant(std::string("heap value")));
    api.RemoveNode(b);
    EXPECT_EQ(Dump(tree), "a");
    // The removed node was a's next sibling, so a's link to it has to be cleared as well, or a
    // walk would step into freed memory.
    EXPECT_EQ(api.GetNext(a), nullptr);
}

// The root can't disappear, so removing it drops its children and its attributes but leaves an
// empty root that accepts new nodes at once.
TEST_F(VariantTreeTest, RemovingTheRootLeavesAFreshTree) {
    Child(Child(nullptr, "a"), "b");
    api.AddAttribute(nullptr, "r", CVariant(1));
    api.RemoveNode(nullptr);
    EXPECT_EQ(Dump(tree), "");
    EXPECT_EQ(api.GetName(nullptr), TName(""));
    Child(nullptr, "again");
    EXPECT_EQ(Dump(tree), "again");
}

TEST_F(VariantTreeTest, MovedTreeKeepsItsNodes) {
    INode* a = Child(nullptr, "a");
    // The move hands over the nodes themselves, so a handle taken from the old tree is valid in
    // the new one. The handle a is compared by address to prove that nothing was copied.
    CVariantTree moved(std::move(tree));
    EXPECT_EQ(moved.GetFirstChild(nullptr), a);
    EXPECT_EQ(Dump(moved), "a");
}

// ---- Link nodes -------------------------------------------------------------

class VariantTreeLinks : public VariantTreeTest {
protected:
    // Every link test starts from the tree "T(a1=i32:1){C1 C2} H". T is what links usually point
    // at, and H is where they are usually placed.
    void SetUp() override {
        target = Child(nullptr, "T");
        c1 = Child(target, "C1");
        c2 = Child(target, "C2");
        a1 = api.AddAttribute(target, "a1", CVariant(1));
        holder = Child(nullptr, "H");
    }

    // Handles into the fixture's tree, which owns what they point at. They are null until SetUp
    // runs, and a test that removes one of these nodes must not use its handle again.
    INode* target = nullptr;
    INode* c1 = nullptr;
    INode* c2 = nullptr;
    IAttr* a1 = nullptr;
    INode* holder = nullptr;
};

TEST_F(VariantTreeLinks, LinkShowsTheTargetsContent) {
    INode* direct = api.CreateLinkNode(IVariantTree::LastChild, holder, target);
    ASSERT_NE(direct, nullptr);
    // This link points at another link, and must show the same content as one that points at T
    // directly.
    INode* viaLink = api.CreateLinkNode(IVariantTree::LastChild, holder, direct);
    ASSERT_NE(viaLink, nullptr);
    for (INode* link : {direct, viaLink}) {
        EXPECT_EQ(api.GetName(link), TName("T"));
        EXPECT_EQ(api.GetParent(link), holder);
        EXPECT_EQ(api.GetFirstChild(link), c1);
        EXPECT_EQ(api.GetNext(c1), c2);
        // The children seen through a link are T's own nodes and not copies. Climbing from c1
        // therefore leads to T, even when the walk came in through the link.
        EXPECT_EQ(api.GetParent(c1), target);
        EXPECT_EQ(api.GetFirstAttribute(link), a1);
        // The name lookup searches the link's own attributes only.
        EXPECT_EQ(api.GetAttributeByName(link, "a1"), nullptr);
        EXPECT_TRUE(api.GetAttributeValue(link, "a1").IsEmpty());
    }
    EXPECT_EQ(api.GetNext(direct), viaLink);
    EXPECT_EQ(Dump(tree), "T(a1=i32:1){C1 C2} H{T(a1=i32:1){C1 C2} T(a1=i32:1){C1 C2}}");
}

TEST_F(VariantTreeLinks, LinkOwnAttributesAreFoundByNameButNotWalked) {
    INode* link = api.CreateLinkNode(IVariantTree::LastChild, holder, target);
    IAttr* own = api.AddAttribute(link, "a1", CVariant(2));
    // The link accepts a child of its own, but a walk through the link shows T's children instead,
    // so the first child below is still C1.
    api.CreateNode(IVariantTree::LastChild, link, "ownChild");
    EXPECT_EQ(api.GetAttributeByName(link, "a1"), own);
    EXPECT_EQ(api.GetAttributeValue(link, "a1"), CVariant(2));
    EXPECT_EQ(api.GetFirstAttribute(link), a1);
    EXPECT_EQ(api.GetFirstChild(link), c1);
    EXPECT_EQ(api.GetParent(own), link);
}

TEST_F(VariantTreeLinks, LinkNamesCopyTheTargetsNameAtCreation) {
    INode* link = api.CreateLinkNode(IVariantTree::PreviousSibling, holder, target);
    EXPECT_EQ(api.GetName(link), TName("T"));
    // The link was placed before H, so the top level now reads T, link, H.
    EXPECT_EQ(api.GetNext(target), link);
    EXPECT_EQ(api.GetNext(link), holder);
}

// A link whose target's content leads back to the link's place would make
// every walk through it endless.
TEST_F(VariantTreeLinks, LinksThatWouldLoopAreRefused) {
    EXPECT_EQ(api.CreateLinkNode(IVariantTree::LastChild, c1, target), nullptr);  // the parent's parent
    EXPECT_EQ(api.CreateLinkNode(IVariantTree::LastChild, target, target), nullptr);  // the parent
    EXPECT_EQ(api.CreateLinkNode(IVariantTree::NextSibling, c1, target), nullptr);  // beside a child
    EXPECT_EQ(api.CreateLinkNode(IVariantTree::LastChild, c2, nullptr), nullptr);  // the root
    // Through another link: H shows T's content, so a link to H inside T loops.
    ASSERT_NE(api.CreateLinkNode(IVariantTree::LastChild, holder, target), nullptr);
    // H now leads to T, T to C2 and C2 would lead back to H. The successful link above raises no
    // alert, so this is the fifth refusal.
    EXPECT_EQ(api.CreateLinkNode(IVariantTree::LastChild, c2, holder), nullptr);
    // Like every check of the tree, the message is the failed condition alone.
    EXPECT_EQ(AlertMessages(), std::vector<std::string>(5, "acyclic: "));
    for (const auto& record : alerts.Records()) EXPECT_EQ(record.function, "Tolk::CVariantTree::CreateLinkNode");
    EXPECT_EQ(Dump(tree), "T(a1=i32:1){C1 C2} H{T(a1=i32:1){C1 C2}}");
}

TEST_F(VariantTreeLinks, LinksWithoutLoopsAreMade) {
    // To a sibling's subtree, and into a node's own child.
    EXPECT_NE(api.CreateLinkNode(IVariantTree::LastChild, holder, c1), nullptr);
    EXPECT_NE(api.CreateLinkNode(IVariantTree::LastChild, target, holder), nullptr);
    // C1 is a leaf, so linking it under its sibling C2 can't lead back to C2. A shared parent is
    // no obstacle, because content is followed downwards.
    EXPECT_NE(api.CreateLinkNode(IVariantTree::LastChild, c2, c1), nullptr);
    EXPECT_TRUE(alerts.Records().empty());
    EXPECT_EQ(Dump(tree), "T(a1=i32:1){C1 C2{C1} H{C1}} H{C1}");
}

// Removing a node that links point into detaches those links: each shows
// only what it owns from then on, so no walk reaches the removed nodes.
TEST_F(VariantTreeLinks, LinksIntoARemovedSubtreeAreDetached) {
    // Two of these links point into T's subtree, at T and at C2. The third points at the first
    // link, which sits under H and survives, so it is not counted when T is removed.
    INode* toTarget = api.CreateLinkNode(IVariantTree::LastChild, holder, target);
    INode* toChild = api.CreateLinkNode(IVariantTree::LastChild, holder, c2);
    INode* toLink = api.CreateLinkNode(IVariantTree::LastChild, holder, toTarget);
    api.AddAttribute(toChild, "own", CVariant(7));
    // This link lies inside T and points out to O. It goes away together with T and must leave O
    // in place.
    INode* inside = api.CreateLinkNode(IVariantTree::LastChild, c1, Child(nullptr, "O"));
    ASSERT_TRUE(toTarget && toChild && toLink && inside);

    api.RemoveNode(target);
    EXPECT_EQ(AlertMessages(),
              std::vector<std::string>{"detachedLinks == 0: 2 link(s) into the removed node detached"});
    // The links keep the names they took at creation. The attribute "own" becomes visible in the
    // walk because a detached link shows its own attributes again. The link to the first link
    // turns empty as well, since what it points at no longer shows anything.
    EXPECT_EQ(Dump(tree), "H{T C2(own=i32:7) T} O");
    EXPECT_EQ(api.GetFirstChild(toTarget), nullptr);
    EXPECT_EQ(api.GetFirstChild(toLink), nullptr);

    // Links inside a removed subtree, and links that were detached, go quietly.
    api.RemoveNode(toLink);
    api.RemoveNode(holder);
    EXPECT_EQ(AlertMessages().size(), 1u);
    EXPECT_EQ(Dump(tree), "O");
}

TEST_F(VariantTreeLinks, RemovingALinkOrItsNeighboursKeepsOtherLinks) {
    INode* first = api.CreateLinkNode(IVariantTree::LastChild, holder, target);
    INode* second = api.CreateLinkNode(IVariantTree::LastChild, holder, target);
    api.RemoveNode(first);
    // No link points at C2 itself, so no alert is raised. The remaining link reads T's children
    // live and shows C1 alone afterwards.
    api.RemoveNode(c2);
    EXPECT_TRUE(alerts.Records().empty());
    EXPECT_EQ(api.GetFirstChild(second), c1);
    EXPECT_EQ(Dump(tree), "T(a1=i32:1){C1} H{T(a1=i32:1){C1}}");
    // Emptying the tree forgets every link; new ones are tracked afresh.
    api.RemoveNode(nullptr);
    INode* fresh = Child(nullptr, "F");
    api.CreateLinkNode(IVariantTree::LastChild, Child(nullptr, "G"), fresh);
    // One link is reported and not two: the earlier link to T was forgotten when the tree was
    // emptied. That the list holds a single message also shows that emptying the tree raised none.
    api.RemoveNode(fresh);
    EXPECT_EQ(AlertMessages(),
              std::vector<std::string>{"detachedLinks == 0: 1 link(s) into the removed node detached"});
}

}  // namespace
