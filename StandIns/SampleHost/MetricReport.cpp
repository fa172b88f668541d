/*
 * Measures the whole frame in one metric request and formats the answer as a text table.
 * PrintErgMetrics asks the playback which metrics exist, takes the ergs from the state manager and
 * shapes the result grid before GetMetricValues fills it. Header and rows share one column width
 * computed from the metric names, so they line up. Without metrics, ergs or a measurement, a
 * single line replaces the table.
 */
#include "StandIns/SampleHost/MetricReport.h"

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace SampleHost {
namespace {

constexpr int kColumnWidth = 14;

// Wide enough for every metric name and a space.
int ValueColumnWidth(const std::vector<MetricDescription>& descriptions) {
    // Short names keep the default of 14; a name of 20 characters makes every metric column 22
    // wide.
    std::size_t width = kColumnWidth;
    for (const MetricDescription& description : descriptions) width = std::max(width, description.name.size() + 2);
    return static_cast<int>(width);
}

std::string ValueText(const MetricValue& cell) {
    if (cell.is_empty) return "-";
    std::ostringstream text;
    text << cell.value;
    return text.str();
}

std::string RangeText(const ApiRange& range) {
    return std::to_string(range.begin_api_index) + ".." + std::to_string(range.end_api_index);
}

void PrintHeader(std::ostream& out, const std::vector<MetricDescription>& descriptions, int width) {
    out << "  " << std::left << std::setw(6) << "erg" << std::setw(kColumnWidth) << "range";
    for (const MetricDescription& description : descriptions) out << std::setw(width) << description.name;
    out << "GPU duration\n";
}

void PrintRow(std::ostream& out, std::size_t erg, const ApiRange& range, const std::vector<MetricValue>& cells,
              int width) {
    out << "  " << std::left << std::setw(6) << erg << std::setw(kColumnWidth) << RangeText(range);
    // Cells of one row can cover different durations, so the longest is printed. Cells shown as
    // "-" count too.
    double duration = 0.0;
    for (const MetricValue& cell : cells) {
        out << std::setw(width) << ValueText(cell);
        duration = std::max(duration, cell.gpu_duration);
    }
    out << duration << '\n';
}

}  // namespace

void PrintErgMetrics(std::ostream& out, IPlayback& playback, np::IStateManager& stateManager) {
    MetricsList metrics;
    if (playback.GetAvailableMetrics(metrics) != error::Ok || metrics.descriptions.empty()) {
        out << "Metrics: none\n";
        return;
    }
    MetricRequest request;
    // An out_of_range from GetApiRanges ends the report with a message; other exceptions go on to
    // the caller.
    try {
        request.api_ranges = stateManager.GetApiRanges(static_cast<std::uint32_t>(RangeType::Erg));
    } catch (const std::out_of_range&) {
        out << "Metrics: no ergs\n";
        return;
    }
    for (const MetricDescription& description : metrics.descriptions) request.metric_ids.push_back(description.id);
    // Rows follow api_ranges and columns follow metric_ids, so both must be filled first: 3 ergs
    // and 5 metrics give 3 rows of 5 cells.
    request.result.assign(request.api_ranges.size(), std::vector<MetricValue>(request.metric_ids.size()));
    if (request.api_ranges.empty() || playback.GetMetricValues(request, nullptr) != error::Ok) {
        out << "Metrics: not measured\n";
        return;
    }
    out << "Metrics of the ergs:\n";
    const int width = ValueColumnWidth(metrics.descriptions);
    PrintHeader(out, metrics.descriptions, width);
    for (std::size_t erg = 0; erg < request.result.size(); ++erg)
        PrintRow(out, erg, request.api_ranges[erg], request.result[erg], width);
}

}  // namespace SampleHost
