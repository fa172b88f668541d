#pragma once

#include "CapturePlayback/DX12/playback/skorne/framefile/ErgStateRecord.h"
#include "Utils/VariantTree/StateTree.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ostrum::qel {

// True when two captured records show the same state: two draws (kind 1)
// whose program, pipeline hash and dynamic state compare equal field by
// field (floats by value, so a NaN equals nothing), or two compute dispatches
// (kind 2) of the same program and compute hash. Not an equivalence: a record
// of another kind, or with a NaN among its compared floats, is not equal even
// to itself.
bool SharesStateWith(const ErgStateRecord& a, const ErgStateRecord& b);

// A hash consistent with SharesStateWith over records equal to themselves:
// it covers exactly the compared fields, with -0.0 and 0.0 hashed alike.
std::uint64_t SharedStateHash(const ErgStateRecord& record);

// One bound state tree per distinct record. Records are bucketed by
// SharedStateHash, so ergs of one pipeline with many dynamic states are told
// apart without comparing against each other; a record not equal to itself
// gets a tree of its own. The records must outlive the table.
class StateRecordTable {
public:
    // The tree slot of the record: the slot of an equal record seen before,
    // or a new empty slot.
    std::shared_ptr<Tolk::StateTree>& Find(const ErgStateRecord& record);

    std::size_t DistinctRecords() const { return m_slots.size(); }

private:
    struct Entry {
        const ErgStateRecord* record;
        std::size_t slot;
    };

    std::unordered_map<std::uint64_t, std::vector<Entry>> m_buckets;
    std::deque<std::shared_ptr<Tolk::StateTree>> m_slots;
};

}  // namespace ostrum::qel
