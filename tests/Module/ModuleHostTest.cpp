// The built module as a host drives it: loaded with dlopen by a program that
// exports the singleton registry and links none of the module's code, over
// the stand-in engine. Alerts reach the host's listener chain across the
// boundary.

#include "StandIns/TestHost/TestHost.h"
#include "Utils/PAL/DataSocket.h"
#include "tests/Module/ForeignObjects.h"

#include <IDevice.h>
#include <IFactory.h>
#include <IPlayback.h>
#include <IPlayer.h>

#include "brevane/standin/Capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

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
using namespace brevane::standin;

IFactory* ModuleFactory() {
    static IFactory* const factory = [] {
        void* const module = dlopen(SKORNE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        const auto get = module ? reinterpret_cast<IFactory* (*)()>(dlsym(module, "GetAPIFactory")) : nullptr;
        return get ? get() : nullptr;
    }();
    return factory;
}

// A player whose connection hands over one end of a socket pair; the other
// end stays open while the player lives.
class PairPlayer final : public IPlayer {
public:
    ~PairPlayer() override {
        if (m_peer >= 0) close(m_peer);
    }

    void Connect(std::shared_ptr<IPlayerConnection>& connection, const ApiVersion*, void*) override {
        int ends[2];
        if (m_peer >= 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
        m_peer = ends[1];
        connection = std::make_shared<Connection>(ends[0]);
    }

private:
    class Connection final : public IPlayerConnection {
    public:
        explicit Connection(int socket) : m_socket(std::make_unique<ostrum::CDataSocket>(socket)) {}
        ApiVersion GetVersion() const override { return {1, 12, -1, 0}; }
        bool IsConnected() const override { return m_socket != nullptr; }
        ostrum::CDataSocket* ReleaseSocket() override { return m_socket.release(); }

    private:
        std::unique_ptr<ostrum::CDataSocket> m_socket;
    };

    int m_peer = -1;
};

// The module's sample frame, its state manager and a device, made through the
// module's factory.
class ModuleHost : public ::testing::Test {
protected:
    void SetUp() override {
        ClearFaults();
        factory = ModuleFactory();
        ASSERT_NE(factory, nullptr) << dlerror();
        ASSERT_EQ(factory->CreateFrameFile(kSampleCapturePath, frameFile, nullptr, false), error::Ok);
        ASSERT_EQ(factory->CreateStateManager(frameFile, stateManager, nullptr), error::Ok);
        ASSERT_EQ(factory->CreateDevice(std::make_shared<PairPlayer>(), device, nullptr), error::Ok);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override { ClearFaults(); }

    std::shared_ptr<IPlayback> CreatePlayback(const std::weak_ptr<IFrameFile>& frame,
                                              const std::weak_ptr<np::IStateManager>& state) {
        return device->CreatePlayback(frame, state, PlaybackSettings{}, {});
    }
    std::shared_ptr<IPlayback> CreatePlayback() { return CreatePlayback(frameFile, stateManager); }

    IFactory* factory = nullptr;
    std::shared_ptr<IFrameFile> frameFile;
    std::shared_ptr<np::IStateManager> stateManager;
    std::shared_ptr<IDevice> device;
};

// The code of the handle's record, read through the record's layout.
std::uint32_t CodeOf(error::result_t result) {
    return result.record() ? result.record()->code : 0;
}

TEST_F(ModuleHost, ForeignFrameFileIsRefusedUncalled) {
    const auto foreign = std::make_shared<ModuleTest::ForeignFrameFile>();
    ClearJournal();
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
