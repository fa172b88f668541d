#pragma once

#include <ApiRange.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One cell of a metric result table. A default cell holds no value.
struct MetricValue {
    double value = 0.0;
    double value2 = 0.0;
    double value3 = 0.0;
    // 0.0 for a cell of one measurement, a quiet NaN for a summarised cell.
    double aux = 0.0;
    // The GPU duration the value covers; 0.0 for metrics that carry none.
    double gpu_duration = 0.0;
    std::uint8_t is_empty = 1;
};
static_assert(sizeof(MetricValue) == 48 && offsetof(MetricValue, gpu_duration) == 32 &&
              offsetof(MetricValue, is_empty) == 40);

struct MetricPass {
    static constexpr std::int32_t AllPasses = -1;
};

// The host's request of metric values over API ranges, filled in place.
struct MetricRequest {
    std::vector<ApiRange> api_ranges;
    // Extended by the GPU-duration metric when it is measured for the request;
    // the order is the column order of `result`.
    std::vector<std::uint32_t> metric_ids;
    std::string reserved_text;  // the host's; neither read nor written
    std::int32_t metric_pass = MetricPass::AllPasses;
    // When not empty, a requested pass p other than AllPasses stands for pass_map[p].
    std::vector<std::uint32_t> pass_map;
    std::vector<std::uint32_t> reserved_list;  // the host's; neither read nor written
    // When empty on entry, filled with the GPU duration of every metric range.
    std::vector<double> gpu_durations;
    // One row per requested range, one column per metric id.
    std::vector<std::vector<MetricValue>> result;
};
static_assert(sizeof(MetricRequest) == 184 && offsetof(MetricRequest, metric_ids) == 24 &&
              offsetof(MetricRequest, reserved_text) == 48 && offsetof(MetricRequest, metric_pass) == 80 &&
              offsetof(MetricRequest, pass_map) == 88 && offsetof(MetricRequest, reserved_list) == 112 &&
              offsetof(MetricRequest, gpu_durations) == 136 && offsetof(MetricRequest, result) == 160);
