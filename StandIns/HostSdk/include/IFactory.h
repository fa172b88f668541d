#pragma once

#include "Utils/Errors/Errors.h"

#include <memory>
#include <string>

class IDevice;
class IPlayer;
struct IFrameFile;

namespace np {
struct IStateManager;
}

// The host's options for opening a capture; the module reads only `flag`.
struct FrameFileOptions {
    std::uint32_t reserved = 0;
    // Handed to the engine's open operation.
    bool flag = false;
};

// The host's argument for opening a capture: handed to the engine unchanged.
using FrameFileArgument = std::shared_ptr<void>;

// What GetAPIFactory hands the host: the maker of the module's objects. Every
// object comes back as a shared pointer that the host owns; an out-parameter
// is replaced only on success.
class IFactory {
public:
    virtual ~IFactory() = default;
    // `context` is the host's pass-through value for IPlayer::Connect.
    virtual error::result_t CreateDevice(std::shared_ptr<IPlayer> player, std::shared_ptr<IDevice>& device,
                                         void* context) = 0;
    virtual error::result_t CreateFrameFileFromOptions(const std::string& path, std::shared_ptr<IFrameFile>& frameFile,
                                                       FrameFileArgument argument,
                                                       const FrameFileOptions& options) = 0;
    // `unused` is the host's and is not read.
    virtual error::result_t CreateStateManager(const std::weak_ptr<IFrameFile>& frameFile,
                                               std::shared_ptr<np::IStateManager>& stateManager,
                                               std::shared_ptr<void> unused) = 0;
    virtual error::result_t CreateFrameFile(const std::string& path, std::shared_ptr<IFrameFile>& frameFile,
                                            FrameFileArgument argument, bool flag) = 0;
};

// The module's one export.
extern "C" IFactory* GetAPIFactory();
