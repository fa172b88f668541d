#pragma once

#include "brevane/DXFactory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PlaybackTest {

// What the fake engine was asked, shared by its objects and kept after they go.
struct EngineRecord {
    struct StateChange {
        std::uint64_t sequence;
        std::uint64_t records;
    };

    std::vector<StateChange> stateChanges;
    std::vector<IDXPlayback::Request> plays;
    std::vector<std::unique_ptr<ostrum::INetworkChannel>*> attachedChannels;
    std::vector<const PlaybackSettings*> settingsGiven;
    int playbacksDestroyed = 0;
    // Whether the settings the engine was given were still alive when it was destroyed.
    bool settingsAliveAtDestruction = true;
    int deviceInfoCalls = 0;
    int processedItems = 0;
    std::vector<std::uint64_t> forwardedCodes;
};

// An engine whose answers the test sets and whose calls it records.
struct FakeEngineBehaviour {
    bool makePlayback = true;
    IDXPlayback::Result deviceInfoResult = IDXPlayback::Result::Success;
    // Written by every device-information query, also one that fails.
    DeviceInformation deviceInfo;
    // Answers Play; success with an untouched response when empty.
    std::function<IDXPlayback::Result(const IDXPlayback::Request&, IDXPlayback::Response&)> play;
    // The item index (from 0) whose ProcessItem fails; none when negative.
    int failingItem = -1;
};

class FakeDXFactory final : public IDXFactory {
public:
    explicit FakeDXFactory(std::shared_ptr<EngineRecord> record = std::make_shared<EngineRecord>(),
                           std::shared_ptr<FakeEngineBehaviour> behaviour = std::make_shared<FakeEngineBehaviour>())
        : m_record(std::move(record)), m_behaviour(std::move(behaviour)) {}
    ~FakeDXFactory() = default;

    void CreateFrameFile(std::unique_ptr<IDXFrameFile>* out, HostArgument argument) override;
    std::unique_ptr<IDXPlayback> CreatePlayback(IDXFrameFile* frameFile, const PlaybackSettings* settings) override;

    EngineRecord& Record() { return *m_record; }
    FakeEngineBehaviour& Behaviour() { return *m_behaviour; }

private:
    std::shared_ptr<EngineRecord> m_record;
    std::shared_ptr<FakeEngineBehaviour> m_behaviour;
};

}  // namespace PlaybackTest
