#pragma once

#include "CapturePlayback/DX12/playback/skorne/statemanager/ProgramRecords.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/RangeResources.h"

#include <IFrameFile.h>
#include <IStateManager.h>

#include <cstdint>
#include <map>
#include <vector>

namespace np {

// The parts of a state manager that only need the other slots: the range
// lookup, the frame-file forwarding and the plural range queries, each of
// which calls its singular slot through the interface.
struct StateManagerBase : IStateManager {
    // Forwards to the frame file of slot 5; the default answer without one.
    ApiInfo GetApiInfo() override;
    // Forwards to the frame file of slot 5; an empty list without one.
    const std::vector<std::shared_ptr<IDXApiCall>>& GetApiCalls(std::uint32_t kind) override;
    // The range of the type whose end is the smallest not below the index,
    // when it begins at or before the index; {0, ~0u, ~0u} otherwise. The
    // index of a type is built from slot 2 on its first use (an absent type
    // throws its std::out_of_range) and kept.
    ApiRange FindApiRange(std::uint32_t apiIndex, std::uint32_t type) override;
    // Asks slot 6.
    IFrameFile* GetFrameFile() const override;
    using IStateManager::GetFrameFile;
    bool ReturnsFalse() override;
    // The base holds no segments.
    std::vector<RangeObjectEntry> GetRangeObjects(std::uint64_t segmentIndex) override;
    ~StateManagerBase() override = default;
    // The answers of slot 23 per range, the first description of each
    // (resource id, object id) once, in ascending order of the ids.
    void GetTexturesForRanges(std::vector<TextureResource>* textures, const std::vector<ApiRange>& ranges,
                              bool withData) override;
    // The valid answers of slot 24 per range, each distinct description once,
    // in ascending order.
    std::vector<ProgramDescription> GetProgramsForRanges(const std::vector<ApiRange>& ranges) override;
    // The valid answers of slot 25, one per range in range order.
    std::vector<GeometryResource> GetGeometryForRanges(const std::vector<ApiRange>& ranges, bool withData) override;
    // The sets slot 26 finds, the first of each begin index once, in ascending order of it.
    void GetRenderTargetsForRanges(std::vector<RenderTargetSet>* renderTargets,
                                   const std::vector<ApiRange>& ranges) override;
    // The answers of slot 27 per range, the first record of each (resource id,
    // object id) once, in ascending order of the ids.
    std::vector<BufferResource> GetBuffersForRanges(const std::vector<ApiRange>& ranges, bool withContents) override;

protected:
    // Type -> end API index -> range.
    std::map<std::uint32_t, std::map<std::uint32_t, ApiRange>> m_rangeIndexByType;
};

}  // namespace np
