/*
 * Ties one player channel to the playbacks made on it and keeps the last device information a
 * playback gave. Making a playback queries that information first and then hands it to the state
 * manager, so the order inside CreatePlayback matters. The channel sits in a holder shared with
 * the playbacks, so replacing or dropping it reaches them too.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/Device.h"

#include "CapturePlayback/DX12/playback/skorne/playback/ModuleObject.h"
#include "CapturePlayback/DX12/playback/skorne/playback/ModuleVersion.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"

namespace ostrum::qel {

Device::Device(IDXFactory* dxFactory) : m_dxFactory(dxFactory), m_networkChannel(MakeChannelHolder()) {}

Device::~Device() { m_networkChannel->reset(); }

ApiVersion Device::GetVersion() const { return kModuleVersion; }

const DeviceInformation* Device::GetDeviceInfo() const { return m_deviceInfoValid ? &m_deviceInfo : nullptr; }

std::shared_ptr<IPlayback> Device::CreatePlayback(const std::weak_ptr<IFrameFile>& frameFile,
                                                  const std::weak_ptr<np::IStateManager>& stateManager,
                                                  const PlaybackSettings& settings, std::weak_ptr<void>) {
    TOLK_TRACE_FUNCTION();
    // An earlier playback only loses the device's reference: the host may still hold it.
    m_playback = std::make_shared<Playback>(frameFile, stateManager, m_dxFactory, settings, m_networkChannel);
    // Must come before the state manager's Initialize: GetDeviceInfo returns null until this has
    // set the valid flag.
    InitializeDeviceInfo();
    const std::shared_ptr<StateManager> own = LockModuleObject<StateManager>(stateManager);
    if (!own)
        TOLK_ALERT_AND_RAISE("stateManager", error::IsNot.Initialized.Pointer);
    else if (!own->IsInitialized())
        own->Initialize(GetDeviceInfo());
    return m_playback;
}

void Device::InitializeDeviceInfo() {
    if (!TOLK_VERIFY(m_playback, "Device info can't be initialized before playback is created")) return;
    // A new playback starts with an empty cache and copies it out even when its query fails, so
    // the answer lands in a local first and cannot wipe what an earlier playback reported.
    DeviceInformation answer;
    const error::result_t result = m_playback->GetDeviceInformation(&answer);
    if (TOLK_VERIFY(result == error::Ok, "Failed to get device information")) m_deviceInfo = std::move(answer);
    m_deviceInfoValid = true;
}

void Device::SetNetworkChannel(std::unique_ptr<INetworkChannel> channel) { *m_networkChannel = std::move(channel); }

}  // namespace ostrum::qel
