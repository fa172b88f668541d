// The trace tasks of the state manager, as a collector sees them. Tracing
// binds once per process, so this program sets the collector before its
// first traced call.

#include "tests/StateManager/CaptureFixture.h"
#include "tests/Support/TraceEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace StateManagerTest {
namespace {

using testsupport::Begin;
using testsupport::kEnd;

// Builds the begin event expected for a manager operation; the matching end event is the shared
// kEnd and carries no name.
std::string Task(const char* operation) { return Begin(std::string("ostrum::qel::StateManager::") + operation); }
std::string FrameFileTask(const char* operation) { return Begin(std::string("ostrum::qel::FrameFile::") + operation); }

// A call and one draw, opened: the frame file and its state manager.
class StateManagerTrace : public ::testing::Test {
protected:
    // Opening happens in the constructor, outside EventsOf, so the event lists below describe just
    // the operation under test.
    StateManagerTrace() {
        frame.Call();
        draw = frame.Draw(frame.List(frame.Pipeline(7)));
        opened = Open(frame.builder.Build());
    }

    Frame frame;
    std::uint32_t draw = 0;
    Opened opened;
};

TEST_F(StateManagerTrace, OperationsOpenTheirTasks) {
    // Without a collector the untraced case would pass while proving nothing, so the test stops
    // here.
    ASSERT_TRUE(testsupport::kTraceCollectorSet);
    StateManager& manager = *opened.manager;
    const ApiRange erg{2, draw, draw};
    // Event lists are compared whole and in order. A nested task reads as two begins followed by
    // two ends, as when GetProgramForRange calls into the frame file.
    const struct {
        const char* name;
        std::function<void()> call;
        std::vector<std::string> events;
    } cases[] = {
        {"initialisation",
         [&] {
             // A new manager is used so that the fixture's one is not initialised a second time;
             // it shares the same frame file.
             StateManager fresh{std::weak_ptr<IFrameFile>(opened.frameFile)};
             fresh.Initialize(nullptr);
         },
         {Task("Initialize"), FrameFileTask("GetState"), kEnd, kEnd}},
        {"current state", [&] { manager.SetCurrentStateTreeFromRanges({erg}); },
         {Task("SetCurrentStateTreeFromRanges"), kEnd}},
        {"erg state block", [&] { manager.GetErgState(erg); }, {Task("GetErgState"), kEnd}},
        {"program", [&] { manager.GetProgramForRange(erg); },
         {Task("GetProgramForRange"), FrameFileTask("ErgRangesToErgRegions"), kEnd, kEnd}},
        {"untraced operations",
         [&] {
             // These six calls share one empty list, so a single task opened by one of them fails
             // the case.
             manager.FindApiRange(draw, 2);
             manager.GetArgumentsTree(draw);
             manager.ResetStateTrees();
             manager.ResetAllResources();
             manager.BuildStateInstance();
             manager.SetProgramOverride({1, 1}, {erg}, "text", 0);
         },
         {}},
    };
    for (const auto& c : cases) EXPECT_EQ(testsupport::EventsOf(c.call), c.events) << c.name;
}

// The erg is built with a null command list. Initialize must neither throw nor leave a task open:
// both begins need their ends even on this odd input.
TEST(StateManagerTraceOfAnOddErg, TheCaptureOfAnErgWithoutCommandListClosesItsTask) {
    ASSERT_TRUE(testsupport::kTraceCollectorSet);
    Frame frame;
    frame.SetSelfObject(*frame.builder.Erg(1, nullptr, "DrawInstanced"), CVariant(std::int32_t{3}));
    const std::string path = "statemanager-trace:odd-erg";
    // The capture has to be registered before the frame file is constructed, because the path is
    // what links the two. The shared pointer must then outlive Initialize, as the manager receives
    // a weak one.
    brevane::standin::RegisterCapture(path, frame.builder.Build());
    auto frameFile = std::make_shared<ostrum::qel::FrameFile>(path, HostArgument{}, false, Engine());
    StateManager manager{std::weak_ptr<IFrameFile>(frameFile)};
    const std::vector<std::string> events =
        testsupport::EventsOf([&] { EXPECT_NO_THROW(manager.Initialize(nullptr)); });
    EXPECT_EQ(events, (std::vector<std::string>{Task("Initialize"), FrameFileTask("GetState"), kEnd, kEnd}));
}

}  // namespace
}  // namespace StateManagerTest
