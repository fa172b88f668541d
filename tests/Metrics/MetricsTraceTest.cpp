// The trace tasks of the metric operations, as a collector sees them. Tracing
// binds once per process, so this program sets the collector before its first
// traced call.

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"
#include "CapturePlayback/DX12/playback/skorne/utils/metric_converter.h"
#include "tests/Metrics/MetricEngine.h"
#include "tests/Metrics/MetricsTestSupport.h"
#include "tests/Support/TraceEvents.h"

#include <gtest/gtest.h>


#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::Begin;
using testsupport::kEnd;

using ostrum::qel::Playback;

// The expected lists below are built from these begin events and kEnd, so a case spells out the
// order and nesting of its tasks.
const std::string kSummary = Begin("ostrum::SummarizeTimingMetricsByMask");
const std::string kAvailable = Begin("ostrum::qel::Playback::GetAvailableMetrics");

// A playback over the metric engine, whose frame has the type-5 ranges
// [0, 15], [20, 25] and [30, 100].
class MetricTrace : public ::testing::Test {
public:
    MetricTrace() {
        engine->metrics = MetricsTest::SampleMetrics(2);
        // The playback's construction is traced: it binds the collector.
        playback = std::make_unique<Playback>(frameFile, stateManager, &factory, PlaybackSettings{}, nullptr);
    }

    // Passes the fixture to the call, because the cases are built without one and reach the
    // playback only through this argument. The playback was constructed before, so its own events
    // are no part of the answer: GetMetricPassesOpensNone can expect an empty list.
    std::vector<std::string> EventsOf(const std::function<void(MetricTrace&)>& call) {
        return testsupport::EventsOf([&] { call(*this); });
    }

    // The order of these members matters. The factory is built from the engine state, and the
    // frame file and the playback get a raw pointer to the factory, so it has to be declared
    // before them to be built first and destroyed last.
    std::shared_ptr<MetricsTest::MetricEngineState> engine = std::make_shared<MetricsTest::MetricEngineState>();
    MetricsTest::MetricEngineFactory factory{engine};
    std::shared_ptr<IFrameFile> frameFile =
        std::make_shared<ostrum::qel::FrameFile>("capture", nullptr, false, &factory);
    std::shared_ptr<np::IStateManager> stateManager =
        std::make_shared<MetricsTest::RangeStateManager>(std::vector<ApiRange>{{5, 0, 15}, {5, 20, 25}, {5, 30, 100}});
    std::unique_ptr<Playback> playback;
    MetricsTest::AlertCapture alerts;
};

// The test makes no traced call itself; the events it finds stem from the playback built in the
// fixture's constructor.
TEST_F(MetricTrace, CollectorIsBound) {
    ASSERT_TRUE(testsupport::kTraceCollectorSet);
    EXPECT_FALSE(testsupport::CollectorEvents().empty());
}

// One traced operation with the complete list of events it must give, ends included. The name
// becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
struct TraceCase {
    const char* name;
    std::function<void(MetricTrace&)> call;
    std::vector<std::string> events;
};

class MetricOperationTrace : public MetricTrace, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(MetricOperationTrace, OpensItsTasks) { EXPECT_EQ(EventsOf(GetParam().call), GetParam().events); }

MetricRequest OneRangeRequest() {
    MetricRequest request;
    request.api_ranges = {{2, 10, 40}};
    // Two ids and no GPU durations: the duration metric joins the request, so three metrics are
    // measured and GetMetricValues summarises three times.
    request.metric_ids = {1, 2};
    request.result.assign(1, std::vector<MetricValue>(2));
    return request;
}

INSTANTIATE_TEST_SUITE_P(
    Operations, MetricOperationTrace,
    ::testing::Values(
        TraceCase{"GetAvailableMetrics",
                  [](MetricTrace& t) {
                      MetricsList list;
                      t.playback->GetAvailableMetrics(list);
                  },
                  {kAvailable, kEnd}},
        TraceCase{"GetMetricPassesOpensNone",
                  [](MetricTrace& t) {
                      // Neither a task of its own nor the one of GetAvailableMetrics may show up
                      // here.
                      std::vector<std::vector<std::uint32_t>> passes;
                      bool together = false;
                      t.playback->GetMetricPasses(passes, {1, 2}, together);
                  },
                  {}},
        // The metric list through slot 3, then one summary per measured metric.
        TraceCase{"GetMetricValues",
                  [](MetricTrace& t) {
                      MetricRequest request = OneRangeRequest();
                      t.playback->GetMetricValues(request, nullptr);
                  },
                  {Begin("ostrum::qel::Playback::GetMetricValues"), kAvailable, kEnd, kSummary, kEnd, kSummary, kEnd,
                   kSummary, kEnd, kEnd}},
        TraceCase{"GetMetricValuesWithoutRanges",
                  [](MetricTrace& t) {
                      // The request is refused before the metric list is fetched, so there is no
                      // kAvailable pair, yet the task that was opened is still closed.
                      MetricRequest request;
                      t.playback->GetMetricValues(request, nullptr);
                  },
                  {Begin("ostrum::qel::Playback::GetMetricValues"), kEnd}},
        TraceCase{"SummarizeTimingMetricsByMask",
                  [](MetricTrace&) { ostrum::SummarizeTimingMetricsByMask({MetricValue{}}, {0}); },
                  {kSummary, kEnd}},
        TraceCase{"SummarizeWithTooFewMasks",
                  [](MetricTrace&) { ostrum::SummarizeTimingMetricsByMask({MetricValue{}}, {}); }, {kSummary, kEnd}},
        TraceCase{"PrepareWithoutMasksSummarisesNothing",
                  [](MetricTrace&) {
                      // One metric with one value and one duration, but an empty last argument:
                      // without masks the summary function is not called.
                      std::vector<MetricDescription> descriptions(1);
                      std::vector<std::vector<MetricValue>> result(1, std::vector<MetricValue>(1));
                      ostrum::PrepareMetricResults(descriptions, {{0, {1.0}}}, {1.0}, {0}, result, {});
                  },
                  {}}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return std::string(info.param.name); });

}  // namespace
