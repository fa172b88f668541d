/*
 * Finds the shader program behind a range of API calls and gathers its sources. GetProgramForRange
 * walks backwards from the range's end, one erg region at a time, and reads the pipeline or state
 * object bound to the region's command list. CollectProgramSources turns those shaders into stage
 * descriptions, putting override text from the frame file in place of captured text. The first
 * region that yields a stage gives the answer, so the latest erg with a program wins.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/FrameFileLock.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"
#include "brevane/ObjectModel.h"

namespace ostrum::qel {
namespace {

// A range beginning at this index is answered with an empty result before the frame file is
// locked.
constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

// Erg kinds whose command list is searched for a program.
bool IsExamined(std::uint32_t kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 5; }

// The kind decides which bound object is read: the compute pipeline for kind 2, the state object
// for kind 3, and the graphics pipeline for kinds 1 and 5, or for kind 3 when there is no state
// object.
constexpr std::uint32_t kDispatch = 2;
constexpr std::uint32_t kStateObjectWork = 3;

}  // namespace

// Adds one stage description per source group, in the order of the shader array, skipping null
// shaders. A shader with three groups therefore gives three entries with the same stage and id.
template <std::size_t N>
ProgramDescription StateManager::CollectProgramSources(FrameFile& frameFile, std::uint64_t ergEnd,
                                                       std::uint64_t programKey, std::uint64_t pipelineHash,
                                                       const std::array<const D3DShader*, N>& shaders,
                                                       const std::array<std::uint64_t, kShaderStageCount>& shaderHashes) {
    ProgramDescription result;
    result.programKey = programKey;
    result.pipelineHash = pipelineHash;
    for (const D3DShader* shader : shaders) {
        if (!shader) continue;
        const std::list<ShaderSourceGroup>& groups = shader->GetSourceGroups();
        result.stages.reserve(result.stages.size() + groups.size());
        for (const ShaderSourceGroup& group : groups) {
            // Added before the sources are read, so a group without sources still counts as a
            // stage for the caller's emptiness test.
            ShaderDescription& description = result.stages.emplace_back();
            for (const ShaderSourceRecord& source : group.sources) {
                const std::int32_t stage = shader->GetStage();
                // A stage outside the per-stage arrays has neither hash nor overrides.
                const bool knownStage = stage >= 0 && static_cast<std::size_t>(stage) < kShaderStageCount;
                const std::string title = group.sourceKind == 4 ? shader->GetTitle() : std::string();
                // The source's position within its group, taken before the push below. Together
                // with erg end, stage and source kind it selects the override.
                const std::uint64_t sourceIndex = static_cast<std::uint32_t>(description.sources.size());
                std::string overrideText =
                    knownStage ? frameFile.GetProgramOverride(ergEnd, stage, group.sourceKind, sourceIndex) : "";
                // Empty text means that there is no override. This must be read before the text is
                // moved away below.
                const bool overridden = !overrideText.empty();
                description.sources.push_back(
                    {overridden ? std::move(overrideText) : source.text, source.label, overridden});
                description.stage = stage;
                description.sourceKind = group.sourceKind;
                description.shaderId = shader->GetId();
                description.title = title;
                description.details = shader->GetDetails();
                description.value = shader->GetValue();
                description.bytecodeHash = knownStage ? shaderHashes[static_cast<std::size_t>(stage)] : 0;
                for (auto& pair : shader->GetPairs()) description.pairs.push_back(std::move(pair));
            }
        }
    }
    return result;
}

// The template is defined in this source file, so the sizes in use are instantiated here: 1 for a
// DXIL library or compute shader, 5 for the graphics stages.
template ProgramDescription StateManager::CollectProgramSources<1>(
    FrameFile&, std::uint64_t, std::uint64_t, std::uint64_t, const std::array<const D3DShader*, 1>&,
    const std::array<std::uint64_t, kShaderStageCount>&);
template ProgramDescription StateManager::CollectProgramSources<5>(
    FrameFile&, std::uint64_t, std::uint64_t, std::uint64_t, const std::array<const D3DShader*, 5>&,
    const std::array<std::uint64_t, kShaderStageCount>&);

// For a range 10 to 40 the search starts at 40. If the region ending there has no program it goes
// on at 39, and if that lands in a region ending at 25, the next try is 24. It gives up once the
// cursor falls below 10.
ProgramInfo StateManager::GetProgramForRange(ApiRange range) {
    TOLK_TRACE_FUNCTION();
    if (range.begin_api_index == kNoIndex) return {};
    // Held for the whole search: the regions and overrides belong to it.
    const FrameFileLock frameFile(m_frameFile);
    if (!frameFile) return {};
    std::uint64_t cursor = range.end_api_index;
    while (range.begin_api_index <= cursor) {
        std::vector<std::shared_ptr<IDXApiRange>> ergRegions;
        frameFile->ErgRangesToErgRegions({{range.type, range.begin_api_index, static_cast<std::uint32_t>(cursor)}},
                                         &ergRegions);
        // One index must map to exactly one region; anything else ends the search without a
        // result.
        if (!TOLK_VERIFY(ergRegions.size() == 1, "") || !ergRegions.front()) return {};
        const IDXApiRange& region = *ergRegions.front();
        const std::uint32_t kind = region.GetKind();
        const std::uint64_t ergEnd = region.GetEndApiIndex();
        // Index 0 is searched for an erg that ends there; a range that reaches
        // no further holds no call of a later erg.
        if (cursor == 0 && ergEnd != 0) return {};
        if (IsExamined(kind)) {
            const Tolk::CVariant& self_object = region.GetObject(region.GetObjectKey());
            // The stored object is a variant, so its type is checked before the typed read.
            if (!TOLK_VERIFY(self_object.CompareType<std::shared_ptr<D3D12GraphicsCommandList>>(), "")) return {};
            const D3D12GraphicsCommandList* command_list =
                self_object.Get<std::shared_ptr<D3D12GraphicsCommandList>>().get();
            if (!TOLK_VERIFY(command_list, "")) return {};
            const CallProgramRecord& record = GetCallProgramRecord(ergEnd);
            ProgramDescription found;
            // A null object falls through to the next branch, and when none fits, found keeps no
            // stages and the search moves to an earlier erg.
            if (const D3D12StateObject* stateObject = command_list->GetStateObject();
                stateObject && kind == kStateObjectWork) {
                found = CollectProgramSources<1>(*frameFile, ergEnd, stateObject->GetId(), record.graphicsHash,
                                                 {stateObject->DxilLibrary()}, record.shaderHashes);
            } else if (const D3D12GraphicsPipelineState* graphics = command_list->GetGraphicsPipelineState();
                       graphics && kind != kDispatch) {
                found = CollectProgramSources<5>(*frameFile, ergEnd, graphics->GetId(), record.graphicsHash,
                                                 {graphics->GetVertexShader(), graphics->GetPixelShader(),
                                                  graphics->GetDomainShader(), graphics->GetHullShader(),
                                                  graphics->GetGeometryShader()},
                                                 record.shaderHashes);
            } else if (const D3D12ComputePipelineState* compute = command_list->GetComputePipelineState();
                       compute && kind == kDispatch) {
                found = CollectProgramSources<1>(*frameFile, ergEnd, compute->GetId(), record.graphicsHash,
                                                 {compute->GetComputeShader()}, record.shaderHashes);
            }
            if (!found.stages.empty()) {
                ProgramInfo info;
                // Moves the description into the base part of the result; valid is set on this
                // path alone, which is how callers tell a find from an empty answer.
                static_cast<ProgramDescription&>(info) = std::move(found);
                info.valid = true;
                return info;
            }
        }
        // Every cursor value from here down to the region's end finds the same
        // region and answers alike, so the search goes on just below it; a
        // region ending above the cursor (the first erg) or at 0 is all there is.
        if (ergEnd > cursor || ergEnd == 0) return {};
        // Cannot wrap below zero, because an end of 0 has returned just above.
        cursor = ergEnd - 1;
    }
    return {};
}

}  // namespace ostrum::qel
