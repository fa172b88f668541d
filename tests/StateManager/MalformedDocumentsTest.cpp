// Links documents of its own in place of the built-in ones: none of the three
// is well formed.

#include "CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h"
#include "tests/StateManager/CaptureFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The inner type element is never closed. A const at namespace scope is local to its file unless
// declared extern before, so these definitions depend on the header above.
const std::string g_types_xml_content = R"(<types><type id="flag"><item id="off" value="0"/></types>)";
const std::string g_state_xml_content = R"(<states id="State"><state id="Fill Mode" value="3"></states>)";
// The root element itself is never closed.
const std::string g_resources_xml_content = R"(<states id="Programs" index="0">)";

namespace StateManagerTest {
namespace {

// A document that cannot be read costs one error report, and initialization goes on to tables,
// layers and ranges.
TEST(MalformedDocuments, EachDocumentThatDoesNotReadIsReportedAndInitialisationGoesOn) {
    Frame frame;
    const std::uint32_t draw = frame.Draw(frame.List(frame.Pipeline(7)));
    TestHost::RecordingConsoleLogger logger;
    // The logger is in place only while the capture is opened, so that nothing else is recorded.
    TestHost::InstallConsoleLogger(logger);
    const Opened opened = Open(frame.builder.Build());
    TestHost::RemoveConsoleLoggers();

    std::vector<TestHost::RecordingConsoleLogger::Entry> reports;
    for (const auto& entry : logger.Entries()) {
        if (entry.message.starts_with("DeserializeFromXml")) reports.push_back(entry);
    }
    // The order matters: types and states go into the same tree, types first, and the resources
    // follow.
    const char* const expected[] = {
        "DeserializeFromXml(m_defaultStateTree, g_types_xml_content): ",
        "DeserializeFromXml(m_defaultStateTree, g_state_xml_content): ",
        "DeserializeFromXml(m_defaultResourceTree, g_resources_xml_content): ",
    };
    // The sizes must agree before the loop indexes both sequences.
    ASSERT_EQ(reports.size(), std::size(expected));
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].message, expected[i]);
        EXPECT_EQ(reports[i].component, "Tolk");
        EXPECT_EQ(reports[i].kind, "ERROR");
        EXPECT_EQ(reports[i].function, "ostrum::qel::StateManager::Initialize");
    }
    // The tables were still built over what was read, and the rest followed.
    EXPECT_FALSE(opened.manager->GetDescriptionTables().m_visibilityTable.pathValues.empty());
    EXPECT_FALSE(opened.manager->GetDescriptionTables().m_shaderTable.pathValues.empty());
    EXPECT_TRUE(opened.Group(draw).state);
    EXPECT_EQ(opened.manager->GetApiRanges(2).size(), 1u);
}

}  // namespace
}  // namespace StateManagerTest
