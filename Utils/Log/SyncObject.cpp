#include "Utils/Log/SyncObject.h"

void CAutoResetEvent::Signal() {
    {
        std::lock_guard guard(m_mutex);
        m_signalled = true;
    }
    m_condition.notify_one();
}

bool CAutoResetEvent::WaitFor(std::chrono::milliseconds period) {
    std::unique_lock guard(m_mutex);
    const bool signalled = m_condition.wait_for(guard, period, [this] { return m_signalled; });
    m_signalled = false;
    return signalled;
}
