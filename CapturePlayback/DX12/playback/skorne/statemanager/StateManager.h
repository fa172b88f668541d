#pragma once

#include "CapturePlayback/DX12/playback/skorne/framefile/ErgStateRecord.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/RenderTargetDescriptions.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/RenderTargetSets.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateBlock.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateDescriptions.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManagerBase.h"
#include "Utils/PAL/DynamicLibrary.h"
#include "Utils/VariantTree/Merger.h"
#include "Utils/VariantTree/StateTree.h"
#include "Utils/VariantTree/VariantTree.h"
#include "brevane/ErgExports.h"
#include "brevane/PlaybackRecords.h"
#include "brevane/StateGroup.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ostrum {
class D3DShader;
class D3D12GraphicsCommandList;
class D3D12Resource;
}

namespace ostrum::qel {

class FrameFile;
class ErgRecords;
class StateBindings;
struct BoundStates;
class ArgumentTreeTable;

// The program identity of the erg that ends at an API index.
struct CallProgramRecord {
    std::array<std::uint64_t, kShaderStageCount> shaderIds{};
    std::array<std::uint64_t, kShaderStageCount> shaderHashes{};
    std::uint64_t graphicsHash = 0;
    // 0: no program at this index.
    std::uint64_t programKey = 0;
};

// The three words of the device information that end its numeric block; the
// state binding reads only the feature word.
struct DeviceWords {
    std::uint32_t infoWordB = 0;
    std::uint32_t infoWordC = 0;
    std::uint32_t featureFlags = 0;
};

// Orders ranges by their first API index alone.
struct RangeBeginOrder {
    bool operator()(const ApiRange& a, const ApiRange& b) const noexcept {
        return a.begin_api_index < b.begin_api_index;
    }
};

// The state of one captured frame: its API ranges, the state trees of its
// ergs over the built-in documents, the current state over a selection of
// ranges, and the programs, textures, render targets, constant buffers and
// geometry of ranges. Created over this module's frame file,
// initialised once by the device and then used from one thread at a time.
class StateManager final : public np::StateManagerBase {
public:
    // The engine library loaded a second time, for the per-erg exports.
    static constexpr const char* kEngineLibrary = "brevane.so";
    static constexpr std::uint32_t kEngineLoadFlags = OS_UTILS::CDynamicLibrary::kExecutableSearchDirectory;

    explicit StateManager(const std::weak_ptr<IFrameFile>& frameFile);
    StateManager(const StateManager&) = delete;
    StateManager& operator=(const StateManager&) = delete;

    // Throws std::out_of_range "invalid unordered_map<K, T> key" for a type
    // the range table does not hold (every type before initialisation).
    const std::vector<ApiRange>& GetApiRanges(std::uint32_t type) override;
    const std::vector<RangeAnnotation>& GetEmptyRecordList() override;
    // The frame file, or null when it has expired.
    IFrameFile* GetFrameFile() override;
    using StateManagerBase::GetFrameFile;
    np::IStateBlock* GetErgState(const ApiRange& erg) override;
    bool ResetStateTrees() override;
    bool ResetResources(const std::vector<ApiRange>& ranges) override;
    bool ResetAllResources() override;
    void SetCurrentStateTreeFromRanges(const std::vector<ApiRange>& ranges) override;
    void CollectStateTrees(
        const std::vector<ApiRange>& ranges, std::vector<std::shared_ptr<Tolk::IStateTree>>* states,
        std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Tolk::IStateTree>>>* resources) override;
    std::shared_ptr<Tolk::StateTree> GetCurrentStateTree() override;
    std::shared_ptr<Tolk::StateTree> GetArgumentsTree(std::uint64_t apiIndex) override;
    Tolk::IVariantTreeNavigator* GetDefaultStateTree() override;
    const std::unordered_map<std::uint64_t, std::shared_ptr<Tolk::StateTree>>& GetCurrentResourceTrees() override;
    void SetProgramOverride(ShaderKey key, const std::vector<ApiRange>& ranges, const std::string& text,
                            std::uint64_t sourceIndex) override;
    void NoOperation19() override;
    void NoOperation20() override;
    // The engine's state instance over the state groups; empty without a frame file.
    std::shared_ptr<np::IStateInstance> BuildStateInstance() override;
    void NoOperation22() override;
    // The shader-resource and unordered-access views bound at the erg of the
    // range's end, in the engine's order; with withData their images share
    // the captured data. Empty without the engine's export, the frame file
    // or an erg (alerted when the frame file answers other than one region).
    void GetTexturesForRange(std::vector<TextureResource>* textures, const ApiRange& range, bool withData) override;
    ProgramInfo GetProgramForRange(ApiRange range) override;
    // The geometry of the draw at the erg of the range's end. Not valid
    // without the frame file, or (alerted) when it answers other than one
    // region; default but valid without an erg or the engine's export
    // (alerted), and with default buffer entries when the erg is no draw.
    GeometryInfo GetGeometryForRange(ApiRange range, bool withData) override;
    // The render-target set the range meets (see RenderTargetSetList::Find);
    // a new set, not found, otherwise.
    void GetRenderTargetsForRange(RenderTargetSetResult* renderTargets, const ApiRange& range) override;
    // The constant buffers bound at the draw or dispatch that ends the range,
    // light (one record per binding) or with contents (one per buffer), under
    // the range recorded for the range's end (alerted and empty when there is
    // none). Empty without the engine's export or frame file, and for a range
    // that ends at no draw or dispatch call.
    std::vector<BufferResource> GetBuffersForRange(ApiRange range, bool withContents) override;
    std::vector<RangeObjectEntry> GetRangeObjects(std::uint64_t segmentIndex) override;
    void* ReturnsNull() override;
    // Unloads the engine library before the members go.
    ~StateManager() override;

