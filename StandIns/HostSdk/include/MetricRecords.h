#pragma once

#include <ApiRange.h>

#include <cstdint>
#include <string>
#include <vector>

// The engine's description of one measurable metric. The module reads `id`,
// `value_type` and `name`; the other members carry engine information for the
// host and are only copied.
struct MetricDescription {
    std::uint32_t id = 0;
    std::uint32_t extra_word0 = 0;
    std::vector<std::uint32_t> extra_list0;
    std::uint32_t extra_word1 = 0;
    std::vector<std::uint32_t> extra_list1;
    // 0, 1, 2 and 5: values carry no GPU duration and add up when summarised;
    // any other value: values are weighted by the GPU duration of their range.
    std::uint8_t value_type = 0;
    std::uint8_t extra_byte0 = 0;
    std::string name;
    std::string extra_text0;
    std::string extra_text1;
    std::string extra_text2;
    std::string extra_text3;
    std::string extra_text4;
    std::uint32_t extra_word2 = 0;
    std::string extra_text5;
    std::uint8_t extra_byte1 = 0;
    std::uint64_t extra_value0 = 0;
    std::uint64_t extra_value1 = 0;
    std::uint8_t extra_byte2 = 0;
    std::uint32_t extra_word3 = 0;
    std::uint32_t extra_word4 = 0;
    std::string extra_text6;
};

// The metrics the engine can measure.
struct MetricsList {
    std::uint32_t header_word = 0;  // the engine's, passed on unchanged
    std::vector<MetricDescription> descriptions;
};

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
