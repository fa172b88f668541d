#pragma once

#include <ApiRange.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct IFrameFile;
struct ApiInfo;
class IDXApiCall;

namespace Tolk {
class IStateTree;
class StateTree;
class IVariantTreeNavigator;
}  // namespace Tolk

namespace np {
class IStateBlock;
class IStateInstance;
}  // namespace np

// The descriptions of a range's resources. They are declared with the state
// manager that fills them; the interface only names them.
struct TextureResource;
struct ProgramInfo;
struct ProgramDescription;
struct GeometryInfo;
struct GeometryResource;
struct RenderTargetSet;
struct RenderTargetSetResult;
struct BufferResource;
struct RangeObjectEntry;

// An 80-byte record of the host's whose meaning this module does not give;
// the state manager only ever hands out an empty list of them.
struct RangeAnnotation {
    std::uint64_t lead[2] = {0, 0};
    std::string first;
    std::string second;
};
static_assert(sizeof(RangeAnnotation) == 80);

// A shader source the host edits: the stage and the kind of its source group,
// passed by value in one 64-bit word.
struct ShaderKey {
    std::int32_t stage = 0;
    std::int32_t sourceKind = 0;
};
static_assert(sizeof(ShaderKey) == 8);

// The leading slots of the state manager: the frame's API calls and ranges.
// Objects are destroyed through np::IStateManager, never through this root.
struct IApiRangesManager {
    virtual ApiInfo GetApiInfo() = 0;
    // The API-call objects of the frame; kinds 0 and 1 are not implemented.
    virtual const std::vector<std::shared_ptr<IDXApiCall>>& GetApiCalls(std::uint32_t kind) = 0;
    // The ranges of the type, in the engine's order; throws std::out_of_range
    // for a type the state manager does not hold.
    virtual const std::vector<ApiRange>& GetApiRanges(std::uint32_t type) = 0;
    virtual const std::vector<RangeAnnotation>& GetEmptyRecordList() = 0;
    // The range of the type that holds the API index, or {0, ~0u, ~0u}.
    virtual ApiRange FindApiRange(std::uint32_t apiIndex, std::uint32_t type) = 0;

protected:
    ~IApiRangesManager() = default;
};

namespace np {

// The state of a frame as the host sees it: per-erg and merged state trees,
// the resources and programs of ranges.
struct IStateManager : IApiRangesManager {
    virtual IFrameFile* GetFrameFile() const = 0;
    virtual IFrameFile* GetFrameFile() = 0;
    // Owned by the state manager.
    virtual IStateBlock* GetErgState(const ApiRange& erg) = 0;
    virtual bool ResetStateTrees() = 0;
    virtual bool ResetResources(const std::vector<ApiRange>& ranges) = 0;
    virtual bool ResetAllResources() = 0;
    virtual void SetCurrentStateTreeFromRanges(const std::vector<ApiRange>& ranges) = 0;
    virtual void CollectStateTrees(
        const std::vector<ApiRange>& ranges, std::vector<std::shared_ptr<Tolk::IStateTree>>* states,
        std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Tolk::IStateTree>>>* resources) = 0;
    // May be empty before the first selection.
    virtual std::shared_ptr<Tolk::StateTree> GetCurrentStateTree() = 0;
    // Empty for an index past the last API call.
    virtual std::shared_ptr<Tolk::StateTree> GetArgumentsTree(std::uint64_t apiIndex) = 0;
    // Never null.
    virtual Tolk::IVariantTreeNavigator* GetDefaultStateTree() = 0;
    virtual const std::unordered_map<std::uint64_t, std::shared_ptr<Tolk::StateTree>>& GetCurrentResourceTrees() = 0;
    virtual void SetProgramOverride(ShaderKey key, const std::vector<ApiRange>& ranges, const std::string& text,
                                    std::uint64_t sourceIndex) = 0;
    // Slots 18, 19, 20, 22 and 29 are the host's; this module gives them no
    // meaning, so they take nothing.
    virtual bool ReturnsFalse() = 0;
    virtual void NoOperation19() = 0;
    virtual void NoOperation20() = 0;
    // The state instance the engine builds from the current state; the host
    // hands it to IPlayback::SetState.
    virtual std::shared_ptr<IStateInstance> BuildStateInstance() = 0;
    virtual void NoOperation22() = 0;
    virtual void GetTexturesForRange(std::vector<TextureResource>* textures, const ApiRange& range,
                                     bool withData) = 0;
    virtual ProgramInfo GetProgramForRange(ApiRange range) = 0;
    virtual GeometryInfo GetGeometryForRange(ApiRange range, bool withData) = 0;
    virtual void GetRenderTargetsForRange(RenderTargetSetResult* renderTargets, const ApiRange& range) = 0;
    virtual std::vector<BufferResource> GetBuffersForRange(ApiRange range, bool withContents) = 0;
    // A copy of the object entries of the type-3 segment.
    virtual std::vector<RangeObjectEntry> GetRangeObjects(std::uint64_t segmentIndex) = 0;
    virtual void* ReturnsNull() = 0;
    virtual ~IStateManager() = default;
    virtual void GetTexturesForRanges(std::vector<TextureResource>* textures, const std::vector<ApiRange>& ranges,
                                      bool withData) = 0;
    virtual std::vector<ProgramDescription> GetProgramsForRanges(const std::vector<ApiRange>& ranges) = 0;
    virtual std::vector<GeometryResource> GetGeometryForRanges(const std::vector<ApiRange>& ranges,
                                                               bool withData) = 0;
    virtual void GetRenderTargetsForRanges(std::vector<RenderTargetSet>* renderTargets,
                                           const std::vector<ApiRange>& ranges) = 0;
    virtual std::vector<BufferResource> GetBuffersForRanges(const std::vector<ApiRange>& ranges,
                                                            bool withContents) = 0;
};

}  // namespace np