    // Builds everything the queries answer from; called once, by the device,
    // with its device information or null.
    void Initialize(const DeviceInformation* deviceInfo);
    // Whether Initialize has built the state: a second build is not supported.
    bool IsInitialized() const { return m_initialized; }
    // Rebuilds the range table from the engine's lists; called by Initialize.
    void FillApiRanges();
    // Drops the edits of the resource layers at the ends of the erg ranges and
    // re-merges the current resource trees of their programs; false, at the
    // first range that is not an erg range.
    bool ResetResourceTrees(const std::vector<ApiRange>& ranges);

    // The program description over the shaders of one erg, with the frame
    // file's overrides of that erg in place of the engine's texts; null
    // shaders are skipped.
    template <std::size_t N>
    static ProgramDescription CollectProgramSources(FrameFile& frameFile, std::uint64_t ergEnd,
                                                    std::uint64_t programKey, std::uint64_t pipelineHash,
                                                    const std::array<const D3DShader*, N>& shaders,
                                                    const std::array<std::uint64_t, kShaderStageCount>& shaderHashes);

    // The geometry of the draw at the erg into the record: default entries for
    // its vertex buffers when the erg is no draw; unchanged (alerted) without
    // an erg or the engine's export.
    void GetGeometryResourceAtErg(std::shared_ptr<IDXApiRange> erg, GeometryResource& resource, bool withData);
    // The render-target and depth-stencil handles the command list binds.
    static RenderTargetHandleSet CollectRenderTargetDescriptors(const D3D12GraphicsCommandList& commandList);
    // The committed, reserved, placed or swap-chain resource the erg reaches
    // under the id; null for another object or none.
    static std::shared_ptr<D3D12Resource> GetResourceOfVariant(std::shared_ptr<IDXApiRange> erg,
                                                               std::uint64_t resourceId);
    const std::vector<RenderTargetSet>& GetRenderTargetSets() const { return m_renderTargetSets.Sets(); }

    // The program identity at an API index; all zero where no erg state was captured.
    const CallProgramRecord& GetCallProgramRecord(std::uint64_t apiIndex) const;
    const std::vector<StateGroup>& GetStateGroups() const { return m_stateGroups; }
    const std::map<std::uint32_t, ApiRange>& GetCollapsedRangeEndToRange() const {
        return m_collapsedRangeEndToRange;
    }
    const DescriptionTables& GetDescriptionTables() const { return m_descriptions; }
    const Tolk::CVariantTree& GetDefaultResourceTree() const { return m_defaultResourceTree; }

private:
    // Calls of equal name and arguments share one argument tree; each call
    // keeps a layer of its own over it. The table lives while Initialize runs.
    void BuildCallArguments(std::shared_ptr<IDXApiCall> call, std::uint64_t index, ArgumentTreeTable& shared);
    // Captures the state of every erg of kind 1 to 4 that ends at one of the
    // calls, and records its program at its end index.
    ErgRecords CaptureErgStates(FrameFile& frameFile, const std::vector<std::shared_ptr<IDXApiRange>>& ergs,
                                std::uint64_t callCount);
    // Per erg with captured state: its state layer over the tree shared by
    // equal records, and its resource layer over its own program layer.
    void BuildStateLayers(const std::vector<std::shared_ptr<IDXApiRange>>& ergs, const ErgRecords& records,
                          const DeviceWords& deviceWords);
    // The expansion passes and tables of the documents read, each pass run
    // by Initialize's guard.
    template <class Guard>
    void ExpandStateDocuments(const Guard& guarded);
    template <class Guard>
    void ExpandResourceDocument(const Guard& guarded);
    void InitStateDescriptions();
    void InitProgramDescriptions();
    // The bound state tree of a record no earlier record shares its state
    // with: a snapshot that shares storage with the last one, bound by
    // rebinding only the rows whose fields changed when the last record binds
    // the same rows. The record must outlive the bound states.
    std::shared_ptr<Tolk::StateTree> BindDistinctState(const ErgStateRecord& record, const DeviceWords& deviceWords,
                                                       BoundStates& bound) const;
    void BindStateRecord(Tolk::IVariantTreeNavigator& navigator, const ErgStateRecord& record,
                         const DeviceWords& deviceWords) const;
    void BindResourceRecord(Tolk::IVariantTreeNavigator& navigator, const ErgStateRecord& record) const;
    // The "_is-editable" attribute of the first node, depth first, of the
    // element name and id; null when there is none. Searched once, in the
    // default state tree: every layer over it addresses the same attribute.
    static Tolk::IVariantTreeNavigator::IAttr* FindEditableAttribute(const Tolk::IVariantTreeNavigator& tree,
                                                                     const TName& elementName, const std::string& id);
    void SetEditability(Tolk::IVariantTreeNavigator& navigator, const StateBindings& bindings) const;
    static void SetNodeEditable(Tolk::IVariantTreeNavigator& navigator, Tolk::IVariantTreeNavigator::IAttr* editable,
                                bool value);
    void BuildCollapsedRangeEndToRange(FrameFile& frameFile);

