// Objects of the host's own making, device information over failing
// playbacks, and the host's log, across the real module boundary.

#include "tests/Module/ModuleHost.h"

#include "StandIns/TestHost/TestHost.h"
#include "tests/Module/ForeignObjects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ModuleTest::CodeOf;
using ModuleTest::ModuleHost;
using namespace brevane::standin;

TEST_F(ModuleHost, ForeignFrameFileIsRefusedUncalled) {
    const auto foreign = std::make_shared<ModuleTest::ForeignFrameFile>();
    const TestHost::AlertCapture alerts;
    const auto playback = CreatePlayback(foreign, stateManager);
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(foreign->calls, 0);
    EXPECT_THAT(Journal(), ::testing::Not(::testing::Contains(HasSubstr("CreatePlayback"))));
    EXPECT_THAT(alerts.Messages(), ::testing::Contains("pDXFrameFile: error::IsNot.Initialized.Pointer:"));

    std::vector<DebugInformationRecord> records;
    EXPECT_EQ(CodeOf(playback->GetDebugInformation(&records)), error::IsNot.Initialized.Pointer.value);
    EXPECT_EQ(foreign->calls, 0);
}

// The device would build the state of a state manager of its own; it leaves
// the host's alone. The playback asks a state manager only through its interface.
TEST_F(ModuleHost, ForeignStateManagerIsNotInitialised) {
    const auto foreign = std::make_shared<ModuleTest::ForeignStateManager>();
    const TestHost::AlertCapture alerts;
    const auto playback = CreatePlayback(frameFile, foreign);
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(foreign->calls, 0);
    EXPECT_THAT(alerts.Messages(), ElementsAre("stateManager: error::IsNot.Initialized.Pointer:"));
    ASSERT_NE(device->GetDeviceInfo(), nullptr);
    EXPECT_EQ(device->GetDeviceInfo()->info_text, "stand-in GPU");
}

// A state manager over a host frame file that bears the frame file's class
// name initialises, searches and overrides without ever calling it.
TEST_F(ModuleHost, StateManagerLeavesAFrameFileOfTheSameNameUncalled) {
    const auto impostor = std::make_shared<ostrum::qel::FrameFile>();
    std::shared_ptr<np::IStateManager> manager;
    ASSERT_EQ(factory->CreateStateManager(impostor, manager, nullptr), error::Ok);
    ASSERT_NE(CreatePlayback(impostor, manager), nullptr);
    manager->SetProgramOverride(ShaderKey{}, {ApiRange{1, 0, 4}}, "text", 0);
    EXPECT_FALSE(manager->GetProgramForRange(ApiRange{1, 0, 4}).valid);
    EXPECT_EQ(impostor->calls, 0);
}

TEST_F(ModuleHost, DeviceInformationSurvivesLaterFailedPlaybacks) {
    const auto first = CreatePlayback();
    ASSERT_NE(device->GetDeviceInfo(), nullptr);
    const DeviceInformation good = *device->GetDeviceInfo();
    EXPECT_EQ(good.info_text, "stand-in GPU");

    const auto expectGoodRecord = [&] {
        const DeviceInformation* info = device->GetDeviceInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->info_text, good.info_text);
        EXPECT_EQ(info->info_values, good.info_values);
        EXPECT_EQ(info->feature_flags, good.feature_flags);
    };
    {
        SetFault(Fault::DeviceInfo, true);
        const TestHost::AlertCapture alerts;
        const auto failing = CreatePlayback();
        SetFault(Fault::DeviceInfo, false);
        expectGoodRecord();
        // One alert from each layer of the failed query; the state manager,
        // initialised by the first playback, is not built again.
        EXPECT_THAT(alerts.Messages(),
                    ElementsAre("result == IDXPlayback::Result::Success: error::FailedTo.Get.Device.Info:",
                                "result == error::Ok: Failed to get device information"));
    }
    {
        const TestHost::AlertCapture alerts;
        const auto expired = CreatePlayback(std::weak_ptr<IFrameFile>(), stateManager);
        expectGoodRecord();
        EXPECT_THAT(alerts.Messages(), ElementsAre("pDXFrameFile: error::IsNot.Initialized.Pointer:",
                                                   "pDXFrameFile: error::IsNot.Initialized.Pointer:",
                                                   "m_dxPlayback: error::IsNot.Initialized.Pointer:",
                                                   "result == error::Ok: Failed to get device information"));
    }
    // The state manager still answers what the first playback built.
    EXPECT_EQ(stateManager->GetApiRanges(2).size(), 6u);
}

// The module asks the host's registry for the shared log when it first
// alerts, under the log class's type name.
TEST_F(ModuleHost, ModuleTakesItsLogFromTheHostsRegistry) {
    std::shared_ptr<IDevice> none;
    EXPECT_NE(factory->CreateDevice(nullptr, none, nullptr), error::Ok);
    EXPECT_NE(TestHost::FindSingleton(TestHost::kSharedLogName), nullptr);
}

struct HostRun {
    std::string output;
    int status = -1;
};

HostRun RunLogHost(const std::string& folder) {
    HostRun run;
    FILE* const pipe = popen((std::string(LOG_HOST_PATH) + " '" + folder + "' 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (const std::size_t read = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, read);
    run.status = pclose(pipe);
    return run;
}

std::string ReadLogFiles(const std::filesystem::path& folder) {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".tsv") continue;
        std::ifstream file(entry.path());
        text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return text;
}

// A host process that supplies the log: the module's alerts from its main
// thread reach the host's listeners and the log files in the folder the host
// set, and the process exits cleanly, the log written by the host's
// destruction of it (under the sanitizers too: leaks and races fail the exit).
TEST(LogHost, MainThreadAlertsReachTheHostsLogAndTheHostExitsCleanly) {
    char pattern[] = "/tmp/skorne-log-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder(pattern);
    const HostRun run = RunLogHost(folder.string());
    const std::string log = ReadLogFiles(folder);
    std::filesystem::remove_all(folder);

    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("listener: player: error::IsNot.Valid.Player:\n"));
    EXPECT_THAT(run.output, HasSubstr("listener: playback_channel: error::FailedTo.Connect.To.Player:\n"));
    EXPECT_THAT(log, HasSubstr("playback_channel: error::FailedTo.Connect.To.Player:"));
    EXPECT_THAT(log, HasSubstr("ostrum::qel::Factory::CreateDevice"));
}

}  // namespace
