/*
 * Builds the default state and resource trees once for the whole suite from the built-in XML
 * texts, then checks what reading and expansion made of them. The setup stores the two trees, the
 * result of reading and the alerts raised meanwhile in static members. The tests find nodes by
 * paths of ids and compare child order, numbering, enum values and the sharing of type nodes. As
 * all tests use the same trees, they must only read them; a change made by one would be seen by
 * the others.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h"
#include "Utils/VariantTree/PathIndex.h"
#include "Utils/VariantTree/VariantTreeNavigatorUtil.h"
#include "Utils/VariantTree/VariantTreeSerialization.h"
#include "tests/StateTree/StateTreeTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace StateTreeTest {
namespace {

using ::testing::IsEmpty;
using Util = Tolk::VariantTreeNavigatorUtil;

// The default trees built the way the state manager's initialisation builds
// them: the types, then the state document with its three expansion passes;
// the resources document with the same passes (types from the state tree) and
// one more repetition pass over states.
class DefaultTreesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The capture has to exist before the first document is read, and its messages are copied
        // out at the end because it is destroyed with this function.
        AlertCapture alerts;
        const auto& names = Tolk::Names();
        s_state = new CVariantTree;
        s_resources = new CVariantTree;
        // The chain stops at the first document that cannot be read, leaving s_read false. The
        // expansion below still runs, and the first test reports the failed read.
        s_read = Tolk::DeserializeFromXml(*s_state, g_types_xml_content) &&
                 Tolk::DeserializeFromXml(*s_state, g_state_xml_content) &&
                 Tolk::DeserializeFromXml(*s_resources, g_resources_xml_content);
        // The state tree comes first because it also supplies the types for the resources tree; by
        // the second turn its own passes are done.
        for (CVariantTree* tree : {s_state, s_resources}) {
            // Types have to be under their states before the next pass, which looks up a state's
            // value among the item ids found there and replaces it with the item's value.
            Util::ExpandTypeReferences(*tree, *s_state, names.type, names.id, names.state, names.typeId);
            Util::ResolveEnumValues(*tree, names.state, names.value, names.item, names.id, names.value);
            // Repetition follows the other two passes, so the copies are made from groups whose
            // types and values are already in place. The copy's number goes into the id, as in
            // "RT7 Blending".
            Util::ExpandRepeatedNodes(*tree, names.group, names.count, names.index, names.id, '#');
        }
        Util::ExpandRepeatedNodes(*s_resources, names.state, names.count, names.index, names.id, '#');
        s_alerts = new std::vector<std::string>(alerts.Messages());
    }

    static void TearDownTestSuite() {
        delete s_state;
        delete s_resources;
        delete s_alerts;
    }

    // Paths are ids joined by slashes and must match exactly one node. No match fails the test and
    // returns null; several matches also fail it, but the first is returned so that the test can
    // go on.
    static INode* Node(const CVariantTree& tree, const std::string& path) {
        Tolk::PathIndex index(&tree, "id");
        std::vector<INode*> found;
        index.FindNodes(&found, nullptr, Tolk::PathSearcher(path));
        EXPECT_EQ(found.size(), 1u) << path;
        return found.empty() ? nullptr : found.front();
    }
    static const CVariant& Value(const std::string& path, const char* attribute = "value") {
        return s_state->GetAttributeValue(Node(*s_state, path), attribute);
    }
    static std::vector<std::string> ChildIds(const CVariantTree& tree, INode* node) {
        std::vector<std::string> ids;
        for (INode* child = tree.GetFirstChild(node); child; child = tree.GetNext(child)) {
            const CVariant& id = tree.GetAttributeValue(child, "id");
            // A child without an id is listed as an empty string rather than left out, so the list
            // keeps the number and positions of the children.
            ids.push_back(id.IsEmpty() ? "" : id.Get<std::string>());
        }
        return ids;
    }
    // Visits parents before their children. The starting node itself is not visited, and null
    // starts at the root. Children shared through a linked type are visited once for each link
    // that leads to them.
    static void ForEachNode(const CVariantTree& tree, INode* node, const std::function<void(INode*)>& visit) {
        for (INode* child = tree.GetFirstChild(node); child; child = tree.GetNext(child)) {
            visit(child);
            ForEachNode(tree, child, visit);
        }
    }

    static CVariantTree* s_state;
    static CVariantTree* s_resources;
    static std::vector<std::string>* s_alerts;
    static bool s_read;
};

CVariantTree* DefaultTreesTest::s_state = nullptr;
CVariantTree* DefaultTreesTest::s_resources = nullptr;
std::vector<std::string>* DefaultTreesTest::s_alerts = nullptr;
bool DefaultTreesTest::s_read = false;

TEST_F(DefaultTreesTest, TheDocumentsReadAndExpandWithoutAnAlert) {
    EXPECT_TRUE(s_read);
    EXPECT_THAT(*s_alerts, IsEmpty());
    EXPECT_EQ(ChildIds(*s_state, nullptr),
              (std::vector<std::string>{"DX Enums", "State", "Compute State", "DX Experiments"}));
}

TEST_F(DefaultTreesTest, RepeatedGroupsBecomeNumberedGroupsInPlace) {
    std::vector<std::string> expected = {"PSO Hash", "Blending"};
    // Numbers start at 0, so "RT", 8 and " Blending" add "RT0 Blending" to "RT7 Blending".
    // Comparing the full ordered list shows that copies stand where the repeated group stood and
    // are not added at the end.
    const auto numbered = [&](const char* before, int count, const char* after) {
        for (int i = 0; i < count; ++i) expected.push_back(before + std::to_string(i) + after);
    };
    numbered("RT", 8, " Blending");
    for (const char* id : {"Depth", "Stencil", "Depth-Stencil Operations", "Depth bound test", "Sampling"})
        expected.push_back(id);
    numbered("Sample position ", 16, "");
    for (const char* id : {"Shading rate", "Rasterizer", "View instancing"}) expected.push_back(id);
    numbered("View instance location ", 4, "");
    numbered("Viewport ", 16, "");
    numbered("Scissor Rect ", 16, "");
    expected.push_back("Misc");
    EXPECT_EQ(ChildIds(*s_state, Node(*s_state, "State")), expected);

    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::string viewport = "State/Viewport " + std::to_string(i);
        // Each copy carries its own number as a 32-bit unsigned index, while the count that caused
        // the repetition is gone from the copies.
        EXPECT_EQ(Value(viewport, "index"), CVariant(i));
        EXPECT_TRUE(Value(viewport, "count").IsEmpty());
        EXPECT_EQ(Value(viewport, "_is-visible"), Bool(false));
        EXPECT_EQ(ChildIds(*s_state, Node(*s_state, viewport)),
                  (std::vector<std::string>{"Top Left X", "Top Left Y", "Width", "Height", "Min Depth", "Max Depth"}));
    }
    EXPECT_EQ(Value("State/RT7 Blending", "index"), CVariant(7u));
}

TEST_F(DefaultTreesTest, EnumTokensHoldTheValuesOfTheirTypes) {
    // Paths into RT0, RT3, RT5 and RT7 show that values are resolved in the copies as well as in
    // groups that occur once.
    const struct {
        const char* path;
        std::uint32_t value;
    } cases[] = {
        {"State/RT0 Blending/Logic Op", 4},
        {"State/RT3 Blending/Src Blend", 2},
        {"State/RT7 Blending/Dest Blend Alpha", 1},
        {"State/RT5 Blending/Blend Op Alpha", 1},
        {"State/Depth/Func", 2},
        {"State/Depth-Stencil Operations/Back Face Stencil Func", 8},
        {"State/Depth-Stencil Operations/Front Face Stencil Pass Op", 1},
        {"State/Rasterizer/Fill Mode", 3},
        {"State/Rasterizer/Cull Mode", 3},
        {"State/Rasterizer/Conservative Raster", 0},
        {"State/Shading rate/Combiner B", 0},
        {"State/Misc/Pipeline State Flags", 0},
        {"Compute State/Misc/Pipeline State Flags", 0},
        {"DX Experiments/Shading rate/Additional rates", 0},
    };
    for (const auto& test : cases) EXPECT_EQ(Value(test.path), CVariant(test.value)) << test.path;

    // A bit mask written as a name reads 0, which no item id (a text) matches.
    EXPECT_EQ(Value("State/Depth/Write Mask"), CVariant(0u));
    EXPECT_EQ(Value("State/Depth/Write Mask", "value-type"), CVariant(3u));
    int enumStates = 0;
    ForEachNode(*s_state, nullptr, [&](INode* node) {
        if (s_state->GetName(node) != TName("state")) return;
        // States lose their type reference once it is expanded; groups keep theirs, as a later
        // test checks.
        EXPECT_EQ(s_state->GetAttributeByName(node, "type-id"), nullptr);
        if (s_state->GetAttributeValue(node, "value-type") != CVariant(2u)) return;
        ++enumStates;
        EXPECT_TRUE(s_state->GetAttributeValue(node, "value").CompareType<std::uint32_t>())
            << s_state->GetAttributeValue(node, "id").Get<std::string>();
    });
    // The check inside the walk is reached only past two early returns. This count keeps the test
    // from passing when no state gets that far.
    EXPECT_GT(enumStates, 0);
}

TEST_F(DefaultTreesTest, TypesAreLinkedOnceAndCopiedInsideRepeatedGroups) {
    INode* fillMode = Node(*s_state, "DX Enums/D3D12_FILL_MODE");
    INode* logicOp = Node(*s_state, "DX Enums/D3D12_LOGIC_OP");
    INode* linked = s_state->GetFirstChild(Node(*s_state, "State/Rasterizer/Fill Mode"));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(s_state->GetName(linked), TName("type"));
    // A linked type shares its children with the type's definition, so both give the same first
    // child handle.
    EXPECT_EQ(s_state->GetFirstChild(linked), s_state->GetFirstChild(fillMode));
    for (int i = 0; i < 8; ++i) {
        INode* copied = s_state->GetFirstChild(Node(*s_state, "State/RT" + std::to_string(i) + " Blending/Logic Op"));
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(s_state->GetName(copied), TName("type"));
        EXPECT_EQ(s_state->GetAttributeValue(copied, "id"), Str("D3D12_LOGIC_OP"));
        // In a repeated group the type has children of its own: the handles differ from the
        // definition's while the ids are the same.
        EXPECT_NE(s_state->GetFirstChild(copied), s_state->GetFirstChild(logicOp));
        EXPECT_EQ(ChildIds(*s_state, copied), ChildIds(*s_state, logicOp));
    }
    // The groups keep their own type references.
    EXPECT_EQ(Value("State/Rasterizer", "type-id"), Str("D3D12_RASTERIZER_DESC"));
}

TEST_F(DefaultTreesTest, TheResourceTreeListsTheShaderStages) {
    INode* shaders = Node(*s_resources, "Programs/Shaders");
    EXPECT_EQ(ChildIds(*s_resources, shaders),
              (std::vector<std::string>{"Vertex", "Pixel", "Hull", "Domain", "Geometry", "Compute", "Library"}));
    EXPECT_EQ(s_resources->GetAttributeValue(Node(*s_resources, "Programs/Shaders/Pixel"), "value"),
              CVariant(std::uint64_t{0}));
    EXPECT_EQ(s_resources->GetAttributeValue(Node(*s_resources, "Programs"), "index"), CVariant(std::uint64_t{0}));
}

TEST_F(DefaultTreesTest, SchemaPathsResolveToOneAttributeEach) {
    // The rows include nodes that exist only after repetition, such as "RT3 Blending" and "Scissor
    // Rect 15", the last of the sixteen.
    const std::vector<Tolk::PathValue> rows = {
        Tolk::PathValue::Of<bool>("State/RT3 Blending", "_is-visible", 0),
        Tolk::PathValue::Of<std::uint32_t>("State/Rasterizer/Fill Mode", "value", 4),
        Tolk::PathValue::Of<std::int32_t>("State/Scissor Rect 15/Bottom", "value", 8),
        Tolk::PathValue::Of<std::uint64_t>("State/PSO Hash/Value", "value", 16),
        Tolk::PathValue::Of<bool>("DX Experiments/Disable Event(s)/Enable", "value", 24),
    };
    // The suite's capture ended with the setup, so alerts raised by this lookup need one of their
    // own.
    AlertCapture alerts;
    for (IAttr* shortcut : Util::GetPathShortcuts(*s_state, rows)) EXPECT_NE(shortcut, nullptr);
    EXPECT_THAT(alerts.Messages(), IsEmpty());
}

}  // namespace
}  // namespace StateTreeTest
