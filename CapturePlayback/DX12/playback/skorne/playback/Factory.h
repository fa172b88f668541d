#pragma once

#include <IFactory.h>

#include <memory>
#include <string>

class IDXFactory;

namespace ostrum::qel {

class EngineLibrary;

// The module's factory: makes frame files, state managers and devices. The
// playback engine's factory comes from the engine library, loaded on first
// need and kept until the process ends.
class Factory final : public IFactory {
public:
    // The module's one factory, the one GetAPIFactory hands out, over the
    // process's engine library.
    static Factory& Instance();

    // A factory whose engine is that library's.
    explicit Factory(EngineLibrary& engine);
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    // Checks the player, connects it and makes a device over the socket the
    // connection hands over; an engine that does not load still gives a device.
    error::result_t CreateDevice(std::shared_ptr<IPlayer> player, std::shared_ptr<IDevice>& device,
                                 void* context) override;
    error::result_t CreateFrameFileFromOptions(const std::string& path, std::shared_ptr<IFrameFile>& frameFile,
                                               FrameFileArgument argument, const FrameFileOptions& options) override;
    error::result_t CreateStateManager(const std::weak_ptr<IFrameFile>& frameFile,
                                       std::shared_ptr<np::IStateManager>& stateManager,
                                       std::shared_ptr<void> unused) override;
    error::result_t CreateFrameFile(const std::string& path, std::shared_ptr<IFrameFile>& frameFile,
                                    FrameFileArgument argument, bool flag) override;

    // The engine factory, or null when loading failed (alerted and raised).
    // A failure is not remembered: the next call tries again. Concurrent
    // first calls load once. The engine is never unloaded, and its factory
    // never deleted (its interface has no virtual destructor).
    IDXFactory* GetInternalDX();

private:
    EngineLibrary& m_engine;
};

}  // namespace ostrum::qel
