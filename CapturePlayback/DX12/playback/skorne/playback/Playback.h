#pragma once

#include "CapturePlayback/DX12/playback/skorne/playback/ChannelHolder.h"

#include <ApiRange.h>
#include <IPlayback.h>

#include "brevane/DXPlayback.h"
#include "brevane/PlaybackRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

class IDXApiRange;
class IDXFactory;
class IDXFrameFile;
struct IFrameFile;

namespace np {
struct IStateManager;
}

namespace ostrum {
class D3DDescriptor;
}

namespace ostrum::qel {

class FrameFile;

// One captured frame replayed through one engine playback. Requests go to the
// engine with the state modifications of the last state change. A missing
// engine factory, engine object or frame file, and a state manager or frame
// file that is gone, are reported with error::IsNot.Initialized.Pointer. A
// frame file that this module did not make counts as missing; the state
// manager is used through its interface alone, whoever made it.
class Playback final : public IPlayback {
public:
    // Creates the engine playback over the frame file's engine object, attaches
    // the device's channel to it and applies an empty state.
    Playback(const std::weak_ptr<IFrameFile>& frameFile, const std::weak_ptr<np::IStateManager>& stateManager,
             IDXFactory* dxFactory, const PlaybackSettings& settings, ChannelHolder channel);
    // Destroys the engine playback first: it holds the settings' address.
    ~Playback() override;
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    error::result_t SetState(const np::IStateInstance& state) override;
    // Appends three runs of results: the stored sources of the requests in
    // request order (every kind but 0x10, 0x20 and 0x200), then the code the
    // engine made for those kinds, then the engine's profiles of the calls
    // that 0x1000 requests name. A request whose API index lies in no erg
    // (error::IsNot.Valid.Erg) or whose erg has no program
    // (error::FailedTo.Get.Shader.Code) ends the call before anything is
    // played; results appended before any failure stay.
    error::result_t GetShaders(const std::vector<ShaderRequest>& requests,
                               std::vector<ShaderResult>* results) override;
    error::result_t GetAvailableMetrics(MetricsList& list) override;
    error::result_t GetMetricPasses(std::vector<std::vector<std::uint32_t>>& passes,
                                    const std::vector<std::uint32_t>& metric_ids,
                                    bool& all_passes_together) override;
    error::result_t GetMetricValues(MetricRequest& request, ICancelCallback* cancel) override;
    // The first request that lies in no erg, or whose erg has no region,
    // fails the call before the engine runs; every result then carries the
    // failure. A result takes the bytes of its own resource, erg and kind.
    error::result_t GetBuffers(std::vector<BufferResult>& results, const std::vector<BufferRequest>& requests) override;
    // Requests are told apart by resource, erg and kind. A result gets only
    // images whose rows its bytes hold; images keep the engine's bytes without
    // a copy, and no two images share bytes.
    error::result_t GetTexture(std::vector<TextureResult>& results, const std::vector<TextureRequest>& requests,
                               IStateSource* const& source) override;
    error::result_t GetApiErrors() override;
    error::result_t RestoreAll() override;
    error::result_t ProcessRequestItems(const void* unused, std::vector<RequestItemResult>& results,
                                        const std::vector<RequestItem>& items) override;
    error::result_t QuerySupportA(bool* supported) override;
    // The engine's history of the resource over every erg that writes it
    // through a view equal to the named erg's; the result is filled only on success.
    error::result_t GetPixelHistory(const PixelHistoryRequest& request, PixelHistoryResult* result) override;
    error::result_t QuerySupportB(bool* supported) override;
    error::result_t GetGeometry(const GeometryRequest& query, GeometryResult* result) override;
    error::result_t Unsupported15() override;
    error::result_t Unsupported16() override;
    error::result_t Unsupported17() override;
    // Copies the engine's answer, which becomes the cache; when the engine
    // fails, copies the cache, which keeps its last good answer.
    error::result_t GetDeviceInformation(DeviceInformation* information) override;
    // Does nothing unless the settings enable debug information.
    error::result_t GetDebugInformation(std::vector<DebugInformationRecord>* records) override;
    // -1 without an engine playback.
    std::int64_t ForwardToEngine(std::uint64_t code, const void* input, void* output) override;

    // Runs one request; a copy goes to the engine with repeated resource
    // entries (same resource id, erg end and kind) left out, the first kept.
    // The label names the request in its caller's messages.
    IDXPlayback::Result playWithTiming(const IDXPlayback::Request& request, IDXPlayback::Response* response,
                                       const char* label);

    // Replaces the lines with those of the text: cut at each line feed, one
    // carriage return before it dropped; text after the last line feed is the
    // last line as it stands. Lines carry no profile.
    static void CollectShaderSources(std::vector<ShaderSourceLine>* lines, const std::string& text);
    // Appends one result per profile of the response: a summary line unless
    // the profile skips it or gives a message instead, the profiled lines, and
    // a note when profiling data is missing or no line ran. Always error::Ok;
    // the results must not be null.
    static error::result_t AnnotateShaderProfiling(const IDXPlayback::Response& response,
                                                   std::vector<ShaderResult>* results);

    const std::vector<std::uint8_t>& GetStateModifications() const { return m_stateModifications; }
    std::uint64_t GetStateSequence() const { return m_stateSequence; }

private:
    static error::result_t AnswerSupported(bool* supported);
    // Runs one request; true when the engine carried it out: a successful
    // result and a zero status.
    bool playSucceeded(const IDXPlayback::Request& request, IDXPlayback::Response* response, const char* label);
    // False, reported, without an engine factory, engine frame-file object or
    // engine playback.
    bool CreateEnginePlayback(IDXFactory* dxFactory);
    // The engine object of the locked frame file, or null.
    static IDXFrameFile* EngineFrameFile(const std::shared_ptr<FrameFile>& frameFile);
    // Appends one entry per API index that the source lists under the kind,
    // in the kind's highlight mode and colour (PlaybackTextures.cpp).
    static void AddHighlightRequests(std::vector<HighlightEntry>& highlights, IStateSource* const& source,
                                     std::uint32_t kind);
    // The descriptor through which the erg region uses the resource as a
    // target: a bound render-target view, or for a call that names its
    // target by CPU handle, the descriptor written there. Null when there is
    // none; a region without a command list, a heap argument that is no heap
    // and a handle missing from its heap are alerted (PlaybackPixelHistory.cpp).
    static std::shared_ptr<const ostrum::D3DDescriptor> ResolveCpuDescriptor(
        const std::shared_ptr<IDXApiRange>& region, std::uint64_t resourceId);
    // Runs the passes of one metric collection (PlaybackMetrics.cpp).
    error::result_t getMetricValuesInternal(IDXPlayback::Request request, IDXPlayback::Response& result,
                                            const std::vector<std::uint32_t>& metric_ids, std::int32_t metric_pass,
                                            ICancelCallback* cancel);

    // Keeps the channel pointer whose address the engine playback holds.
    ChannelHolder m_channel;
    std::unique_ptr<IDXPlayback> m_dxPlayback;
    std::weak_ptr<FrameFile> _frame_file;
    std::weak_ptr<np::IStateManager> _state_manager;
    PlaybackSettings m_settings;
    std::vector<std::uint8_t> m_stateModifications;
    std::uint64_t m_stateSequence = 0;
    MetricsList m_metricsList;
    DeviceInformation m_deviceInformation;
};

// The position of the first range that holds the API index (both ends
// included), -1 when none does.
std::int32_t FindApiRangeIndex(const std::vector<ApiRange>& ranges, std::uint32_t apiIndex);

}  // namespace ostrum::qel
