#include "tests/Playback/FakeEngine.h"

#include <IStateInstance.h>


namespace PlaybackTest {
namespace {

// The getters return references to these lists, so the lists must outlive the calls and cannot be
// locals.
const std::vector<std::shared_ptr<IDXApiRange>> kNoRanges;
const std::vector<std::shared_ptr<IDXApiCall>> kNoCalls;

class FakeDXFrameFile final : public IDXFrameFile {
public:
    explicit FakeDXFrameFile(std::shared_ptr<EngineRecord> record) : m_record(std::move(record)) {}

    std::int32_t Open(const std::string&, bool, bool) override { return 0; }
    bool IsOpen() const override { return true; }
    const std::vector<std::uint8_t>& GetPreviewBytes() const override { return m_preview; }
    const DXCaptureHeader& GetHeader() const override { return m_header; }
    const std::vector<std::shared_ptr<IDXApiRange>>& GetRanges(std::uint32_t) const override { return kNoRanges; }
    void BuildStateInstance(std::shared_ptr<np::IStateInstance>* out, const std::vector<StateGroup>*,
                            const void*) const override {
        // The caller ends up with no state instance, whatever it passed in.
        if (out) out->reset();
    }
    // The image of the instance, so that tests see what it carried.
    std::vector<std::uint8_t> BuildStateModifications(const np::IStateInstance& instance,
                                                      std::uint64_t sequence) const override {
        // Sequence and record count are kept apart from the image so that tests can compare them
        // without decoding bytes.
        m_record->stateChanges.push_back({sequence, instance.GetCount()});
        return instance.Serialize(sequence);
    }
    const std::vector<std::shared_ptr<IDXApiCall>>& GetCalls(std::uint32_t) const override { return kNoCalls; }
    const std::string& GetObjectName(std::uint64_t) const override { return m_name; }
    std::string GetDescriptionText() const override { return "fake engine"; }

private:
    std::shared_ptr<EngineRecord> m_record;
    std::vector<std::uint8_t> m_preview;
    DXCaptureHeader m_header{};
    std::string m_name;
};

class FakeDXPlayback final : public IDXPlayback {
public:
    FakeDXPlayback(std::shared_ptr<EngineRecord> record, std::shared_ptr<FakeEngineBehaviour> behaviour,
                   const PlaybackSettings* settings)
        : m_record(std::move(record)), m_behaviour(std::move(behaviour)), m_settings(settings) {}
    ~FakeDXPlayback() override {
        ++m_record->playbacksDestroyed;
        // Reading the settings here is what an engine may do; the test's
        // sanitizer build turns a freed copy into a failure.
        m_record->settingsAliveAtDestruction = m_settings && m_settings->byte816 == 0x5A;
    }

    Result AttachChannel(std::unique_ptr<ostrum::INetworkChannel>* channel) override {
        // Keeps the address of the caller's pointer and leaves the channel with its owner, so
        // tests can compare which pointer was attached.
        m_record->attachedChannels.push_back(channel);
        return Result::Success;
    }
    Result GetMetricsList(MetricsList*) override { return Result::NotSupported; }
    Result Play(const Request& request, Response* out) override {
        // Stored as a copy, so a test can look at the request after the playback's own one is
        // gone.
        m_record->plays.push_back(request);
        // Calling an empty std::function would throw, so an unset answer becomes plain success.
        if (!m_behaviour->play) return Result::Success;
        return m_behaviour->play(request, *out);
    }
    Result GetDeviceInfo(DeviceInformation* out) override {
        ++m_record->deviceInfoCalls;
        // A failing engine may still have written its answer, or part of it.
        *out = m_behaviour->deviceInfo;
        return m_behaviour->deviceInfoResult;
    }
    Result ProcessItem(const RequestItem* item, RequestItemResult* out) override {
        // The count goes up before the failure check, so the failing item is included: with
        // failingItem 2, items 0 and 1 succeed, item 2 fails and the count is 3. The index runs on
        // across requests that share the record.
        const int index = m_record->processedItems++;
        if (index == m_behaviour->failingItem) return Result::Failure;
        out->key = item->bytes[0];
        out->text = "item " + std::to_string(index);
        return Result::Success;
    }
    Result Subscribe(const std::vector<std::uint64_t>&, Subscription*) override { return Result::NotSupported; }
    Result Unsubscribe() override { return Result::NotSupported; }
    std::int64_t ForwardedCall(std::uint64_t code, const void* input, void* output) override {
        m_record->forwardedCodes.push_back(code);
        // When both pointers are given they must point to 64-bit integers.
        if (output && input) *static_cast<std::int64_t*>(output) = *static_cast<const std::int64_t*>(input);
        // Doubling makes the result depend on the code, so code 21 gives 42.
        return static_cast<std::int64_t>(code) * 2;
    }

private:
    std::shared_ptr<EngineRecord> m_record;
    std::shared_ptr<FakeEngineBehaviour> m_behaviour;
    // Not owned: the destructor reads through this pointer, so the settings must outlive the
    // playback.
    const PlaybackSettings* m_settings;
};

}  // namespace

void FakeDXFactory::CreateFrameFile(std::unique_ptr<IDXFrameFile>* out, HostArgument) {
    *out = std::make_unique<FakeDXFrameFile>(m_record);
}

std::unique_ptr<IDXPlayback> FakeDXFactory::CreatePlayback(IDXFrameFile*, const PlaybackSettings* settings) {
    // Recorded before the refusal below, so a refused request leaves its settings pointer in the
    // record too.
    m_record->settingsGiven.push_back(settings);
    if (!m_behaviour->makePlayback) return nullptr;
    return std::make_unique<FakeDXPlayback>(m_record, m_behaviour, settings);
}

}  // namespace PlaybackTest
