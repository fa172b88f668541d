#pragma once

// The built module as a host drives it: loaded with dlopen by a program that
// exports the singleton registry and links none of the module's code, over
// the stand-in engine. Alerts reach the host's listener chain across the
// boundary.

#include "Utils/PAL/DataSocket.h"

#include <IDevice.h>
#include <IFactory.h>
#include <IPlayback.h>
#include <IPlayer.h>

#include "brevane/standin/Capture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ModuleTest {

// The factory of the module loaded from SKORNE_MODULE_PATH, or null.
inline IFactory* ModuleFactory() {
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
    PairPlayer() = default;
    PairPlayer(const PairPlayer&) = delete;
    PairPlayer& operator=(const PairPlayer&) = delete;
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

// A capture opened through the module's factory, its state manager and a
// device; the engine's faults, hook and journal are cleared around each test.
class ModuleHost : public ::testing::Test {
protected:
    void SetUp() override {
        brevane::standin::ClearFaults();
        brevane::standin::SetResponseHook(nullptr);
        factory = ModuleFactory();
        ASSERT_NE(factory, nullptr) << dlerror();
        ASSERT_EQ(factory->CreateFrameFile(CapturePath(), frameFile, nullptr, false), error::Ok);
        ASSERT_EQ(factory->CreateStateManager(frameFile, stateManager, nullptr), error::Ok);
        ASSERT_EQ(factory->CreateDevice(std::make_shared<PairPlayer>(), device, nullptr), error::Ok);
        ASSERT_NE(device, nullptr);
        brevane::standin::ClearJournal();
    }
    void TearDown() override {
        brevane::standin::ClearFaults();
        brevane::standin::SetResponseHook(nullptr);
    }

    // The capture to open; the engine's sample frame unless a test registers another.
    virtual std::string CapturePath() const { return brevane::standin::kSampleCapturePath; }

    std::shared_ptr<IPlayback> CreatePlayback(const std::weak_ptr<IFrameFile>& frame,
                                              const std::weak_ptr<np::IStateManager>& state,
                                              const PlaybackSettings& settings = {}) {
        return device->CreatePlayback(frame, state, settings, {});
    }
    std::shared_ptr<IPlayback> CreatePlayback() { return CreatePlayback(frameFile, stateManager); }

    IFactory* factory = nullptr;
    std::shared_ptr<IFrameFile> frameFile;
    std::shared_ptr<np::IStateManager> stateManager;
    std::shared_ptr<IDevice> device;
};

// The code of the handle's record, read through the record's layout.
inline std::uint32_t CodeOf(error::result_t result) { return result.record() ? result.record()->code : 0; }

}  // namespace ModuleTest
