/*
 * Drives Playback's metric calls against a scripted engine and checks both the answers and what
 * reached the engine. A test sets the engine state and the settings first, then gets the playback
 * from Make, sends a MetricRequest through GetMetricValues and compares the record, the recorded
 * plays and the captured alerts. The request is input and output at once: ids, rows and GPU
 * durations may be extended in place. Parameterised fixtures built on MetricRequests cover the
 * failures and the choice of passes.
 */
#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"
#include "tests/Metrics/MetricEngine.h"
#include "tests/Metrics/MetricsTestSupport.h"

#include <ICancelCallback.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using MetricsTest::AlertCapture;
using MetricsTest::kDurationMetricId;
using MetricsTest::kNaN;
using MetricsTest::MetricEngineState;
using MetricsTest::SameCells;
using ostrum::qel::Playback;
using Result = IDXPlayback::Result;

// A result without a record gives 0, which is why the tables below use code 0 for success.
std::uint32_t CodeOf(error::result_t result) { return result.record() ? result.record()->code : 0; }

// Lists the pass numbers in the order they were played, so a comparison checks the order and the
// count too.
std::vector<std::uint32_t> PlayedPasses(const MetricEngineState& engine) {
    std::vector<std::uint32_t> passes;
    for (const auto& play : engine.plays) passes.push_back(play.pass);
    return passes;
}

// Answers the cancel question from a list; true once the list runs out.
class ScriptedCancel final : public ICancelCallback {
public:
    explicit ScriptedCancel(std::vector<bool> answers) : m_answers(std::move(answers)) {}
    bool IsCancelled() override {
        const bool answer = m_asked < m_answers.size() ? m_answers[m_asked] : true;
        // Questions past the end of the list are counted as well, so Asked gives the real number
        // of questions and not the number of scripted answers.
        ++m_asked;
        return answer;
    }
    std::size_t Asked() const { return m_asked; }

private:
    std::vector<bool> m_answers;
    std::size_t m_asked = 0;
};

// A playback over the metric engine. The frame's type-5 ranges are [0, 15],
// [20, 25] and [30, 100]; every test ends with no subscription left open.
class MetricRequests : public ::testing::Test {
protected:
    MetricRequests() {
        engine->metrics = MetricsTest::SampleMetrics(3);
        // Two different nonzero values: the plays must show both flags as 1, so a value passed
        // through unchanged would be noticed.
        settings.settings_flag_a = 4;
        settings.settings_flag_b = 9;
    }
    // The playback is still alive here, since members are destroyed after TearDown. A subscription
    // therefore has to be closed by the call that opened it, on failure and cancel too; leaving it
    // to a destructor would fail this check.
    void TearDown() override { EXPECT_EQ(engine->OpenSubscriptions(), 0); }

    Playback& Make() {
        // Built on the first call and kept, so later calls share its cached metric list. Settings
        // and createPlayback have to be set before that first call, while results such as
        // metricsListResult can still be changed between calls.
        if (!playback) playback = std::make_unique<Playback>(frameFile, stateManager, &factory, settings, nullptr);
        return *playback;
    }

    // Two requested ranges: [10, 40] gives three metric ranges, [50, 60] one.
    static MetricRequest TwoRangeRequest(std::vector<std::uint32_t> ids) {
        MetricRequest request;
        request.api_ranges = {{2, 10, 40}, {2, 50, 60}};
        // The rows are sized before ids is moved from on the next line; the other way round they
        // would get the width of an emptied vector.
        request.result.assign(2, std::vector<MetricValue>(ids.size()));
        request.metric_ids = std::move(ids);
        return request;
    }

    std::shared_ptr<MetricEngineState> engine = std::make_shared<MetricEngineState>();
    // The factory is declared after the engine state it shares and before the frame file and the
    // playback that get its address, because members are built in this order and destroyed in
    // reverse.
    MetricsTest::MetricEngineFactory factory{engine};
    std::shared_ptr<IFrameFile> frameFile =
        std::make_shared<ostrum::qel::FrameFile>("capture", nullptr, false, &factory);
    std::shared_ptr<np::IStateManager> stateManager =
        std::make_shared<MetricsTest::RangeStateManager>(std::vector<ApiRange>{{5, 0, 15}, {5, 20, 25}, {5, 30, 100}});
    PlaybackSettings settings;
    std::unique_ptr<Playback> playback;
    AlertCapture alerts;
};

