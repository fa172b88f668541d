/*
 * Checks how one API call and its arguments become a tree, first as a CVariantTree filled by
 * BuildArgumentsTree, then as the compact ArgumentsTree made by a Builder. A FakeCall supplies
 * hand-made arguments, the fixture builds the tree and hands back the nodes under the call's
 * group, and the tests read names and attributes from those nodes. The compact form has no second
 * set of expectations: both trees are flattened to text by one function and the texts are
 * compared. The last test writes a value to a compact tree and then passes it null handles.
 */
#include "Utils/VariantTree/ArgumentsTree.h"
#include "Utils/VariantTree/VariantTreeNavigatorUtil.h"
#include "tests/StateTree/StateTreeTestSupport.h"

#include <brevane/DXApiCall.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace StateTreeTest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Util = Tolk::VariantTreeNavigatorUtil;

// The name is kept as a bare pointer, so the caller's string must outlive the call; the literals
// used in these tests do. Index and id are 0 for each call, so no expectation here can depend on
// them.
class FakeCall final : public IDXApiCall {
public:
    FakeCall(const char* name, std::vector<ApiCallArgument> arguments)
        : m_name(name), m_arguments(std::move(arguments)) {}

    std::uint32_t GetApiIndex() const override { return 0; }
    std::uint32_t GetCallId() const override { return 0; }
    const char* GetName() const override { return m_name; }
    std::uint32_t GetArgumentCount() const override { return static_cast<std::uint32_t>(m_arguments.size()); }
    const std::vector<ApiCallArgument>& GetArguments() const override { return m_arguments; }

private:
    const char* m_name;
    std::vector<ApiCallArgument> m_arguments;
};

// Only the Text kind gets a non-empty third entry, so a Text argument shows "text" whatever its
// numeric value is. The braced list depends on the field order of ApiCallArgument.
ApiCallArgument Argument(const char* type, const char* name, std::uint32_t kind, std::uint64_t value,
                         std::vector<ApiCallArgument> members = {}) {
    return {type, name, kind == ApiCallArgument::Text ? "text" : "", kind, value, std::move(members)};
}

// Each member's value is its index taken as raw 64 bits. With the Double kind, member 1 is
// therefore not 1.0 but the double whose bit pattern is 1. All members share one name and one
// kind, which is what allows up to four of them to form a list.
std::vector<ApiCallArgument> Members(int count, std::uint32_t kind, const char* name = "m") {
    std::vector<ApiCallArgument> members;
    for (int i = 0; i < count; ++i) members.push_back(Argument("FLOAT", name, kind, static_cast<std::uint64_t>(i)));
    return members;
}

class ArgumentsTreeTest : public ::testing::Test {
protected:
    std::vector<INode*> Children(INode* node) const {
        std::vector<INode*> children;
        for (INode* child = tree.GetFirstChild(node); child; child = tree.GetNext(child)) children.push_back(child);
        return children;
    }
    const CVariant& Value(INode* node, const char* name) const { return tree.GetAttributeValue(node, name); }
    // The "state" nodes of the call's group.
    std::vector<INode*> Arguments(const FakeCall& call, const std::set<std::string>& editable = {}) {
        // Nothing is emptied before the build, so a test that calls this in a loop must clear the
        // tree itself.
        Util::BuildArgumentsTree(tree, call, editable);
        // A null node stands for the root, so this is the first top-level node. Its first child is
        // taken as the call's group, which holds the states.
        INode* states = tree.GetFirstChild(nullptr);
        return Children(tree.GetFirstChild(states));
    }

    CVariantTree tree;
};

TEST_F(ArgumentsTreeTest, TheCallGetsAnArgumentsNodeAndAGroupOfItsName) {
    Util::BuildArgumentsTree(tree, FakeCall("DrawInstanced", {}), {});
    INode* states = tree.GetFirstChild(nullptr);
    EXPECT_EQ(tree.GetName(states), TName("states"));
    EXPECT_EQ(Value(states, "id"), Str("Arguments"));
    EXPECT_EQ(Value(states, "_is-visible"), Bool(true));
    // The set of editable names is empty here, so this flag on the top node does not come from
    // that set.
    EXPECT_EQ(Value(states, "_is-editable"), Bool(true));
    ASSERT_EQ(Children(states).size(), 1u);
    INode* group = tree.GetFirstChild(states);
    EXPECT_EQ(tree.GetName(group), TName("group"));
    EXPECT_EQ(Value(group, "id"), Str("DrawInstanced"));
    // A call without arguments still gets its group; the group is merely empty.
    EXPECT_THAT(Children(group), IsEmpty());
}

