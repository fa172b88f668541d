#pragma once

// The playback engine's object model as the module reads it: the objects an
// erg reaches (command list, pipeline states, root signature, shaders,
// descriptors, heaps, resources). The engine owns every object; pointers are
// not owned and are null only where said. Operations are declared in the
// engine's slot order. The engine creates the objects and shares them
// through std::shared_ptr, so no destructor is called through these bases.

#include "D3D12Types.h"
#include "Utils/PAL/SharedByteRange.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Index of every per-stage array; the engine's shaders report the same numbers.
enum class ShaderStage : std::int32_t {
    Vertex = 1,
    Hull = 3,
    Domain = 4,
    Geometry = 5,
    Pixel = 8,
    Compute = 10,
    Library = 11,
};
inline constexpr std::size_t kShaderStageCount = 12;

namespace ostrum {

// One source text of a shader as the engine keeps it.
struct ShaderSourceRecord {
    std::string text;
    std::string label;
    bool overridden = false;
};

struct ShaderSourceGroup {
    std::int32_t sourceKind = 1;
    std::vector<ShaderSourceRecord> sources;
};

class D3DShader {
public:
    virtual std::uint64_t GetId() const = 0;
    // A ShaderStage number, below 12.
    virtual std::int32_t GetStage() const = 0;
    virtual const std::list<ShaderSourceGroup>& GetSourceGroups() const = 0;
    virtual std::string GetTitle() const = 0;
    virtual std::string GetDetails() const = 0;
    // The compiled code; empty when the capture holds none.
    virtual D3D12_SHADER_BYTECODE GetBytecode() const = 0;
    virtual std::vector<std::pair<std::string, std::string>> GetPairs() const = 0;
    virtual std::uint32_t GetValue() const = 0;

protected:
    ~D3DShader() = default;
};

// What a root signature was created from. The record's layout is the
// engine's: static samplers at byte 24, flags at 48, parameters at 56.
struct RootSignatureDescription {
    // The serialized form the application passed in.
    std::vector<std::uint8_t> blob;
    std::vector<D3D12_STATIC_SAMPLER_DESC> staticSamplers;
    std::uint32_t flags = 0;
    std::vector<D3D12_ROOT_PARAMETER> parameters;
    // The descriptor ranges that table parameters point into, one list per parameter.
    std::vector<std::vector<D3D12_DESCRIPTOR_RANGE>> tableRanges;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(RootSignatureDescription, staticSamplers) == 24);
static_assert(offsetof(RootSignatureDescription, flags) == 48);
static_assert(offsetof(RootSignatureDescription, parameters) == 56);
#pragma GCC diagnostic pop

class D3D12RootSignature {
public:
    virtual std::uint64_t GetId() const = 0;
    virtual const RootSignatureDescription& GetDesc() const = 0;

protected:
    ~D3D12RootSignature() = default;
};

class D3D12GraphicsPipelineState {
public:
    virtual std::uint64_t GetId() const = 0;
    // How the application created it; 12 marks the stream form that carries
    // depth bounds and view instancing.
    virtual std::int32_t GetCreationKind() const = 0;
    virtual const D3D12_GRAPHICS_PIPELINE_STATE_DESC* GetDesc() const = 0;
    virtual std::uint8_t GetDepthBoundsEnable() const = 0;
    virtual const D3D12_VIEW_INSTANCING_DESC* GetViewInstancingDesc() const = 0;
    virtual const D3DShader* GetVertexShader() const = 0;
    virtual const D3DShader* GetPixelShader() const = 0;
    virtual const D3DShader* GetDomainShader() const = 0;
    virtual const D3DShader* GetHullShader() const = 0;
    virtual const D3DShader* GetGeometryShader() const = 0;

protected:
    ~D3D12GraphicsPipelineState() = default;
};

class D3D12ComputePipelineState {
public:
    virtual std::uint64_t GetId() const = 0;
    virtual std::int32_t GetCreationKind() const = 0;
    virtual const D3D12_COMPUTE_PIPELINE_STATE_DESC* GetDesc() const = 0;
    virtual const D3DShader* GetComputeShader() const = 0;

protected:
    ~D3D12ComputePipelineState() = default;
};

class D3D12StateObject {
public:
    virtual std::uint64_t GetId() const = 0;
    // The state object's DXIL library shader, or null. Virtual, so that the
    // module needs no link to the engine library to call it.
    virtual const D3DShader* DxilLibrary() const = 0;

protected:
    ~D3D12StateObject() = default;
};

// Which view description a descriptor carries.
enum class DescriptorKind : std::uint32_t {
    RenderTarget = 1,
    DepthStencil = 2,
    ShaderResource = 3,
    UnorderedAccess = 4,
    ConstantBuffer = 5,
    Sampler = 6,
};

// A descriptor of any kind, as descriptor heaps list them.
class D3DDescriptor {
public:
    virtual DescriptorKind GetDescriptorKind() const = 0;
    // The CPU handle the application wrote the descriptor at. Virtual, so
    // that the module needs no link to the engine library to call it.
    virtual std::uint64_t CPUHandleAddress() const = 0;
    // 0 when no resource is viewed.
    virtual std::uint64_t GetResourceId() const = 0;
    // The view description in the layout of GetDescriptorKind(), or null.
    virtual const void* GetViewDescData() const = 0;

protected:
    ~D3DDescriptor() = default;
};

// A descriptor whose view description has the given layout.
template <class ViewDesc, DescriptorKind Kind>
class D3DViewDescriptor : public D3DDescriptor {
public:
    using ViewDescription = ViewDesc;
    static constexpr DescriptorKind kKind = Kind;

