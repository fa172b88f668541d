#include "EnginePlayback.h"

#include "EngineState.h"

#include <string>

namespace brevane::standin {
namespace {

// The parts of a request that ask for data, by name.
std::string RequestedParts(const IDXPlayback::Request& request) {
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
        if (part.asked) names += std::string(names.empty() ? "" : ",") + part.name;
    }
    return names;
}

}  // namespace

IDXPlayback::Result EnginePlayback::AttachChannel(std::unique_ptr<ostrum::INetworkChannel>* channel) {
    Note("AttachChannel");
    m_channel = channel;
    return Result::Success;
}

IDXPlayback::Result EnginePlayback::GetMetricsList(MetricsList* out) {
    Note("GetMetricsList");
    if (!out || IsFaulty(Fault::MetricsList)) return Result::Failure;
    *out = m_capture ? m_capture->metrics : MetricsList{};
    return Result::Success;
}

IDXPlayback::Result EnginePlayback::Play(const Request& request, Response* out) {
    const std::string parts = RequestedParts(request);
    Note("Play " + (parts.empty() ? std::string("replay") : parts));
    if (!out || IsFaulty(Fault::Play)) return Result::Failure;
    if (const auto hooked = RunResponseHook(request, *out)) return *hooked;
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

IDXPlayback::Result EnginePlayback::Subscribe(const std::vector<std::uint64_t>& metricIds, Subscription*) {
    Note("Subscribe " + std::to_string(metricIds.size()));
    return Result::NotSupported;
}

IDXPlayback::Result EnginePlayback::Unsubscribe() {
    Note("Unsubscribe");
    return Result::Success;
}

std::int64_t EnginePlayback::ForwardedCall(std::uint64_t code, const void*, void*) {
    Note("ForwardedCall " + std::to_string(code));
    return kUnknownCode;
}

}  // namespace brevane::standin
