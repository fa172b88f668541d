/*
 * Checks how raw metric values and GPU durations become result cells, first function by function
 * and then through ostrum::PrepareMetricResults. ConvertMetricValues makes one cell per metric
 * range, SummarizeTimingMetricsByMask folds cells that share a mask into one, and
 * PrepareMetricResults writes the outcome into a table with a row per mask and a column per
 * requested metric id. Failed conditions are observed through AlertCapture and, for
 * PrepareMetricResults, through the returned string, which is empty on success. The inputs are
 * small binary fractions, so the expected cells can be compared exactly.
 */
#include "CapturePlayback/DX12/playback/skorne/utils/metric_converter.h"
#include "tests/Metrics/MetricsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using MetricsTest::AlertCapture;
using MetricsTest::kNaN;
using MetricsTest::SameCells;

MetricDescription Description(std::uint32_t id, std::uint8_t value_type) {
    MetricDescription description;
    description.id = id;
    description.value_type = value_type;
    return description;
}

MetricValue Cell(double value, double gpu_duration) { return {value, value, value, 0.0, gpu_duration, 0}; }

TEST(CarriesGpuDuration, OnlyValueTypesOutsideTheAddingOnesCarryDurations) {
    // Unary plus promotes the uint8_t to int, so a failure prints a number and not a character.
    for (std::uint8_t value_type : {0, 1, 2, 5}) EXPECT_FALSE(ostrum::CarriesGpuDuration(value_type)) << +value_type;
    for (std::uint8_t value_type : {3, 4, 6, 7, 255})
        EXPECT_TRUE(ostrum::CarriesGpuDuration(value_type)) << +value_type;
}

TEST(ConvertMetricValues, TimeWeightedCellsTakeTheirRangeDurationOthersNone) {
    // Conversion has to pass the NaN through; it becomes 0 only in the summary.
    const MetricForErgs metric{7, {2.0, kNaN, -4.5}};
    const std::vector<double> durations{1.0, 0.25, 3.0};
    EXPECT_TRUE(SameCells(ostrum::ConvertMetricValues(metric, Description(7, 3), durations),
                          {Cell(2.0, 1.0), Cell(kNaN, 0.25), Cell(-4.5, 3.0)}));
    EXPECT_TRUE(SameCells(ostrum::ConvertMetricValues(metric, Description(7, 5), durations),
                          {Cell(2.0, 0.0), Cell(kNaN, 0.0), Cell(-4.5, 0.0)}));
}

TEST(ConvertMetricValues, TimeWeightedMetricWithTooFewDurationsGivesNothing) {
    AlertCapture alerts;
    // Two values but one duration: the result is empty, not a shorter list with the one cell that
    // could be built.
    EXPECT_TRUE(ostrum::ConvertMetricValues({7, {1.0, 2.0}}, Description(7, 3), {1.0}).empty());
    EXPECT_EQ(alerts.Messages(), std::vector<std::string>{"gpu_durations.size() >= metric.values.size(): "});
    // A metric that adds up needs no durations.
    EXPECT_TRUE(SameCells(ostrum::ConvertMetricValues({7, {1.0}}, Description(7, 0), {}), {Cell(1.0, 0.0)}));
}

struct SummaryCase {
    const char* name;
    std::vector<MetricValue> cells;
    std::vector<std::uint32_t> masks;
    std::vector<MetricValue> expected;
};

class SummarizeByMask : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummarizeByMask, FoldsEachMaskIntoOneCellInMaskOrder) {
    const SummaryCase& c = GetParam();
    EXPECT_TRUE(SameCells(ostrum::SummarizeTimingMetricsByMask(c.cells, c.masks), c.expected));
}

