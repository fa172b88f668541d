/*
 * Answers a state manager's general queries through its more specific virtual ones, so a derived
 * class supplies the lookups for one range and inherits the rest. Call information is forwarded to
 * the frame file, with an empty answer when there is none. The plural queries ask for one range
 * after another; all but the geometry one gather the answers in an ordered set, which both drops
 * duplicates and fixes the output order.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManagerBase.h"

#include <set>
#include <utility>

namespace np {

ApiInfo StateManagerBase::GetApiInfo() {
    const IFrameFile* frameFile = std::as_const(*this).GetFrameFile();
    return frameFile ? frameFile->GetApiInfo() : ApiInfo{};
}

const std::vector<std::shared_ptr<IDXApiCall>>& StateManagerBase::GetApiCalls(std::uint32_t kind) {
    // Static because a reference to it is returned and has to outlive the call.
    static const std::vector<std::shared_ptr<IDXApiCall>> noCalls;
    const IFrameFile* frameFile = std::as_const(*this).GetFrameFile();
    return frameFile ? frameFile->GetApiCalls(kind) : noCalls;
}

// Searches by end index, then checks the begin. With ranges 0 to 4 and 7 to 9, index 8 finds end 9
// and matches; index 5 also finds end 9 but lies before 7, so it gets the not-found value.
ApiRange StateManagerBase::FindApiRange(std::uint32_t apiIndex, std::uint32_t type) {
    std::map<std::uint32_t, ApiRange>& byEnd = m_rangeIndexByType[type];
    // Once filled, the map is not refreshed, so the list of a type must not change after its first
    // lookup. Of two ranges with the same end, the later one stays.
    if (byEnd.empty()) {
        for (const ApiRange& range : GetApiRanges(type)) byEnd[range.end_api_index] = range;
    }
    const auto found = byEnd.lower_bound(apiIndex);
    if (found == byEnd.end() || found->second.begin_api_index > apiIndex) return {0, 0xFFFFFFFFu, 0xFFFFFFFFu};
    return found->second;
}

IFrameFile* StateManagerBase::GetFrameFile() const { return const_cast<StateManagerBase*>(this)->GetFrameFile(); }

bool StateManagerBase::ReturnsFalse() { return false; }

std::vector<RangeObjectEntry> StateManagerBase::GetRangeObjects(std::uint64_t) { return {}; }

namespace {

// Keeps the first description of each (resource id, object id).
template <class Description>
struct ByIds {
    // Ids (3, 1) sort before (3, 2), and both before (4, 0). Descriptions with equal ids count as
    // duplicates however else they differ.
    bool operator()(const Description& a, const Description& b) const {
        return a.resourceId != b.resourceId ? a.resourceId < b.resourceId : a.objectId < b.objectId;
    }
};

}  // namespace

void StateManagerBase::GetTexturesForRanges(std::vector<TextureResource>* textures,
                                            const std::vector<ApiRange>& ranges, bool withData) {
    if (!textures) return;
    std::set<TextureResource, ByIds<TextureResource>> described;
    std::vector<TextureResource> ofRange;
    for (const ApiRange& range : ranges) {
        // The call has to replace the contents of ofRange, since the loop below moves its elements
        // out.
        GetTexturesForRange(&ofRange, range, withData);
        for (TextureResource& texture : ofRange) described.insert(std::move(texture));
    }
    // Cleared only after the last query, so one that throws leaves the caller's list as it was.
    textures->clear();
    textures->reserve(described.size());
    while (!described.empty()) textures->push_back(std::move(described.extract(described.begin()).value()));
}

std::vector<ProgramDescription> StateManagerBase::GetProgramsForRanges(const std::vector<ApiRange>& ranges) {
    std::set<ProgramDescription> programs;
    for (const ApiRange& range : ranges) {
        ProgramInfo info = GetProgramForRange(range);
        if (info.valid) programs.insert(std::move(static_cast<ProgramDescription&>(info)));
    }
    return {std::make_move_iterator(programs.begin()), std::make_move_iterator(programs.end())};
}

std::vector<GeometryResource> StateManagerBase::GetGeometryForRanges(const std::vector<ApiRange>& ranges,
                                                                     bool withData) {
    std::vector<GeometryResource> geometry;
    geometry.reserve(ranges.size());
    for (const ApiRange& range : ranges) {
        GeometryInfo info = GetGeometryForRange(range, withData);
        // An invalid answer leaves no placeholder, so positions in the result need not match those
        // in ranges.
        if (info.valid) geometry.push_back(std::move(static_cast<GeometryResource&>(info)));
    }
    return geometry;
}

void StateManagerBase::GetRenderTargetsForRanges(std::vector<RenderTargetSet>* renderTargets,
                                                 const std::vector<ApiRange>& ranges) {
    if (!renderTargets) return;
    const auto byBegin = [](const RenderTargetSet& a, const RenderTargetSet& b) {
        return a.range.begin_api_index < b.range.begin_api_index;
    };
    std::set<RenderTargetSet, decltype(byBegin)> sets(byBegin);
    RenderTargetSetResult result;
    for (const ApiRange& range : ranges) {
        // One result object serves all ranges, so each call has to set found anew.
        GetRenderTargetsForRange(&result, range);
        if (result.found) sets.insert(std::move(static_cast<RenderTargetSet&>(result)));
    }
    renderTargets->clear();
    renderTargets->reserve(sets.size());
    while (!sets.empty()) renderTargets->push_back(std::move(sets.extract(sets.begin()).value()));
}

std::vector<BufferResource> StateManagerBase::GetBuffersForRanges(const std::vector<ApiRange>& ranges,
                                                                  bool withContents) {
    std::set<BufferResource, ByIds<BufferResource>> buffers;
    for (const ApiRange& range : ranges) {
        for (BufferResource& buffer : GetBuffersForRange(range, withContents)) buffers.insert(std::move(buffer));
    }
    return {buffers.begin(), buffers.end()};
}

}  // namespace np
