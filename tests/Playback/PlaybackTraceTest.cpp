// The trace tasks of the factory, device and playback operations, as a
// collector sees them. Tracing binds once per process, so this program sets
// the collector before its first traced call.

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Device.h"
#include "CapturePlayback/DX12/playback/skorne/playback/EngineLibrary.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Factory.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"
#include "CapturePlayback/DX12/playback/skorne/playback/StateInstance.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "tests/Playback/CountingEngineControls.h"
#include "tests/Playback/FakeEngine.h"
#include "tests/Playback/FakePlayer.h"
#include "tests/Support/TraceEvents.h"

#include <IDevice.h>
#include <IStateManager.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::Begin;
using testsupport::kEnd;

using ostrum::qel::EngineLibrary;
using ostrum::qel::Factory;
using ostrum::qel::Playback;


// A factory over the counting engine, and a playback over the fake engine.
class TraceFixture : public ::testing::Test {
public:
    // The member initializers have already run when this body starts, so the frame file, state
    // manager and engine passed to the playback exist by then.
    TraceFixture() {
        socketpair(AF_UNIX, SOCK_STREAM, 0, sockets);
        // The playback's construction is traced: it binds the collector.
        playback = std::make_unique<Playback>(frameFile, stateManager, &engine, settings, nullptr);
    }
    // This body runs before the members are destroyed, so the second end of the pair closes while
    // the playback and factory still exist. The check skips the initial -1.
    ~TraceFixture() override {
        if (sockets[1] >= 0) close(sockets[1]);
    }

    // The events of one call.
    std::vector<std::string> EventsOf(const std::function<void(TraceFixture&)>& call) {
        // The lambda binds the fixture, because the support function takes a call without
        // arguments. The qualified name is needed: inside the class, plain EventsOf would find
        // this member instead.
        return testsupport::EventsOf([&] { call(*this); });
    }

    // Both ends start at -1, which no open descriptor can have, so the destructor can tell whether
    // the pair was filled in.
    int sockets[2] = {-1, -1};
    // Declaration order matters from here on: the factory takes the library, the frame file takes
    // the engine's address, and the state manager takes the frame file. Moving a member above one
    // it uses would hand over an object that is not yet constructed.
    EngineLibrary library{PlaybackTest::kCountingEngine};
    Factory factory{library};
    PlaybackTest::FakeDXFactory engine;
    std::shared_ptr<IFrameFile> frameFile =
        std::make_shared<ostrum::qel::FrameFile>("capture", nullptr, false, &engine);
    std::shared_ptr<np::IStateManager> stateManager = std::make_shared<ostrum::qel::StateManager>(frameFile);
    PlaybackSettings settings;
    // Stays empty until the constructor body fills it. As the last member it is destroyed first,
    // while the engine it was given by raw pointer is still alive.
    std::unique_ptr<Playback> playback;
};

// The test body makes no traced call itself; the events it expects come from the playback that the
// fixture's constructor built.
TEST_F(TraceFixture, CollectorIsBound) {
    ASSERT_TRUE(testsupport::kTraceCollectorSet);
    EXPECT_FALSE(testsupport::CollectorEvents().empty());
}

// One row of the table below, filled by position: name, call, expected events, whole.
struct TraceCase {
    const char* name;
    std::function<void(TraceFixture&)> call;
    // The call's first events; all of them when `whole`.
    std::vector<std::string> events;
    // With an empty event list this must be true: the call is then required to open nothing,
    // whereas a prefix of length 0 would match whatever was recorded.
    bool whole;
};

// GoogleTest builds a new fixture for each row, so a call that changes the playback or uses up a
// socket does not affect the next row.
class OperationTrace : public TraceFixture, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(OperationTrace, OpensItsTasks) {
    const std::vector<std::string> events = EventsOf(GetParam().call);
    if (GetParam().whole) {
        EXPECT_EQ(events, GetParam().events);
    } else {
        // Must be a fatal assertion, since the range below would otherwise run past the end. If
        // three events are expected and two arrive, the test stops here.
        ASSERT_GE(events.size(), GetParam().events.size());
        // Copies just the leading events, so a mismatch prints both lists. The cast gives the
        // signed offset that iterator arithmetic uses.
        EXPECT_EQ(std::vector<std::string>(events.begin(),
                                           events.begin() + static_cast<std::ptrdiff_t>(GetParam().events.size())),
                  GetParam().events);
    }
}

PlaybackSettings WithDebugInformation() {
    PlaybackSettings settings;
    settings.debug_information_enabled = 1;
    return settings;
}