// A cell without duration adds its value, a cell with one adds value times duration, and the sum
// is divided by the total duration unless that is zero. DurationWeightedMean gives (2*1 + 4*3) / 4
// = 3.5 and MixedDurations (3 + 2*4) / 4 = 2.75. A group of several cells gets NaN in aux, while a
// lone cell keeps aux, value2 and value3 and only has a NaN in value turned into 0. Masks sort as
// unsigned numbers, so 0x80000000 comes after 0 and before 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummarizeByMask,
    ::testing::Values(
        SummaryCase{"DurationWeightedMean", {Cell(2.0, 1.0), Cell(4.0, 3.0)}, {0, 0}, {{3.5, 3.5, 3.5, kNaN, 4.0, 0}}},
        SummaryCase{
            "PlainSumWithoutDurations", {Cell(2.0, 0.0), Cell(4.0, 0.0)}, {0, 0}, {{6.0, 6.0, 6.0, kNaN, 0.0, 0}}},
        SummaryCase{"MasksOutOfOrder",
                    {Cell(1.0, 2.0), Cell(8.0, 1.0), Cell(4.0, 6.0)},
                    {1, 0, 1},
                    {Cell(8.0, 1.0), {3.25, 3.25, 3.25, kNaN, 8.0, 0}}},
        SummaryCase{"SingleCellKeepsCopiesAndNaNBecomesZero", {Cell(kNaN, 0.5)}, {9}, {{0.0, kNaN, kNaN, 0.0, 0.5, 0}}},
        SummaryCase{
            "NaNCountsAsZeroInAGroup", {Cell(kNaN, 1.0), Cell(6.0, 3.0)}, {2, 2}, {{4.5, 4.5, 4.5, kNaN, 4.0, 0}}},
        // Cells without duration add up, cells with one are weighted.
        SummaryCase{"MixedDurations", {Cell(3.0, 0.0), Cell(2.0, 4.0)}, {0, 0}, {{2.75, 2.75, 2.75, kNaN, 4.0, 0}}},
        SummaryCase{"LargestMaskLast",
                    {Cell(1.0, 0.0), Cell(2.0, 0.0), Cell(3.0, 0.0)},
                    {0xFFFFFFFFu, 0, 0x80000000u},
                    {Cell(2.0, 0.0), Cell(3.0, 0.0), Cell(1.0, 0.0)}},
        SummaryCase{"NothingToSummarise", {}, {}, {}}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

TEST(SummarizeByMaskAlerts, MaskCountOtherThanCellCountGivesNothing) {
    AlertCapture alerts;
    EXPECT_TRUE(ostrum::SummarizeTimingMetricsByMask({Cell(1.0, 0.0), Cell(2.0, 0.0)}, {0}).empty());
    const auto entries = alerts.Entries();
    // Entry 0 is read below, so the test has to stop here if there is none.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "metrics.size() == masks.size(): ");
    EXPECT_EQ(entries[0].function, "ostrum::SummarizeTimingMetricsByMask");
    EXPECT_EQ(entries[0].component, "Tolk");
    EXPECT_EQ(entries[0].kind, "ERROR");
}

// Two metrics over three metric ranges cut from two requested ranges.
class PrepareMetricResultsTest : public ::testing::Test {
protected:
    // Metric 10 is time-weighted and metric 20 adds up, so the fixture covers both ways of
    // folding.
    std::vector<MetricDescription> descriptions{Description(10, 3), Description(20, 1)};
    // Listed in the opposite order to the descriptions, so that matching by position instead of by
    // id would show.
    std::vector<MetricForErgs> metrics{{20, {1.0, 2.0, 4.0}}, {10, {2.0, 4.0, 8.0}}};
    std::vector<double> durations{1.0, 3.0, 0.5};
    std::vector<std::uint32_t> masks{0, 0, 1};
    // No metric has id 99, so its column has to stay untouched.
    std::vector<std::uint32_t> metricIds{10, 99, 20};
    // Two rows for the masks 0 and 1, three columns for the requested ids. A test that changes the
    // number of masks has to resize this too, unless the mismatch is what it checks.
    std::vector<std::vector<MetricValue>> result{std::vector<MetricValue>(3), std::vector<MetricValue>(3)};
    AlertCapture alerts;

    std::string Prepare() {
        return ostrum::PrepareMetricResults(descriptions, metrics, durations, metricIds, result, masks);
    }
};

TEST_F(PrepareMetricResultsTest, StoresEachMetricInTheColumnOfItsId) {
    EXPECT_EQ(Prepare(), "");
    // Row 0 folds the first two ranges: metric 10 gives (2*1 + 4*3) / 4 = 3.5, metric 20 gives 1 +
    // 2 = 3. Row 1 holds a single range, so its cells keep aux at 0.0.
    EXPECT_TRUE(SameCells(result[0], {{3.5, 3.5, 3.5, kNaN, 4.0, 0}, MetricValue{}, {3.0, 3.0, 3.0, kNaN, 0.0, 0}}));
    EXPECT_TRUE(SameCells(result[1], {Cell(8.0, 0.5), MetricValue{}, Cell(4.0, 0.0)}));
    EXPECT_TRUE(alerts.Messages().empty());
}

TEST_F(PrepareMetricResultsTest, WithoutMasksEveryMetricRangeIsARow) {
    masks.clear();
    result.assign(3, std::vector<MetricValue>(3));
    EXPECT_EQ(Prepare(), "");
    EXPECT_TRUE(
        SameCells({result[0][0], result[1][0], result[2][0]}, {Cell(2.0, 1.0), Cell(4.0, 3.0), Cell(8.0, 0.5)}));
    EXPECT_TRUE(
        SameCells({result[0][2], result[1][2], result[2][2]}, {Cell(1.0, 0.0), Cell(2.0, 0.0), Cell(4.0, 0.0)}));
}

TEST_F(PrepareMetricResultsTest, MetricWithoutDescriptionStopsAtThatMetric) {
    metrics.push_back({30, {1.0, 1.0, 1.0}});
    // If this were still processed, row 0 of column 2 would change from 3 to 9 + 9 = 18.
    metrics.push_back({20, {9.0, 9.0, 9.0}});
    EXPECT_EQ(Prepare(), "desc_iter != descriptions.cend(): ");
    // Both measured metrics before it are stored, the one after it is not.
    EXPECT_TRUE(
        SameCells({result[0][0], result[0][2]}, {{3.5, 3.5, 3.5, kNaN, 4.0, 0}, {3.0, 3.0, 3.0, kNaN, 0.0, 0}}));
    const auto entries = alerts.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "desc_iter != descriptions.cend(): ");
    EXPECT_EQ(entries[0].function, "ostrum::PrepareMetricResults");
}

