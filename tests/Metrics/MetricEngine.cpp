/*
 * Plays the part of a capture playback whose metric answers can be calculated in advance.
 * MetricEngineFactory hands its MetricEngineState to the playback it creates; a test sets the
 * answers and faults there beforehand and reads the recorded calls from it afterwards. Subscribe
 * has to come before Play, because it stores the ids and home passes from which Measure builds its
 * answer. MeasuredValue and MeasuredDuration are the formulas behind those answers, so a test can
 * use them for its expected values. RangeStateManager is independent of this state and supplies
 * the metric ranges it was constructed with.
 */
#include "tests/Metrics/MetricEngine.h"

#include "CapturePlayback/DX12/playback/skorne/statemanager/ProgramRecords.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/RangeResources.h"

#include <IFrameFile.h>
#include <IStateInstance.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

namespace MetricsTest {
namespace {

// A frame file that always counts as open and has no ranges, calls or preview; only its state
// modifications depend on the argument.
class MetricDXFrameFile final : public IDXFrameFile {
public:
    std::int32_t Open(const std::string&, bool, bool) override { return 0; }
    bool IsOpen() const override { return true; }
    const std::vector<std::uint8_t>& GetPreviewBytes() const override { return m_preview; }
    const DXCaptureHeader& GetHeader() const override { return m_header; }
    const std::vector<std::shared_ptr<IDXApiRange>>& GetRanges(std::uint32_t) const override { return m_ranges; }
    void BuildStateInstance(std::shared_ptr<np::IStateInstance>* out, const std::vector<StateGroup>*,
                            const void*) const override {
        if (out) out->reset();
    }
    // Three bytes per state change, so that requests show which one they carry.
    std::vector<std::uint8_t> BuildStateModifications(const np::IStateInstance&,
                                                      std::uint64_t sequence) const override {
        // Sequence 2 gives six bytes of value 2, and sequence 0 gives none. The length identifies
        // the sequence even above 255, where the byte value wraps.
        return std::vector<std::uint8_t>(3 * sequence, static_cast<std::uint8_t>(sequence));
    }
    const std::vector<std::shared_ptr<IDXApiCall>>& GetCalls(std::uint32_t) const override { return m_calls; }
    const std::string& GetObjectName(std::uint64_t) const override { return m_name; }
    std::string GetDescriptionText() const override { return "metric engine"; }

private:
    // These stay empty, but have to be members because the getters return references to them.
    std::vector<std::uint8_t> m_preview;
    DXCaptureHeader m_header{};
    std::vector<std::shared_ptr<IDXApiRange>> m_ranges;
    std::vector<std::shared_ptr<IDXApiCall>> m_calls;
    std::string m_name;
};

// Answers from the shared state and records into it, so the records remain readable after the
// playback is destroyed.
class MetricDXPlayback final : public IDXPlayback {
public:
    explicit MetricDXPlayback(std::shared_ptr<MetricEngineState> state) : m_state(std::move(state)) {}

