/*
 * Builds the auto-reset event from a semaphore and a flag, so repeated signals before a wait
 * collapse into one wake.
 */
#include "Utils/Log/SyncObject.h"

#include <cerrno>
#include <ctime>

CAutoResetEvent::CAutoResetEvent() { sem_init(&m_semaphore, 0, 0); }

CAutoResetEvent::~CAutoResetEvent() { sem_destroy(&m_semaphore); }

void CAutoResetEvent::Signal() {
    if (!m_signalled.exchange(true, std::memory_order_acq_rel)) sem_post(&m_semaphore);
}

bool CAutoResetEvent::WaitFor(std::chrono::milliseconds period) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(period).count();
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1'000'000'000);
    deadline.tv_nsec += static_cast<long>(nanoseconds % 1'000'000'000);
    // Starting at 700,000,000 ns, a 500 ms wait carries into the next second, leaving 200,000,000;
    // sem_clockwait rejects nanoseconds of a full second or more.
    if (deadline.tv_nsec >= 1'000'000'000) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1'000'000'000;
    }
    // The deadline is absolute, so retrying after an interruption does not lengthen the wait.
    while (sem_clockwait(&m_semaphore, CLOCK_MONOTONIC, &deadline) != 0)
        if (errno != EINTR) return false;
    // A signal between the wake and this reset belongs to the flush that follows.
    m_signalled.store(false, std::memory_order_release);
    return true;
}
