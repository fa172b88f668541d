// Links documents of its own in place of the built-in ones: a state document
// whose type sits inside a repeated group, so that the repetition removes a
// node a state links to, and a resources document whose count is no number.

#include "CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h"
#include "tests/StateManager/CaptureFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

const std::string g_types_xml_content;
const std::string g_state_xml_content = R"(<root xmlns:uint32="http://www.w3.org/2001/XMLSchema#uint32">
  <states id="State">
    <group id="Copy #" uint32:count="2">
      <type id="MODE"><item id="ONE" uint32:value="1"/></type>
    </group>
    <state id="Mode" type-id="MODE" value="ONE"/>
  </states>
</root>)";
const std::string g_resources_xml_content = R"(<root>
  <states id="Programs"><group id="Shader #" count="two"/></states>
</root>)";

namespace StateManagerTest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<std::string> ChildIds(const Tolk::IVariantTreeNavigator& tree, INode* node) {
    std::vector<std::string> ids;
    for (INode* child = tree.GetFirstChild(node); child; child = tree.GetNext(child)) {
        const CVariant& id = tree.GetAttributeValue(child, "id");
        ids.push_back(id.IsEmpty() ? "-" : id.Get<std::string>());
    }
    return ids;
}

TEST(HostileDocuments, InitialisationDetachesLinksIntoRemovedNodesAndGoesOnAfterAPassThrows) {
    Frame frame;
    const std::uint32_t draw = frame.Draw(frame.List(frame.Pipeline(7)));
    Alerts alerts;
    std::optional<Opened> opened;
    ASSERT_NO_THROW(opened = Open(frame.builder.Build()));

    // The state's link to the removed type shows nothing; the copies keep theirs.
    const Tolk::IVariantTreeNavigator& defaults = *opened->manager->GetDefaultStateTree();
    INode* states = defaults.GetFirstChild(nullptr);
    EXPECT_THAT(ChildIds(defaults, states), ElementsAre("Copy 0", "Copy 1", "Mode"));
    INode* mode = opened->StateNode("State/Mode");
    EXPECT_EQ(defaults.GetAttributeValue(mode, "value"), CVariant(1u));
    INode* detached = defaults.GetFirstChild(mode);
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(defaults.GetFirstChild(detached), nullptr);
    EXPECT_THAT(ChildIds(defaults, opened->StateNode("State/Copy 1")), ElementsAre("MODE"));
    EXPECT_THAT(alerts.Messages(), Contains("detachedLinks == 0: 1 link(s) into the removed node detached"));

    // The resources' repetition threw and was reported; everything after it was built.
    EXPECT_THAT(alerts.Messages(), Contains(HasSubstr("Type mismatch: '")));
    EXPECT_TRUE(opened->Group(draw).state);
    EXPECT_TRUE(opened->Group(draw).resources);
    EXPECT_EQ(opened->manager->GetApiRanges(2).size(), 1u);
}

}  // namespace
}  // namespace StateManagerTest
