#pragma once

#include "CapturePlayback/DX12/playback/skorne/playback/ChannelHolder.h"

#include <IDevice.h>

#include "brevane/PlaybackRecords.h"

#include <memory>

class IDXFactory;

namespace ostrum::qel {

class Playback;

// One connection to the host's player: owns the player channel, creates
// playbacks on it and caches the device information the engine reports.
class Device final : public IDevice {
public:
    // The engine factory may be null when the engine did not load; playbacks
    // made then report their missing engine.
    explicit Device(IDXFactory* dxFactory);
    // Closes and frees the channel's socket; playbacks that outlive the
    // device then see no channel.
    ~Device() override;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    ApiVersion GetVersion() const override;
    const DeviceInformation* GetDeviceInfo() const override;
    // Initialises the state manager on its first playback. A state manager
    // that this module did not make is not initialised (alerted and left
    // uncalled); a frame file that it did not make counts as gone.
    std::shared_ptr<IPlayback> CreatePlayback(const std::weak_ptr<IFrameFile>& frameFile,
                                              const std::weak_ptr<np::IStateManager>& stateManager,
                                              const PlaybackSettings& settings,
                                              std::weak_ptr<void> unused) override;

    // Asks the current playback for the device information; marks it valid
    // also when the query failed, keeping the last good answer (empty when
    // no query has succeeded yet).
    void InitializeDeviceInfo();
    // Replaces the channel; the previous one is deleted.
    void SetNetworkChannel(std::unique_ptr<INetworkChannel> channel);

    const std::shared_ptr<Playback>& GetCurrentPlayback() const { return m_playback; }
    const ChannelHolder& GetChannelHolder() const { return m_networkChannel; }

private:
    IDXFactory* m_dxFactory;
    bool m_deviceInfoValid = false;
    DeviceInformation m_deviceInfo;
    std::shared_ptr<Playback> m_playback;
    ChannelHolder m_networkChannel;
};

}  // namespace ostrum::qel
