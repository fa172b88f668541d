/*
 * Drives a device over a fake engine and checks what each new playback does to its device
 * information, its state manager and its network channel. Behaviour sets the engine's answers and
 * Record holds what was asked of it, so answers must be set before CreatePlayback, which makes the
 * query. AlertCapture collects the logged messages. Lifetimes are watched from outside, through
 * the peer's end of a socket pair, a weak pointer and the engine's count of destroyed playbacks.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/Device.h"

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/DataSocketChannel.h"
#include "CapturePlayback/DX12/playback/skorne/playback/ModuleVersion.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"
#include "Utils/PAL/DataSocket.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "tests/Playback/FakeEngine.h"
#include "tests/Playback/PlaybackTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ostrum::qel::Device;
using PlaybackTest::AlertCapture;
using PlaybackTest::FakeDXFactory;

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, m_ends), 0); }
    void TearDown() override {
        if (m_ends[1] >= 0) close(m_ends[1]);
    }

    // A device over the fake engine, with its channel over one end of a socket pair.
    std::unique_ptr<Device> MakeDevice(IDXFactory* dxFactory) {
        // Ownership runs from the device to the channel, then to the socket and its descriptor.
        // Make one device per test, since a second would take the same descriptor.
        auto device = std::make_unique<Device>(dxFactory);
        device->SetNetworkChannel(
            std::make_unique<ostrum::CDataSocketChannel>(std::make_unique<ostrum::CDataSocket>(m_ends[0])));
        return device;
    }
    // Passes the fixture's state manager as it is at the time of the call, so a test can reset it
    // first.
    std::shared_ptr<IPlayback> CreatePlayback(Device& device) {
        return device.CreatePlayback(frameFile, stateManager, PlaybackSettings{}, {});
    }
    // A closed stream gives 0, while an open one with nothing waiting gives -1 at once because of
    // MSG_DONTWAIT. Without that flag an open channel would hang the test.
    bool PeerSeesClose() const {
        char byte = 0;
        return recv(m_ends[1], &byte, 1, MSG_DONTWAIT) == 0;
    }

    // Declared before the frame file, which is given its address, and so destroyed after it. The
    // state manager is built from the frame file and must follow that in turn.
    FakeDXFactory engine;
    std::shared_ptr<IFrameFile> frameFile =
        std::make_shared<ostrum::qel::FrameFile>("capture", nullptr, false, &engine);
    std::shared_ptr<np::IStateManager> stateManager = std::make_shared<ostrum::qel::StateManager>(frameFile);

private:
    int m_ends[2] = {-1, -1};
};

TEST_F(DeviceFixture, VersionIsTheModules) {
    const auto device = MakeDevice(&engine);
    EXPECT_EQ(device->GetVersion(), (ApiVersion{1, 12, -1, 0}));
}

TEST_F(DeviceFixture, DeviceInformationAppearsWithTheFirstPlayback) {
    const auto device = MakeDevice(&engine);
    engine.Behaviour().deviceInfo.info_text = "fake gpu";
    engine.Behaviour().deviceInfo.info_word_b = 9;
    EXPECT_EQ(device->GetDeviceInfo(), nullptr);
    const auto playback = CreatePlayback(*device);
    ASSERT_NE(playback, nullptr);
    const DeviceInformation* info = device->GetDeviceInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->info_text, "fake gpu");
    EXPECT_EQ(info->info_word_b, 9u);
    // The single query came from CreatePlayback; GetDeviceInfo reads the device's record without
    // asking the engine again.
    EXPECT_EQ(engine.Record().deviceInfoCalls, 1);
}

// A failed query is logged only: the device information is there, as the
// playback's (empty) cache.
TEST_F(DeviceFixture, FailedDeviceInformationIsStillThere) {
    const auto device = MakeDevice(&engine);
    engine.Behaviour().deviceInfoResult = IDXPlayback::Result::Failure;
    const AlertCapture alerts;
    const auto playback = CreatePlayback(*device);
    const DeviceInformation* info = device->GetDeviceInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->info_text.empty());
    const auto messages = alerts.Messages();
    // One failure is logged twice: where the engine's result is checked, then by the device for
    // the error it got back.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "result == IDXPlayback::Result::Success: error::FailedTo.Get.Device.Info:");
    EXPECT_EQ(messages[1], "result == error::Ok: Failed to get device information");
    EXPECT_EQ(alerts.Entries()[1].function, "ostrum::qel::Device::InitializeDeviceInfo");
}

// An engine that writes part of its answer and then fails: neither the
// playback's cache nor the device's record takes the part.
TEST_F(DeviceFixture, LaterFailedQueryKeepsTheLastGoodRecord) {
    const auto device = MakeDevice(&engine);
    engine.Behaviour().deviceInfo.info_text = "good";
    engine.Behaviour().deviceInfo.info_word_b = 9;
    const auto first = CreatePlayback(*device);

    engine.Behaviour().deviceInfoResult = IDXPlayback::Result::Failure;
    // Clears the number along with the text, so the 9 expected below can come only from the first
    // query.
    engine.Behaviour().deviceInfo = {};
    engine.Behaviour().deviceInfo.info_text = "partial";
    const AlertCapture alerts;
    const auto second = CreatePlayback(*device);
    ASSERT_NE(device->GetDeviceInfo(), nullptr);
    EXPECT_EQ(device->GetDeviceInfo()->info_text, "good");
    EXPECT_EQ(device->GetDeviceInfo()->info_word_b, 9u);
    EXPECT_EQ(alerts.Messages().size(), 2u);

    // The first playback's cache keeps its good answer through its own failing query.
    DeviceInformation copied;
    // A failing call still copies the cache out: the error tells of the new query, the contents of
    // the last good one.
    EXPECT_NE(first->GetDeviceInformation(&copied), error::Ok);
    EXPECT_EQ(copied.info_text, "good");
    // This playback never had a good answer. The variable still holds "good" from the call above,
    // so finding it empty shows that the call overwrote it.
    EXPECT_NE(second->GetDeviceInformation(&copied), error::Ok);
    EXPECT_TRUE(copied.info_text.empty());
}

TEST_F(DeviceFixture, FirstPlaybackInitialisesTheStateManager) {
    const auto device = MakeDevice(&engine);
    // The throw shows that no state is built yet; the same call passes once a playback exists.
    EXPECT_THROW(stateManager->GetApiRanges(2), std::out_of_range);
    const auto playback = CreatePlayback(*device);
    EXPECT_NO_THROW(stateManager->GetApiRanges(2));
}

// Building the state twice would read the built-in documents into the
// default trees again, and every schema path would then be found twice.
TEST_F(DeviceFixture, LaterPlaybacksLeaveTheStateManagerAsBuilt) {
    const auto device = MakeDevice(&engine);
    const auto first = CreatePlayback(*device);
    // Starts after the first playback, so that only alerts from creating the second count.
    const AlertCapture alerts;
    const auto second = CreatePlayback(*device);
    EXPECT_TRUE(alerts.Messages().empty());
}

TEST_F(DeviceFixture, PlaybackWithoutStateManagerIsReported) {
    const auto device = MakeDevice(&engine);
    // Makes CreatePlayback pass a null state manager. The playback and the device information must
    // come about all the same, with the lack only logged.
    stateManager.reset();
    const AlertCapture alerts;
    const auto playback = CreatePlayback(*device);
    EXPECT_NE(playback, nullptr);
    EXPECT_NE(device->GetDeviceInfo(), nullptr);
    EXPECT_THAT(alerts.Messages(), ::testing::Contains("stateManager: error::IsNot.Initialized.Pointer:"));
}

TEST_F(DeviceFixture, DeviceInformationNeedsAPlayback) {
    const auto device = MakeDevice(&engine);
    const AlertCapture alerts;
    device->InitializeDeviceInfo();
    EXPECT_EQ(device->GetDeviceInfo(), nullptr);
    EXPECT_EQ(alerts.Messages(),
              std::vector<std::string>{"m_playback: Device info can't be initialized before playback is created"});
}

TEST_F(DeviceFixture, SecondPlaybackReplacesTheFirstWhichLivesOnWithItsHost) {
    const auto device = MakeDevice(&engine);
    engine.Behaviour().deviceInfo.info_text = "first";
    auto first = CreatePlayback(*device);
    // Changing the text between the two calls shows which playback the device's record was taken
    // from.
    engine.Behaviour().deviceInfo.info_text = "second";
    const auto second = CreatePlayback(*device);
    EXPECT_EQ(device->GetCurrentPlayback(), second);
    EXPECT_NE(first, second);
    EXPECT_EQ(device->GetDeviceInfo()->info_text, "second");
    // The device has moved on to the second playback, but the test's own pointer keeps the first
    // and its engine playback alive.
    EXPECT_EQ(engine.Record().playbacksDestroyed, 0);

    // Both engine playbacks were given the device's channel pointer.
    ASSERT_EQ(engine.Record().attachedChannels.size(), 2u);
    EXPECT_EQ(engine.Record().attachedChannels[0], engine.Record().attachedChannels[1]);

    // Dropping the test's pointer must end the first playback, which proves that the device holds
    // no reference to the one it replaced.
    const std::weak_ptr<IPlayback> watch = first;
    first.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(engine.Record().playbacksDestroyed, 1);
}

TEST_F(DeviceFixture, DestructionClosesTheSocket) {
    auto device = MakeDevice(&engine);
    // Rules out a channel that was closed from the start, so the close seen below is the work of
    // the reset.
    EXPECT_FALSE(PeerSeesClose());
    device.reset();
    EXPECT_TRUE(PeerSeesClose());
}

// The engine keeps the address of the device's channel pointer. A playback
// that outlives its device finds that pointer still readable, and empty.
TEST_F(DeviceFixture, PlaybackOutlivingItsDeviceSeesNoChannel) {
    auto device = MakeDevice(&engine);
    const auto playback = CreatePlayback(*device);
    ASSERT_EQ(engine.Record().attachedChannels.size(), 1u);
    // Keeps the address of the owning pointer, not of the channel. It is read again after the
    // device has gone, while the playback is still held.
    std::unique_ptr<ostrum::INetworkChannel>* const attached = engine.Record().attachedChannels[0];
    EXPECT_NE(*attached, nullptr);
    device.reset();
    EXPECT_TRUE(PeerSeesClose());
    EXPECT_EQ(*attached, nullptr);
}

TEST_F(DeviceFixture, ReplacedChannelIsDeleted) {
    const auto device = MakeDevice(&engine);
    // Setting an empty channel destroys the old one at once, with the device still alive. The
    // holder itself remains and is merely empty, so it can be dereferenced below.
    device->SetNetworkChannel(nullptr);
    EXPECT_TRUE(PeerSeesClose());
    EXPECT_EQ(*device->GetChannelHolder(), nullptr);
}

TEST_F(DeviceFixture, DeviceWithoutEngineStillMakesAPlayback) {
    const auto device = MakeDevice(nullptr);
    const AlertCapture alerts;
    const auto playback = CreatePlayback(*device);
    EXPECT_NE(playback, nullptr);
    ASSERT_NE(device->GetDeviceInfo(), nullptr);
    // The fixture's engine was never handed to this device, so it has no attached channel on
    // record, yet the playback and a device information record exist.
    EXPECT_TRUE(engine.Record().attachedChannels.empty());
    EXPECT_FALSE(alerts.Messages().empty());
}

}  // namespace
