#pragma once

#include <ApiRange.h>

#include "brevane/PlaybackRecords.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The pure parts of the metric requests: the choice of the GPU-duration
// metric and the cutting of requested ranges against the frame's ranges.
namespace ostrum::qel {

// The frame's ranges that requested ranges are cut against, and the type the
// cut pieces get.
inline constexpr std::uint32_t kMetricRangeType = 5;
inline constexpr std::uint32_t kIntersectionRangeType = 1;

// Names of metrics that measure GPU duration; an earlier name wins.
inline constexpr std::array<std::string_view, 8> GpuDurationMetricNames{
    "varnel.duration",       "varnel.total_time", "varnel.time",      "varnel.debug.incrementing",
    "varnel.frame.duration", "amd.gpu_duration",  "gfx.elapsed_time", "fake_uri_0"};

// The description whose name (exact bytes) comes earliest in
// GpuDurationMetricNames, the first of equal names; last when none matches.
// Stops at the first description of the best name.
template <class Iterator>
Iterator FindGpuDurationDesc(Iterator first, Iterator last) {
    Iterator best = last;
    std::size_t better_names = GpuDurationMetricNames.size();
    for (Iterator it = first; it != last && better_names != 0; ++it) {
        const std::string_view name(it->name);
        const auto* const candidates_end = GpuDurationMetricNames.begin() + better_names;
        const auto* const match = std::find(GpuDurationMetricNames.begin(), candidates_end, name);
        if (match == candidates_end) continue;
        best = it;
        better_names = static_cast<std::size_t>(match - GpuDurationMetricNames.begin());
    }
    return best;
}

// Calls sink(intersection) for every range of against that overlaps range
// (closed intervals, unsigned), in the order of against; an intersection has
// type 1 and the larger begin and smaller end. Against must be ascending by
// begin without overlaps (the frame's type-5 ranges): the first candidate is
// found by binary search, and the walk stops at the first range that begins
// after range ends. On a list that breaks that order the walk still ends, but
// may miss overlaps. A range whose begin lies after its end holds no index and
// overlaps nothing, on either side.
template <class Sink>
void ForEachIntersection(const ApiRange& range, const std::vector<ApiRange>& against, Sink&& sink) {
    if (range.begin_api_index > range.end_api_index) return;
    // The first range that does not end before range begins; a plain binary
    // search, defined whatever the order of the list.
    std::size_t first = 0;
    std::size_t last = against.size();
    while (first < last) {
        const std::size_t middle = first + (last - first) / 2;
        if (against[middle].end_api_index < range.begin_api_index)
            first = middle + 1;
        else
            last = middle;
    }
    for (auto it = against.begin() + static_cast<std::ptrdiff_t>(first);
         it != against.end() && it->begin_api_index <= range.end_api_index; ++it) {
        if (it->end_api_index < range.begin_api_index || it->begin_api_index > it->end_api_index) continue;
        sink(ApiRange{kIntersectionRangeType, std::max(it->begin_api_index, range.begin_api_index),
                      std::min(it->end_api_index, range.end_api_index)});
    }
}

// The intersections of each range of ranges (callers pass one) with against,
// range by range; see ForEachIntersection.
std::vector<ApiRange> IntersectApiRanges(const std::vector<ApiRange>& ranges, const std::vector<ApiRange>& against);

}  // namespace ostrum::qel