// Nine arguments go in and five states come out, in the order given. The arguments self,
// return_value, Return and ResourceId2Address produce no node. Values travel as 64 raw bits and
// are read back by kind: -5 is passed as its two's complement pattern and must return as a signed
// -5, and 0.5 is passed as the bits of the double.
TEST_F(ArgumentsTreeTest, EachArgumentIsAStateWithItsValue) {
    const FakeCall call("Call",
                        {
                            Argument("UINT", "self", ApiCallArgument::Unsigned, 1),
                            Argument("INT", "signed", ApiCallArgument::Signed, static_cast<std::uint64_t>(-5)),
                            Argument("UINT", "unsigned", ApiCallArgument::Unsigned, 7),
                            Argument("FLOAT", "real", ApiCallArgument::Double, std::bit_cast<std::uint64_t>(0.5)),
                            Argument("LPCSTR", "name", ApiCallArgument::Text, 0),
                            Argument("VOID", "none", 9, 3),
                            Argument("HRESULT", "return_value", ApiCallArgument::Signed, 0),
                            Argument("HRESULT", "Return", ApiCallArgument::Signed, 0),
                            Argument("UINT64", "ResourceId2Address", ApiCallArgument::Unsigned, 0),
                        });
    // Names in this set decide which states are editable, so exactly the two rows marked true
    // below must carry the flag.
    const std::vector<INode*> states = Arguments(call, {"unsigned", "name"});
    ASSERT_EQ(states.size(), 5u);
    const struct {
        const char* id;
        CVariant value;
        bool editable;
    } expected[] = {
        {"signed", CVariant(std::int64_t{-5}), false},
        {"unsigned", CVariant(std::uint64_t{7}), true},
        {"real", CVariant(0.5), false},
        {"name", Str("text"), true},
        {"none", CVariant(), false},
    };
    for (std::size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(tree.GetName(states[i]), TName("state"));
        EXPECT_EQ(Value(states[i], "id"), Str(expected[i].id));
        EXPECT_EQ(Value(states[i], "value"), expected[i].value) << expected[i].id;
        EXPECT_EQ(Value(states[i], "_is-editable"), Bool(expected[i].editable)) << expected[i].id;
        // For the argument of kind 9 an empty value is expected, so the value check is backed by
        // asking that the attribute itself exists.
        EXPECT_NE(tree.GetAttributeByName(states[i], "value"), nullptr);
    }
}

TEST_F(ArgumentsTreeTest, UpToFourLikeMembersBecomeAListOfItems) {
    // Four members with one name and one value-bearing kind are the largest set shown as a list.
    // The list node takes its editable flag from the argument's name, Color, since the members are
    // all called m.
    const FakeCall call("Call",
                        {Argument("FLOAT[4]", "Color", ApiCallArgument::None, 0, Members(4, ApiCallArgument::Double))});
    const std::vector<INode*> states = Arguments(call, {"Color"});
    ASSERT_EQ(states.size(), 1u);
    ASSERT_EQ(Children(states[0]).size(), 1u);
    INode* list = tree.GetFirstChild(states[0]);
    EXPECT_EQ(tree.GetName(list), TName("value"));
    EXPECT_EQ(Value(list, "id"), Str("Items"));
    EXPECT_EQ(Value(list, "_is-editable"), Bool(true));
    const std::vector<INode*> items = Children(list);
    ASSERT_EQ(items.size(), 4u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(tree.GetName(items[i]), TName("item"));
        // Items are identified by position, "0" to "3", because their shared name could not tell
        // them apart.
        EXPECT_EQ(Value(items[i], "id"), Str(std::to_string(i).c_str()));
        // Members stored the index as raw bits, so the expectation must reinterpret the bits too;
        // converting 1 to 1.0 would not match.
        EXPECT_EQ(Value(items[i], "value"), CVariant(std::bit_cast<double>(static_cast<std::uint64_t>(i))));
    }
}

