/*
 * Creates the state record's mutex on first use and then locks it. A counter picks the one
 * creating thread, and a ready flag tells the others when the mutex can be used.
 */
#include "Utils/Tracing/TraceLock.h"

#include "Utils/Tracing/TraceApi.h"

#include <sched.h>

#include <atomic>

namespace Tolk::Trace {

namespace {

void CreateLock(pthread_mutex_t& mutex) noexcept {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

}  // namespace

void ApiLock::lock() noexcept {
    __zeb_api_state& state = __zeb_api_state_record;
    std::atomic_ref<std::int32_t> ready(state.lock_ready);
    if (!ready.load(std::memory_order_acquire)) {
        // Only the thread that gets 0 creates the mutex; later ones, getting 1 or more, yield
        // until it is ready.
        if (std::atomic_ref<std::int32_t>(state.lock_creations).fetch_add(1, std::memory_order_acq_rel) == 0) {
            CreateLock(state.lock);
            // Stored after creation, so a thread that reads 1 sees a finished mutex.
            ready.store(1, std::memory_order_release);
        } else {
            while (!ready.load(std::memory_order_acquire)) sched_yield();
        }
    }
    pthread_mutex_lock(&state.lock);
}

void ApiLock::unlock() noexcept { pthread_mutex_unlock(&__zeb_api_state_record.lock); }

}  // namespace Tolk::Trace
