/*
 * Producers claim slots by moving one atomic pointer forward, and a single consumer empties them
 * in order and moves the pointer back. A flag per slot marks those a slow producer may still be
 * filling. A pass collects late records first, then walks the claimed slots, and resets the
 * pointer last.
 */
#include "Utils/Log/LogRecordBuffer.h"

#include <algorithm>
#include <optional>
#include <thread>

CLogRecord* CLogRecordBuffer::Reserve(bool& wake) {
    CLogRecord* slot = m_write.load(std::memory_order_acquire);
    for (;;) {
        const auto taken = static_cast<std::size_t>(slot - m_begin);
        if (taken >= kCapacity) return nullptr;
        if (taken == kWakeCount) wake = true;
        // Only meaningful when the compare-and-swap below succeeds.
        const bool usable = !m_setAside[taken].load(std::memory_order_relaxed);
        // Acquire pairs with the consumer's reset, so its reads of the slot
        // happen before this producer writes it.
        if (m_write.compare_exchange_weak(slot, slot + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
            if (usable) return slot;
            // The flagged index stays claimed but unused and the next one is tried; if the pointer
            // has moved meanwhile, the exchange fails and reloads it.
            ++slot;
        }
    }
}

void CLogRecordBuffer::DrainSetAside(const std::function<void(const CLogRecord&)>& consume) {
    for (std::size_t index = 0; index < kCapacity; ++index) {
        CLogRecord& slot = m_slots[index];
        if (!m_setAside[index].load(std::memory_order_relaxed) || !slot.IsComplete()) continue;
        consume(slot);
        slot.Clear();
        // The flag stays up because a producer may already have passed over this index; were it
        // lowered now, Drain would wait there for a record nobody writes.
        m_emptied.push_back(index);
    }
}

void CLogRecordBuffer::ReleaseEmptied(std::size_t next) {
    const auto released = std::remove_if(m_emptied.begin(), m_emptied.end(), [&](std::size_t index) {
        if (index >= next) return false;
        m_setAside[index].store(false, std::memory_order_relaxed);
        return true;
    });
    m_emptied.erase(released, m_emptied.end());
}

std::size_t CLogRecordBuffer::Drain(const std::function<void(const CLogRecord&)>& consume,
                                    std::chrono::nanoseconds patience) {
    DrainSetAside(consume);
    std::size_t set_aside = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::size_t next = 0;
    for (;;) {
        // Producers that read the active index before the consumer swapped
        // buffers may still reserve here, so the pass goes on until the reset
        // finds no slot beyond those it emptied.
        for (const auto reserved = static_cast<std::size_t>(m_write.load(std::memory_order_acquire) - m_begin);
             next < reserved; ++next) {
            if (m_setAside[next].load(std::memory_order_relaxed)) continue;
            CLogRecord& slot = m_slots[next];
            while (!slot.IsComplete()) {
                const auto now = std::chrono::steady_clock::now();
                // One deadline serves the whole pass: with a patience of 10 ms, three stuck slots
                // cost about 10 ms, not 30.
                if (!deadline) deadline = now + patience;
                if (now >= *deadline) break;
                std::this_thread::yield();
            }
            if (!slot.IsComplete()) {
                m_setAside[next].store(true, std::memory_order_relaxed);
                ++set_aside;
                continue;
            }
            consume(slot);
            slot.Clear();
        }
        // Must come before the reset, whose release publishes the lowered flags to the next
        // round's producers.
        ReleaseEmptied(next);
        CLogRecord* expected = m_begin + next;
        // Fails when a producer has claimed more: with next at 7 and the pointer at index 8, the
        // loop drains slot 7 and tries again.
        if (m_write.compare_exchange_strong(expected, m_begin, std::memory_order_acq_rel, std::memory_order_acquire))
            return set_aside;
    }
}