TEST_F(PrepareMetricResultsTest, MeasuredIdOutsideTheRequestedIdsStopsAtTheRowWidth) {
    // Metric 20 comes first and fills column 0. Id 10 is not requested, so its index fails the
    // check against the row width of 3 before a cell is written.
    metricIds = {20, 5, 6};
    EXPECT_EQ(Prepare(), "metric_index < result[i].size(): ");
    EXPECT_TRUE(SameCells({result[0][0], result[1][0]}, {{3.0, 3.0, 3.0, kNaN, 0.0, 0}, Cell(4.0, 0.0)}));
    EXPECT_EQ(result[0][1].is_empty, 1);
    EXPECT_EQ(result[0][2].is_empty, 1);
}

TEST_F(PrepareMetricResultsTest, DurationCountOtherThanValueCount) {
    // Metric 20 adds up and needs no durations, yet the count is checked for it too, so not even
    // the first metric is stored.
    durations.pop_back();
    EXPECT_EQ(Prepare(), "gpu_durations.size() == metric_for_ergs.values.size(): ");
    for (const auto& row : result)
        for (const MetricValue& cell : row) EXPECT_EQ(cell.is_empty, 1);
}

TEST_F(PrepareMetricResultsTest, RowCountOtherThanSummarisedCount) {
    result.emplace_back(3);
    EXPECT_EQ(Prepare(), "result.size() == metric_for_ergs_converted.size(): ");
    EXPECT_EQ(alerts.Messages(), std::vector<std::string>{"result.size() == metric_for_ergs_converted.size(): "});
}

TEST_F(PrepareMetricResultsTest, FailedSummaryShowsAsTheRowCountAlert) {
    // Two masks for three cells make the summary empty, so the table's two rows are then compared
    // with zero cells and a second alert follows.
    masks.pop_back();
    EXPECT_EQ(Prepare(), "result.size() == metric_for_ergs_converted.size(): ");
    EXPECT_EQ(alerts.Messages(), (std::vector<std::string>{"metrics.size() == masks.size(): ",
                                                           "result.size() == metric_for_ergs_converted.size(): "}));
}

TEST_F(PrepareMetricResultsTest, FirstEqualDescriptionAndColumnWin) {
    // By this later description metric 20 would be weighted to (1*1 + 2*3) / 4 = 1.75 instead of
    // summed to 3.
    descriptions.push_back(Description(20, 3));
    metricIds = {20, 10, 20};
    metrics.pop_back();
    EXPECT_EQ(Prepare(), "");
    EXPECT_TRUE(SameCells({result[0][0], result[0][2]}, {{3.0, 3.0, 3.0, kNaN, 0.0, 0}, MetricValue{}}));
}

}  // namespace
