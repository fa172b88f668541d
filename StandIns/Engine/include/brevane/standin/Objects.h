/*
 * Answers the engine's read interfaces from values held in memory, so that a reader of ranges,
 * command lists, pipelines, views and resources sees exactly what a builder filled in. A reader
 * starts at a range, looks objects up by id in the table the range shares, and goes from a command
 * list to the pipelines, root signatures and views it owns. Getters return fields with little or
 * no work, many as references or raw pointers into the object, so these last no longer than the
 * object and the container behind them. Root signatures and pipelines need Finish() after their
 * last change and before the first read.
 */
#pragma once

// The stand-in engine's objects: plain records behind the engine interfaces,
// with public fields that a capture builder sets. Pointers that descriptions
// hold (shader code, view-instance locations, descriptor ranges, input
// elements) point into the same object; Finish() sets them once the fields
// are final, and objects are only ever shared, never moved, afterwards.

#include "brevane/DXFrameFile.h"
#include "brevane/ErgExports.h"
#include "brevane/ObjectModel.h"

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brevane::standin {

class ShaderObject final : public ostrum::D3DShader {
public:
    std::uint64_t id = 0;
    ShaderStage stage = ShaderStage::Vertex;
    // After a pipeline's Finish(), its description points into this storage. Resizing or replacing
    // the vector later leaves that pointer dangling until Finish() runs again.
    std::vector<std::uint8_t> bytecode;
    std::list<ostrum::ShaderSourceGroup> sourceGroups;
    std::string title;
    std::string details;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::uint32_t value = 0;

    std::uint64_t GetId() const override { return id; }
    std::int32_t GetStage() const override { return static_cast<std::int32_t>(stage); }
    const std::list<ostrum::ShaderSourceGroup>& GetSourceGroups() const override { return sourceGroups; }
    std::string GetTitle() const override { return title; }
    std::string GetDetails() const override { return details; }
    // An empty vector may still return a non-null data(), so the empty case gives null explicitly
    // and readers always see null together with length 0.
    D3D12_SHADER_BYTECODE GetBytecode() const override {
        return {bytecode.empty() ? nullptr : bytecode.data(), bytecode.size()};
    }
    std::vector<std::pair<std::string, std::string>> GetPairs() const override { return pairs; }
    std::uint32_t GetValue() const override { return value; }
};

// An unused stage (null shader) and a shader with empty bytecode give the same result here; only
// the pipeline's shader getters tell them apart.
inline D3D12_SHADER_BYTECODE BytecodeOf(const std::shared_ptr<ShaderObject>& shader) {
    return shader ? shader->GetBytecode() : D3D12_SHADER_BYTECODE{nullptr, 0};
}

class RootSignatureObject final : public ostrum::D3D12RootSignature {
public:
    std::uint64_t id = 0;
    ostrum::RootSignatureDescription description;

    std::uint64_t GetId() const override { return id; }
    const ostrum::RootSignatureDescription& GetDesc() const override { return description; }

    // Table parameter i points at tableRanges[i].
    void Finish() {
        // Gives both lists the same length so that index i is valid in each. With three parameters
        // and one range list, lists 1 and 2 are added empty; lists beyond the last parameter are
        // dropped. This comes before any pointer is taken, since resizing may reallocate.
        description.tableRanges.resize(description.parameters.size());
        for (std::size_t i = 0; i < description.parameters.size(); ++i) {
            D3D12_ROOT_PARAMETER& parameter = description.parameters[i];
            // The table shares a union with the root constants and root descriptor, so writing it
            // for another parameter type would overwrite that parameter's registers.
            if (parameter.ParameterType != D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE) continue;
            const auto& ranges = description.tableRanges[i];
            parameter.DescriptorTable.NumDescriptorRanges = static_cast<std::uint32_t>(ranges.size());
            parameter.DescriptorTable.pDescriptorRanges = ranges.empty() ? nullptr : ranges.data();
        }
    }
};

class GraphicsPipelineObject final : public ostrum::D3D12GraphicsPipelineState {
public:
    std::uint64_t id = 0;
    std::int32_t creationKind = 0;
    // Finish() overwrites the five shader bytecodes and the input layout, so values set here by
    // hand for those are lost. The other members stay as the builder set them.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
    std::uint8_t depthBoundsEnable = 0;
    D3D12_VIEW_INSTANCING_DESC viewInstancing{};
    std::vector<D3D12_VIEW_INSTANCE_LOCATION> viewInstanceLocations;
    std::vector<D3D12_INPUT_ELEMENT_DESC> inputElements;
    // A deque because push_back leaves existing strings where they are, and inputElements holds
    // their c_str() pointers. A growing vector would move the strings, and short ones stored
    // inline would change address.
    std::deque<std::string> semanticNames;
    // Shared ownership keeps alive the bytecode that desc points to. A stage the pipeline lacks
    // stays null.
    std::shared_ptr<ShaderObject> vertex, pixel, domain, hull, geometry;

    // An input element whose semantic name the object keeps.
    void AddInputElement(std::string semantic, DXGI_FORMAT format, std::uint32_t offset, std::uint32_t slot = 0) {
        // The string is stored first so that the pointer taken below refers to the kept copy and
        // not to the parameter, which is gone on return.
        semanticNames.push_back(std::move(semantic));
        // The semantic index is fixed at 0 and the data is per vertex. Slot precedes offset in the
        // structure, the reverse of the parameter order. Growth may reallocate inputElements, so
        // Finish() must follow the last added element.
        inputElements.push_back({semanticNames.back().c_str(), 0, format, slot, offset,
                                 D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0});
    }

    // Derives every pointer and count afresh from the owned fields, so it can be called again
    // after a change, for example when a shader is replaced.
    void Finish() {
        desc.VS = BytecodeOf(vertex);
        desc.PS = BytecodeOf(pixel);
        desc.DS = BytecodeOf(domain);
        desc.HS = BytecodeOf(hull);
        desc.GS = BytecodeOf(geometry);
        desc.InputLayout = {inputElements.empty() ? nullptr : inputElements.data(),
                            static_cast<std::uint32_t>(inputElements.size())};
        // Without locations the count is 0 and the pointer null, while GetViewInstancingDesc()
        // still returns a non-null description.
        viewInstancing.ViewInstanceCount = static_cast<std::uint32_t>(viewInstanceLocations.size());
        viewInstancing.pViewInstanceLocations = viewInstanceLocations.empty() ? nullptr : viewInstanceLocations.data();
    }

    std::uint64_t GetId() const override { return id; }
    std::int32_t GetCreationKind() const override { return creationKind; }
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC* GetDesc() const override { return &desc; }
    std::uint8_t GetDepthBoundsEnable() const override { return depthBoundsEnable; }
    const D3D12_VIEW_INSTANCING_DESC* GetViewInstancingDesc() const override { return &viewInstancing; }
    const ostrum::D3DShader* GetVertexShader() const override { return vertex.get(); }
    const ostrum::D3DShader* GetPixelShader() const override { return pixel.get(); }
    const ostrum::D3DShader* GetDomainShader() const override { return domain.get(); }
    const ostrum::D3DShader* GetHullShader() const override { return hull.get(); }
    const ostrum::D3DShader* GetGeometryShader() const override { return geometry.get(); }
};

class ComputePipelineObject final : public ostrum::D3D12ComputePipelineState {
public:
    std::uint64_t id = 0;
    std::int32_t creationKind = 0;
    D3D12_COMPUTE_PIPELINE_STATE_DESC desc{};
    std::shared_ptr<ShaderObject> compute;

    // Sets the shader bytecode alone; the rest of desc is the builder's. Replacing compute later
    // needs another call, or desc keeps pointing at the former shader's bytes.
    void Finish() { desc.CS = BytecodeOf(compute); }

    std::uint64_t GetId() const override { return id; }
    std::int32_t GetCreationKind() const override { return creationKind; }
    const D3D12_COMPUTE_PIPELINE_STATE_DESC* GetDesc() const override { return &desc; }
    const ostrum::D3DShader* GetComputeShader() const override { return compute.get(); }
};

class StateObjectObject final : public ostrum::D3D12StateObject {
public:
    std::uint64_t id = 0;
    std::shared_ptr<ShaderObject> library;

    std::uint64_t GetId() const override { return id; }
    const ostrum::D3DShader* DxilLibrary() const override { return library.get(); }
};

// A render-target or depth-stencil view written into a descriptor heap.
template <class Base>
class ViewDescriptorObject final : public Base {
public:
    using ViewDesc = typename Base::ViewDescription;

    std::uint64_t cpuHandle = 0;
    std::uint64_t resourceId = 0;
    // Empty when the view was created without a description, which is different from a description
    // whose members are all zero.
    std::optional<ViewDesc> view;

    // Taken from the base, as ViewDesc is, so the reported kind and the type behind
    // GetViewDescData() cannot drift apart.
    ostrum::DescriptorKind GetDescriptorKind() const override { return Base::kKind; }
    std::uint64_t CPUHandleAddress() const override { return cpuHandle; }
    std::uint64_t GetResourceId() const override { return resourceId; }
    // The type is erased: the pointer refers to a ViewDesc inside this object, and the caller must
    // cast it to the type that belongs to the descriptor kind.
    const void* GetViewDescData() const override { return view ? &*view : nullptr; }
};

using RenderTargetViewObject = ViewDescriptorObject<ostrum::D3DDescriptorRTV>;
using DepthStencilViewObject = ViewDescriptorObject<ostrum::D3DDescriptorDSV>;

// A view of the resource written at the CPU handle; without a description
// when none is given.
template <class View>
std::shared_ptr<View> MakeView(std::uint64_t handle, std::uint64_t resourceId,
                               std::optional<typename View::ViewDesc> desc = std::nullopt) {
    auto view = std::make_shared<View>();
    view->cpuHandle = handle;
    view->resourceId = resourceId;
    view->view = desc;
    return view;
}

class DescriptorHeapObject final : public ostrum::D3D12DescriptorHeap {
public:
    std::uint64_t id = 0;
    // The handle of the heap's first slot. A byte offset into the heap is added to it to get a
    // slot's CPU handle: start 4096 and offset 64 give 4160.
    std::uint64_t cpuStart = 0;
    ostrum::DescriptorMap descriptors;

    std::uint64_t GetId() const override { return id; }
    const ostrum::DescriptorMap* GetDescriptors() const override { return &descriptors; }
    std::uint64_t GetCPUStart() const override { return cpuStart; }
};

template <class Base>
class ResourceObject final : public Base {
public:
    // The kind of resource readers ask its variant for.
    using Kind = Base;

    std::uint64_t id = 0;
    D3D12_RESOURCE_DESC desc{};
    std::uint32_t resourceType = 0;
    // Null when no contents were captured. Texture contents follow the layout of PlacedFootprints,
    // and nothing here checks the size. A 4 x 4 R8G8B8A8 texture with two mips takes 1288 bytes:
    // mip 0 has 3 * 256 + 16 = 784, mip 1 starts at 1024 and has 256 + 8 = 264.
    SharedByteRange::Owner bytes;

    std::uint64_t GetId() const override { return id; }
    const D3D12_RESOURCE_DESC* GetDesc() const override { return &desc; }
    std::uint32_t GetResourceType() const override { return resourceType; }
    // Assigns out in both cases, so a range left from an earlier call is replaced, and out must
    // not be null. The owner is passed along with the pointer and length.
    void GetData(SharedByteRange* out) const override {
        *out = bytes ? SharedByteRange(bytes->data(), bytes->size(), bytes) : SharedByteRange();
    }
    // Gives 0 both for missing contents and for contents of zero length.
    std::uint64_t GetDataSize() const override { return bytes ? bytes->size() : 0; }
};

using CommittedResourceObject = ResourceObject<ostrum::D3D12CommittedResource>;
using PlacedResourceObject = ResourceObject<ostrum::D3D12PlacedResource>;
using ReservedResourceObject = ResourceObject<ostrum::D3D12ReservedResource>;
using SwapChainResourceObject = ResourceObject<ostrum::D3D12SwapChainResource>;

class CommandListObject final : public ostrum::D3D12GraphicsCommandList {
public:
    std::uint64_t id = 0;
    // The pipelines, state object and root signatures may each be null, and their getters then
    // return null.
    std::shared_ptr<GraphicsPipelineObject> graphics;
    std::shared_ptr<ComputePipelineObject> compute;
    std::shared_ptr<StateObjectObject> stateObject;
    ostrum::DepthBounds depthBounds;
    std::uint32_t viewInstanceMask = 0;
    std::vector<D3D12_SAMPLE_POSITION> samplePositions;
    // Holds interface pointers because the getter returns a reference to this very vector; a
    // vector of RenderTargetViewObject pointers is an unrelated type and could not be returned so.
    std::vector<std::shared_ptr<ostrum::D3DDescriptorRTV>> renderTargets;
    // Declared with the interface type for the getter's sake: from a pointer to the derived type,
    // the returned reference would bind to a converted temporary and dangle.
    std::shared_ptr<ostrum::D3DDescriptorDSV> depthStencil;
    std::vector<D3D12_VIEWPORT> viewports;
    std::vector<D3D12_RECT> scissorRects;
    // Ones are the Direct3D 12 default for a command list that never sets a blend factor, as 0 is
    // for the stencil reference.
    std::array<float, 4> blendFactor{1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t stencilRef = 0;
    std::shared_ptr<RootSignatureObject> graphicsRoot;
    std::shared_ptr<RootSignatureObject> computeRoot;
    // An array of one so that the getter can hand out a pointer, which is never null. The id stays
    // 0 until a builder sets it.
    std::uint64_t presentedResource[1] = {0};
    ostrum::ShadingRateState shadingRate;

    std::uint64_t GetId() const override { return id; }
    const ostrum::D3D12GraphicsPipelineState* GetGraphicsPipelineState() const override { return graphics.get(); }
    const ostrum::D3D12ComputePipelineState* GetComputePipelineState() const override { return compute.get(); }
    const ostrum::D3D12StateObject* GetStateObject() const override { return stateObject.get(); }
    ostrum::DepthBounds GetDepthBounds() const override { return depthBounds; }
    std::uint32_t GetViewInstanceMask() const override { return viewInstanceMask; }
    const std::vector<D3D12_SAMPLE_POSITION>& GetSamplePositions() const override { return samplePositions; }
    const std::vector<std::shared_ptr<ostrum::D3DDescriptorRTV>>& GetRenderTargetViews() const override {
        return renderTargets;
    }
    const std::shared_ptr<ostrum::D3DDescriptorDSV>& GetDepthStencilView() const override { return depthStencil; }
    const std::vector<D3D12_VIEWPORT>& GetViewports() const override { return viewports; }
    const std::vector<D3D12_RECT>& GetScissorRects() const override { return scissorRects; }
    std::array<float, 4> GetBlendFactor() const override { return blendFactor; }
    std::uint32_t GetStencilRef() const override { return stencilRef; }
    const ostrum::D3D12RootSignature* GetGraphicsRootSignature() const override { return graphicsRoot.get(); }
    const ostrum::D3D12RootSignature* GetComputeRootSignature() const override { return computeRoot.get(); }
    const std::uint64_t* GetPresentedResource() const override { return presentedResource; }
    const ostrum::ShadingRateState* GetShadingRate() const override { return &shadingRate; }
};

class ApiCallObject final : public IDXApiCall {
public:
    std::uint32_t apiIndex = 0;
    std::uint32_t callId = 0;
    std::string name;
    std::vector<ApiCallArgument> arguments;

    std::uint32_t GetApiIndex() const override { return apiIndex; }
    std::uint32_t GetCallId() const override { return callId; }
    const char* GetName() const override { return name.c_str(); }
    // Counts top-level arguments; a structured argument counts once, whatever its number of
    // members.
    std::uint32_t GetArgumentCount() const override { return static_cast<std::uint32_t>(arguments.size()); }
    const std::vector<ApiCallArgument>& GetArguments() const override { return arguments; }
};

// Engine objects by id, as ranges hand them out, with their names.
struct ObjectTable {
    // The entry under a range's objectKey must hold a
    // std::shared_ptr<ostrum::D3D12GraphicsCommandList>, the interface type that
    // IDXApiRange::GetObject names, not a pointer to CommandListObject.
    std::map<std::uint64_t, Tolk::CVariantSimpleFlavor> objects;
    std::map<std::uint64_t, std::string> names;
};

class ApiRangeObject final : public IDXApiRange {
public:
    std::uint32_t type = kErgRangeType;
    std::uint64_t objectKey = 0;
    std::uint32_t begin = 0;
    // Inclusive, so a range of the single call 7 has begin and end both 7.
    std::uint64_t end = 0;
    // A DXErgKind number for ergs. The default 0 means Clear, so a draw or dispatch has to set it.
    std::uint32_t kind = 0;
    std::string apiName;
    DXCallArguments callArguments;
    // GetCallArguments answers null, as for a call the engine keeps no arguments of.
    bool withoutCallArguments = false;
    // Const and shared, so many ranges can use one table and none can change it. With no table,
    // every lookup gives the empty variant.
    std::shared_ptr<const ObjectTable> objects;

    // What the per-erg exports answer for this erg.
    std::vector<DXTexture> textures;
    std::vector<ConstantBufferBinding> constantBuffers;
    ErgGeometryData geometry;

    std::uint32_t GetType() const override { return type; }
    std::uint64_t GetObjectKey() const override { return objectKey; }
    std::uint32_t GetBeginApiIndex() const override { return begin; }
    std::uint64_t GetEndApiIndex() const override { return end; }
    const Tolk::CVariantSimpleFlavor& GetObject(std::uint64_t id) const override {
        if (!objects) return Tolk::CVariantSimpleFlavor::Empty();
        // Uses find so that an unknown id adds no entry. For a known id the result refers into the
        // table and lasts as long as that entry.
        const auto found = objects->objects.find(id);
        return found == objects->objects.end() ? Tolk::CVariantSimpleFlavor::Empty() : found->second;
    }
    std::uint32_t GetKind() const override { return kind; }
    const char* GetApiName() const override { return apiName.c_str(); }
    const DXCallArguments* GetCallArguments() const override {
        // Null differs from a default block, which is present but has a count of 0; readers have
        // to handle both.
        return withoutCallArguments ? nullptr : &callArguments;
    }
};

}  // namespace brevane::standin
