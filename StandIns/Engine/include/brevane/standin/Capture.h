#pragma once

// In-process captures of the stand-in engine: what one opened capture holds,
// a builder that assembles one, and the test-only controls of the engine
// library (the module never resolves these).

#include "brevane/DXPlayback.h"
#include "brevane/standin/Objects.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#define BREVANE_STANDIN_API __attribute__((visibility("default")))

namespace brevane::standin {

struct Capture {
    DXCaptureHeader header;
    std::string descriptionText;
    std::vector<std::uint8_t> preview;
    // What Open answers for this capture; 0 opens it.
    std::int32_t openResult = 0;
    std::vector<std::shared_ptr<IDXApiCall>> calls;
    // Range type -> ranges in API order.
    std::map<std::uint32_t, std::vector<std::shared_ptr<IDXApiRange>>> ranges;
    std::shared_ptr<ObjectTable> objects = std::make_shared<ObjectTable>();
    MetricsList metrics;
    // Metric id -> the pass that measures it; metrics not listed are measured in pass 0.
    std::map<std::uint32_t, std::uint32_t> metricPasses;
    DeviceInformation device;
    // The code the engine makes, by (shader id, code kind).
    std::map<std::pair<std::uint64_t, std::uint32_t>, std::string> shaderCode;
    // The profiles of the shaders of each erg, by the erg's end API index.
    std::map<std::uint64_t, std::vector<ShaderProfile>> shaderProfiles;
};

// Copies text into a fixed header field, always leaving a terminating NUL.
template <std::size_t N>
void SetHeaderText(char (&field)[N], const std::string& text) {
    const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), length);
}

// Assembles a capture call by call. Objects are registered under their ids,
// so that ranges hand them out as variants of shared pointers to them.
class CaptureBuilder {
public:
    CaptureBuilder() : m_capture(std::make_shared<Capture>()) {}

    Capture& capture() { return *m_capture; }

    CaptureBuilder& Api(const std::string& text) {
        SetHeaderText(m_capture->header.apiName, text);
        return *this;
    }

    // Registers an engine object under its id, as a shared pointer of the
    // interface type that readers ask its variant for.
    template <class Interface, class Object>
    std::shared_ptr<Object> Add(std::shared_ptr<Object> object, const std::string& name = {}) {
        const std::uint64_t id = object->GetId();
        m_capture->objects->objects[id] = Tolk::CVariantSimpleFlavor(std::shared_ptr<Interface>(object));
        if (!name.empty()) m_capture->objects->names[id] = name;
        return object;
    }

    // Appends an API call; its API index is returned.
    std::uint32_t Call(const std::string& name, std::vector<ApiCallArgument> arguments = {}) {
        auto call = std::make_shared<ApiCallObject>();
        call->apiIndex = static_cast<std::uint32_t>(m_capture->calls.size());
        call->callId = 1000 + call->apiIndex;
        call->name = name;
        call->arguments = std::move(arguments);
        m_capture->calls.push_back(call);
        return call->apiIndex;
    }

    // Appends a call and an erg that ends at it, run on the command list; the
    // erg begins after the previous erg's end.
    std::shared_ptr<ApiRangeObject> Erg(std::uint32_t kind, const std::shared_ptr<CommandListObject>& commandList,
                                        const std::string& callName) {
        const std::uint32_t index = Call(callName);
        auto& ergs = m_capture->ranges[kErgRangeType];
        const std::uint32_t begin = ergs.empty() ? 0 : static_cast<std::uint32_t>(ergs.back()->GetEndApiIndex() + 1);
        auto erg = Range(kErgRangeType, begin, index, commandList);
        erg->kind = kind;
        erg->apiName = callName;
        return erg;
    }

    // Appends a range of any type over calls already made.
    std::shared_ptr<ApiRangeObject> Range(std::uint32_t type, std::uint32_t begin, std::uint64_t end,
                                          const std::shared_ptr<CommandListObject>& commandList) {
        auto range = std::make_shared<ApiRangeObject>();
        range->type = type;
        range->begin = begin;
        range->end = end;
        range->objects = m_capture->objects;
        if (commandList) {
            range->objectKey = commandList->GetId();
            Add<ostrum::D3D12GraphicsCommandList>(commandList);
        }
        m_capture->ranges[type].push_back(range);
        return range;
    }

    std::shared_ptr<const Capture> Build() const { return m_capture; }

private:
    std::shared_ptr<Capture> m_capture;
};

// ---- Test-only controls of the engine library ----------------------------------

// Where the built-in sample capture opens.
inline constexpr const char* kSampleCapturePath = "brevane:sample-frame";

// Points where the engine can be made to fail.
enum class Fault : std::uint32_t {
    CreateFactory,
    // CreateFrameFile hands out no object.
    CreateFrameFile,
    Open,
    CreatePlayback,
    Play,
    DeviceInfo,
    MetricsList,
};

// Answers Play in place of the engine: edits the response and gives the result.
using ResponseHook = std::function<IDXPlayback::Result(const IDXPlayback::Request&, IDXPlayback::Response&)>;

// Open accepts the path from now on. A later registration under the same path replaces it.
BREVANE_STANDIN_API void RegisterCapture(const std::string& path, std::shared_ptr<const Capture> capture);
// Forgets every registered capture but the sample.
BREVANE_STANDIN_API void ForgetCaptures();
// The built-in sample frame (also registered under kSampleCapturePath).
BREVANE_STANDIN_API std::shared_ptr<const Capture> SampleCapture();

// What the engine was asked, one line per call, oldest first.
BREVANE_STANDIN_API std::vector<std::string> Journal();
BREVANE_STANDIN_API void ClearJournal();

BREVANE_STANDIN_API void SetFault(Fault fault, bool on);
BREVANE_STANDIN_API void ClearFaults();

// An empty hook restores the engine's own answers.
BREVANE_STANDIN_API void SetResponseHook(ResponseHook hook);

}  // namespace brevane::standin