TEST_F(MetricRequests, AvailableMetricsComeFromTheEngineOnceThenFromTheCache) {
    MetricsList first;
    MetricsList second;
    EXPECT_EQ(Make().GetAvailableMetrics(first), error::Ok);
    EXPECT_EQ(Make().GetAvailableMetrics(second), error::Ok);
    // The second list has to be complete although the engine was asked once, header word included.
    EXPECT_EQ(engine->metricsListCalls, 1);
    EXPECT_EQ(second.header_word, 0x2Au);
    ASSERT_EQ(second.descriptions.size(), 4u);
    // The duration metric stands last in the sample list; the case NoDurationMetricInTheList
    // removes it with pop_back and depends on this place.
    EXPECT_EQ(second.descriptions[3].name, "varnel.time");
}

TEST_F(MetricRequests, FailedMetricListIsReportedAndItsPartialListNeverServed) {
    engine->metricsListResult = Result::Failure;
    engine->partialMetrics = MetricsTest::SampleMetrics(1);
    MetricsList list;
    // A marker value: after the failure it must still be 9, which shows that the caller's list was
    // not written, not even with the engine's partial one.
    list.header_word = 9;
    const error::result_t failed = Make().GetAvailableMetrics(list);
    EXPECT_EQ(CodeOf(failed), error::FailedTo.Get.Metrics.List.value);
    EXPECT_EQ(list.header_word, 9u);
    EXPECT_TRUE(list.descriptions.empty());
    ASSERT_EQ(alerts.Entries().size(), 1u);
    EXPECT_EQ(alerts.Entries()[0].message, "result == IDXPlayback::Result::Success: error::FailedTo.Get.Metrics.List:");
    EXPECT_EQ(alerts.Entries()[0].function, "ostrum::qel::Playback::GetAvailableMetrics");

    engine->metricsListResult = Result::Success;
    EXPECT_EQ(Make().GetAvailableMetrics(list), error::Ok);
    // The failed call counts as the first, so 2 means that nothing was cached by it and the engine
    // was asked anew.
    EXPECT_EQ(engine->metricsListCalls, 2);
    EXPECT_EQ(list.descriptions.size(), 4u);
}

// An empty list is a success but is not taken as a filled cache, so each of the two calls reaches
// the engine.
TEST_F(MetricRequests, EmptyMetricListIsAskedForAgain) {
    engine->metrics = {};
    MetricsList list;
    EXPECT_EQ(Make().GetAvailableMetrics(list), error::Ok);
    EXPECT_EQ(Make().GetAvailableMetrics(list), error::Ok);
    EXPECT_EQ(engine->metricsListCalls, 2);
}

TEST_F(MetricRequests, MetricPassesAreTheEnginesAndTheSubscriptionIsClosed) {
    engine->allPassesTogether = true;
    std::vector<std::vector<std::uint32_t>> passes;
    bool together = false;
    // The home pass is the id modulo the pass count: 1 % 3 = 1, 0xFFFFFFFF % 3 = 0 and 4 % 3 = 1.
    // Pass 2 gets no metric and is left out of the answer, so two groups come back. The largest
    // 32-bit id also checks that widening to 64 bits does not extend the sign.
    EXPECT_EQ(Make().GetMetricPasses(passes, {1, 0xFFFFFFFFu, 4}, together), error::Ok);
    // Home passes 1, 0 and 1 of three.
    EXPECT_EQ(passes, (std::vector<std::vector<std::uint32_t>>{{0xFFFFFFFFu}, {1, 4}}));
    EXPECT_TRUE(together);
    EXPECT_EQ(engine->subscribedIds, (std::vector<std::uint64_t>{1, 0xFFFFFFFFu, 4}));
    EXPECT_EQ(engine->unsubscribes, 1);
}

