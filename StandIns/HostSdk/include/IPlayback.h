#pragma once

#include <BufferRecords.h>
#include <MetricRecords.h>
#include <PixelHistoryRecords.h>
#include <ShaderRecords.h>
#include <TextureRecords.h>

#include "Utils/Errors/Errors.h"
// Device information, geometry, item, metric-list and debug records are the engine's.
#include "brevane/DXPlayback.h"

#include <cstdint>
#include <vector>

class ICancelCallback;
class IStateSource;

namespace np {
class IStateInstance;
}

// One replayed frame and the host's questions about it. Every operation
// returns its result handle and fills its out-parameters; ForwardToEngine
// hands back the engine's own answer.
class IPlayback {
public:
    virtual ~IPlayback() = default;
    // Later requests carry the state modifications of this change.
    virtual error::result_t SetState(const np::IStateInstance& state) = 0;
    // Appends one result per shader text found.
    virtual error::result_t GetShaders(const std::vector<ShaderRequest>& requests,
                                       std::vector<ShaderResult>* results) = 0;
    virtual error::result_t GetAvailableMetrics(MetricsList& list) = 0;
    virtual error::result_t GetMetricPasses(std::vector<std::vector<std::uint32_t>>& passes,
                                            const std::vector<std::uint32_t>& metric_ids,
                                            bool& all_passes_together) = 0;
    // The cancel callback may be null.
    virtual error::result_t GetMetricValues(MetricRequest& request, ICancelCallback* cancel) = 0;
    // One result per request; each carries its own error.
    virtual error::result_t GetBuffers(std::vector<BufferResult>& results,
                                       const std::vector<BufferRequest>& requests) = 0;
    // One result per request; each carries its own error. The source may hold null.
    virtual error::result_t GetTexture(std::vector<TextureResult>& results,
                                       const std::vector<TextureRequest>& requests,
                                       IStateSource* const& source) = 0;
    // Slots 8, 9, 15, 16 and 17 read nothing of the host's, so they take nothing.
    virtual error::result_t GetApiErrors() = 0;
    virtual error::result_t RestoreAll() = 0;
    // The first argument is the host's and is not read.
    virtual error::result_t ProcessRequestItems(const void* unused, std::vector<RequestItemResult>& results,
                                                const std::vector<RequestItem>& items) = 0;
    virtual error::result_t QuerySupportA(bool* supported) = 0;
    virtual error::result_t GetPixelHistory(const PixelHistoryRequest& request, PixelHistoryResult* result) = 0;
    virtual error::result_t QuerySupportB(bool* supported) = 0;
    virtual error::result_t GetGeometry(const GeometryRequest& query, GeometryResult* result) = 0;
    virtual error::result_t Unsupported15() = 0;
    virtual error::result_t Unsupported16() = 0;
    virtual error::result_t Unsupported17() = 0;
    virtual error::result_t GetDeviceInformation(DeviceInformation* information) = 0;
    // A playback that collects no debug information has nothing to add.
    virtual error::result_t GetDebugInformation(std::vector<DebugInformationRecord>* records) {
        static_cast<void>(records);
        return error::Ok;
    }
    // A call the host makes of the engine itself: the arguments are theirs,
    // passed through unchanged, and so is the answer.
    virtual std::int64_t ForwardToEngine(std::uint64_t code, const void* input, void* output) = 0;
};
