#pragma once

#include "Utils/Log/Log.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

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

    // The consumer's pass: hands every slot reserved so far to `consume` once
    // it is complete, empties it, and moves the write pointer back to the first
    // slot. A slot still incomplete `patience` after the pass first had to wait
    // is set aside: its producer may still be filling it, so it is not handed
    // out again until it completes, and a later pass consumes it then. Returns
    // the number of slots this pass set aside.
    std::size_t Drain(const std::function<void(const CLogRecord&)>& consume, std::chrono::nanoseconds patience);

private:
    // Consumes the slots set aside earlier that have completed since.
    void DrainSetAside(const std::function<void(const CLogRecord&)>& consume);
    // Lets reservations have again the emptied set-aside slots below `next`:
    // every reservation of those indexes in this round has read its flag.
    void ReleaseEmptied(std::size_t next);

    std::array<CLogRecord, kCapacity> m_slots;
    CLogRecord* const m_begin = m_slots.data();
    std::atomic<CLogRecord*> m_write{m_slots.data()};
    // A set-aside slot is skipped by its reservations. A producer reads the
    // flag before the compare-and-swap that reserves the index, so that the
    // consumer, which sees that reservation, changes it only afterwards.
    std::array<std::atomic<bool>, kCapacity> m_setAside{};
    // Set-aside slots consumed since, whose flags are still up. Consumer only.
    std::vector<std::size_t> m_emptied;
};
