// FrameFile::GetState: the pipeline state bound at one erg.

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/framefile/HashingLibrary.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"

#include <cstdint>

namespace ostrum::qel {
namespace {

using ostrum::D3D12GraphicsCommandList;

std::uint64_t AddressOf(const void* data) { return reinterpret_cast<std::uintptr_t>(data); }

// A hash that failed is stored as "no hash".
std::uint64_t StoredHash(std::uint64_t hash) { return hash == HashingLibrary::kFailure ? kNoHash : hash; }

// 0 without a root signature or while hashing is off.
std::uint64_t RootSignatureHash(HashingLibrary& hashing, const D3D12RootSignature* root) {
    if (!root || !hashing.IsEnabled()) return 0;
    const RootSignatureDescription& source = root->GetDesc();
    // The description is rebuilt on the stack and points into the vectors of source, so its
    // address is valid only while the hash call below runs.
    D3D12_ROOT_SIGNATURE_DESC desc{};
    desc.NumParameters = static_cast<std::uint32_t>(source.parameters.size());
    desc.pParameters = source.parameters.empty() ? nullptr : source.parameters.data();
    desc.NumStaticSamplers = static_cast<std::uint32_t>(source.staticSamplers.size());
    desc.pStaticSamplers = source.staticSamplers.empty() ? nullptr : source.staticSamplers.data();
    desc.Flags = static_cast<D3D12_ROOT_SIGNATURE_FLAGS>(source.flags);
    return hashing.LoadGetHash(AddressOf(&desc), 0, HashingLibrary::kRootSignature, 0, 0);
}

// The pipeline-state hash over the record's copy of the description; the
// first failure of either hash switches hashing off for the process.
template <class Desc>
std::uint64_t PipelineHash(HashingLibrary& hashing, const D3D12RootSignature* root, const Desc& desc,
                           std::uint32_t kind) {
    // The root signature's hash goes in as the second argument of the pipeline hash, so the order
    // is fixed. If it fails, SwitchOff makes the IsEnabled test below false, the export is not
    // called for the pipeline, hash becomes kFailure and the caller gets kNoHash.
    const std::uint64_t rootHash = RootSignatureHash(hashing, root);
    if (rootHash == HashingLibrary::kFailure) hashing.SwitchOff();
    const std::uint64_t hash =
        hashing.IsEnabled() ? hashing.LoadGetHash(AddressOf(&desc), rootHash, kind, 0, 0) : HashingLibrary::kFailure;
    if (hash == HashingLibrary::kFailure) hashing.SwitchOff();
    // Widens the failure mark: 0xFFFFFFFF, 32 bits of ones, becomes 64 bits of ones, the value the
    // record uses for "no hash".
    return StoredHash(hash);
}

// Here the second argument carries the length of the code, where the pipeline kinds carry the root
// signature's hash. There is no test of the switch inside, so callers check IsEnabled first.
std::uint64_t CodeHash(HashingLibrary& hashing, const D3D12_SHADER_BYTECODE& code) {
    return hashing.LoadGetHash(AddressOf(code.pShaderBytecode), code.BytecodeLength, HashingLibrary::kShaderCode, 0,
                               0);
}

std::uint64_t ShaderId(const D3DShader* shader) { return shader ? shader->GetId() : 0; }

// Gathers from two sources: the depth-bounds switch and the view instancing description belong to
// the pipeline state, while the bounds themselves and the view instance mask are set on the
// command list and can change between ergs that share a pipeline.
void CaptureExtendedState(const D3D12GraphicsPipelineState& graphics, const D3D12GraphicsCommandList& commandList,
                          ErgStateRecord& record) {
    record.depthBoundsEnable = graphics.GetDepthBoundsEnable();
    const DepthBounds bounds = commandList.GetDepthBounds();
    record.depthBoundsMin = bounds.min;
    record.depthBoundsMax = bounds.max;
    record.viewInstanceMask = commandList.GetViewInstanceMask();
    const D3D12_VIEW_INSTANCING_DESC* instancing = graphics.GetViewInstancingDesc();
    // Without a description the instancing flags and locations keep what the record already held.
    if (!instancing) return;
    record.viewInstancingFlags = static_cast<std::uint32_t>(instancing->Flags);
    // The pointer is tested along with the count, so a description that has a count but no
    // location array adds nothing.
    for (std::uint32_t i = 0; instancing->pViewInstanceLocations && i < instancing->ViewInstanceCount; ++i) {
        record.viewInstanceLocations.push_back(instancing->pViewInstanceLocations[i]);
    }
}

void CaptureDynamicState(const D3D12GraphicsCommandList& commandList, ErgStateRecord& record) {
    record.viewports = commandList.GetViewports();
    record.scissorRects = commandList.GetScissorRects();
    record.samplePositions = commandList.GetSamplePositions();
    const std::array<float, 4> factors = commandList.GetBlendFactor();
    std::copy(factors.begin(), factors.end(), record.blendFactor);
    record.stencilRef = commandList.GetStencilRef();
    // A command list without shading-rate state leaves the rate and combiners as they were, 0 in a
    // fresh record.
    if (const ShadingRateState* shading = commandList.GetShadingRate()) {
        record.shadingRate = shading->rate;
        record.shadingRateCombiners[0] = shading->combiners[0];
        record.shadingRateCombiners[1] = shading->combiners[1];
    }
}

void CaptureGraphics(const D3D12GraphicsPipelineState& graphics, const D3D12GraphicsCommandList& commandList,
                     ErgStateRecord& record) {
    HashingLibrary& hashing = HashingLibrary::Process();
    record.programKey = graphics.GetId();
    // Has to happen before the hash and the stage table below, because both read the record's copy
    // and not the engine's description. If the pipeline has no description, the copy keeps its
    // earlier content and is hashed like that.
    if (const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc = graphics.GetDesc()) record.graphicsDesc = *desc;
    record.extendedStateValid = graphics.GetCreationKind() == 12;
    if (record.extendedStateValid) CaptureExtendedState(graphics, commandList, record);
    record.graphicsHash =
        PipelineHash(hashing, commandList.GetGraphicsRootSignature(), record.graphicsDesc, HashingLibrary::kGraphicsPipeline);
    CaptureDynamicState(commandList, record);

    // Pairs each graphics stage with its shader object and its bytecode. The code member is a
    // reference into record.graphicsDesc, so no bytecode descriptor is copied.
    const struct {
        ShaderStage stage;
        const D3DShader* shader;
        const D3D12_SHADER_BYTECODE& code;
    } stages[] = {
        {ShaderStage::Vertex, graphics.GetVertexShader(), record.graphicsDesc.VS},
        {ShaderStage::Pixel, graphics.GetPixelShader(), record.graphicsDesc.PS},
        {ShaderStage::Hull, graphics.GetHullShader(), record.graphicsDesc.HS},
        {ShaderStage::Domain, graphics.GetDomainShader(), record.graphicsDesc.DS},
        {ShaderStage::Geometry, graphics.GetGeometryShader(), record.graphicsDesc.GS},
    };
    // Clears all slots, including the compute and library ones that the table does not cover.
    record.shaderIds.fill(0);
    // Ids need no hashing library, so they are stored before the test that may end the function.
    for (const auto& stage : stages) record.shaderIds[StageIndex(stage.stage)] = ShaderId(stage.shader);
    // PipelineHash may have switched hashing off just above. The shader hashes then stay at the 0
    // that GetState wrote.
    if (!hashing.IsEnabled()) return;
    for (const auto& stage : stages) {
        // A stage without bytecode gets 0 and the export is not called for it.
        record.shaderHashes[StageIndex(stage.stage)] = stage.code.BytecodeLength ? CodeHash(hashing, stage.code) : 0;
    }
}

void CaptureCompute(const D3D12ComputePipelineState& compute, const D3D12GraphicsCommandList& commandList,
                    ErgStateRecord& record) {
    HashingLibrary& hashing = HashingLibrary::Process();
    record.programKey = compute.GetId();
    if (const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc = compute.GetDesc()) record.computeDesc = *desc;
    // For compute only the flag is recorded; the depth-bounds and view-instancing fields are not
    // touched.
    record.extendedStateValid = compute.GetCreationKind() == 12;
    // Direct3D 12 binds compute and graphics root signatures separately, so this one must come
    // from the compute slot. The description has to be in the record already, as it is the copy
    // that gets hashed.
    record.computeHash =
        PipelineHash(hashing, commandList.GetComputeRootSignature(), record.computeDesc, HashingLibrary::kComputePipeline);
    record.shaderIds.fill(0);
    record.shaderIds[StageIndex(ShaderStage::Compute)] = ShaderId(compute.GetComputeShader());
    if (!hashing.IsEnabled()) return;
    const D3D12_SHADER_BYTECODE& code = record.computeDesc.CS;
    // Unlike a graphics stage, an absent compute shader has no hash rather than 0.
    record.shaderHashes[StageIndex(ShaderStage::Compute)] = code.BytecodeLength ? CodeHash(hashing, code) : kNoHash;
}

// Records identity only: the object's id and the id of its library shader. No hash is computed, so
// the pipeline hashes keep their earlier values, kNoHash in a fresh record.
void CaptureStateObject(const D3D12StateObject& stateObject, ErgStateRecord& record) {
    record.programKey = stateObject.GetId();
    record.shaderIds.fill(0);
    record.shaderIds[StageIndex(ShaderStage::Library)] = ShaderId(stateObject.DxilLibrary());
}

struct DepthStencilParts {
    bool depth;
    bool stencil;
};

// The depth and stencil parts of the DXGI formats a depth-stencil view can have.
DepthStencilParts PartsOfFormat(std::uint32_t format) {
    // Each group answers {depth, stencil}. The formats given by number are spread over the groups:
    // 118 has both parts, 119 depth only and 120 stencil only. A format not listed has neither.
    switch (format) {
    case DXGI_FORMAT_R32G8X24_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
    case DXGI_FORMAT_R24G8_TYPELESS:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case 118:
        return {true, true};
    case DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT:
    case DXGI_FORMAT_R24_UNORM_X8_TYPELESS:
    case DXGI_FORMAT_D16_UNORM:
    case 119:
        return {true, false};
    case DXGI_FORMAT_X32_TYPELESS_G8X24_UINT:
    case DXGI_FORMAT_X24_TYPELESS_G8_UINT:
    case 120:
        return {false, true};
    default:
        return {false, false};
    }
}

// Read in the depth-stencil view's own layout; the flags are only ever set.
void CaptureDepthStencilFlags(const D3D12GraphicsCommandList& commandList, ErgStateRecord& record) {
    const std::shared_ptr<D3DDescriptorDSV>& view = commandList.GetDepthStencilView();
    // With no view bound, or a view without a description, both flags keep the values they came in
    // with.
    if (!view) return;
    const D3D12_DEPTH_STENCIL_VIEW_DESC* desc = view->GetViewDesc();
    if (!desc) return;
    const DepthStencilParts parts = PartsOfFormat(desc->Format);
    record.dsvHasDepth = record.dsvHasDepth || parts.depth;
    record.dsvHasStencil = record.dsvHasStencil || parts.stencil;
}

}  // namespace

bool FrameFile::GetState(std::shared_ptr<IDXApiRange> erg, ErgStateRecord* record) const {
    TOLK_TRACE_FUNCTION();
    // This and the checks below come before the first write to the record, which is why a false
    // result leaves it untouched.
    if (!TOLK_VERIFY(erg && record, "")) return false;
    // A self object that is no command list is reported like a missing one.
    const Tolk::CVariant& self_object = erg->GetObject(erg->GetObjectKey());
    // The type is tested before Get extracts the pointer. A null pointer of the right type passes
    // this test and is caught by the check after the extraction.
    if (!TOLK_VERIFY(self_object.CompareType<std::shared_ptr<D3D12GraphicsCommandList>>(), "")) return false;
    const auto command_list = self_object.Get<std::shared_ptr<D3D12GraphicsCommandList>>();
    if (!TOLK_VERIFY(command_list, "")) return false;

    const std::uint32_t kind = erg->GetKind();
    const auto is = [kind](DXErgKind expected) { return kind == static_cast<std::uint32_t>(expected); };
    // Cleared here for every kind, because the branches below write only their own stages and
    // write none when hashing is off. Fields that the chosen branch does not write are not reset,
    // so a reused record would carry over values from an earlier erg; a fresh one starts from the
    // defaults.
    record->shaderHashes.fill(0);
    record->ergKind = kind;
    // A branch needs both the matching erg kind and a bound object, since one command list may
    // hold several pipeline objects. A dispatch with graphics and compute state both present fails
    // the draw test and reaches the compute branch. A draw without a graphics pipeline matches no
    // branch and stores only its kind and the depth-stencil flags.
    if (const D3D12GraphicsPipelineState* graphics = command_list->GetGraphicsPipelineState();
        is(DXErgKind::Draw) && graphics) {
        CaptureGraphics(*graphics, *command_list, *record);
    } else if (const D3D12ComputePipelineState* compute = command_list->GetComputePipelineState();
               is(DXErgKind::Dispatch) && compute) {
        CaptureCompute(*compute, *command_list, *record);
    } else if (const D3D12StateObject* stateObject = command_list->GetStateObject();
               is(DXErgKind::StateObjectWork) && stateObject) {
        CaptureStateObject(*stateObject, *record);
    }
    // Runs for every kind, even when no branch above applied, because the view does not depend on
    // a pipeline.
    CaptureDepthStencilFlags(*command_list, *record);
    return true;
}

}  // namespace ostrum::qel
