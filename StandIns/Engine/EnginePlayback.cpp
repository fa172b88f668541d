/*
 * Answers the playback calls for one capture, or for none when the pointer is null. Each method
 * writes a journal line before it can refuse, so refused calls are on record too. Play reduces the
 * request to the names of the parts it asks for and picks the answer by that text. Subscribe has
 * to come before a play that asks for metrics, because Measure reads the ids and passes Subscribe
 * stored; Unsubscribe empties both.
 */
#include "EnginePlayback.h"

#include "EngineResources.h"
#include "EngineShaders.h"
#include "EngineState.h"

#include <algorithm>
#include <string>

namespace brevane::standin {
namespace {

// The parts of a request that ask for data, by name.
std::string RequestedParts(const IDXPlayback::Request& request) {
    // The row order fixes the order of the names in the result. Play compares that text with
    // literals such as "shaders,profiles", so swapping those two rows would make the comparison
    // fail.
    const struct {
        const char* name;
        bool asked;
    } parts[] = {
        {"highlights", !request.highlights.empty()},
        {"resources", !request.resources.empty()},
        {"shaders", !request.shaders.empty()},
        {"profiles", !request.profiled_api_indices.empty()},
        {"pixel-history", !request.pixel_history.empty()},
        {"geometry", !request.geometry.ids.empty()},
        {"metrics", !request.metrics.metric_ranges.empty()},
        {"debug-information", request.debug_information != 0},
    };
    std::string names;
    for (const auto& part : parts) {
        // The comma goes in front of every name but the first, so a single part gives its bare
        // name and no part gives an empty string.
        if (part.asked) names += std::string(names.empty() ? "" : ",") + part.name;
    }
    return names;
}

}  // namespace

IDXPlayback::Result EnginePlayback::AttachChannel(std::unique_ptr<ostrum::INetworkChannel>* channel) {
    Note("AttachChannel");
    // Keeps the address of the caller's unique_ptr, not the channel, so ownership stays with the
    // caller.
    m_channel = channel;
    return Result::Success;
}

IDXPlayback::Result EnginePlayback::GetMetricsList(MetricsList* out) {
    Note("GetMetricsList");
    // On either refusal nothing is written. A missing capture is no refusal: it gives an empty
    // list and Success.
    if (!out || IsFaulty(Fault::MetricsList)) return Result::Failure;
    *out = m_capture ? m_capture->metrics : MetricsList{};
    return Result::Success;
}

IDXPlayback::Result EnginePlayback::Play(const Request& request, Response* out) {
    const std::string parts = RequestedParts(request);
    Note("Play " + (parts.empty() ? std::string("replay") : parts));
    if (!out || IsFaulty(Fault::Play)) return Result::Failure;
    // A set hook answers in place of everything below, whatever it returns, but a switched-on
    // fault still wins over it.
    if (const auto hooked = RunResponseHook(request, *out)) return *hooked;
    // Metrics are measured only when asked for alone; "shaders,metrics", for example, matches no
    // branch and ends as NotSupported.
    if (parts == "metrics") return Measure(request, *out);
    if (parts == "shaders" || parts == "profiles" || parts == "shaders,profiles")
        return AnswerShaderRequest(m_capture.get(), request, *out);
    if (AsksForContents(request)) return AnswerContentsRequest(m_capture.get(), request, *out);
    // A request for nothing is a plain replay, which succeeds even without a capture.
    if (parts.empty()) {
        out->status = 0;
        return Result::Success;
    }
    out->status = 1;
    return Result::NotSupported;
}

IDXPlayback::Result EnginePlayback::GetDeviceInfo(DeviceInformation* out) {
    Note("GetDeviceInfo");
    if (!out || IsFaulty(Fault::DeviceInfo)) return Result::Failure;
    *out = m_capture ? m_capture->device : DeviceInformation{};
    return Result::Success;
}

IDXPlayback::Result EnginePlayback::ProcessItem(const RequestItem*, RequestItemResult*) {
    Note("ProcessItem");
    return Result::NotSupported;
}

IDXPlayback::Result EnginePlayback::Subscribe(const std::vector<std::uint64_t>& metricIds, Subscription* out) {
    Note("Subscribe " + std::to_string(metricIds.size()));
    if (!out) return Result::NotSupported;
    if (!m_capture) return Result::Failure;
    const std::vector<MetricDescription>& known = m_capture->metrics.descriptions;
    for (const std::uint64_t id : metricIds) {
        // All ids are checked before a member changes, so a refused call leaves the earlier
        // subscription in force.
        const bool listed = std::any_of(known.begin(), known.end(),
                                        [id](const MetricDescription& metric) { return metric.id == id; });
        if (!listed) return Result::Failure;
    }
    m_subscribedIds = metricIds;
    m_subscribedPasses.clear();
    for (const std::uint64_t id : metricIds) m_subscribedPasses.push_back(PassOf(id));
    std::sort(m_subscribedPasses.begin(), m_subscribedPasses.end());
    // std::unique drops only neighbouring duplicates, hence the sort before it. A position in the
    // result is the pass number the caller uses: ids in capture passes 5, 2 and 5 leave {2, 5}, so
    // capture pass 5 becomes pass 1.
    m_subscribedPasses.erase(std::unique(m_subscribedPasses.begin(), m_subscribedPasses.end()),
                             m_subscribedPasses.end());
    out->metric_passes = m_subscribedPasses.size();
    out->all_passes_together = false;
    out->passes.assign(m_subscribedPasses.size(), {});
    for (const std::uint64_t id : metricIds) {
        // The search finds an exact match, since the pass of each id was put into this sorted
        // vector above.
        const auto pass = std::lower_bound(m_subscribedPasses.begin(), m_subscribedPasses.end(), PassOf(id));
        out->passes[static_cast<std::size_t>(pass - m_subscribedPasses.begin())].push_back(
            static_cast<std::uint32_t>(id));
    }
    return Result::Success;
}

IDXPlayback::Result EnginePlayback::Unsubscribe() {
    Note("Unsubscribe");
    m_subscribedIds.clear();
    m_subscribedPasses.clear();
    return Result::Success;
}

std::uint32_t EnginePlayback::PassOf(std::uint64_t metricId) const {
    if (!m_capture) return 0;
    const auto found = m_capture->metricPasses.find(static_cast<std::uint32_t>(metricId));
    // A metric without an entry counts as pass 0.
    return found == m_capture->metricPasses.end() ? 0 : found->second;
}

IDXPlayback::Result EnginePlayback::Measure(const Request& request, Response& out) const {
    const std::uint32_t pass = request.metrics.metric_pass;
    // Without a subscription the vector is empty, so even pass 0 is refused here.
    if (pass >= m_subscribedPasses.size()) {
        out.status = 1;
        return Result::Failure;
    }
    out.status = 0;
    out.metrics.clear();
    for (const std::uint64_t id : m_subscribedIds) {
        if (PassOf(id) != m_subscribedPasses[pass]) continue;
        MetricForErgs& metric = out.metrics.emplace_back();
        metric.id = id;
        // Gives one value per range, in the request's order. Both ends of a range count, hence the
        // + 1: metric 2 over calls 3 to 6 gives 4 * 2 / 4 = 2.
        for (const MetricRange& range : request.metrics.metric_ranges)
            metric.values.push_back(static_cast<double>(range.end - range.begin + 1) * static_cast<double>(id) / 4.0);
    }
    return Result::Success;
}

std::int64_t EnginePlayback::ForwardedCall(std::uint64_t code, const void*, void*) {
    Note("ForwardedCall " + std::to_string(code));
    return kUnknownCode;
}

}  // namespace brevane::standin