    // Format first; null when the application gave none (never for
    // depth-stencil views).
    const ViewDesc* GetViewDesc() const { return static_cast<const ViewDesc*>(GetViewDescData()); }

    // The descriptor as this kind, or null when it is of another kind.
    static std::shared_ptr<const D3DViewDescriptor> From(const std::shared_ptr<const D3DDescriptor>& descriptor) {
        if (!descriptor || descriptor->GetDescriptorKind() != Kind) return nullptr;
        return std::static_pointer_cast<const D3DViewDescriptor>(descriptor);
    }

protected:
    ~D3DViewDescriptor() = default;
};

class D3DDescriptorRTV : public D3DViewDescriptor<D3D12_RENDER_TARGET_VIEW_DESC, DescriptorKind::RenderTarget> {
protected:
    ~D3DDescriptorRTV() = default;
};

class D3DDescriptorDSV : public D3DViewDescriptor<D3D12_DEPTH_STENCIL_VIEW_DESC, DescriptorKind::DepthStencil> {
protected:
    ~D3DDescriptorDSV() = default;
};

using DescriptorMap = std::unordered_map<std::uint64_t, std::shared_ptr<D3DDescriptor>>;

class D3D12DescriptorHeap {
public:
    virtual std::uint64_t GetId() const = 0;
    // CPU handle address -> descriptor written there.
    virtual const DescriptorMap* GetDescriptors() const = 0;
    virtual std::uint64_t GetCPUStart() const = 0;

protected:
    ~D3D12DescriptorHeap() = default;
};

// Resource kinds that GetResourceType reports.
inline constexpr std::uint32_t kSwapChainResourceType = 3;

class D3D12Resource {
public:
    virtual std::uint64_t GetId() const = 0;
    virtual const D3D12_RESOURCE_DESC* GetDesc() const = 0;
    virtual std::uint32_t GetResourceType() const = 0;
    // The captured contents; an empty range when there are none.
    virtual void GetData(SharedByteRange* out) const = 0;
    // 0 when the capture holds no contents.
    virtual std::uint64_t GetDataSize() const = 0;

protected:
    ~D3D12Resource() = default;
};

// The four kinds of resource, told apart by their type in variants.
class D3D12CommittedResource : public D3D12Resource {
protected:
    ~D3D12CommittedResource() = default;
};
class D3D12PlacedResource : public D3D12Resource {
protected:
    ~D3D12PlacedResource() = default;
};
class D3D12ReservedResource : public D3D12Resource {
protected:
    ~D3D12ReservedResource() = default;
};
class D3D12SwapChainResource : public D3D12Resource {
protected:
    ~D3D12SwapChainResource() = default;
};

struct DepthBounds {
    float min = 0.0f;
    float max = 1.0f;
};

struct ShadingRateState {
    std::uint32_t rate = 0;
    std::uint32_t combiners[2] = {0, 0};
};
static_assert(sizeof(ShadingRateState) == 12);

// The state a command list had when an erg ran.
class D3D12GraphicsCommandList {
public:
    virtual std::uint64_t GetId() const = 0;
    virtual const D3D12GraphicsPipelineState* GetGraphicsPipelineState() const = 0;
    virtual const D3D12ComputePipelineState* GetComputePipelineState() const = 0;
    virtual const D3D12StateObject* GetStateObject() const = 0;
    virtual DepthBounds GetDepthBounds() const = 0;
    virtual std::uint32_t GetViewInstanceMask() const = 0;
    virtual const std::vector<D3D12_SAMPLE_POSITION>& GetSamplePositions() const = 0;
    // Null entries stand for unbound slots.
    virtual const std::vector<std::shared_ptr<D3DDescriptorRTV>>& GetRenderTargetViews() const = 0;
    // Null when no depth-stencil view is bound.
    virtual const std::shared_ptr<D3DDescriptorDSV>& GetDepthStencilView() const = 0;
    virtual const std::vector<D3D12_VIEWPORT>& GetViewports() const = 0;
    virtual const std::vector<D3D12_RECT>& GetScissorRects() const = 0;
    virtual std::array<float, 4> GetBlendFactor() const = 0;
    virtual std::uint32_t GetStencilRef() const = 0;
    virtual const D3D12RootSignature* GetGraphicsRootSignature() const = 0;
    virtual const D3D12RootSignature* GetComputeRootSignature() const = 0;
    // Word 0: id of the presented swap-chain resource, 0 when none.
    virtual const std::uint64_t* GetPresentedResource() const = 0;
    virtual const ShadingRateState* GetShadingRate() const = 0;

protected:
    ~D3D12GraphicsCommandList() = default;
};

}  // namespace ostrum
