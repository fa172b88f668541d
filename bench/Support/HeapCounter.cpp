/*
 * Replaces the global operator new and delete with versions over malloc and free that keep a
 * shared count of live bytes and its highest value. Both sides count malloc_usable_size, which can
 * exceed the requested size, so a release subtracts what its allocation added.
 */
#include "bench/Support/HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

void* Allocate(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    const std::int64_t live = g_live += static_cast<std::int64_t>(malloc_usable_size(block));
    std::int64_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this value is stored or another thread
    // has stored one at least as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return block;
}

void Release(void* block) {
    if (!block) return;
    g_live -= static_cast<std::int64_t>(malloc_usable_size(block));
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }

namespace benchsupport {

std::int64_t HeapLive() { return g_live.load(); }

std::int64_t ResetHeapPeak() {
    const std::int64_t now = g_live.load();
    g_peak = now;
    return now;
}

std::int64_t HeapPeak() { return g_peak.load(); }

}  // namespace benchsupport
