#include "Utils/Log/LogRecordBuffer.h"

CLogRecord* CLogRecordBuffer::Reserve(bool& wake) {
    CLogRecord* slot = m_write.load(std::memory_order_acquire);
    for (;;) {
        const auto taken = static_cast<std::size_t>(slot - m_begin);
        if (taken >= kCapacity) return nullptr;
        if (taken == kWakeCount) wake = true;
        // Acquire pairs with the consumer's reset, so its reads of the slot
        // happen before this producer writes it.
        if (m_write.compare_exchange_weak(slot, slot + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return slot;
    }
}

std::size_t CLogRecordBuffer::Reserved() const {
    return static_cast<std::size_t>(m_write.load(std::memory_order_acquire) - m_begin);
}

bool CLogRecordBuffer::TryReset(std::size_t consumed) {
    CLogRecord* expected = m_begin + consumed;
    return m_write.compare_exchange_strong(expected, m_begin, std::memory_order_acq_rel, std::memory_order_acquire);
}