TEST_F(MetricRequests, FailedSubscriptionLeavesThePassesUntouched) {
    engine->subscribeResult = Result::Failure;
    // Both outputs start with values a successful call would replace, so an early write before the
    // subscription is checked would show.
    std::vector<std::vector<std::uint32_t>> passes{{7}};
    bool together = true;
    const error::result_t failed = Make().GetMetricPasses(passes, {1}, together);
    EXPECT_EQ(CodeOf(failed), error::FailedTo.Execute.Playback.Request.value);
    EXPECT_EQ(passes, (std::vector<std::vector<std::uint32_t>>{{7}}));
    EXPECT_TRUE(together);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string>{"subscribe_result == IDXPlayback::Result::Success: "
                                                          "error::FailedTo.Execute.Playback.Request:"});
}

// Follows one request all the way: the ranges are cut at the frame's type-5 ranges, the duration
// metric is added, the passes are played and the values of each requested range are combined into
// one row.
TEST_F(MetricRequests, ValuesOfEveryRequestedRangeWithTheirGpuDurations) {
    MetricRequest request = TwoRangeRequest({1, 2});
    EXPECT_EQ(Make().GetMetricValues(request, nullptr), error::Ok);
    EXPECT_TRUE(alerts.Messages().empty());

    // [10, 40] is cut into [10, 15], [20, 25], [30, 40]; [50, 60] stays whole.
    const std::vector<MetricRange> expectedRanges{{10, 15}, {20, 25}, {30, 40}, {50, 60}};
    ASSERT_EQ(engine->lastRanges.size(), expectedRanges.size());
    for (std::size_t i = 0; i < expectedRanges.size(); ++i) {
        EXPECT_EQ(engine->lastRanges[i].begin, expectedRanges[i].begin) << i;
        EXPECT_EQ(engine->lastRanges[i].end, expectedRanges[i].end) << i;
    }
    EXPECT_EQ(engine->subscribedIds, (std::vector<std::uint64_t>{1, 2, kDurationMetricId}));
    // Metric 1 and the duration metric share a pass; metric 2 has its own.
    EXPECT_EQ(PlayedPasses(*engine), (std::vector<std::uint32_t>{0, 1}));
    for (const auto& play : engine->plays) {
        EXPECT_EQ(play.stateModificationBytes, 3u);
        EXPECT_EQ(play.flagA, 1);
        EXPECT_EQ(play.flagB, 1);
    }

    // No durations were given, so the duration metric was appended as the last id, and each row
    // grew by a cell to match.
    EXPECT_EQ(request.metric_ids, (std::vector<std::uint32_t>{1, 2, kDurationMetricId}));
    // One duration for each metric range, not for each requested range: the first three belong to
    // [10, 40] and the last to [50, 60].
    EXPECT_EQ(request.gpu_durations, (std::vector<double>{3.0, 3.0, 5.5, 5.5}));
    ASSERT_EQ(request.result.size(), 2u);
    // Metric 1 adds up, metric 2 and the duration metric are weighted by duration.
    EXPECT_TRUE(SameCells(request.result[0], {{3.375, 3.375, 3.375, kNaN, 0.0, 0},
                                              {24.75 / 11.5, 24.75 / 11.5, 24.75 / 11.5, kNaN, 11.5, 0},
                                              {48.25 / 11.5, 48.25 / 11.5, 48.25 / 11.5, kNaN, 11.5, 0}}));
    EXPECT_TRUE(SameCells(
        request.result[1],
        {{1.375, 1.375, 1.375, 0.0, 0.0, 0}, {2.375, 2.375, 2.375, 0.0, 5.5, 0}, {5.5, 5.5, 5.5, 0.0, 5.5, 0}}));
}

