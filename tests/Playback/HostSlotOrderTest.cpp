// The host and the engine call these interfaces by vtable position, so each
// operation must sit in its slot.

#include <ICancelCallback.h>
#include <IDevice.h>
#include <IFactory.h>
#include <INetworkChannel.h>
#include <IPlayback.h>
#include <IPlayer.h>
#include <IStateInstance.h>
#include <IStateSource.h>

#include <gtest/gtest.h>

#include "tests/Support/VtableEntry.h"

#include "brevane/DXFactory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using testsupport::VtableEntry;

// The entry of slot n behind a leading destructor.
constexpr std::size_t AfterDestructor(std::size_t slot) { return slot + 1; }

// The leading virtual destructor takes entries 0 and 1 in the Itanium C++ ABI, so slot 1 is entry
// 2 and CreateFrameFile in slot 4 is entry 5. The order is part of the binary contract: swapping
// two declarations still compiles, but callers would then reach the wrong function.
TEST(HostSlotOrder, FactoryCreatesDevicesFrameFilesAndStateManagers) {
    EXPECT_EQ(VtableEntry(&IFactory::CreateDevice), AfterDestructor(1));
    EXPECT_EQ(VtableEntry(&IFactory::CreateFrameFileFromOptions), AfterDestructor(2));
    EXPECT_EQ(VtableEntry(&IFactory::CreateStateManager), AfterDestructor(3));
    EXPECT_EQ(VtableEntry(&IFactory::CreateFrameFile), AfterDestructor(4));
}

// Same layout as the factory, with CreatePlayback in slot 3 at entry 4.
TEST(HostSlotOrder, DeviceAnswersVersionInformationAndPlaybacks) {
    EXPECT_EQ(VtableEntry(&IDevice::GetVersion), AfterDestructor(1));
    EXPECT_EQ(VtableEntry(&IDevice::GetDeviceInfo), AfterDestructor(2));
    EXPECT_EQ(VtableEntry(&IDevice::CreatePlayback), AfterDestructor(3));
}

// Slots 1 to 20 lie at entries 2 to 21. A function added in the middle moves each one after it, so
// the checks cover the full list and not just its ends.
TEST(HostSlotOrder, PlaybackHasItsTwentySlotsInOrder) {
    EXPECT_EQ(VtableEntry(&IPlayback::SetState), AfterDestructor(1));
    EXPECT_EQ(VtableEntry(&IPlayback::GetShaders), AfterDestructor(2));
    EXPECT_EQ(VtableEntry(&IPlayback::GetAvailableMetrics), AfterDestructor(3));
    EXPECT_EQ(VtableEntry(&IPlayback::GetMetricPasses), AfterDestructor(4));
    EXPECT_EQ(VtableEntry(&IPlayback::GetMetricValues), AfterDestructor(5));
    EXPECT_EQ(VtableEntry(&IPlayback::GetBuffers), AfterDestructor(6));
    EXPECT_EQ(VtableEntry(&IPlayback::GetTexture), AfterDestructor(7));
    EXPECT_EQ(VtableEntry(&IPlayback::GetApiErrors), AfterDestructor(8));
    EXPECT_EQ(VtableEntry(&IPlayback::RestoreAll), AfterDestructor(9));
    EXPECT_EQ(VtableEntry(&IPlayback::ProcessRequestItems), AfterDestructor(10));
    EXPECT_EQ(VtableEntry(&IPlayback::QuerySupportA), AfterDestructor(11));
    EXPECT_EQ(VtableEntry(&IPlayback::GetPixelHistory), AfterDestructor(12));
    EXPECT_EQ(VtableEntry(&IPlayback::QuerySupportB), AfterDestructor(13));
    EXPECT_EQ(VtableEntry(&IPlayback::GetGeometry), AfterDestructor(14));
    // The three unsupported operations hold their places. Without them GetDeviceInformation would
    // move from entry 19 to entry 16.
    EXPECT_EQ(VtableEntry(&IPlayback::Unsupported15), AfterDestructor(15));
    EXPECT_EQ(VtableEntry(&IPlayback::Unsupported16), AfterDestructor(16));
    EXPECT_EQ(VtableEntry(&IPlayback::Unsupported17), AfterDestructor(17));
    EXPECT_EQ(VtableEntry(&IPlayback::GetDeviceInformation), AfterDestructor(18));
    EXPECT_EQ(VtableEntry(&IPlayback::GetDebugInformation), AfterDestructor(19));
    EXPECT_EQ(VtableEntry(&IPlayback::ForwardToEngine), AfterDestructor(20));
}

// The destructor comes last in these: their slots start at entry 0.
TEST(HostSlotOrder, StateInstanceEndsWithItsDestructor) {
    // With no destructor in front, the first method is entry 0. Declaring the destructor first
    // would push GetHandle to entry 2 and the others along with it.
    EXPECT_EQ(VtableEntry(&np::IStateInstance::GetHandle), 0u);
    EXPECT_EQ(VtableEntry(&np::IStateInstance::GetCount), 1u);
    EXPECT_EQ(VtableEntry(&np::IStateInstance::GetKey), 2u);
    EXPECT_EQ(VtableEntry(&np::IStateInstance::Serialize), 3u);
    EXPECT_EQ(VtableEntry(&np::IStateInstance::Deserialize), 4u);
}

// If the two were swapped, a caller going by position would write where it meant to read.
TEST(HostSlotOrder, ChannelReadsThenWrites) {
    EXPECT_EQ(VtableEntry(&ostrum::INetworkChannel::Read), 0u);
    EXPECT_EQ(VtableEntry(&ostrum::INetworkChannel::Write), 1u);
}

// The layouts are mixed here: Connect and IsCancelled sit at entry 0, while the other two
// interfaces start with a destructor, which puts ReleaseSocket and GetIndices at entry 4 and
// GetValue at entry 5.
TEST(HostSlotOrder, HostObjectsTheModuleCalls) {
    EXPECT_EQ(VtableEntry(&IPlayer::Connect), 0u);
    EXPECT_EQ(VtableEntry(&IPlayerConnection::ReleaseSocket), AfterDestructor(3));
    EXPECT_EQ(VtableEntry(&IStateSource::GetIndices), AfterDestructor(3));
    EXPECT_EQ(VtableEntry(&IStateSource::GetValue), AfterDestructor(4));
    EXPECT_EQ(VtableEntry(&ICancelCallback::IsCancelled), 0u);
}

// Neither engine interface has a leading destructor, so entries count from 0: two checked on the
// factory and eight on the playback, up to ForwardedCall at entry 7.
TEST(HostSlotOrder, EngineObjectsTheModuleCalls) {
    EXPECT_EQ(VtableEntry(&IDXFactory::CreateFrameFile), 0u);
    EXPECT_EQ(VtableEntry(&IDXFactory::CreatePlayback), 1u);
    EXPECT_EQ(VtableEntry(&IDXPlayback::AttachChannel), 0u);
    EXPECT_EQ(VtableEntry(&IDXPlayback::GetMetricsList), 1u);
    EXPECT_EQ(VtableEntry(&IDXPlayback::Play), 2u);
    EXPECT_EQ(VtableEntry(&IDXPlayback::GetDeviceInfo), 3u);
    EXPECT_EQ(VtableEntry(&IDXPlayback::ProcessItem), 4u);
    EXPECT_EQ(VtableEntry(&IDXPlayback::Subscribe), 5u);
    EXPECT_EQ(VtableEntry(&IDXPlayback::Unsubscribe), 6u);
    EXPECT_EQ(VtableEntry(&IDXPlayback::ForwardedCall), 7u);
}

}  // namespace