TEST_F(ArgumentsTreeTest, OtherMembersBecomeAGroupOfTheirOwnStates) {
    // Each case breaks one condition for a list: more than four members, a second kind, a second
    // name, or a kind that carries no value. The group then holds one state per member, for
    // example 2 + 1 = 3 for the mixed kinds.
    std::vector<ApiCallArgument> mixed = Members(2, ApiCallArgument::Signed);
    mixed.push_back(Argument("FLOAT", "m", ApiCallArgument::Double, 0));
    std::vector<ApiCallArgument> named = Members(2, ApiCallArgument::Signed);
    named[1].name = "other";
    std::vector<ApiCallArgument> valueless = Members(2, ApiCallArgument::None);
    const struct {
        const char* name;
        std::vector<ApiCallArgument> members;
        std::size_t states;
    } cases[] = {
        {"five members", Members(5, ApiCallArgument::Signed), 5},
        {"mixed kinds", mixed, 3},
        {"mixed names", named, 2},
        {"members without values", valueless, 2},
    };
    for (const auto& test : cases) {
        // All cases share the fixture's tree, and Arguments looks at the first top-level node, so
        // the nodes of the case before must be removed first.
        tree.RemoveNode(nullptr);
        const std::vector<INode*> states =
            Arguments(FakeCall("Call", {Argument("T", "p", ApiCallArgument::None, 0, test.members)}));
        ASSERT_EQ(states.size(), 1u) << test.name;
        INode* group = tree.GetFirstChild(states[0]);
        ASSERT_NE(group, nullptr) << test.name;
        EXPECT_EQ(tree.GetName(group), TName("group")) << test.name;
        // The group's id joins the argument's name and type, so "p" of type "T" gives "p (T)".
        EXPECT_EQ(Value(group, "id"), Str("p (T)")) << test.name;
        EXPECT_EQ(Value(group, "_is-editable"), Bool(false)) << test.name;
        EXPECT_EQ(Children(group).size(), test.states) << test.name;
    }
}

TEST_F(ArgumentsTreeTest, NestedMembersFollowTheSameSteps) {
    // The outer argument has two members, but self is dropped at this depth as well, so one state
    // remains. The inner box has six members, too many for a list, and so becomes a group again.
    const FakeCall call("Call", {Argument("D3D12_REGION", "region", ApiCallArgument::None, 0,
                                          {Argument("D3D12_BOX", "box", ApiCallArgument::None, 0,
                                                    Members(6, ApiCallArgument::Unsigned, "edge")),
                                           Argument("UINT", "self", ApiCallArgument::Unsigned, 0)})});
    const std::vector<INode*> states = Arguments(call, {"box"});
    INode* region = tree.GetFirstChild(states[0]);
    EXPECT_EQ(Value(region, "id"), Str("region (D3D12_REGION)"));
    const std::vector<INode*> members = Children(region);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(Value(members[0], "id"), Str("box"));
    EXPECT_EQ(Value(members[0], "_is-editable"), Bool(true));
    INode* box = tree.GetFirstChild(members[0]);
    EXPECT_EQ(Value(box, "id"), Str("box (D3D12_BOX)"));
    // The name box is in the editable set, and the flag appears both on its state and on the group
    // below it.
    EXPECT_EQ(Value(box, "_is-editable"), Bool(true));
    // All six members are named edge; equal names are not merged into one state.
    EXPECT_EQ(Children(box).size(), 6u);
}

