// GetMetricValues over 10^4 and 10^5 requested ranges against 10^5 type-5
// ranges, 8 metrics plus the GPU duration in 3 passes, over the recording
// metric engine. BM_GetMetricValues reports the whole call with engine_ms
// (inside the engine's plays), module_ms (the rest) and peak_MB (the most heap
// above the start of the call). BM_CutRanges and BM_Convert time the
// intersection and the conversion of the same inputs alone; BM_CutRanges also
// runs against 10^6 type-5 ranges, where O(R log N) shows as a small rise.

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"
#include "CapturePlayback/DX12/playback/skorne/playback/PlaybackMetrics.h"
#include "CapturePlayback/DX12/playback/skorne/utils/metric_converter.h"
#include "bench/Support/HeapCounter.h"
#include "tests/Metrics/MetricEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>


namespace {

constexpr std::uint32_t kMetricCount = 8;
constexpr std::uint32_t kTypeFiveStride = 10;

// Type-5 ranges [10k, 10k + 7]: gaps of two between them.
std::vector<ApiRange> TypeFiveRanges(std::size_t count) {
    std::vector<ApiRange> ranges(count);
    for (std::size_t k = 0; k < count; ++k) {
        const auto begin = static_cast<std::uint32_t>(k * kTypeFiveStride);
        ranges[k] = {5, begin, begin + 7};
    }
    return ranges;
}

// Requested ranges that tile the first 10^5 type-5 ranges; each is cut into
// 10^5 / count pieces, so every size measures 10^5 metric ranges.
MetricRequest Request(std::size_t count) {
    MetricRequest request;
    const auto span = static_cast<std::uint32_t>(100000 * kTypeFiveStride / count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto begin = static_cast<std::uint32_t>(i) * span;
        request.api_ranges.push_back({2, begin, begin + span - 1});
    }
    for (std::uint32_t id = 1; id <= kMetricCount; ++id) request.metric_ids.push_back(id);
    request.result.assign(count, std::vector<MetricValue>(kMetricCount));
    return request;
}

void BM_GetMetricValues(benchmark::State& state) {
    const auto engine = std::make_shared<MetricsTest::MetricEngineState>();
    engine->metrics = MetricsTest::SampleMetrics(kMetricCount);
    engine->metricPasses = 3;
    engine->recordRanges = false;
    MetricsTest::MetricEngineFactory factory(engine);
    const std::shared_ptr<IFrameFile> frameFile =
        std::make_shared<ostrum::qel::FrameFile>("capture", nullptr, false, &factory);
    const std::shared_ptr<np::IStateManager> stateManager =
        std::make_shared<MetricsTest::RangeStateManager>(TypeFiveRanges(100000));
    ostrum::qel::Playback playback(frameFile, stateManager, &factory, PlaybackSettings{}, nullptr);
    const MetricRequest prepared = Request(static_cast<std::size_t>(state.range(0)));

    std::int64_t peak = 0;
    std::int64_t wallNanoseconds = 0;
    engine->playNanoseconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MetricRequest request = prepared;
        const std::int64_t before = benchsupport::ResetHeapPeak();
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        const error::result_t result = playback.GetMetricValues(request, nullptr);
        wallNanoseconds +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
        if (result != error::Ok) state.SkipWithError("GetMetricValues failed");
        benchmark::DoNotOptimize(request.result.data());
        peak = std::max(peak, benchsupport::HeapPeak() - before);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = static_cast<double>(engine->playNanoseconds) / iterations / 1e6;
    state.counters["module_ms"] = static_cast<double>(wallNanoseconds - engine->playNanoseconds) / iterations / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_GetMetricValues)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cut into metric ranges and masks, as GetMetricValues does it.
void BM_CutRanges(benchmark::State& state) {
    const MetricRequest request = Request(static_cast<std::size_t>(state.range(0)));
    const std::vector<ApiRange> against = TypeFiveRanges(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        std::vector<MetricRange> metricRanges;
        std::vector<std::uint32_t> masks;
        for (std::size_t i = 0; i < request.api_ranges.size(); ++i)
            ostrum::qel::ForEachIntersection(request.api_ranges[i], against, [&](const ApiRange& piece) {
                metricRanges.push_back({piece.begin_api_index, piece.end_api_index});
                masks.push_back(static_cast<std::uint32_t>(i));
            });
        benchmark::DoNotOptimize(metricRanges.data());
    }
}
BENCHMARK(BM_CutRanges)
    ->Args({10000, 100000})
    ->Args({100000, 100000})
    ->Args({10000, 1000000})
    ->Args({100000, 1000000})
    ->Unit(benchmark::kMillisecond);

// The conversion of 9 metrics over 10^5 metric ranges into the requested rows.
void BM_Convert(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    const std::size_t piecesPerRow = 100000 / rows;
    const MetricsList list = MetricsTest::SampleMetrics(kMetricCount);
    std::vector<std::uint32_t> ids;
    std::vector<MetricForErgs> metrics;
    for (const MetricDescription& description : list.descriptions) {
        ids.push_back(description.id);
        MetricForErgs& metric = metrics.emplace_back();
        metric.id = description.id;
        for (std::size_t i = 0; i < rows * piecesPerRow; ++i)
            metric.values.push_back(MetricsTest::MeasuredValue(metric.id, i));
    }
    const std::vector<double> durations(rows * piecesPerRow, 4.0);
    std::vector<std::uint32_t> masks;
    for (std::size_t row = 0; row < rows; ++row)
        masks.insert(masks.end(), piecesPerRow, static_cast<std::uint32_t>(row));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::vector<MetricValue>> result(rows, std::vector<MetricValue>(ids.size()));
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            ostrum::PrepareMetricResults(list.descriptions, metrics, durations, ids, result, masks));
    }
}
BENCHMARK(BM_Convert)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