    Result AttachChannel(std::unique_ptr<ostrum::INetworkChannel>*) override { return Result::Success; }
    Result GetMetricsList(MetricsList* out) override {
        ++m_state->metricsListCalls;
        // The list is written on failure as well, so a caller that ignores the result would be
        // seen using partialMetrics.
        const bool answered = m_state->metricsListResult == Result::Success;
        *out = answered ? m_state->metrics : m_state->partialMetrics;
        return m_state->metricsListResult;
    }
    Result Play(const Request& request, Response* out) override {
        const auto started = std::chrono::steady_clock::now();
        // The result is held back until the time is added, so failing plays count in
        // playNanoseconds too.
        const Result result = Measure(request, out);
        m_state->playNanoseconds +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
        return result;
    }
    Result GetDeviceInfo(DeviceInformation*) override { return Result::Success; }
    Result ProcessItem(const RequestItem*, RequestItemResult*) override { return Result::NotSupported; }
    // Groups the ids by home pass and renumbers the passes in use without gaps. With metricPasses
    // 3, the ids 1, 2, 4 and 100 have the homes 1, 2, 1 and 1: pass 0 becomes {1, 4, 100} and pass
    // 1 becomes {2}.
    Result Subscribe(const std::vector<std::uint64_t>& metricIds, Subscription* out) override {
        // A refused subscription is not counted, so OpenSubscriptions covers successful ones only.
        if (m_state->subscribeResult != Result::Success) return m_state->subscribeResult;
        ++m_state->subscribes;
        m_state->subscribedIds = metricIds;
        std::vector<std::uint64_t>& homes = m_state->subscribedPasses;
        homes.clear();
        // Zero passes would make the modulo undefined; the subscription then succeeds with no
        // passes at all.
        if (m_state->metricPasses != 0)
            for (const std::uint64_t id : metricIds) homes.push_back(id % m_state->metricPasses);
        // std::unique removes only neighbouring duplicates and lower_bound below needs sorted
        // input, so the sort has to come first.
        std::sort(homes.begin(), homes.end());
        homes.erase(std::unique(homes.begin(), homes.end()), homes.end());
        out->metric_passes = homes.size();
        out->all_passes_together = m_state->allPassesTogether;
        out->passes.assign(homes.size(), {});
        for (const std::uint64_t id : metricIds) {
            if (m_state->metricPasses == 0) break;
            // The search always hits, since the home of each id was put into the list above.
            const auto home = std::lower_bound(homes.begin(), homes.end(), id % m_state->metricPasses);
            out->passes[static_cast<std::size_t>(home - homes.begin())].push_back(static_cast<std::uint32_t>(id));
        }
        return Result::Success;
    }
    // Only the counter changes; the ids and passes of the last subscription stay in the state.
    Result Unsubscribe() override {
        ++m_state->unsubscribes;
        return Result::Success;
    }
    std::int64_t ForwardedCall(std::uint64_t, const void*, void*) override { return 0; }

private:
    // Answers the subscribed metrics of the pass's home pass, one value per
    // metric range: none for a request without metric ranges.
    Result Measure(const Request& request, Response* out) {
        const std::vector<MetricRange>& ranges = request.metrics.metric_ranges;
        // Taken before the push, so it counts from 0 over all plays recorded in the state.
        // failingPlay is compared with this count, not with the pass in the request.
        const auto index = static_cast<int>(m_state->plays.size());
        m_state->plays.push_back({request.metrics.metric_pass, ranges.size(), request.state_modifications.size(),
                                  request.settings_flag_a, request.settings_flag_b});
        if (m_state->recordRanges) m_state->lastRanges = ranges;
        // A failing play has already been recorded, but leaves the caller's response as it was.
        if (index == m_state->failingPlay) return Result::Failure;
        out->metrics.clear();
        const std::uint32_t pass = request.metrics.metric_pass;
        // A pass beyond the subscription succeeds with an empty metric list.
        if (pass >= m_state->subscribedPasses.size()) return Result::Success;
        const std::uint64_t homePass = m_state->subscribedPasses[pass];
        // Added as signed numbers and clamped: two ranges with an error of -3 give 0 values, where
        // unsigned arithmetic would wrap to a huge count.
        const std::size_t count =
            static_cast<std::size_t>(std::max(0, static_cast<int>(ranges.size()) + m_state->valueCountError));
        for (const std::uint64_t id : m_state->subscribedIds) {
            if (id % m_state->metricPasses != homePass || id == m_state->omittedMetric) continue;
            MetricForErgs& metric = out->metrics.emplace_back();
            metric.id = id;
            metric.values.resize(count);
            // Surplus values of the duration metric start again at the first range. Without ranges
            // they are 1.0, which also avoids a modulo by zero.
            for (std::size_t i = 0; i < count; ++i)
                metric.values[i] = id != kDurationMetricId ? MeasuredValue(id, i)
                                   : ranges.empty()        ? 1.0
                                                           : MeasuredDuration(ranges[i % ranges.size()]);
        }
        return Result::Success;
    }