// Every node as "name{attribute=value...}" in pre-order, with its depth.
std::vector<std::string> Outline(const IVariantTreeNavigator& view) {
    std::vector<std::string> lines;
    // An explicit stack replaces recursion. It starts with the null node, so the root itself
    // becomes the first line, with depth 0.
    std::vector<std::pair<INode*, int>> pending{{nullptr, 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        std::string line = std::to_string(depth) + " " + view.GetName(node).GetText() + "{";
        for (IAttr* attribute = view.GetFirstAttribute(node); attribute; attribute = view.GetNext(attribute)) {
            // The walk also checks the way back: the parent of each attribute and the lookup by
            // its name must lead to the same handles that the iteration gave.
            EXPECT_EQ(view.GetParent(attribute), node);
            EXPECT_EQ(view.GetAttributeByName(node, view.GetAttributeName(attribute)), attribute);
            const CVariant& value = view.GetAttributeValue(attribute);
            line += view.GetAttributeName(attribute).GetText() + "=";
            // The prefix records the stored type, so a signed 7 (i:7) and an unsigned 7 (u:7) give
            // different lines. An empty value is written as "-".
            if (value.CompareType<std::string>()) line += "s:" + value.Get<std::string>();
            if (value.CompareType<bool>()) line += value.Get<bool>() ? "true" : "false";
            if (value.CompareType<std::int64_t>()) line += "i:" + std::to_string(value.Get<std::int64_t>());
            if (value.CompareType<std::uint64_t>()) line += "u:" + std::to_string(value.Get<std::uint64_t>());
            if (value.CompareType<double>()) line += "d:" + std::to_string(value.Get<double>());
            line += value.IsEmpty() ? "-;" : ";";
        }
        lines.push_back(line + "}");
        std::vector<std::pair<INode*, int>> children;
        for (INode* child = view.GetFirstChild(node); child; child = view.GetNext(child)) {
            EXPECT_EQ(view.GetParent(child), node);
            children.push_back({child, depth + 1});
        }
        // Children are pushed in reverse because the last entry is popped first; this way the
        // first child and its whole subtree come out before the second child.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return lines;
}

// The compact tree shows what the variant tree built from the same call shows.
TEST(CompactArgumentsTree, ShowsTheNodesOfTheVariantTree) {
    // Between them the calls cover an empty group, the value kinds, a dropped self, a list of
    // four, a group of five, and a list inside a group.
    const FakeCall calls[] = {
        FakeCall("Empty", {}),
        FakeCall("Values", {Argument("INT", "signed", ApiCallArgument::Signed, static_cast<std::uint64_t>(-5)),
                            Argument("UINT", "InstanceCount", ApiCallArgument::Unsigned, 7),
                            Argument("FLOAT", "d", ApiCallArgument::Double, std::bit_cast<std::uint64_t>(0.5)),
                            Argument("LPCSTR", "t", ApiCallArgument::Text, 0),
                            Argument("VOID", "none", ApiCallArgument::None, 0),
                            Argument("UINT", "self", ApiCallArgument::Unsigned, 1)}),
        FakeCall("Lists", {Argument("FLOAT[4]", "ColorRGBA", ApiCallArgument::None, 0,
                                    Members(4, ApiCallArgument::Double)),
                           Argument("BOX", "box", ApiCallArgument::None, 0, Members(5, ApiCallArgument::Unsigned)),
                           Argument("S", "nested", ApiCallArgument::None, 0,
                                    {Argument("T", "inner", ApiCallArgument::None, 0,
                                              Members(2, ApiCallArgument::Signed)),
                                     Argument("UINT", "plain", ApiCallArgument::Unsigned, 3)})}),
    };
    const std::set<std::string> editable{"InstanceCount", "ColorRGBA", "nested"};
    // One builder for all, as for the calls of a frame.
    Tolk::ArgumentsTree::Builder builder(editable);
    for (const FakeCall& call : calls) {
        SCOPED_TRACE(call.GetName());
        CVariantTree expected;
        Util::BuildArgumentsTree(expected, call, editable);
        const std::shared_ptr<Tolk::ArgumentsTree> compact = builder.Build(call);
        EXPECT_EQ(Outline(*compact), Outline(expected));
        // The null node is the root, which has neither sibling nor parent. The cast picks the node
        // overload, as these functions also accept an IAttr pointer.
        EXPECT_EQ(compact->GetNext(static_cast<INode*>(nullptr)), nullptr);
        EXPECT_EQ(compact->GetParent(static_cast<INode*>(nullptr)), nullptr);
    }
}

TEST(CompactArgumentsTree, KeepsValuesSetOnItAndRefusesNullAttributes) {
    const FakeCall call("Draw", {Argument("UINT", "InstanceCount", ApiCallArgument::Unsigned, 7)});
    const std::set<std::string> none;
    Tolk::ArgumentsTree::Builder builder(none);
    const std::shared_ptr<Tolk::ArgumentsTree> built = builder.Build(call);
    // A second tree from the same builder and the same call shows that writing to one leaves the
    // other's 7 unchanged.
    const std::shared_ptr<Tolk::ArgumentsTree> otherBuilt = builder.Build(call);
    Tolk::ArgumentsTree& tree = *built;
    Tolk::ArgumentsTree& other = *otherBuilt;
    // Three steps down: the top node, the call's group, then its first state, InstanceCount.
    INode* state = tree.GetFirstChild(tree.GetFirstChild(tree.GetFirstChild(nullptr)));
    IAttr* value = tree.GetAttributeByName(state, "value");
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(tree.SetAttributeValue(value, Int(3)));
    EXPECT_EQ(tree.GetAttributeValue(value), Int(3));
    INode* otherState = other.GetFirstChild(other.GetFirstChild(other.GetFirstChild(nullptr)));
    EXPECT_EQ(other.GetAttributeValue(otherState, "value"), CVariant(std::uint64_t{7}));
    // The capture starts after the valid edit, so the four messages counted below belong to the
    // four requests that follow: three with a null attribute and one lookup with an empty name.
    AlertCapture alerts;
    EXPECT_FALSE(tree.SetAttributeValue(nullptr, Int(1)));
    EXPECT_TRUE(tree.GetAttributeValue(static_cast<IAttr*>(nullptr)).IsEmpty());
    EXPECT_EQ(tree.GetNext(static_cast<IAttr*>(nullptr)), nullptr);
    EXPECT_EQ(tree.GetAttributeByName(state, TName()), nullptr);
    EXPECT_EQ(alerts.Messages().size(), 4u);
}

}  // namespace
}  // namespace StateTreeTest
