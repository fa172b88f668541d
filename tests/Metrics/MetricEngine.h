#pragma once

#include <IStateManager.h>

#include "brevane/DXFactory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A metric engine for the playback's metric requests: metrics measured in
// passes by a metric-to-pass map, values that are exact binary fractions,
// faults on request, and a record of every call. Also a state manager that
// holds only the frame's type-5 ranges.
namespace MetricsTest {

struct MetricEngineState {
    // Answers.
    bool createPlayback = true;
    MetricsList metrics;
    IDXPlayback::Result metricsListResult = IDXPlayback::Result::Success;
    // Filled into the caller's list even when the answer is a failure.
    MetricsList partialMetrics;
    // A metric's home pass is its id modulo this count; a subscription runs
    // the home passes of its metrics, each once, renumbered from 0 in order.
    std::uint64_t metricPasses = 3;
    bool allPassesTogether = false;
    IDXPlayback::Result subscribeResult = IDXPlayback::Result::Success;
    // A play of this pass (from 0) fails; none when negative.
    int failingPlay = -1;
    // Leaves this metric out of every answer; none when 0.
    std::uint64_t omittedMetric = 0;
    // Values per metric = metric ranges + this.
    int valueCountError = 0;

    // Record.
    int metricsListCalls = 0;
    int subscribes = 0;
    int unsubscribes = 0;
    std::vector<std::uint64_t> subscribedIds;
    // Home pass of each pass of the subscription.
    std::vector<std::uint64_t> subscribedPasses;
    struct Play {
        std::uint32_t pass;
        std::size_t metricRanges;
        std::size_t stateModificationBytes;
        std::uint8_t flagA;
        std::uint8_t flagB;
    };
    std::vector<Play> plays;
    // The metric ranges of the last play.
    std::vector<MetricRange> lastRanges;
    // Keeps no copies of the ranges, for the benchmark.
    bool recordRanges = true;
    // Time spent inside Play, for the benchmark.
    std::int64_t playNanoseconds = 0;

    int OpenSubscriptions() const { return subscribes - unsubscribes; }
};

// Metric id's value over a metric range: exact in binary.
double MeasuredValue(std::uint64_t id, std::size_t rangeIndex);
// The GPU duration of a metric range, measured by the duration metric.
double MeasuredDuration(const MetricRange& range);

// The id the engine's list gives its GPU-duration metric.
inline constexpr std::uint32_t kDurationMetricId = 100;

// A metric list of count metrics with ids 1.., alternately adding up (value
// type 1) and time-weighted (value type 3), then "varnel.time" as duration.
MetricsList SampleMetrics(std::uint32_t count);

class MetricEngineFactory final : public IDXFactory {
public:
    explicit MetricEngineFactory(std::shared_ptr<MetricEngineState> state) : m_state(std::move(state)) {}
    ~MetricEngineFactory() = default;

    void CreateFrameFile(std::unique_ptr<IDXFrameFile>* out, HostArgument argument) override;
    std::unique_ptr<IDXPlayback> CreatePlayback(IDXFrameFile* frameFile, const PlaybackSettings* settings) override;

private:
    std::shared_ptr<MetricEngineState> m_state;
};

// The frame's ranges of type 5; any other type throws std::out_of_range.
class RangeStateManager final : public np::IStateManager {
public:
    explicit RangeStateManager(std::vector<ApiRange> metricRanges) : m_metricRanges(std::move(metricRanges)) {}

    const std::vector<ApiRange>& GetApiRanges(std::uint32_t type) override;
    ApiInfo GetApiInfo() override;
    const std::vector<std::shared_ptr<IDXApiCall>>& GetApiCalls(std::uint32_t kind) override;
    const std::vector<RangeAnnotation>& GetEmptyRecordList() override;
    ApiRange FindApiRange(std::uint32_t apiIndex, std::uint32_t type) override;
    IFrameFile* GetFrameFile() const override { return nullptr; }
    IFrameFile* GetFrameFile() override { return nullptr; }
    np::IStateBlock* GetErgState(const ApiRange&) override { return nullptr; }
    bool ResetStateTrees() override { return false; }
    bool ResetResources(const std::vector<ApiRange>&) override { return false; }
    bool ResetAllResources() override { return false; }
    void SetCurrentStateTreeFromRanges(const std::vector<ApiRange>&) override {}
    void CollectStateTrees(
        const std::vector<ApiRange>&, std::vector<std::shared_ptr<Tolk::IStateTree>>*,
        std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Tolk::IStateTree>>>*) override {}
    std::shared_ptr<Tolk::StateTree> GetCurrentStateTree() override { return nullptr; }
    std::shared_ptr<Tolk::StateTree> GetArgumentsTree(std::uint64_t) override { return nullptr; }
    Tolk::IVariantTreeNavigator* GetDefaultStateTree() override { return nullptr; }
    const std::unordered_map<std::uint64_t, std::shared_ptr<Tolk::StateTree>>& GetCurrentResourceTrees() override;
    void SetProgramOverride(ShaderKey, const std::vector<ApiRange>&, const std::string&, std::uint64_t) override {}
    bool ReturnsFalse() override { return false; }
    void NoOperation19() override {}
    void NoOperation20() override {}
    std::shared_ptr<np::IStateInstance> BuildStateInstance() override { return nullptr; }
    void NoOperation22() override {}
    void GetTexturesForRange(std::vector<TextureResource>*, const ApiRange&, bool) override {}
    ProgramInfo GetProgramForRange(ApiRange range) override;
    GeometryInfo GetGeometryForRange(ApiRange range, bool withData) override;
    void GetRenderTargetsForRange(RenderTargetSetResult*, const ApiRange&) override {}
    std::vector<BufferResource> GetBuffersForRange(ApiRange range, bool withContents) override;
    std::vector<RangeObjectEntry> GetRangeObjects(std::uint64_t segmentIndex) override;
    void* ReturnsNull() override { return nullptr; }
    void GetTexturesForRanges(std::vector<TextureResource>*, const std::vector<ApiRange>&, bool) override {}
    std::vector<ProgramDescription> GetProgramsForRanges(const std::vector<ApiRange>& ranges) override;
    std::vector<GeometryResource> GetGeometryForRanges(const std::vector<ApiRange>& ranges, bool withData) override;
    void GetRenderTargetsForRanges(std::vector<RenderTargetSet>*, const std::vector<ApiRange>&) override {}
    std::vector<BufferResource> GetBuffersForRanges(const std::vector<ApiRange>& ranges, bool withContents) override;

private:
    std::vector<ApiRange> m_metricRanges;
};

}  // namespace MetricsTest
