/*
 * Checks how Factory loads the engine, opens frame files and builds devices, on good and on
 * failing paths. Tests that need a clean load build their own EngineLibrary and Factory, while
 * those for the module's own objects use Factory::Instance(). A failed load is checked in two
 * places, the captured alerts and the newest record of the thread's error list, and must be tried
 * again on the next call. Device creation is followed from the player's connection through the
 * socket hand-over to the device that finally owns the socket.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/Factory.h"

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Device.h"
#include "CapturePlayback/DX12/playback/skorne/playback/EngineLibrary.h"

#include "CapturePlayback/DX12/playback/skorne/playback/ModuleVersion.h"
#include "tests/Playback/CountingEngineControls.h"
#include "tests/Playback/FakePlayer.h"
#include "tests/Playback/PlaybackTestSupport.h"

#include <IDevice.h>
#include <IStateManager.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brevane/standin/Capture.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using ostrum::qel::EngineLibrary;
using ostrum::qel::Factory;
using PlaybackTest::AlertCapture;
using PlaybackTest::CodeOf;
using PlaybackTest::CountingEngine;
using PlaybackTest::kCountingEngine;
using PlaybackTest::FakePlayer;
using PlaybackTest::NewestThreadCode;

// Expected in alerts and in raised records for failures of loading, finding the export and
// creating the engine factory.
constexpr const char* kLoadingFunction = "ostrum::qel::Factory::GetInternalDX";

// A load failure is the factory's: its alerts and the raised record name the
// factory's operation, whichever object did the loading.
void ExpectReportedByTheFactory(const AlertCapture& alerts) {
    // An empty capture passes this loop, so the callers check the number of alerts themselves.
    for (const auto& entry : alerts.Entries()) EXPECT_EQ(entry.function, kLoadingFunction);
    // Guards the back() below. A failed ASSERT leaves just this helper, and the calling test runs
    // on.
    ASSERT_FALSE(error::GetThreadErrors().empty());
    const error::code_accessor_t& raised = error::GetThreadErrors().back();
    EXPECT_EQ(raised.function, kLoadingFunction);
    // File and line need only be filled in, so moving code in the factory does not break the
    // tests.
    EXPECT_FALSE(raised.file.empty());
    EXPECT_NE(raised.line, 0u);
}

TEST(Factory, InstanceIsOneObject) { EXPECT_EQ(&Factory::Instance(), &Factory::Instance()); }

TEST(Factory, EngineFactoryIsMadeOnceAndKept) {
    const CountingEngine engine;
    ASSERT_TRUE(engine.Loaded());
    EngineLibrary library(kCountingEngine);
    Factory factory(library);
    // The count is compared as a difference, so calls made earlier in the same process do not
    // disturb the result.
    const int before = engine.Calls();
    IDXFactory* const first = factory.GetInternalDX();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(factory.GetInternalDX(), first);
    EXPECT_EQ(engine.Calls(), before + 1);
}

// A missing engine fails on every call, reporting each time, until the
// library appears; the next call then loads it.
TEST(Factory, MissingEngineIsTriedAgainOnEveryCall) {
    // The process id keeps test processes running side by side out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("entry-engine-" + std::to_string(getpid()));
    // An engine copy left by an earlier run with the same process id would make the first load
    // succeed.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The library gets its path without a suffix; the copy further down goes to this path plus
    // ".so".
    const std::string name = (folder / "engine").string();
    EngineLibrary library(name);
    Factory factory(library);

    const AlertCapture alerts;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(factory.GetInternalDX(), nullptr);
        ASSERT_FALSE(error::GetThreadErrors().empty());
        const error::code_accessor_t& raised = error::GetThreadErrors().back();
        EXPECT_EQ(raised.code, error::FailedTo.Load.The.Library.value);
        // The text is a fixed name, not the path given to the library.
        EXPECT_EQ(raised.text, "brevane");
        ExpectReportedByTheFactory(alerts);
    }
    const auto entries = alerts.Entries();
    // One alert for each of the two attempts: the second failure is not silenced because the first
    // was reported.
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.message, "internal::unconditional_alert(): error::FailedTo.Load.The.Library(\"brevane\"):brevane");
        EXPECT_EQ(entry.component, "Tolk");
        EXPECT_EQ(entry.kind, "ERROR");
    }

    // The file appears while library and factory stay the same objects, so a remembered failure
    // would show in the next call.
    std::filesystem::copy_file(kCountingEngine + ".so", name + ".so");
    IDXFactory* const loaded = factory.GetInternalDX();
    EXPECT_NE(loaded, nullptr);
    EXPECT_EQ(factory.GetInternalDX(), loaded);
    // Still the two alerts from before: neither the successful load nor the repeated call adds
    // one.
    EXPECT_EQ(alerts.Entries().size(), 2u);
    std::filesystem::remove_all(folder);
}

TEST(Factory, LibraryWithoutFactoryExportIsReported) {
    const AlertCapture alerts;
    // This library does load but lacks the export, so the error is about finding the function and
    // its text is the export's name.
    EngineLibrary library(std::string(COUNTING_ENGINE_DIRECTORY) + "/dynlib_probe");
    Factory factory(library);
    EXPECT_EQ(factory.GetInternalDX(), nullptr);
    ASSERT_FALSE(error::GetThreadErrors().empty());
    EXPECT_EQ(error::GetThreadErrors().back().code, error::FailedTo.Find.The.Function.value);
    EXPECT_EQ(error::GetThreadErrors().back().text, "CreateDXFactory");
    ASSERT_EQ(alerts.Messages().size(), 1u);
    EXPECT_EQ(alerts.Messages()[0],
              "internal::unconditional_alert(): error::FailedTo.Find.The.Function(\"CreateDXFactory\"):CreateDXFactory");
    ExpectReportedByTheFactory(alerts);
}

TEST(Factory, RefusedFactoryIsReportedAndTriedAgain) {
    const CountingEngine engine;
    ASSERT_TRUE(engine.Loaded());
    const AlertCapture alerts;
    EngineLibrary library(kCountingEngine);
    Factory factory(library);
    // The engine loads and its export is found, but it is told to hand out no factory, which is
    // the third way to fail.
    engine.Refuse(true);
    EXPECT_EQ(factory.GetInternalDX(), nullptr);
    EXPECT_EQ(NewestThreadCode(), error::FailedTo.Create.The.Factory.value);
    ASSERT_EQ(alerts.Messages().size(), 1u);
    EXPECT_EQ(alerts.Messages()[0], "internal::unconditional_alert(): error::FailedTo.Create.The.Factory:");
    ExpectReportedByTheFactory(alerts);
    // Unlike the other two failures, this one has no name to carry, so its text stays empty.
    EXPECT_EQ(error::GetThreadErrors().back().text, "");
    // The same factory object must succeed now, which shows that the refused null was not kept as
    // the result.
    engine.Refuse(false);
    EXPECT_NE(factory.GetInternalDX(), nullptr);
}

TEST(Factory, StateManagerIsMadeOverTheFrameFile) {
    EngineLibrary library(kCountingEngine);
    Factory factory(library);
    // The last argument is the engine factory; a state manager can be made over a frame file that
    // has none.
    const auto frameFile = std::make_shared<ostrum::qel::FrameFile>("capture", nullptr, false, nullptr);
    std::shared_ptr<np::IStateManager> stateManager;
    ASSERT_EQ(factory.CreateStateManager(frameFile, stateManager, nullptr), error::Ok);
    ASSERT_NE(stateManager, nullptr);
    EXPECT_EQ(stateManager->GetFrameFile(), frameFile.get());
}

// One way of opening: fromOptions picks the call, flag is handed over either in the options or as
// an argument, and name ends up in the test's name.
struct OpenCase {
    const char* name;
    bool fromOptions;
    bool flag;
};

class FactoryOpens : public ::testing::TestWithParam<OpenCase> {};

// Both ways of opening hand the engine the path, "read all" and the flag.
TEST_P(FactoryOpens, HandsTheEngineThePathAndFlag) {
    // The journal outlives a single test, so an entry of an earlier case could otherwise satisfy
    // the check below.
    brevane::standin::ClearJournal();
    Factory& factory = Factory::Instance();
    std::shared_ptr<IFrameFile> frameFile;
    const std::string path = brevane::standin::kSampleCapturePath;
    FrameFileOptions options;
    options.flag = GetParam().flag;
    const error::result_t result = GetParam().fromOptions
                                       ? factory.CreateFrameFileFromOptions(path, frameFile, nullptr, options)
                                       : factory.CreateFrameFile(path, frameFile, nullptr, GetParam().flag);
    ASSERT_EQ(result, error::Ok);
    ASSERT_NE(frameFile, nullptr);
    EXPECT_EQ(std::string(frameFile->GetPath()), path);
    // Contains compares whole entries. With the flag set the entry ends in " all flag", without it
    // in " all", so a flag that is lost or added by mistake fails the test.
    EXPECT_THAT(brevane::standin::Journal(),
                ::testing::Contains("Open " + path + " all" + (GetParam().flag ? " flag" : "")));
}

INSTANTIATE_TEST_SUITE_P(Ways, FactoryOpens,
                         ::testing::Values(OpenCase{"Plain", false, false}, OpenCase{"PlainFlag", false, true},
                                           OpenCase{"Options", true, false}, OpenCase{"OptionsFlag", true, true}),
                         [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST(Factory, ModuleFactoryUsesTheProcessEngine) {
    EXPECT_EQ(Factory::Instance().GetInternalDX(), EngineLibrary::Process().GetFactory());
    // Two null pointers would also compare equal above, so the pointer is checked on its own.
    EXPECT_NE(Factory::Instance().GetInternalDX(), nullptr);
}

// A connected pair of sockets for the device tests. The test hands ends[0] to the player and from
// there to the device, so the destructor closes just ends[1]; closing ends[0] here too could hit a
// descriptor number already in use again. Both start at -1, which the destructor skips.
struct SocketPair {
    SocketPair() { socketpair(AF_UNIX, SOCK_STREAM, 0, ends); }
    ~SocketPair() {
        if (ends[1] >= 0) close(ends[1]);
    }
    int ends[2] = {-1, -1};
};

TEST(FactoryCreateDevice, WithoutPlayerFailsAndKeepsTheOutParameter) {
    const AlertCapture alerts;
    EngineLibrary library(kCountingEngine);
    Factory factory(library);
    // The out parameter starts with a real device, so clearing it and leaving it alone can be told
    // apart.
    std::shared_ptr<IDevice> device = std::make_shared<ostrum::qel::Device>(nullptr);
    const std::shared_ptr<IDevice> before = device;
    const error::result_t result = factory.CreateDevice(nullptr, device, nullptr);
    EXPECT_EQ(CodeOf(result), error::IsNot.Valid.Player.value);
    EXPECT_EQ(device, before);
    ASSERT_EQ(alerts.Messages().size(), 1u);
    // The part before the first colon names what was checked, here the player argument.
    EXPECT_EQ(alerts.Messages()[0], "player: error::IsNot.Valid.Player:");
    EXPECT_EQ(alerts.Entries()[0].function, "ostrum::qel::Factory::CreateDevice");
}

// Both cases raise the same code, so the alert text is what tells a missing connection from a
// missing socket.
struct ConnectFailureCase {
    FakePlayer::Answer answer;
    const char* message;
};

class FactoryConnectFailure : public ::testing::TestWithParam<ConnectFailureCase> {};

// A player that does not connect, or whose connection hands over no socket,
// gives no device, and the engine is not loaded for it.
TEST_P(FactoryConnectFailure, GivesNoDeviceAndLoadsNoEngine) {
    const CountingEngine engine;
    const AlertCapture alerts;
    EngineLibrary library(kCountingEngine);
    Factory factory(library);
    const int before = engine.Calls();
    auto player = std::make_shared<FakePlayer>(GetParam().answer);
    std::shared_ptr<IDevice> device;
    const error::result_t result = factory.CreateDevice(player, device, nullptr);
    EXPECT_EQ(CodeOf(result), error::FailedTo.Connect.To.Player.value);
    EXPECT_EQ(device, nullptr);
    // An unchanged count shows the order of steps: the player's connection and socket are checked
    // before the engine is asked for anything.
    EXPECT_EQ(engine.Calls(), before);
    // One attempt per CreateDevice call; a refused connection is not retried.
    EXPECT_EQ(player->connects, 1);
    ASSERT_EQ(alerts.Messages().size(), 1u);
    EXPECT_EQ(alerts.Messages()[0], GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FactoryConnectFailure,
    ::testing::Values(ConnectFailureCase{FakePlayer::Answer::NoConnection, "playback_channel: error::FailedTo.Connect.To.Player:"},
                      ConnectFailureCase{FakePlayer::Answer::ConnectionWithoutSocket,
                                         "socket: error::FailedTo.Connect.To.Player:"}));

TEST(FactoryCreateDevice, ConnectsWithTheModuleVersionAndTakesTheSocket) {
    const SocketPair sockets;
    EngineLibrary library(kCountingEngine);
    Factory factory(library);
    // The player wraps ends[0] in a socket object when Connect is called, and from then on that
    // object owns the descriptor.
    auto player = std::make_shared<FakePlayer>(FakePlayer::Answer::Connection, sockets.ends[0]);
    // Its value does not matter; the address is compared to see that the context pointer arrives
    // unchanged.
    int context = 0;
    std::shared_ptr<IDevice> device;
    ASSERT_EQ(factory.CreateDevice(player, device, &context), error::Ok);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(player->askedVersion, (ApiVersion{1, 12, -1, 0}));
    EXPECT_EQ(player->askedContext, &context);
    // The factory takes the socket out of the connection and lets the connection go before it
    // returns.
    EXPECT_TRUE(player->lastConnection.expired());
    EXPECT_EQ(device->GetVersion(), ostrum::qel::kModuleVersion);
    EXPECT_EQ(device->GetDeviceInfo(), nullptr);

    // The device owns the socket now: releasing it closes the player's peer.
    device.reset();
    char byte = 0;
    // Zero means end of stream, which needs the other end closed. If the device had leaked
    // ends[0], this read would block instead of failing.
    EXPECT_EQ(read(sockets.ends[1], &byte, 1), 0);
}

TEST(FactoryCreateDevice, EngineThatDoesNotLoadStillGivesADevice) {
    const SocketPair sockets;
    const AlertCapture alerts;
    // No library has this name, so the load fails while the player's side works.
    EngineLibrary library(kCountingEngine + "-absent");
    Factory factory(library);
    auto player = std::make_shared<FakePlayer>(FakePlayer::Answer::Connection, sockets.ends[0]);
    std::shared_ptr<IDevice> device;
    EXPECT_EQ(factory.CreateDevice(player, device, nullptr), error::Ok);
    EXPECT_NE(device, nullptr);
    // The failed engine load is still reported once, although CreateDevice returns Ok.
    EXPECT_EQ(alerts.Messages().size(), 1u);
}

}  // namespace