    // Appends the state layers of the API indices of the ranges and, by
    // program key, their resource layers.
    template <class Tree>
    void CollectLayers(const std::vector<ApiRange>& ranges, std::vector<std::shared_ptr<Tree>>* states,
                       std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Tree>>>* resources) const;

    // The bottom navigators of the state and resource layers, shared with
    // those layers, so that a tree the host keeps stays readable after the
    // state manager is gone.
    struct DefaultTrees {
        Tolk::CVariantTree state;
        Tolk::CVariantTree resources;
    };
    // A bottom layer over one of the default trees, keeping them alive.
    std::shared_ptr<Tolk::StateTree> LayerOverDefaults(Tolk::CVariantTree& tree) const;
    // Such a layer with bind(its modified view) done; nothing when bind throws.
    template <class Bind>
    std::shared_ptr<Tolk::StateTree> BoundTree(Tolk::CVariantTree& defaults, Bind&& bind) const;

    std::weak_ptr<IFrameFile> m_frameFile;
    bool m_initialized = false;
    std::shared_ptr<DefaultTrees> m_defaultTrees = std::make_shared<DefaultTrees>();
    Tolk::CVariantTree& m_defaultStateTree = m_defaultTrees->state;
    Tolk::CVariantTree& m_defaultResourceTree = m_defaultTrees->resources;
    Tolk::Merger m_merger;
    DescriptionTables m_descriptions;
    // The editability of the groups "Depth", "Stencil" and "Depth-Stencil
    // Operations" and of the state "Conservative Raster".
    std::array<Tolk::IVariantTreeNavigator::IAttr*, 4> m_editableAttributes{};
    // Whether every state row and editable attribute binds an attribute of
    // its own, so that a row can be bound again alone.
    bool m_rowsBindAlone = false;
    // Whether the program rows bind without alerts.
    bool m_programRowsResolved = false;
    std::vector<StateGroup> m_stateGroups;
    std::shared_ptr<Tolk::StateTree> m_currentStateTree;
    std::unordered_map<std::uint64_t, std::shared_ptr<Tolk::StateTree>> m_currentResourceTrees;
    std::unordered_map<std::uint64_t, std::shared_ptr<Tolk::Merger>> m_resourceMergers;
    GetGeometryAtErgFunction m_pfnGetGeometryAtErg = nullptr;
    GetTexturesAtErgFunction m_pfnGetTexturesAtErg = nullptr;
    GetConstantBuffersAtErgFunction m_pfnGetConstantBuffersAtErg = nullptr;
    std::map<std::uint32_t, ApiRange> m_collapsedRangeEndToRange;
    std::map<ApiRange, std::unique_ptr<StateBlock>, RangeBeginOrder> m_ergStateBlocks;
    std::unordered_map<std::uint32_t, std::vector<ApiRange>> m_apiRanges;
    RenderTargetSetList m_renderTargetSets;
    std::vector<RangeObjectSegment> m_rangeObjectSegments;
    // Only the API indices at which an erg's state was captured: most calls
    // end no erg, so the records are kept by index rather than one per call.
    std::unordered_map<std::uint64_t, CallProgramRecord> m_callProgramRecords;
    OS_UTILS::CDynamicLibrary m_engineLibrary;
};

}  // namespace ostrum::qel