// Settings byte 1 sets the request's first flag and byte 8 its second, in the
// plain play and in every pass.
TEST_F(MetricRequests, EachSettingsFlagSetsItsOwnRequestFlag) {
    const struct {
        std::uint8_t a, b;
    } cases[] = {{0, 0}, {4, 0}, {0, 9}};
    for (const auto& c : cases) {
        settings.settings_flag_a = c.a;
        settings.settings_flag_b = c.b;
        // Make would keep the playback of the first case with its settings, so each case builds
        // its own.
        Playback subject(frameFile, stateManager, &factory, settings, nullptr);
        // The engine state is shared by the cases, so the plays of the previous one have to go
        // before counting.
        engine->plays.clear();
        MetricRequest plain = TwoRangeRequest({});
        EXPECT_EQ(subject.GetMetricValues(plain, nullptr), error::Ok);
        MetricRequest measured = TwoRangeRequest({1, 2});
        EXPECT_EQ(subject.GetMetricValues(measured, nullptr), error::Ok);
        // One play for the request without ids and one for each of the two passes of the measured
        // one.
        ASSERT_EQ(engine->plays.size(), 3u);
        for (const auto& play : engine->plays) {
            // The unary plus turns the byte into an int, so a failure prints a number and not a
            // character.
            EXPECT_EQ(play.flagA, c.a != 0 ? 1 : 0) << +c.a << " " << +c.b;
            EXPECT_EQ(play.flagB, c.b != 0 ? 1 : 0) << +c.a << " " << +c.b;
        }
    }
}

