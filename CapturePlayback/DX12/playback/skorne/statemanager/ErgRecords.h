#pragma once

#include "CapturePlayback/DX12/playback/skorne/framefile/ErgStateRecord.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ostrum::qel {

// The records captured during initialisation, one per erg end API index
// rather than one per call: only ergs have state.
class ErgRecords {
public:
    explicit ErgRecords(std::size_t ergCount) { m_records.reserve(ergCount); }

    // The record at the end index, made with the defaults on first use. Two
    // ergs with the same end share it, the later capture writing over the
    // earlier one.
    ErgStateRecord& At(std::uint64_t end) {
        const auto [slot, added] = m_slots.try_emplace(end, m_records.size());
        if (added) m_records.emplace_back();
        return m_records[slot->second];
    }

    const ErgStateRecord* Find(std::uint64_t end) const {
        const auto found = m_slots.find(end);
        return found == m_slots.end() ? nullptr : &m_records[found->second];
    }

private:
    std::vector<ErgStateRecord> m_records;
    std::unordered_map<std::uint64_t, std::size_t> m_slots;
};

}  // namespace ostrum::qel
