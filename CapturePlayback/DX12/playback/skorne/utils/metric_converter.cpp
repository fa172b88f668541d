/*
 * Reshapes raw measurements into a table with a row per range, or per mask group, and a column per
 * metric. PrepareMetricResults sorts the mask positions once, then for each metric finds its
 * description, converts its values to cells, folds them by mask when masks are given, and writes
 * one column. ConvertMetricValues and the two-argument SummarizeTimingMetricsByMask run the same
 * steps singly on buffers of their own. Nothing is kept between calls.
 */
#include "CapturePlayback/DX12/playback/skorne/utils/metric_converter.h"

#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

// Alerts "condition: " when the condition fails and returns that message.
#define METRIC_CHECK_OR_RETURN_MESSAGE(condition) \
    if (!TOLK_VERIFY(condition, "")) return std::string(#condition ": ")

namespace ostrum {
namespace {

// As weight and as divisor, 1 in place of a zero duration makes cells without durations add up
// instead of vanishing or dividing by zero.
double OneIfZero(double value) { return value == 0.0 ? 1.0 : value; }
double ZeroIfNaN(double value) { return std::isnan(value) ? 0.0 : value; }

// Folds one cell into the running cell of its group.
void MergeInto(MetricValue& running, const MetricValue& cell) {
    const double duration = running.gpu_duration + cell.gpu_duration;
    // Multiplying the running mean by its duration recovers the weighted sum so far. Values 10
    // over 1 and 20 over 3 give (20*3 + 10*1) / 4 = 17.5; without durations, 2 and 3 give 5 / 1 =
    // 5.
    const double mean = (ZeroIfNaN(cell.value) * OneIfZero(cell.gpu_duration) +
                         ZeroIfNaN(running.value) * OneIfZero(running.gpu_duration)) /
                        OneIfZero(duration);
    // The first cell of a group keeps its own copies; this relies on a default MetricValue having
    // is_empty set.
    if (running.is_empty)
        running = {mean, cell.value2, cell.value3, cell.aux, duration, 0};
    else
        running = {mean, mean, mean, std::numeric_limits<double>::quiet_NaN(), duration, 0};
}

// Cell positions in ascending mask order, and the number of distinct masks.
// Masks come from the request in ascending order, so the sort is mostly
// skipped; every metric of one request shares the order.
struct MaskOrder {
    std::vector<std::size_t> order;
    std::size_t groups = 0;
};

MaskOrder OrderByMask(const std::vector<std::uint32_t>& masks) {
    MaskOrder sorted;
    sorted.order.resize(masks.size());
    std::iota(sorted.order.begin(), sorted.order.end(), std::size_t{0});
    if (!std::is_sorted(masks.begin(), masks.end()))
        std::sort(sorted.order.begin(), sorted.order.end(),
                  [&masks](std::size_t a, std::size_t b) { return masks[a] < masks[b]; });
    // k == 0 is tested first so that k - 1 cannot wrap. Masks {4, 1, 4} put position 1 first and
    // give 2 groups.
    for (std::size_t k = 0; k < sorted.order.size(); ++k)
        sorted.groups += k == 0 || masks[sorted.order[k]] != masks[sorted.order[k - 1]] ? 1 : 0;
    return sorted;
}

// The cells into a buffer that keeps its capacity from metric to metric.
void ConvertInto(const MetricForErgs& metric, bool carries_duration, const std::vector<double>& gpu_durations,
                 std::vector<MetricValue>& cells) {
    cells.resize(metric.values.size());
    for (std::size_t i = 0; i < metric.values.size(); ++i) {
        const double v = metric.values[i];
        // The caller must have checked that the durations cover every value; the final 0 marks the
        // cell as filled.
        cells[i] = {v, v, v, 0.0, carries_duration ? gpu_durations[i] : 0.0, 0};
    }
}

}  // namespace

// The summary into a buffer that keeps its capacity, over an order made once.
void SummarizeTimingMetricsByMask(const std::vector<MetricValue>& metrics, const std::vector<std::uint32_t>& masks,
                                  const MaskOrder& sorted, std::vector<MetricValue>& summary) {
    TOLK_TRACE_FUNCTION();
    summary.clear();
    // Comes before any indexing, since the order may be empty when the counts differ.
    if (!TOLK_VERIFY(metrics.size() == masks.size(), "")) return;
    if (metrics.empty()) return;
    summary.reserve(sorted.groups);
    MetricValue running;
    std::uint32_t current_mask = masks[sorted.order.front()];
    for (const std::size_t index : sorted.order) {
        if (masks[index] != current_mask) {
            summary.push_back(running);
            running = MetricValue{};
            current_mask = masks[index];
        }
        MergeInto(running, metrics[index]);
    }
    // The loop stores a group only when the next mask begins, so the last one is stored here.
    summary.push_back(running);
}

bool CarriesGpuDuration(std::uint8_t value_type) {
    // A value type not listed here counts as time-weighted.
    return value_type != 0 && value_type != 1 && value_type != 2 && value_type != 5;
}

std::vector<MetricValue> ConvertMetricValues(const MetricForErgs& metric, const MetricDescription& description,
                                             const std::vector<double>& gpu_durations) {
    const bool carries_duration = CarriesGpuDuration(description.value_type);
    if (carries_duration && !TOLK_VERIFY(gpu_durations.size() >= metric.values.size(), "")) return {};
    std::vector<MetricValue> cells;
    ConvertInto(metric, carries_duration, gpu_durations, cells);
    return cells;
}

std::vector<MetricValue> SummarizeTimingMetricsByMask(const std::vector<MetricValue>& metrics,
                                                      const std::vector<std::uint32_t>& masks) {
    std::vector<MetricValue> summary;
    // With unequal counts the empty order is never read, because the overload alerts and returns
    // first.
    SummarizeTimingMetricsByMask(metrics, masks, metrics.size() == masks.size() ? OrderByMask(masks) : MaskOrder{},
                                 summary);
    return summary;
}

std::string PrepareMetricResults(const std::vector<MetricDescription>& descriptions,
                                 const std::vector<MetricForErgs>& metrics, const std::vector<double>& gpu_durations,
                                 const std::vector<std::uint32_t>& metric_ids,
                                 std::vector<std::vector<MetricValue>>& result,
                                 const std::vector<std::uint32_t>& masks) {
    const MaskOrder sorted = OrderByMask(masks);
    std::vector<MetricValue> cells;
    std::vector<MetricValue> summary;
    for (const MetricForErgs& metric_for_ergs : metrics) {
        const auto desc_iter =
            std::find_if(descriptions.cbegin(), descriptions.cend(),
                         [&metric_for_ergs](const MetricDescription& d) { return d.id == metric_for_ergs.id; });
        // The condition's text becomes the returned message, so renaming a variable in it changes
        // what the caller receives.
        METRIC_CHECK_OR_RETURN_MESSAGE(desc_iter != descriptions.cend());
        METRIC_CHECK_OR_RETURN_MESSAGE(gpu_durations.size() == metric_for_ergs.values.size());
        ConvertInto(metric_for_ergs, CarriesGpuDuration(desc_iter->value_type), gpu_durations, cells);
        if (!masks.empty()) SummarizeTimingMetricsByMask(cells, masks, sorted, summary);
        const std::vector<MetricValue>& metric_for_ergs_converted = masks.empty() ? cells : summary;
        METRIC_CHECK_OR_RETURN_MESSAGE(result.size() == metric_for_ergs_converted.size());
        // An id absent from metric_ids gives metric_ids.size(), which the width check below
        // rejects for rows no wider than metric_ids. A repeated id resolves to its first column.
        const std::size_t metric_index = static_cast<std::size_t>(
            std::find(metric_ids.begin(), metric_ids.end(), desc_iter->id) - metric_ids.begin());
        for (std::size_t i = 0; i < result.size(); ++i) {
            METRIC_CHECK_OR_RETURN_MESSAGE(metric_index < result[i].size());
            result[i][metric_index] = metric_for_ergs_converted[i];
        }
    }
    return {};
}

}  // namespace ostrum