INSTANTIATE_TEST_SUITE_P(
    Operations, OperationTrace,
    ::testing::Values(
        TraceCase{"GetInternalDX", [](TraceFixture& f) { f.factory.GetInternalDX(); },
                  {Begin("ostrum::qel::Factory::GetInternalDX"), kEnd}, true},
        TraceCase{"CreateDevice",
                  [](TraceFixture& f) {
                      // Declared inside the call, so the device is released before the call
                      // returns and its destruction is part of the exact comparison.
                      std::shared_ptr<IDevice> device;
                      // GetInternalDX runs nested inside CreateDevice, hence two begins followed
                      // by two ends. End events carry no name, so the nesting shows only in their
                      // order.
                      f.factory.CreateDevice(std::make_shared<PlaybackTest::FakePlayer>(
                                                 PlaybackTest::FakePlayer::Answer::Connection, f.sockets[0]),
                                             device, nullptr);
                  },
                  {Begin("ostrum::qel::Factory::CreateDevice"), Begin("ostrum::qel::Factory::GetInternalDX"), kEnd,
                   kEnd},
                  true},
        TraceCase{"CreateDeviceWithoutPlayer",
                  [](TraceFixture& f) {
                      // Without a player the expected list has no GetInternalDX pair: CreateDevice
                      // opens its task and ends it before reaching that step.
                      std::shared_ptr<IDevice> device;
                      f.factory.CreateDevice(nullptr, device, nullptr);
                  },
                  {Begin("ostrum::qel::Factory::CreateDevice"), kEnd}, true},
        TraceCase{"CreateStateManager",
                  [](TraceFixture& f) {
                      // Only the opening event is compared; later events, including the end of
                      // this task, may change without failing the row.
                      std::shared_ptr<np::IStateManager> made;
                      f.factory.CreateStateManager(f.frameFile, made, nullptr);
                  },
                  {Begin("ostrum::qel::Factory::CreateStateManager")}, false},
        TraceCase{"CreateFrameFile",
                  [](TraceFixture& f) {
                      std::shared_ptr<IFrameFile> made;
                      f.factory.CreateFrameFile("capture", made, nullptr, false);
                  },
                  {Begin("ostrum::qel::Factory::CreateFrameFile")}, false},
        TraceCase{"CreatePlayback",
                  [](TraceFixture& f) {
                      // The device is made inside the call, yet the list starts with
                      // CreatePlayback, so constructing it must record nothing. The one end listed
                      // closes the Playback constructor, which is nested in CreatePlayback; what
                      // follows is not compared.
                      ostrum::qel::Device device(&f.engine);
                      device.CreatePlayback(f.frameFile, f.stateManager, f.settings, {});
                  },
                  {Begin("ostrum::qel::Device::CreatePlayback"), Begin("ostrum::qel::Playback::Playback"), kEnd},
                  false},
        TraceCase{"GetGeometry",
                  [](TraceFixture& f) {
                      GeometryResult result;
                      f.playback->GetGeometry({}, &result);
                  },
                  {Begin("ostrum::qel::Playback::GetGeometry"), kEnd}, true},
        TraceCase{"GetDebugInformationSwitchedOff",
                  [](TraceFixture& f) {
                      // Uses the fixture's playback with its default settings. The task is still
                      // opened and closed, so the early or late return inside it makes no
                      // difference to the trace.
                      std::vector<DebugInformationRecord> records;
                      f.playback->GetDebugInformation(&records);
                  },
                  {Begin("ostrum::qel::Playback::GetDebugInformation"), kEnd}, true},
        TraceCase{"GetDebugInformation",
                  [](TraceFixture& f) {
                      // This playback is built within the call, so its constructor's begin and end
                      // come before the pair of GetDebugInformation: four events in all. Its
                      // destruction also falls within the call and must add none.
                      Playback debugging(f.frameFile, f.stateManager, &f.engine, WithDebugInformation(), nullptr);
                      std::vector<DebugInformationRecord> records;
                      debugging.GetDebugInformation(&records);
                  },
                  {Begin("ostrum::qel::Playback::Playback"), kEnd, Begin("ostrum::qel::Playback::GetDebugInformation"),
                   kEnd},
                  true},
        // These open no task.
        TraceCase{"SetState", [](TraceFixture& f) { f.playback->SetState(playback::StateInstance()); }, {}, true},
        TraceCase{"GetDeviceInformation",
                  [](TraceFixture& f) {
                      DeviceInformation information;
                      f.playback->GetDeviceInformation(&information);
                  },
                  {}, true},
        TraceCase{"ProcessRequestItems",
                  [](TraceFixture& f) {
                      // Passes two default items, so the empty list also covers a request that has
                      // something in it.
                      std::vector<RequestItemResult> results;
                      f.playback->ProcessRequestItems(nullptr, results, std::vector<RequestItem>(2));
                  },
                  {}, true},
        TraceCase{"QuerySupport",
                  [](TraceFixture& f) {
                      // Both queries share one row, so an event from either one fails it.
                      bool supported = false;
                      f.playback->QuerySupportA(&supported);
                      f.playback->QuerySupportB(&supported);
                  },
                  {}, true},
        TraceCase{"UnsupportedAndNotImplemented",
                  [](TraceFixture& f) {
                      // Five calls are checked together against one empty list; if it fails, the
                      // name in the begin event tells which of them opened a task.
                      f.playback->Unsupported15();
                      f.playback->Unsupported16();
                      f.playback->Unsupported17();
                      f.playback->GetApiErrors();
                      f.playback->RestoreAll();
                  },
                  {}, true},
        TraceCase{"ForwardToEngine", [](TraceFixture& f) { f.playback->ForwardToEngine(1, nullptr, nullptr); }, {},
                  true}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return std::string(info.param.name); });

}  // namespace
