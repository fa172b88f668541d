#pragma once

#include <IFactory.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class IDXFactory;

namespace ostrum::qel {

// The module's factory: makes frame files, state managers and devices, and
// holds the playback engine's factory, loaded on first need and kept (never
// deleted: the engine's factory interface has no virtual destructor) until
// the process ends.
class Factory final : public IFactory {
public:
    // The engine library's name, without its suffix.
    static constexpr const char* kEngineLibrary = "brevane";
    // Suffix appended; the host executable's directory searched first.
    static constexpr std::uint32_t kEngineLoadFlags = 0xA;

    // The module's one factory, the one GetAPIFactory hands out.
    static Factory& Instance();

    // A factory whose engine is the library of that name (a path is allowed).
    explicit Factory(std::string engineLibrary = kEngineLibrary);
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
    // first calls load once; the others wait for that load's outcome. The
    // library is never unloaded.
    IDXFactory* GetInternalDX();

private:
    // Why the engine did not load: the code as the report names it, and its record.
    struct EngineLoadFailure {
        std::string expression;
        error::code_accessor_t record;
    };

    // Loads the library, resolves its factory export and makes the factory.
    IDXFactory* LoadEngineFactory(EngineLoadFailure& failure) const;

    const std::string m_engineLibrary;
    std::mutex m_loadLock;
    std::atomic<IDXFactory*> m_dxFactory{nullptr};
};

}  // namespace ostrum::qel
