#pragma once

#include "Utils/Log/Log.h"

#include <array>
#include <atomic>
#include <cstddef>

// A fixed set of record slots handed out front to back. Slots before the write
// pointer are reserved, being filled or complete; the rest are free. Only the
// consumer moves the pointer back, and only over slots it has emptied, so a
// reserved slot is never handed out twice.
class CLogRecordBuffer {
public:
    static constexpr std::size_t kCapacity = 1000;
    // The reservation that finds this many slots taken wakes the consumer.
    static constexpr std::size_t kWakeCount = 500;

    CLogRecordBuffer() = default;
    CLogRecordBuffer(const CLogRecordBuffer&) = delete;
    CLogRecordBuffer& operator=(const CLogRecordBuffer&) = delete;

    // The next free slot, or null when all are taken. Sets `wake` when this
    // reservation found kWakeCount slots taken. Lock-free.
    CLogRecord* Reserve(bool& wake);

    // The number of slots handed out so far.
    std::size_t Reserved() const;
    CLogRecord& operator[](std::size_t index) { return m_slots[index]; }

    // Moves the write pointer back to the first slot if exactly `consumed`
    // slots are handed out; false when more were reserved meanwhile.
    bool TryReset(std::size_t consumed);

private:
    std::array<CLogRecord, kCapacity> m_slots;
    CLogRecord* const m_begin = m_slots.data();
    std::atomic<CLogRecord*> m_write{m_slots.data()};
};