TEST_F(MetricRequests, GivenGpuDurationsAreUsedAsTheyAre) {
    MetricRequest request = TwoRangeRequest({1, 2});
    // One value for each of the four metric ranges, in their order; [50, 60] has the last, 4.0.
    request.gpu_durations = {1.0, 1.0, 2.0, 4.0};
    EXPECT_EQ(Make().GetMetricValues(request, nullptr), error::Ok);
    EXPECT_EQ(request.metric_ids, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(request.result[0].size(), 2u);
    EXPECT_EQ(engine->subscribedIds, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(request.gpu_durations, (std::vector<double>{1.0, 1.0, 2.0, 4.0}));
    // The weight of metric 2 is the given 4.0 and not the 5.5 the engine would have measured. With
    // a single range the weighted mean stays at 2.375 whatever the weight is.
    EXPECT_TRUE(SameCells(request.result[1], {{1.375, 1.375, 1.375, 0.0, 0.0, 0}, {2.375, 2.375, 2.375, 0.0, 4.0, 0}}));
}

// The duration metric is found among the requested ids wherever it stands, here first, and serves
// both as a result column and as the weights, so nothing is appended.
TEST_F(MetricRequests, RequestedDurationMetricAddsNoColumn) {
    MetricRequest request = TwoRangeRequest({kDurationMetricId, 1});
    EXPECT_EQ(Make().GetMetricValues(request, nullptr), error::Ok);
    EXPECT_EQ(request.metric_ids, (std::vector<std::uint32_t>{kDurationMetricId, 1}));
    EXPECT_TRUE(SameCells(request.result[1], {{5.5, 5.5, 5.5, 0.0, 5.5, 0}, {1.375, 1.375, 1.375, 0.0, 0.0, 0}}));
}

TEST_F(MetricRequests, RowsTakeTheWidthOfTheExtendedIds) {
    MetricRequest request = TwoRangeRequest({1, 2});
    // One row is too wide and one too narrow. Both end at three cells, two requested ids plus the
    // duration metric, and the old 9.0 in the third cell must be overwritten.
    request.result[0].resize(5, MetricValue{9.0, 9.0, 9.0, 0.0, 0.0, 0});
    request.result[1].resize(1);
    EXPECT_EQ(Make().GetMetricValues(request, nullptr), error::Ok);
    ASSERT_EQ(request.result[0].size(), 3u);
    ASSERT_EQ(request.result[1].size(), 3u);
    EXPECT_TRUE(SameCells({request.result[0][2], request.result[1][2]},
                          {{48.25 / 11.5, 48.25 / 11.5, 48.25 / 11.5, kNaN, 11.5, 0}, {5.5, 5.5, 5.5, 0.0, 5.5, 0}}));
}

// The engine hands out no playback, and that has to surface as an error from each of the three
// calls, not as a crash or an empty success.
TEST_F(MetricRequests, WithoutEnginePlaybackNothingIsMeasured) {
    engine->createPlayback = false;
    Playback& subject = Make();
    MetricsList list;
    EXPECT_EQ(CodeOf(subject.GetAvailableMetrics(list)), error::IsNot.Initialized.Pointer.value);
    std::vector<std::vector<std::uint32_t>> passes;
    bool together = false;
    EXPECT_EQ(CodeOf(subject.GetMetricPasses(passes, {1}, together)), error::IsNot.Initialized.Pointer.value);
    MetricRequest request = TwoRangeRequest({1});
    // Four durations match the four metric ranges, so the missing playback is the only thing wrong
    // with this request.
    request.gpu_durations = {1.0, 1.0, 1.0, 1.0};
    EXPECT_EQ(CodeOf(subject.GetMetricValues(request, nullptr)), error::IsNot.Initialized.Pointer.value);
    EXPECT_EQ(engine->subscribes, 0);
}

TEST_F(MetricRequests, EmptyApiRangesAreRefusedWithoutTouchingTheRecord) {
    MetricRequest request;
    request.metric_ids = {1};
    const error::result_t failed = Make().GetMetricValues(request, nullptr);
    EXPECT_EQ(CodeOf(failed), error::IsNot.Valid.Argument.value);
    ASSERT_NE(failed.record(), nullptr);
    EXPECT_EQ(failed.record()->text, "Erg ranges are empty");
    // The duration metric would be appended here if the ranges were checked later.
    EXPECT_EQ(request.metric_ids, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(engine->plays.empty());
    ASSERT_EQ(alerts.Entries().size(), 1u);
    EXPECT_EQ(alerts.Entries()[0].message,
              "!metric_request.api_ranges.empty(): error::IsNot.Valid.Argument(\"Erg ranges are empty\"):Erg ranges "
              "are empty");
    EXPECT_EQ(alerts.Entries()[0].function, "ostrum::qel::Playback::GetMetricValues");
}

// With nothing to measure there is no subscription, no metric range and no duration column, just a
// single play.
TEST_F(MetricRequests, WithoutMetricIdsOnePlainPlay) {
    MetricRequest request = TwoRangeRequest({});
    EXPECT_EQ(Make().GetMetricValues(request, nullptr), error::Ok);
    ASSERT_EQ(engine->plays.size(), 1u);
    EXPECT_EQ(engine->plays[0].metricRanges, 0u);
    EXPECT_EQ(engine->plays[0].stateModificationBytes, 0u);
    EXPECT_EQ(engine->plays[0].flagA, 1);
    EXPECT_EQ(engine->subscribes, 0);
    EXPECT_TRUE(request.metric_ids.empty());

    // Plays are counted from zero over the life of the engine state: the call above made play 0,
    // so index 1 is the play of the next call.
    engine->failingPlay = 1;
    EXPECT_EQ(CodeOf(Make().GetMetricValues(request, nullptr)), error::FailedTo.Execute.Playback.Request.value);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string>{"::internal::unconditional_alert(): "
                                                          "error::FailedTo.Execute.Playback.Request:"});
}

// A way to break the engine and what GetMetricValues then has to report. The plays include the
// failing one: when the second play fails, the count is 2.
struct FailureCase {
    const char* name;
    void (*spoil)(MetricEngineState&);
    std::uint32_t code;
    std::string alert;
    std::size_t plays;
};

class MetricValueFailures : public MetricRequests, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MetricValueFailures, ReportTheFailureAndCloseTheSubscription) {
    const FailureCase& c = GetParam();
    // The engine is spoiled before Make runs for the first time, so the playback never sees it
    // intact.
    c.spoil(*engine);
    MetricRequest request = TwoRangeRequest({1, 2});
    const error::result_t failed = Make().GetMetricValues(request, nullptr);
    EXPECT_EQ(CodeOf(failed), c.code);
    // Comparing the whole list also demands that a failure raises exactly one alert.
    EXPECT_EQ(alerts.Messages(), std::vector<std::string>{c.alert});
    EXPECT_EQ(engine->plays.size(), c.plays);
}

// The play counts show where each check sits. A missing duration description, a refused
// subscription and a lack of passes stop the call before any play. The number of values and the
// presence of the duration data can only be judged after both passes, hence 2. A value too many is
// refused just like one too few.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetricValueFailures,
    ::testing::Values(
        FailureCase{"NoDurationMetricInTheList", [](MetricEngineState& e) { e.metrics.descriptions.pop_back(); },
                    error::FailedTo.Execute.Playback.Request.value,
                    "gpu_duration_desc_iter != metric_descs.end(): error::FailedTo.Execute.Playback.Request:", 0},
        FailureCase{"DurationMetricNotMeasured", [](MetricEngineState& e) { e.omittedMetric = kDurationMetricId; },
                    error::FailedTo.Execute.Playback.Request.value,
                    "gpu_duration_data_iter != result.metrics.end(): error::FailedTo.Execute.Playback.Request:", 2},
        FailureCase{"SubscriptionRefused", [](MetricEngineState& e) { e.subscribeResult = Result::Failure; },
                    error::FailedTo.Execute.Playback.Request.value,
                    "subscribe_result == IDXPlayback::Result::Success: error::FailedTo.Execute.Playback.Request:", 0},
        FailureCase{"SecondPlayFails", [](MetricEngineState& e) { e.failingPlay = 1; },
                    error::FailedTo.Execute.Playback.Request.value,
                    "play_result == IDXPlayback::Result::Success: error::FailedTo.Execute.Playback.Request:", 2},
        FailureCase{"MoreValuesThanMetricRanges", [](MetricEngineState& e) { e.valueCountError = 1; },
                    error::IsNot.Valid.Result.value,
                    "result.metrics[0].values.size() == request.metrics.metric_ranges.size(): "
                    "error::IsNot.Valid.Result:",
                    2},
        FailureCase{"FewerValuesThanMetricRanges", [](MetricEngineState& e) { e.valueCountError = -1; },
                    error::IsNot.Valid.Result.value,
                    "result.metrics[0].values.size() == request.metrics.metric_ranges.size(): "
                    "error::IsNot.Valid.Result:",
                    2},
        FailureCase{"NoPassAtAll", [](MetricEngineState& e) { e.metricPasses = 0; }, error::IsNot.Valid.Result.value,
                    "result.metrics.size() != 0: error::IsNot.Valid.Result:", 0}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A choice of pass and the passes that must be played. In metricPass, -1 stands for all passes and
// other values name one; a passMap that isn't empty translates that number first. On a refusal
// plays is empty.
struct PassCase {
    const char* name;
    std::int32_t metricPass;
    std::vector<std::uint32_t> passMap;
    std::uint64_t metricPasses;
    bool allPassesTogether;
    std::uint32_t code;
    std::vector<std::uint32_t> plays;
};

class PassSelection : public MetricRequests, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassSelection, RunsThePassesAsked) {
    const PassCase& c = GetParam();
    engine->metricPasses = c.metricPasses;
    engine->allPassesTogether = c.allPassesTogether;
    // Ids 1, 2, 3 fall into passes 1, 2, 0 of three (1, 0, 1 of two).
    MetricRequest request = TwoRangeRequest({1, 2, 3});
    // Given durations keep the duration metric out of the request, so just the three ids decide
    // which passes there are.
    request.gpu_durations = {1.0, 1.0, 1.0, 1.0};
    request.metric_pass = c.metricPass;
    request.pass_map = c.passMap;
    EXPECT_EQ(CodeOf(Make().GetMetricValues(request, nullptr)), c.code);
    EXPECT_EQ(PlayedPasses(*engine), c.plays);
    if (c.code == error::IsNot.Valid.Parameter.value) {
        EXPECT_EQ(alerts.Messages().size(), 1u);
    }
}

const std::uint32_t kInvalidPass = error::IsNot.Valid.Parameter.value;

// A pass is checked against the map if there is one, otherwise against the pass count. With the
// map {2, 0}, pass 0 plays 2 and pass 1 plays 0, while pass 2 lies beyond the map and is refused
// although three passes exist. Pass 2 of two is one too far, since they count from 0. If the
// engine wants all passes together, asking for pass 1 plays 0 and 1.
INSTANTIATE_TEST_SUITE_P(Cases, PassSelection,
                         ::testing::Values(PassCase{"AllPasses", -1, {}, 3, false, 0, {0, 1, 2}},
                                           PassCase{"OnePass", 1, {}, 3, false, 0, {1}},
                                           PassCase{"OnePassRunsAllWhenTheyGoTogether", 1, {}, 2, true, 0, {0, 1}},
                                           PassCase{"PassAtTheCount", 2, {}, 2, false, kInvalidPass, {}},
                                           PassCase{"NegativePassOtherThanAll", -2, {}, 3, false, kInvalidPass, {}},
                                           PassCase{"MappedPass", 0, {2, 0}, 3, false, 0, {2}},
                                           PassCase{"MappedToTheFirstPass", 1, {2, 0}, 3, false, 0, {0}},
                                           PassCase{"AllPassesIgnoreTheMap", -1, {2, 0}, 3, false, 0, {0, 1, 2}},
                                           PassCase{"PassBeyondTheMap", 2, {2, 0}, 3, false, kInvalidPass, {}},
                                           PassCase{"NegativePassWithAMap", -5, {2, 0}, 3, false, kInvalidPass, {}}),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

// Uses the parameterised fixture without a parameter, so GetParam must not be called here. The
// expected alert holds the text of the checked condition; rewording that condition changes the
// message.
TEST_F(PassSelection, PassConditionIsNamedInTheAlert) {
    engine->metricPasses = 2;
    MetricRequest request = TwoRangeRequest({1});
    request.metric_pass = 2;
    Make().GetMetricValues(request, nullptr);
    EXPECT_EQ(alerts.Messages(),
              std::vector<std::string>{"metric_pass == (int)MetricPass::AllPasses || (uint64_t)metric_pass < "
                                       "subscription.metric_passes: error::IsNot.Valid.Parameter:"});
}

TEST_F(MetricRequests, CancelBeforeTheFirstPassKeepsTheThreadsErrorAndPlaysNothing) {
    MetricRequest request = TwoRangeRequest({1, 2});
    request.result[0][0] = {7.0, 7.0, 7.0, 0.0, 0.0, 0};
    Playback& subject = Make();
    // Leaves an error on the thread before the call. A cancel is no error of its own: it returns
    // Fail but must neither add to this list nor replace its last entry.
    error::Raise(error::FailedTo.Get.Device.Info("earlier"), "caller", "file", 1);
    // A copy, because the list is read again after the call and a reference would only compare it
    // with itself.
    const error::error_list_t before = error::GetThreadErrors();

    ScriptedCancel cancel({true});
    EXPECT_EQ(subject.GetMetricValues(request, &cancel), error::Fail);
    EXPECT_EQ(cancel.Asked(), 1u);
    EXPECT_TRUE(engine->plays.empty());
    EXPECT_TRUE(alerts.Messages().empty());
    const error::error_list_t& after = error::GetThreadErrors();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.back().code, before.back().code);
    EXPECT_EQ(after.back().text, "earlier");
    // Only what was done before the collection stays: the duration column.
    EXPECT_EQ(request.metric_ids, (std::vector<std::uint32_t>{1, 2, kDurationMetricId}));
    EXPECT_TRUE(SameCells(request.result[0], {{7.0, 7.0, 7.0, 0.0, 0.0, 0}, MetricValue{}, MetricValue{}}));
    EXPECT_TRUE(request.gpu_durations.empty());
}

TEST_F(MetricRequests, CancelBetweenPassesStopsFurtherPlays) {
    MetricRequest request = TwoRangeRequest({1, 2});
    // The first answer lets pass 0 play; the second stops the call before pass 1.
    ScriptedCancel cancel({false, true});
    EXPECT_EQ(Make().GetMetricValues(request, &cancel), error::Fail);
    EXPECT_EQ(PlayedPasses(*engine), std::vector<std::uint32_t>{0});
    ScriptedCancel never({false, false, false});
    EXPECT_EQ(Make().GetMetricValues(request, &never), error::Ok);
    // Two passes give two questions: one before each pass and none after the last, so the third
    // answer stays unused.
    EXPECT_EQ(never.Asked(), 2u);
}

TEST_F(MetricRequests, UnwrittenResultTableIsAFailure) {
    // A requested range that touches no type-5 range gives no row, so a table
    // sized to the requested ranges is one row too long.
    MetricRequest request = TwoRangeRequest({1});
    request.api_ranges.insert(request.api_ranges.begin(), ApiRange{2, 16, 19});
    // Three rows now face two convertible ranges, and the mismatch makes the call fail.
    request.result.emplace_back(1);
    const error::result_t failed = Make().GetMetricValues(request, nullptr);
    EXPECT_EQ(CodeOf(failed), error::IsNot.Valid.Result.value);
    ASSERT_NE(failed.record(), nullptr);
    EXPECT_EQ(failed.record()->text, "result.size() == metric_for_ergs_converted.size(): ");
    EXPECT_EQ(alerts.Messages(), std::vector<std::string>{"result.size() == metric_for_ergs_converted.size(): "});
}

// The rows are the requested ranges that touch a type-5 range: a table sized
// to those is a success, and a range in a gap only gives no row.
TEST_F(MetricRequests, RangeInAGapGivesNoRowAndTheOthersTheirCells) {
    MetricRequest request = TwoRangeRequest({1});
    // The gap range goes in the middle to show that rows close up: result[1] belongs to
    // api_ranges[2], and no empty row marks the skipped range.
    request.api_ranges.insert(request.api_ranges.begin() + 1, ApiRange{2, 16, 19});
    EXPECT_EQ(Make().GetMetricValues(request, nullptr), error::Ok);
    EXPECT_TRUE(alerts.Messages().empty());
    ASSERT_EQ(request.result.size(), 2u);
    EXPECT_TRUE(SameCells(request.result[0], {{3.375, 3.375, 3.375, kNaN, 0.0, 0},
                                              {48.25 / 11.5, 48.25 / 11.5, 48.25 / 11.5, kNaN, 11.5, 0}}));
    EXPECT_TRUE(SameCells(request.result[1], {{1.375, 1.375, 1.375, 0.0, 0.0, 0}, {5.5, 5.5, 5.5, 0.0, 5.5, 0}}));
}

TEST_F(MetricRequests, NoRangeTouchingTheFrameGivesAnEmptyTable) {
    MetricRequest request = TwoRangeRequest({1});
    // One range lies in the gap between 15 and 20, the other starts just past the frame's last
    // index, 100. With no metric range left, an empty table is a success.
    request.api_ranges = {{2, 16, 19}, {2, 101, 200}};
    request.result.clear();
    EXPECT_EQ(Make().GetMetricValues(request, nullptr), error::Ok);
    EXPECT_TRUE(alerts.Messages().empty());
    EXPECT_EQ(engine->lastRanges.size(), 0u);
    EXPECT_TRUE(request.result.empty());
    EXPECT_TRUE(request.gpu_durations.empty());
}

TEST_F(MetricRequests, StateManagerGone) {
    Playback& subject = Make();
    // The fixture holds the only lasting owner and the playback just observes the state manager,
    // so this destroys it. The call has to notice that before it plays anything.
    stateManager.reset();
    MetricRequest request = TwoRangeRequest({1});
    EXPECT_EQ(CodeOf(subject.GetMetricValues(request, nullptr)), error::IsNot.Initialized.Pointer.value);
    EXPECT_EQ(alerts.Messages(),
              std::vector<std::string>{"!_state_manager.expired(): error::IsNot.Initialized.Pointer:"});
    EXPECT_TRUE(engine->plays.empty());
}

// The record comes back with ids and durations already filled in. The second call has to take them
// as given: no second duration column, no further durations and the same cells.
TEST_F(MetricRequests, SecondCallWithTheSameRecordKeepsItsDurations) {
    MetricRequest request = TwoRangeRequest({1, 2});
    EXPECT_EQ(Make().GetMetricValues(request, nullptr), error::Ok);
    const auto first = request.result;
    EXPECT_EQ(Make().GetMetricValues(request, nullptr), error::Ok);
    EXPECT_EQ(request.metric_ids, (std::vector<std::uint32_t>{1, 2, kDurationMetricId}));
    EXPECT_EQ(request.gpu_durations, (std::vector<double>{3.0, 3.0, 5.5, 5.5}));
    for (std::size_t row = 0; row < first.size(); ++row) EXPECT_TRUE(SameCells(request.result[row], first[row]));
    EXPECT_EQ(engine->metricsListCalls, 1);
}

}  // namespace
