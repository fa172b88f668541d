// Links documents of its own in place of the built-in ones: only the types
// document has content.

#include "CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h"
#include "Utils/VariantTree/VariantTreeNavigatorUtil.h"
#include "tests/StateManager/CaptureFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

const std::string g_types_xml_content = R"(<types><type id="flag"><item id="off" value="0"/></type></types>)";
const std::string g_state_xml_content;
const std::string g_resources_xml_content;

namespace StateManagerTest {
namespace {

TEST(EmptyDocuments, AnEmptyStateDocumentLeavesTheStateTablesEmptyWhileTheTypesAreRead) {
    Frame frame;
    const std::uint32_t draw = frame.Draw(frame.List(frame.Pipeline(7)));
    Alerts alerts;
    const Opened opened = Open(frame.builder.Build());
    EXPECT_THAT(alerts.Messages(), ::testing::IsEmpty());

    const auto& n = Tolk::Names();
    EXPECT_NE(Tolk::VariantTreeNavigatorUtil::FindNodeByAttributeValue(*opened.manager->GetDefaultStateTree(), n.type,
                                                                       n.id, CVariant(std::string("flag"))),
              nullptr);
    auto tables = opened.manager->GetDescriptionTables();
    for (const auto* table : tables.StateTables()) EXPECT_TRUE(table->pathValues.empty());
    for (const auto* table : tables.ProgramTables()) EXPECT_TRUE(table->pathValues.empty());
    // The erg still has its layers, with nothing bound into them.
    ASSERT_TRUE(opened.Group(draw).state);
    EXPECT_FALSE(opened.Group(draw).state->GetParent()->IsNodeModified(nullptr));
    EXPECT_TRUE(opened.Group(draw).resources);
}

}  // namespace
}  // namespace StateManagerTest