    std::shared_ptr<MetricEngineState> m_state;
};

}  // namespace

// Steps of an eighth that repeat every 8 ranges: metric 7 at range 10 gives 7 + 2 * 0.125 = 7.25.
double MeasuredValue(std::uint64_t id, std::size_t rangeIndex) {
    return static_cast<double>(id) + static_cast<double>(rangeIndex % 8) * 0.125;
}

// Both ends belong to the range, hence the + 1: the range 4 to 7 lasts 4 * 0.5 = 2.0.
double MeasuredDuration(const MetricRange& range) { return static_cast<double>(range.end - range.begin + 1) * 0.5; }

// A count below kDurationMetricId keeps the ids unique, as the duration metric is appended with
// that fixed id.
MetricsList SampleMetrics(std::uint32_t count) {
    MetricsList list;
    list.header_word = 0x2A;
    for (std::uint32_t id = 1; id <= count; ++id) {
        MetricDescription& description = list.descriptions.emplace_back();
        description.id = id;
        description.value_type = id % 2 == 1 ? 1 : 3;
        description.name = "sample.metric" + std::to_string(id);
    }
    MetricDescription& duration = list.descriptions.emplace_back();
    duration.id = kDurationMetricId;
    duration.value_type = 3;
    duration.name = "varnel.time";
    return list;
}

void MetricEngineFactory::CreateFrameFile(std::unique_ptr<IDXFrameFile>* out, HostArgument) {
    *out = std::make_unique<MetricDXFrameFile>();
}

std::unique_ptr<IDXPlayback> MetricEngineFactory::CreatePlayback(IDXFrameFile*, const PlaybackSettings*) {
    // A null playback lets a test see how its caller handles a failed creation.
    if (!m_state->createPlayback) return nullptr;
    return std::make_unique<MetricDXPlayback>(m_state);
}

const std::vector<ApiRange>& RangeStateManager::GetApiRanges(std::uint32_t type) {
    // The same exception type that std::unordered_map::at throws for a missing key.
    if (type != 5) throw std::out_of_range("invalid unordered_map<K, T> key");
    return m_metricRanges;
}

ApiInfo RangeStateManager::GetApiInfo() { return {}; }

const std::vector<std::shared_ptr<IDXApiCall>>& RangeStateManager::GetApiCalls(std::uint32_t) {
    // Static, because the returned reference has to outlive the call.
    static const std::vector<std::shared_ptr<IDXApiCall>> none;
    return none;
}

const std::vector<RangeAnnotation>& RangeStateManager::GetEmptyRecordList() {
    static const std::vector<RangeAnnotation> none;
    return none;
}

// Gives the same answer for each index and type: type 0, with both ends at the largest unsigned
// value.
ApiRange RangeStateManager::FindApiRange(std::uint32_t, std::uint32_t) { return {0, ~0u, ~0u}; }

const std::unordered_map<std::uint64_t, std::shared_ptr<Tolk::StateTree>>&
RangeStateManager::GetCurrentResourceTrees() {
    static const std::unordered_map<std::uint64_t, std::shared_ptr<Tolk::StateTree>> none;
    return none;
}

ProgramInfo RangeStateManager::GetProgramForRange(ApiRange) { return {}; }
GeometryInfo RangeStateManager::GetGeometryForRange(ApiRange, bool) { return {}; }
std::vector<BufferResource> RangeStateManager::GetBuffersForRange(ApiRange, bool) { return {}; }
std::vector<RangeObjectEntry> RangeStateManager::GetRangeObjects(std::uint64_t) { return {}; }
std::vector<ProgramDescription> RangeStateManager::GetProgramsForRanges(const std::vector<ApiRange>&) { return {}; }
std::vector<GeometryResource> RangeStateManager::GetGeometryForRanges(const std::vector<ApiRange>&, bool) { return {}; }
std::vector<BufferResource> RangeStateManager::GetBuffersForRanges(const std::vector<ApiRange>&, bool) { return {}; }

}  // namespace MetricsTest
