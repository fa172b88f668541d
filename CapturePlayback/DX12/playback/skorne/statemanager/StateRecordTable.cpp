/*
 * Decides when two captured ergs can share one bound state tree. SharesStateWith compares records
 * field by field, SharedStateHash condenses the same fields into a bucket key, and
 * StateRecordTable::Find uses both to return the tree slot of an equal earlier record or a new
 * one. A field added to the comparison belongs in the hash too, and a field hashed but not
 * compared would send equal records to different buckets.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateRecordTable.h"

#include <algorithm>
#include <bit>

namespace ostrum::qel {
namespace {

constexpr std::uint32_t kDraw = 1;
constexpr std::uint32_t kDispatch = 2;

// Compared member by member rather than by bytes, so that -0.0 equals 0.0 and a NaN equals
// nothing.
bool ViewportsEqual(const D3D12_VIEWPORT& a, const D3D12_VIEWPORT& b) {
    return a.TopLeftX == b.TopLeftX && a.TopLeftY == b.TopLeftY && a.Width == b.Width && a.Height == b.Height &&
           a.MinDepth == b.MinDepth && a.MaxDepth == b.MaxDepth;
}

bool RectsEqual(const D3D12_RECT& a, const D3D12_RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool LocationsEqual(const D3D12_VIEW_INSTANCE_LOCATION& a, const D3D12_VIEW_INSTANCE_LOCATION& b) {
    return a.ViewportArrayIndex == b.ViewportArrayIndex && a.RenderTargetArrayIndex == b.RenderTargetArrayIndex;
}

template <class T, class Equal>
bool ListsEqual(const std::vector<T>& a, const std::vector<T>& b, Equal equal) {
    // The form of std::equal with both ends also compares the lengths, so lists of different size
    // are unequal and nothing is read past an end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), equal);
}

// The comparison of two draws, in the order the fields are compared.
bool DrawsEqual(const ErgStateRecord& a, const ErgStateRecord& b) {
    if (a.ergKind != kDraw || b.ergKind != kDraw) return false;
    if (a.programKey != b.programKey || a.graphicsHash != b.graphicsHash) return false;
    // Sizes and single values come first, so most differing draws are told apart before the lists
    // are walked.
    if (a.viewports.size() != b.viewports.size() || a.scissorRects.size() != b.scissorRects.size()) return false;
    if (a.stencilRef != b.stencilRef || a.extendedStateValid != b.extendedStateValid) return false;
    if (a.dsvHasDepth != b.dsvHasDepth || a.dsvHasStencil != b.dsvHasStencil) return false;
    if (a.shadingRate != b.shadingRate || a.shadingRateCombiners[0] != b.shadingRateCombiners[0] ||
        a.shadingRateCombiners[1] != b.shadingRateCombiners[1])
        return false;
    // The flags are known to match here. When they are unset, the extended fields are ignored, so
    // leftover values in them do not separate two draws.
    if (a.extendedStateValid) {
        if (a.depthBoundsEnable != b.depthBoundsEnable || a.depthBoundsMin != b.depthBoundsMin ||
            a.depthBoundsMax != b.depthBoundsMax || a.viewInstancingFlags != b.viewInstancingFlags ||
            a.viewInstanceMask != b.viewInstanceMask ||
            !ListsEqual(a.viewInstanceLocations, b.viewInstanceLocations, LocationsEqual))
            return false;
    }
    return ListsEqual(a.viewports, b.viewports, ViewportsEqual) &&
           ListsEqual(a.scissorRects, b.scissorRects, RectsEqual) &&
           std::equal(std::begin(a.blendFactor), std::end(a.blendFactor), std::begin(b.blendFactor));
}

// FNV-1a over 64-bit words.
class Hasher {
public:
    // Each word is mixed in before the multiplication, so the result depends on the order of the
    // calls as well as on the words.
    void Add(std::uint64_t word) {
        m_hash ^= word;
        m_hash *= 0x100000001b3ull;
    }
    // Equal floats hash alike: -0.0 is taken as 0.0 (a NaN never matches anyway).
    void Add(float value) { Add(std::uint64_t{value == 0.0f ? 0u : std::bit_cast<std::uint32_t>(value)}); }
    std::uint64_t Get() const { return m_hash; }

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

}  // namespace

bool SharesStateWith(const ErgStateRecord& a, const ErgStateRecord& b) {
    // Dispatches ignore the dynamic state. Any pair of other or mixed kinds is unequal.
    return DrawsEqual(a, b) || (a.ergKind == kDispatch && b.ergKind == kDispatch && a.programKey == b.programKey &&
                                a.computeHash == b.computeHash);
}

std::uint64_t SharedStateHash(const ErgStateRecord& record) {
    Hasher hash;
    hash.Add(std::uint64_t{record.ergKind});
    hash.Add(record.programKey);
    // Dispatches stop here, since the fields below are not compared for them.
    if (record.ergKind != kDraw) {
        hash.Add(record.computeHash);
        return hash.Get();
    }
    hash.Add(record.graphicsHash);
    hash.Add(std::uint64_t{record.stencilRef});
    // Packs three flags into bits 0 to 2: valid extended state with stencil but no depth gives 5.
    hash.Add(std::uint64_t{record.extendedStateValid} | std::uint64_t{record.dsvHasDepth} << 1 |
             std::uint64_t{record.dsvHasStencil} << 2);
    hash.Add(std::uint64_t{record.shadingRate});
    hash.Add(std::uint64_t{record.shadingRateCombiners[0]} << 32 | record.shadingRateCombiners[1]);
    if (record.extendedStateValid) {
        hash.Add(std::uint64_t{record.depthBoundsEnable});
        hash.Add(record.depthBoundsMin);
        hash.Add(record.depthBoundsMax);
        hash.Add(std::uint64_t{record.viewInstancingFlags} << 32 | record.viewInstanceMask);
        // The length goes in ahead of the elements, so where one list ends and the next begins
        // affects the hash.
        hash.Add(std::uint64_t{record.viewInstanceLocations.size()});
        for (const auto& location : record.viewInstanceLocations)
            hash.Add(std::uint64_t{location.ViewportArrayIndex} << 32 | location.RenderTargetArrayIndex);
    }
    hash.Add(std::uint64_t{record.viewports.size()});
    for (const D3D12_VIEWPORT& viewport : record.viewports) {
        for (float value : {viewport.TopLeftX, viewport.TopLeftY, viewport.Width, viewport.Height, viewport.MinDepth,
                            viewport.MaxDepth})
            hash.Add(value);
    }
    hash.Add(std::uint64_t{record.scissorRects.size()});
    for (const D3D12_RECT& rect : record.scissorRects) {
        // Coordinates are signed. Without the cast to 32 bits a top of -1 would extend its sign
        // over the upper half and wipe out left.
        hash.Add(std::uint64_t{static_cast<std::uint32_t>(rect.left)} << 32 | static_cast<std::uint32_t>(rect.top));
        hash.Add(std::uint64_t{static_cast<std::uint32_t>(rect.right)} << 32 |
                 static_cast<std::uint32_t>(rect.bottom));
    }
    for (float factor : record.blendFactor) hash.Add(factor);
    return hash.Get();
}

// The caller fills an empty slot. Slots live in a deque, so the returned reference stays valid
// while later records add more.
std::shared_ptr<Tolk::StateTree>& StateRecordTable::Find(const ErgStateRecord& record) {
    // A record unequal to itself could never be found again, so it gets a slot without an entry in
    // any bucket.
    if (!SharesStateWith(record, record)) return m_slots.emplace_back();
    std::vector<Entry>& bucket = m_buckets[SharedStateHash(record)];
    for (const Entry& entry : bucket) {
        // Different records can have the same hash, so a bucket match counts only after the full
        // comparison.
        if (SharesStateWith(*entry.record, record)) return m_slots[entry.slot];
    }
    // The current size is the index of the slot that the next line adds, so the entry must be made
    // first.
    bucket.push_back({&record, m_slots.size()});
    return m_slots.emplace_back();
}

}  // namespace ostrum::qel
