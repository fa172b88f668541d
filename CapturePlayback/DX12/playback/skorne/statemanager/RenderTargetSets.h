#pragma once

// The render targets each part of a frame writes, recorded once during
// initialisation: the render-target sets of the ergs (one per run of draws
// with the same bound targets, per clear and per presentation) and the
// segments of the type-3 ranges (runs with the same bound target handles).

#include "CapturePlayback/DX12/playback/skorne/statemanager/RangeResources.h"
#include "brevane/DXFrameFile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ostrum::qel {

// The render-target sets in erg order, and the lookup of the set a range meets.
class RenderTargetSetList {
public:
    // A new set with the id as both ids, covering the range (its type becomes 0).
    RenderTargetSet& Append(std::uint64_t id, std::uint32_t begin, std::uint32_t end);
    // Moves the last set's end; nothing without sets.
    void ExtendLast(std::uint32_t end);
    bool Empty() const { return m_sets.empty(); }
    const std::vector<RenderTargetSet>& Sets() const { return m_sets; }

    // The first set, in order, that ends at or after the range's begin, when
    // it begins at or before the range's end; null otherwise, and for a range
    // beginning before the first set.
    const RenderTargetSet* Find(const ApiRange& range) const;

private:
    std::vector<RenderTargetSet> m_sets;
    // Entry i: the greatest end among sets 0 to i. It ascends, so bisection
    // finds the first set ending at or after an index however the ends lie.
    std::vector<std::uint32_t> m_reachedEnds;
};

// The sets of the ergs that end before callCount; the engine frame-file
// object names the targets. An erg without a command list, a clear without
// its descriptor heap or view and a target without its resource are alerted
// and leave what they would have added.
RenderTargetSetList BuildRenderTargetSets(const std::vector<std::shared_ptr<IDXApiRange>>& ergs,
                                          const IDXFrameFile& engine, std::uint64_t callCount);

// The segments of the type-3 ranges: consecutive ranges whose command lists
// bind the same render-target handles form one, the first from API index 0,
// each later one right after the end of the one before. A range without a command
// list is alerted and taken into the next segment.
std::vector<RangeObjectSegment> BuildRangeObjectSegments(const std::vector<std::shared_ptr<IDXApiRange>>& ranges,
                                                         const IDXFrameFile& engine);

}  // namespace ostrum::qel
