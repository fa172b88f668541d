#pragma once

#include <ApiVersion.h>

#include <memory>

struct DeviceInformation;
struct IFrameFile;
struct PlaybackSettings;
class IPlayback;

namespace np {
struct IStateManager;
}

// One connection to the host's player, on which playbacks run.
class IDevice {
public:
    virtual ~IDevice() = default;
    virtual ApiVersion GetVersion() const = 0;
    // Null until the first playback has asked the engine for it.
    virtual const DeviceInformation* GetDeviceInfo() const = 0;
    // `unused` is the host's and is not read.
    virtual std::shared_ptr<IPlayback> CreatePlayback(const std::weak_ptr<IFrameFile>& frameFile,
                                                      const std::weak_ptr<np::IStateManager>& stateManager,
                                                      const PlaybackSettings& settings,
                                                      std::weak_ptr<void> unused) = 0;
};
