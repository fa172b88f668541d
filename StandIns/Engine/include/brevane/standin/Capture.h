#pragma once

// In-process captures of the stand-in engine: what one opened capture holds,
// a builder that assembles one, and the test-only controls of the engine
// library (the module never resolves these).

#include "brevane/DXPlayback.h"
#include "brevane/standin/Footprints.h"
#include "brevane/standin/Objects.h"

#include <algorithm>
#include <cstddef>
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
    // Contents that ergs leave in resources, by (resource id, erg end API
    // index), in the resource's layout. At an erg a resource holds the
    // contents given for the latest erg up to it, else its captured contents.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::uint8_t>> contents;
};

// One entry of the stand-in engine's pixel histories: what an erg left at the
// pixel. A pixel-history request names the pixel by x = value1, y = value2 and
// the subresource = value3; a block-compressed texture gives its texel's block.
struct PixelHistoryRecord {
    std::uint32_t apiIndex = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t subresource = 0;
    // Where the erg's texel bytes begin in the history's bytes, and how many;
    // none for a pixel outside the subresource.
    std::uint32_t byteOffset = 0;
    std::uint32_t byteCount = 0;
};
static_assert(sizeof(PixelHistoryRecord) == sizeof(PixelHistoryEntry));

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
        call->callId = CallIdOf(name, call->apiIndex);
        call->name = name;
        call->arguments = std::move(arguments);
        m_capture->calls.push_back(call);
        return call->apiIndex;
    }

    // Appends a call and an erg that ends at it, run on the command list; the
    // erg begins after the previous erg's end.
    std::shared_ptr<ApiRangeObject> Erg(std::uint32_t kind, const std::shared_ptr<CommandListObject>& commandList,
                                        const std::string& callName, std::vector<ApiCallArgument> arguments = {}) {
        const std::uint32_t index = Call(callName, std::move(arguments));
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

    // A resource of the object's kind over contents in the placed-footprint
    // layout: every byte of subresource s is s + 1 (padding between
    // subresources is 0); a buffer's Width bytes count up from its id.
    template <class Object>
    std::shared_ptr<Object> Resource(std::uint64_t id, const D3D12_RESOURCE_DESC& desc, const std::string& name = {}) {
        auto resource = std::make_shared<Object>();
        resource->id = id;
        resource->desc = desc;
        resource->bytes = std::make_shared<std::vector<std::uint8_t>>(ContentsOf(id, desc));
        return Add<typename Object::Kind>(resource, name);
    }

    // A two-dimensional texture of one sample per texel.
    static D3D12_RESOURCE_DESC Texture2DDesc(DXGI_FORMAT format, std::uint64_t width, std::uint32_t height,
                                             std::uint16_t arraySize = 1, std::uint16_t mipLevels = 1) {
        D3D12_RESOURCE_DESC desc{};
        desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        desc.Width = width;
        desc.Height = height;
        desc.DepthOrArraySize = arraySize;
        desc.MipLevels = mipLevels;
        desc.Format = format;
        desc.SampleDesc = {1, 0};
        return desc;
    }

    // A committed buffer over the bytes.
    std::shared_ptr<CommittedResourceObject> Buffer(std::uint64_t id, std::vector<std::uint8_t> bytes,
                                                    const std::string& name = {}) {
        auto buffer = std::make_shared<CommittedResourceObject>();
        buffer->id = id;
        buffer->desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
        buffer->desc.Width = bytes.size();
        buffer->desc.Height = 1;
        buffer->desc.DepthOrArraySize = 1;
        buffer->desc.MipLevels = 1;
        buffer->desc.SampleDesc = {1, 0};
        buffer->desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
        buffer->bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
        return Add<ostrum::D3D12CommittedResource>(buffer, name);
    }

    // A descriptor heap from the CPU handle on, holding the views at their handles.
    std::shared_ptr<DescriptorHeapObject> DescriptorHeap(
        std::uint64_t id, std::uint64_t cpuStart, const std::vector<std::shared_ptr<ostrum::D3DDescriptor>>& views,
        const std::string& name = {}) {
        auto heap = std::make_shared<DescriptorHeapObject>();
        heap->id = id;
        heap->cpuStart = cpuStart;
        for (const auto& view : views) heap->descriptors[view->CPUHandleAddress()] = view;
        return Add<ostrum::D3D12DescriptorHeap>(heap, name);
    }

    // Draws, with their arguments both as the call's argument list and as the
    // erg's call arguments.
    std::shared_ptr<ApiRangeObject> DrawInstanced(const std::shared_ptr<CommandListObject>& commandList,
                                                  const D3D12_DRAW_ARGUMENTS& draw) {
        auto erg = Erg(1, commandList, "DrawInstanced",
                       {Unsigned("VertexCountPerInstance", draw.VertexCountPerInstance),
                        Unsigned("InstanceCount", draw.InstanceCount),
                        Unsigned("StartVertexLocation", draw.StartVertexLocation),
                        Unsigned("StartInstanceLocation", draw.StartInstanceLocation)});
        erg->callArguments.kind = DXCallArguments::kDraw;
        erg->callArguments.count = 4;
        erg->callArguments.draw = draw;
        return erg;
    }
    std::shared_ptr<ApiRangeObject> DrawIndexedInstanced(const std::shared_ptr<CommandListObject>& commandList,
                                                         const D3D12_DRAW_INDEXED_ARGUMENTS& draw) {
        auto erg = Erg(1, commandList, "DrawIndexedInstanced",
                       {Unsigned("IndexCountPerInstance", draw.IndexCountPerInstance),
                        Unsigned("InstanceCount", draw.InstanceCount),
                        Unsigned("StartIndexLocation", draw.StartIndexLocation),
                        Signed("BaseVertexLocation", draw.BaseVertexLocation),
                        Unsigned("StartInstanceLocation", draw.StartInstanceLocation)});
        erg->callArguments.kind = DXCallArguments::kDrawIndexed;
        erg->callArguments.count = 5;
        erg->callArguments.drawIndexed = draw;
        return erg;
    }

    // A "ClearRenderTargetView" or "ClearDepthStencilView" of the view at the
    // byte offset into the descriptor heap.
    std::shared_ptr<ApiRangeObject> Clear(const std::string& callName,
                                          const std::shared_ptr<CommandListObject>& commandList, std::uint64_t heapId,
                                          std::uint64_t offset) {
        auto erg = Erg(static_cast<std::uint32_t>(DXErgKind::Clear), commandList, callName);
        erg->callArguments.kind = DXCallArguments::kHeapSlot;
        erg->callArguments.count = 2;
        erg->callArguments.words[0] = heapId;
        erg->callArguments.words[1] = offset;
        return erg;
    }

    // A presentation of the swap-chain resource.
    std::shared_ptr<ApiRangeObject> Present(const std::shared_ptr<CommandListObject>& commandList,
                                            std::uint64_t resourceId) {
        commandList->presentedResource[0] = resourceId;
        return Erg(static_cast<std::uint32_t>(DXErgKind::Present), commandList, "Present");
    }

    std::shared_ptr<const Capture> Build() const { return m_capture; }

    // The engine's numbers of the calls the module tells apart; every other
    // call has a number of its own, from 1000.
    static std::uint32_t CallIdOf(const std::string& name, std::uint32_t apiIndex) {
        static const std::map<std::string, std::uint32_t> numbered = {
            {"DrawInstanced", 1}, {"DrawIndexedInstanced", 2}, {"Dispatch", 5}, {"Present", 27}};
        const auto found = numbered.find(name);
        return found != numbered.end() ? found->second : 1000 + apiIndex;
    }

    // Contents of the resource in the placed-footprint layout (see Resource).
    static std::vector<std::uint8_t> ContentsOf(std::uint64_t id, const D3D12_RESOURCE_DESC& desc) {
        if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER) {
            std::vector<std::uint8_t> bytes(desc.Width);
            for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(id + i);
            return bytes;
        }
        std::uint64_t total = 0;
        const std::vector<SubresourceLayout> layouts = PlacedFootprints(desc, &total);
        std::vector<std::uint8_t> bytes(total);
        for (std::size_t s = 0; s < layouts.size(); ++s) {
            const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(layouts[s].placed.Offset);
            std::fill(begin, begin + static_cast<std::ptrdiff_t>(layouts[s].size), static_cast<std::uint8_t>(s + 1));
        }
        return bytes;
    }

private:
    static ApiCallArgument Unsigned(const char* name, std::uint64_t value) {
        return {"UINT", name, std::to_string(value), ApiCallArgument::Unsigned, value, {}};
    }
    static ApiCallArgument Signed(const char* name, std::int64_t value) {
        return {"INT", name, std::to_string(value), ApiCallArgument::Signed, static_cast<std::uint64_t>(value), {}};
    }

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
