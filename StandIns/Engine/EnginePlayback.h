#pragma once

#include "brevane/DXPlayback.h"
#include "brevane/standin/Capture.h"

#include <memory>
#include <vector>

namespace brevane::standin {

// The engine's playback of one capture. It answers the device information and
// the metric list from the capture, replays a request that asks for nothing
// and measures the subscribed metrics of one pass over the request's metric
// ranges: metric id m over a range of n API calls measures n * m / 4. It
// answers engine code and shader profiles from the capture's tables, and
// resource contents and pixel histories from its resources. A
// subscription runs the capture's passes of its metrics, each once, numbered
// from 0 in ascending order. A request for data it does not produce is
// answered NotSupported with a non-zero status, unless the test hook answers it.
class EnginePlayback final : public IDXPlayback {
public:
    explicit EnginePlayback(std::shared_ptr<const Capture> capture) : m_capture(std::move(capture)) {}

    Result AttachChannel(std::unique_ptr<ostrum::INetworkChannel>* channel) override;
    Result GetMetricsList(MetricsList* out) override;
    Result Play(const Request& request, Response* out) override;
    Result GetDeviceInfo(DeviceInformation* out) override;
    Result ProcessItem(const RequestItem* item, RequestItemResult* out) override;
    Result Subscribe(const std::vector<std::uint64_t>& metricIds, Subscription* out) override;
    Result Unsubscribe() override;
    std::int64_t ForwardedCall(std::uint64_t code, const void* input, void* output) override;

    // ForwardedCall's answer: no code is known.
    static constexpr std::int64_t kUnknownCode = -1;

private:
    std::shared_ptr<const Capture> m_capture;
    std::unique_ptr<ostrum::INetworkChannel>* m_channel = nullptr;
    std::vector<std::uint64_t> m_subscribedIds;
    // The capture's pass behind each pass of the subscription.
    std::vector<std::uint32_t> m_subscribedPasses;

    std::uint32_t PassOf(std::uint64_t metricId) const;
    Result Measure(const Request& request, Response& out) const;
};

}  // namespace brevane::standin
