/*
 * Loads the built-in documents with DeserializeFromXml and checks the resulting CVariantTree: node
 * order, counts, and the type and value of attributes. Lookups go by element name and id, one
 * level at a time, starting from a null node that stands for the top of the tree. Tests on the
 * state document share one tree that holds the types first and the states after them, while tests
 * on the top level of a single document load it into a tree of their own. Attributes lose their
 * type prefix on reading, so "uint32:value" is found as "value" with a matching stored type.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h"
#include "Utils/VariantTree/VariantTree.h"
#include "Utils/VariantTree/VariantTreeSerialization.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Tolk::CVariantTree;
using Node = Tolk::IVariantTreeNavigator::INode;

// A null parent gives the top-level nodes. The vector holds plain pointers into the tree, so they
// must not be used after the tree is gone.
std::vector<Node*> ChildNodes(const CVariantTree& tree, Node* parent) {
    std::vector<Node*> children;
    for (Node* child = tree.GetFirstChild(parent); child; child = tree.GetNext(child)) children.push_back(child);
    return children;
}

// A node whose id is not a string gives an empty string, so callers can compare ids without
// checking the type first.
std::string IdOf(const CVariantTree& tree, Node* node) {
    const Tolk::CVariant& id = tree.GetAttributeValue(node, TName("id"));
    return id.CompareType<std::string>() ? id.Get<std::string>() : std::string();
}

// Name and id must both match, and the first such child wins. Null means that there is none.
Node* ChildById(const CVariantTree& tree, Node* parent, std::string_view name, std::string_view id) {
    for (Node* child : ChildNodes(tree, parent)) {
        if (tree.GetName(child).GetText() == name && IdOf(tree, child) == id) return child;
    }
    return nullptr;
}

// Follows name and id pairs downwards from the top level. An empty path gives null, the same
// result as a failed lookup.
Node* PathOf(const CVariantTree& tree, const std::vector<std::pair<std::string_view, std::string_view>>& path) {
    Node* node = nullptr;
    for (const auto& [name, id] : path) {
        node = ChildById(tree, node, name, id);
        // Stopping here is necessary because a null parent means the top level: going on would
        // search for the next step among the top nodes and could return an unrelated one.
        if (!node) return nullptr;
    }
    return node;
}

// Counts at all depths below the parent but not the parent itself. With a null parent it covers
// the whole tree.
std::size_t CountNodesNamed(const CVariantTree& tree, Node* parent, std::string_view name) {
    std::size_t count = 0;
    for (Node* child : ChildNodes(tree, parent)) {
        count += (tree.GetName(child).GetText() == name ? 1 : 0) + CountNodesNamed(tree, child, name);
    }
    return count;
}

// The values of a list attribute: the "item" children of its list node, in order.
template <class T>
std::vector<T> ListValues(const CVariantTree& tree, Node* owner, std::string_view list_name) {
    std::vector<T> values;
    // The reader turns a list attribute into a child node named after the attribute, with the id
    // "Items". If that node is missing the result is empty, which fails a comparison with a
    // non-empty list.
    Node* list = ChildById(tree, owner, list_name, "Items");
    if (!list) return values;
    for (Node* item : ChildNodes(tree, list)) values.push_back(tree.GetAttributeValue(item, TName("value")).Get<T>());
    return values;
}

// The types and then the state document in one tree, as the default state tree is filled.
struct DefaultStateTree {
    // Members are initialised in the order of their declaration, so the tree exists before both
    // reads and the types come in ahead of the states. Swapping the two flags would change the
    // order of the top nodes, which a test below checks.
    CVariantTree tree;
    bool types_read = Tolk::DeserializeFromXml(tree, g_types_xml_content);
    bool state_read = Tolk::DeserializeFromXml(tree, g_state_xml_content);
};

// The documents are read on the first call and shared from then on. A failed read does not throw
// but stays in the flags, so tests check those before relying on the content.
const DefaultStateTree& StateTree() {
    static const DefaultStateTree loaded;
    return loaded;
}

Node* RasterizerState(std::string_view id) {
    return PathOf(StateTree().tree, {{"states", "State"}, {"group", "Rasterizer"}, {"state", id}});
}

TEST(ReadDocuments, TypesGiveOneTypesNodeWithEighteenTypesAnd136Items) {
    // A separate tree is used because the shared one also holds the state sets at its top level,
    // and exactly one top node is expected here.
    CVariantTree tree;
    ASSERT_TRUE(Tolk::DeserializeFromXml(tree, g_types_xml_content));
    const std::vector<Node*> top = ChildNodes(tree, nullptr);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(tree.GetName(top[0]).GetText(), "types");
    EXPECT_EQ(IdOf(tree, top[0]), "DX Enums");
    EXPECT_EQ(ChildNodes(tree, top[0]).size(), 18u);
    EXPECT_EQ(CountNodesNamed(tree, top[0], "type"), 18u);
    EXPECT_EQ(CountNodesNamed(tree, top[0], "item"), 136u);
}

TEST(ReadDocuments, ItemValuesReadAsUnsigned32BitIntegers) {
    struct ItemCase {
        const char* type;
        const char* item;
        std::uint32_t value;
    };
    const ItemCase cases[] = {
        {"D3D12_PIPELINE_STATE_FLAGS", "TOOL_DEBUG", 1},
        {"D3D12_FILTER", "ANISOTROPIC", 85},
        {"D3D12_FILTER", "MAXIMUM_ANISOTROPIC", 0x1d5},
        {"D3D12_DEPTH_WRITE_MASK", "D3D12_DEPTH_WRITE_MASK_ALL", 1},
        {"D3D12_BLEND", "INV_SRC1_ALPHA", 19},
    };
    const CVariantTree& tree = StateTree().tree;
    ASSERT_TRUE(StateTree().types_read);
    for (const ItemCase& c : cases) {
        Node* item = PathOf(tree, {{"types", "DX Enums"}, {"type", c.type}, {"item", c.item}});
        ASSERT_NE(item, nullptr) << c.type << "." << c.item;
        const Tolk::CVariant& value = tree.GetAttributeValue(item, TName("value"));
        // The stored type is checked before the value is fetched, so a reader that kept the number
        // as text or in another width fails with a clear message.
        ASSERT_TRUE(value.CompareType<std::uint32_t>()) << c.type << "." << c.item;
        EXPECT_EQ(value.Get<std::uint32_t>(), c.value) << c.type << "." << c.item;
    }
}

TEST(ReadDocuments, StateFollowsTypesWithThreeSetsOf23GroupsAnd78States) {
    const CVariantTree& tree = StateTree().tree;
    ASSERT_TRUE(StateTree().types_read);
    ASSERT_TRUE(StateTree().state_read);
    std::vector<std::string> top;
    // Joining name and id gives entries such as "types:DX Enums", so one comparison covers kind,
    // id and order of the top nodes.
    for (Node* node : ChildNodes(tree, nullptr)) top.push_back(tree.GetName(node).GetText() + ":" + IdOf(tree, node));
    EXPECT_EQ(top, (std::vector<std::string>{"types:DX Enums", "states:State", "states:Compute State",
                                             "states:DX Experiments"}));
    // The count runs over the types as well, but they contribute no group or state nodes, so the
    // totals equal those of the state document alone.
    EXPECT_EQ(CountNodesNamed(tree, nullptr, "group"), 23u);
    EXPECT_EQ(CountNodesNamed(tree, nullptr, "state"), 78u);
}

TEST(ReadDocuments, UpperCaseFalseDefaultsReadAsFalse) {
    const CVariantTree& tree = StateTree().tree;
    for (const char* id : {"Multisample Enable", "Antialiased Line Enable"}) {
        Node* state = RasterizerState(id);
        ASSERT_NE(state, nullptr) << id;
        const Tolk::CVariant& value = tree.GetAttributeValue(state, TName("value"));
        // Demands a real bool and not the text "FALSE", which shows that the prefix was applied on
        // reading.
        ASSERT_TRUE(value.CompareType<bool>()) << id;
        EXPECT_FALSE(value.Get<bool>()) << id;
    }
}

TEST(ReadDocuments, ListDefaultsBecomeItemLists) {
    const CVariantTree& tree = StateTree().tree;
    Node* factors = PathOf(tree, {{"states", "State"}, {"group", "Blending"}, {"state", "Factors"}});
    ASSERT_NE(factors, nullptr);
    // The list node takes the name of its attribute, which is "value" for the factors but "values"
    // for the sample counts below. Exact float comparison works because 1.0 has an exact binary
    // form.
    EXPECT_EQ(ListValues<float>(tree, factors, "value"), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    Node* forced = RasterizerState("Forced Sample Count");
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(ListValues<std::int32_t>(tree, forced, "values"), (std::vector<std::int32_t>{0, 1, 2, 4, 8, 16}));
}

// The depth write mask is written as a bit mask holding an item name, so it
// reads as the mask 0 with the bit-mask kind; the document keeps it that way.
TEST(ReadDocuments, DepthWriteMaskReadsAsTheDocumentGivesIt) {
    const CVariantTree& tree = StateTree().tree;
    Node* mask = PathOf(tree, {{"states", "State"}, {"group", "Depth"}, {"state", "Write Mask"}});
    ASSERT_NE(mask, nullptr);
    const Tolk::CVariant& value = tree.GetAttributeValue(mask, TName("value"));
    ASSERT_TRUE(value.CompareType<std::uint32_t>());
    // The item of this name reads as 1 in the types part of the same tree, so 0 shows that the
    // name is not replaced by the value of its item.
    EXPECT_EQ(value.Get<std::uint32_t>(), 0u);
    const Tolk::CVariant& kind = tree.GetAttributeValue(mask, TName("value-type"));
    ASSERT_TRUE(kind.CompareType<std::uint32_t>());
    EXPECT_EQ(kind.Get<std::uint32_t>(), 3u);
}

TEST(ReadDocuments, ResourcesGiveOneProgramSetOfSevenZeroShaderIds) {
    // Uses its own tree, since "Programs" has to be the single top node here.
    CVariantTree tree;
    ASSERT_TRUE(Tolk::DeserializeFromXml(tree, g_resources_xml_content));
    const std::vector<Node*> top = ChildNodes(tree, nullptr);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(tree.GetName(top[0]).GetText(), "states");
    EXPECT_EQ(IdOf(tree, top[0]), "Programs");
    const Tolk::CVariant& index = tree.GetAttributeValue(top[0], TName("index"));
    ASSERT_TRUE(index.CompareType<std::uint64_t>());
    EXPECT_EQ(index.Get<std::uint64_t>(), 0u);
    Node* shaders = ChildById(tree, top[0], "group", "Shaders");
    ASSERT_NE(shaders, nullptr);
    std::vector<std::string> ids;
    for (Node* state : ChildNodes(tree, shaders)) {
        // The id is stored before the checks so that ids.back() names the current state in their
        // messages.
        ids.push_back(IdOf(tree, state));
        const Tolk::CVariant& value = tree.GetAttributeValue(state, TName("value"));
        ASSERT_TRUE(value.CompareType<std::uint64_t>()) << ids.back();
        EXPECT_EQ(value.Get<std::uint64_t>(), 0u) << ids.back();
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"Vertex", "Pixel", "Hull", "Domain", "Geometry", "Compute", "Library"}));
}

}  // namespace
