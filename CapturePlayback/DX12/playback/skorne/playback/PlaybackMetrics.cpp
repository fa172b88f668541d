/*
 * Measures metrics over ranges of a captured frame by replaying it, one playback per metric pass.
 * GetMetricValues cuts the requested ranges against the frame's ranges, adds the GPU duration
 * metric when the caller brings no durations, and hands the engine's answers to
 * PrepareMetricResults, which fills the caller's table. The passes themselves run in
 * getMetricValuesInternal, inside an engine subscription that must stay open until the last one
 * has played. The list of available metrics is fetched once and then served from a member.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/PlaybackMetrics.h"

#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"
#include "CapturePlayback/DX12/playback/skorne/utils/metric_converter.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"

#include <ICancelCallback.h>
#include <IStateManager.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace ostrum::qel {
namespace {

// Subscribe takes 64-bit ids. The braces pick the iterator-range constructor, since iterators do
// not convert to integers.
std::vector<std::uint64_t> WidenedIds(const std::vector<std::uint32_t>& metric_ids) {
    return {metric_ids.begin(), metric_ids.end()};
}

// Closes an engine subscription on every way out of the scope that opened it.
class SubscriptionScope {
public:
    // Make it only after Subscribe has succeeded, because the destructor unsubscribes
    // unconditionally.
    explicit SubscriptionScope(IDXPlayback& engine) : m_engine(engine) {}
    ~SubscriptionScope() { m_engine.Unsubscribe(); }
    // A copy would unsubscribe a second time.
    SubscriptionScope(const SubscriptionScope&) = delete;
    SubscriptionScope& operator=(const SubscriptionScope&) = delete;

private:
    // Not owned; the engine must outlive the scope.
    IDXPlayback& m_engine;
};

}  // namespace

// Pieces are grouped by requested range. With ranges [10,20] and [30,40] against [5,12] and
// [15,35], the result is [10,12], [15,20], [30,35].
std::vector<ApiRange> IntersectApiRanges(const std::vector<ApiRange>& ranges, const std::vector<ApiRange>& against) {
    std::vector<ApiRange> intersections;
    for (const ApiRange& range : ranges)
        ForEachIntersection(range, against,
                            [&intersections](const ApiRange& piece) { intersections.push_back(piece); });
    return intersections;
}

error::result_t Playback::GetAvailableMetrics(MetricsList& list) {
    TOLK_TRACE_FUNCTION();
    // An empty list counts as not yet fetched, so the engine is asked again until it returns at
    // least one description.
    if (m_metricsList.descriptions.empty()) {
        TOLK_CHECK_RETURN(m_dxPlayback, error::IsNot.Initialized.Pointer);
        // Fetched aside, so that a failed call's partial list is never served.
        MetricsList fetched;
        const IDXPlayback::Result result = m_dxPlayback->GetMetricsList(&fetched);
        TOLK_CHECK_RETURN(result == IDXPlayback::Result::Success, error::FailedTo.Get.Metrics.List);
        m_metricsList = std::move(fetched);
    }
    list.header_word = m_metricsList.header_word;
    list.descriptions = m_metricsList.descriptions;
    return error::Ok;
}

// Opens a subscription just to read how the engine would split these metrics into passes; nothing
// is played. The outputs are written only on success.
error::result_t Playback::GetMetricPasses(std::vector<std::vector<std::uint32_t>>& passes,
                                          const std::vector<std::uint32_t>& metric_ids, bool& all_passes_together) {
    TOLK_CHECK_RETURN(m_dxPlayback, error::IsNot.Initialized.Pointer);
    IDXPlayback::Subscription subscription;
    const IDXPlayback::Result subscribe_result = m_dxPlayback->Subscribe(WidenedIds(metric_ids), &subscription);
    TOLK_CHECK_RETURN(subscribe_result == IDXPlayback::Result::Success, error::FailedTo.Execute.Playback.Request);
    const SubscriptionScope open(*m_dxPlayback);
    // Moving is fine here: the subscription is a local copy of the answer, and closing the
    // engine's side does not need it.
    passes = std::move(subscription.passes);
    all_passes_together = subscription.all_passes_together;
    return error::Ok;
}

error::result_t Playback::GetMetricValues(MetricRequest& metric_request, ICancelCallback* cancel) {
    TOLK_TRACE_FUNCTION();
    TOLK_CHECK_RETURN(!metric_request.api_ranges.empty(), error::IsNot.Valid.Argument("Erg ranges are empty"));
    IDXPlayback::Request request{};
    IDXPlayback::Response result{};
    request.settings_flag_a = m_settings.settings_flag_a != 0 ? 1 : 0;
    request.settings_flag_b = m_settings.settings_flag_b != 0 ? 1 : 0;
    // Without metrics the frame is simply played once, with nothing but the two settings flags in
    // the request, and no table is filled.
    if (metric_request.metric_ids.empty()) {
        if (playWithTiming(request, &result, "play") != IDXPlayback::Result::Success)
            return TOLK_UNCONDITIONAL_RAISE(error::FailedTo.Execute.Playback.Request);
        return error::Ok;
    }
    request.state_modifications = m_stateModifications;

    // Runs parallel to metric_ranges: masks[j] is the index of the requested range that piece j
    // was cut from. Requested ranges [10,20] and [30,40] against frame ranges [5,12] and [15,35]
    // give three pieces and the masks 0, 0, 1. Both lists must grow together, or values would be
    // credited to the wrong range.
    std::vector<std::uint32_t> masks;
    {
        // The scope releases the state manager before the playback; the pieces are copied out, so
        // nothing refers to its ranges afterwards.
        const std::shared_ptr<np::IStateManager> stateManager = _state_manager.lock();
        if (!stateManager) return TOLK_ALERT_AND_RAISE("!_state_manager.expired()", error::IsNot.Initialized.Pointer);
        const std::vector<ApiRange>& frameRanges = stateManager->GetApiRanges(kMetricRangeType);
        std::vector<MetricRange>& metricRanges = request.metrics.metric_ranges;
        for (std::size_t i = 0; i < metric_request.api_ranges.size(); ++i) {
            const auto mask = static_cast<std::uint32_t>(i);
            ForEachIntersection(metric_request.api_ranges[i], frameRanges, [&](const ApiRange& piece) {
                metricRanges.push_back({piece.begin_api_index, piece.end_api_index});
                masks.push_back(mask);
            });
        }
    }

    MetricsList metric_list;
    GetAvailableMetrics(metric_list);
    // Refers to the local copy, which must live to the end of the method because
    // gpu_duration_desc_iter points into it.
    const std::vector<MetricDescription>& metric_descs = metric_list.descriptions;
    // A caller that passes durations from an earlier request spares the engine this extra metric.
    const bool measureGpuDuration = metric_request.gpu_durations.empty();
    const auto gpu_duration_desc_iter = FindGpuDurationDesc(metric_descs.begin(), metric_descs.end());
    if (measureGpuDuration) {
        TOLK_CHECK_RETURN(gpu_duration_desc_iter != metric_descs.end(), error::FailedTo.Execute.Playback.Request);
        std::vector<std::uint32_t>& ids = metric_request.metric_ids;
        if (std::find(ids.begin(), ids.end(), gpu_duration_desc_iter->id) == ids.end()) {
            // This changes the caller's own id list. The rows gain a column at the same time, so
            // that each has one cell per id.
            ids.push_back(gpu_duration_desc_iter->id);
            for (std::vector<MetricValue>& row : metric_request.result) row.resize(ids.size());
        }
    }

    std::int32_t metric_pass = metric_request.metric_pass;
    // With a pass map, the caller's pass is an index into the map, not an engine pass: for the map
    // {3, 5}, pass 1 becomes 5. AllPasses is never translated.
    if (metric_pass != MetricPass::AllPasses && !metric_request.pass_map.empty()) {
        TOLK_CHECK_RETURN(metric_pass >= 0 && static_cast<std::size_t>(metric_pass) < metric_request.pass_map.size(),
                          error::IsNot.Valid.Parameter);
        metric_pass = static_cast<std::int32_t>(metric_request.pass_map[static_cast<std::size_t>(metric_pass)]);
    }

    // The request is passed by value, as the callee rewrites its pass number for each play. The
    // ids are the extended list, so the duration is measured along with the rest.
    const error::result_t collected =
        getMetricValuesInternal(std::move(request), result, metric_request.metric_ids, metric_pass, cancel);
    if (collected != error::Ok) return collected;

    if (measureGpuDuration) {
        // Takes the first entry with the duration's id, should several passes have answered it.
        const auto gpu_duration_data_iter =
            std::find_if(result.metrics.begin(), result.metrics.end(),
                         [&](const MetricForErgs& metric) { return metric.id == gpu_duration_desc_iter->id; });
        TOLK_CHECK_RETURN(gpu_duration_data_iter != result.metrics.end(), error::FailedTo.Execute.Playback.Request);
        metric_request.gpu_durations = gpu_duration_data_iter->values;
    }

    // The converter has alerted already; the caller must not take an
    // unwritten table for a result.
    const std::string conversionFailure =
        PrepareMetricResults(metric_descs, result.metrics, metric_request.gpu_durations, metric_request.metric_ids,
                             metric_request.result, masks);
    if (!conversionFailure.empty()) return TOLK_RAISE(error::IsNot.Valid.Result(conversionFailure));
    return error::Ok;
}

// Plays the requested pass, or every pass, and gathers the metrics of all plays in result.metrics.
// The request must already hold its ranges, as the answer is checked against their number.
error::result_t Playback::getMetricValuesInternal(IDXPlayback::Request request, IDXPlayback::Response& result,
                                                  const std::vector<std::uint32_t>& metric_ids,
                                                  std::int32_t metric_pass, ICancelCallback* cancel) {
    TOLK_CHECK_RETURN(m_dxPlayback, error::IsNot.Initialized.Pointer);
    IDXPlayback::Subscription subscription;
    const IDXPlayback::Result subscribe_result = m_dxPlayback->Subscribe(WidenedIds(metric_ids), &subscription);
    TOLK_CHECK_RETURN(subscribe_result == IDXPlayback::Result::Success, error::FailedTo.Execute.Playback.Request);
    const SubscriptionScope open(*m_dxPlayback);

    const bool allPasses = metric_pass == MetricPass::AllPasses;
    // A pass is a u32 to the engine.
    const std::uint64_t requestedPass = static_cast<std::uint32_t>(metric_pass);
    if (!allPasses && requestedPass >= subscription.metric_passes)
        return TOLK_ALERT_AND_RAISE(
            "metric_pass == (int)MetricPass::AllPasses || (uint64_t)metric_pass < subscription.metric_passes",
            error::IsNot.Valid.Parameter);
    // When the engine collects all passes together, one pass cannot be asked for alone and the
    // loop runs over all of them. With 4 passes and pass 2 requested, the loop plays just pass 2
    // if they are separate, and 0 to 3 if they are together.
    const bool singlePass = !allPasses && !subscription.all_passes_together;
    const std::uint64_t firstPass = singlePass ? requestedPass : 0;
    const std::uint64_t endPass = singlePass ? requestedPass + 1 : subscription.metric_passes;

    std::vector<MetricForErgs> collection;
    std::size_t lastPassBegin = 0;
    for (std::uint64_t pass = firstPass; pass < endPass; ++pass) {
        // Checked before each play, so a cancel takes effect between passes. The scope still
        // closes the subscription.
        if (cancel && cancel->IsCancelled()) return error::Fail;
        request.metrics.metric_pass = static_cast<std::uint32_t>(pass);
        const IDXPlayback::Result play_result = playWithTiming(request, &result, "metrics request");
        TOLK_CHECK_RETURN(play_result == IDXPlayback::Result::Success, error::FailedTo.Execute.Playback.Request);
        // Marks where this pass's metrics start in the collection, for the checks after the loop.
        lastPassBegin = collection.size();
        collection.insert(collection.end(), std::make_move_iterator(result.metrics.begin()),
                          std::make_move_iterator(result.metrics.end()));
        // The elements were moved from; clearing drops these shells before the next play reuses
        // the response.
        result.metrics.clear();
    }

    // What the last play answered.
    if (lastPassBegin == collection.size())
        return TOLK_ALERT_AND_RAISE("result.metrics.size() != 0", error::IsNot.Valid.Result);
    // Values are matched to ranges by position, so there must be one value per range piece. The
    // first metric of the last pass stands for the rest.
    if (collection[lastPassBegin].values.size() != request.metrics.metric_ranges.size())
        return TOLK_ALERT_AND_RAISE("result.metrics[0].values.size() == request.metrics.metric_ranges.size()",
                                    error::IsNot.Valid.Result);
    result.metrics = std::move(collection);
    return error::Ok;
}

}  // namespace ostrum::qel
