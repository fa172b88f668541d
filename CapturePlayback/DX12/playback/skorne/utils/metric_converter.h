#pragma once

#include <MetricRecords.h>

// MetricDescription and MetricForErgs are the engine's records.
#include "brevane/DXPlayback.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The host reads result cells by these offsets.
static_assert(offsetof(MetricValue, value) == 0 && offsetof(MetricValue, value2) == 8 &&
              offsetof(MetricValue, value3) == 16 && offsetof(MetricValue, aux) == 24 &&
              offsetof(MetricValue, gpu_duration) == 32 && offsetof(MetricValue, is_empty) == 40 &&
              sizeof(MetricValue) == 48);

// Turns the engine's per-metric-range measurements into the host's table of
// one cell per requested range and metric. Stateless; inconsistencies are
// alerted, never raised.
namespace ostrum {

// True for the value types whose values carry the GPU duration of their
// metric range (all but 0, 1, 2 and 5); those are averaged weighted by
// duration, the others added up.
bool CarriesGpuDuration(std::uint8_t value_type);

// One cell per value: the value in its three copies, aux 0.0, and the range's
// GPU duration for a time-weighted metric (0.0 otherwise). A time-weighted
// metric needs a duration for every value; with fewer it alerts and gives an
// empty sequence.
std::vector<MetricValue> ConvertMetricValues(const MetricForErgs& metric, const MetricDescription& description,
                                             const std::vector<double>& gpu_durations);

// One cell per distinct mask, in ascending mask order, each folding the cells
// of that mask: value = (sum of v*d over cells with d != 0 + sum of v over
// cells with d == 0) / (sum of d, or 1 when 0), NaN values counted as 0; the
// durations add up. A group of one keeps its cell's copies and aux; a larger
// group gets the value in all three copies and a NaN aux. A mask count that
// differs from the cell count is alerted and gives an empty sequence.
std::vector<MetricValue> SummarizeTimingMetricsByMask(const std::vector<MetricValue>& metrics,
                                                      const std::vector<std::uint32_t>& masks);

// Stores each measured metric's cells (summarised by mask when masks are
// given) in row i, column of its id in metric_ids, of the result table. Stops
// at the first inconsistency: a metric without description, a duration count
// other than its value count, a row count other than its cell count, or a
// column beyond a row; cells already stored stay. Returns the message of the
// alert that stopped it, empty when every metric was stored.
std::string PrepareMetricResults(const std::vector<MetricDescription>& descriptions,
                                 const std::vector<MetricForErgs>& metrics, const std::vector<double>& gpu_durations,
                                 const std::vector<std::uint32_t>& metric_ids,
                                 std::vector<std::vector<MetricValue>>& result,
                                 const std::vector<std::uint32_t>& masks);

}  // namespace ostrum
