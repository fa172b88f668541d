#pragma once

#include <cstdint>

// Heap accounting of every C++ allocation of a benchmark program that links
// `skorne_bench_heap`, which replaces the global operator new and delete.
namespace benchsupport {

// Bytes currently allocated.
std::int64_t HeapLive();

// Starts a new peak measurement from the bytes allocated now; returns them.
std::int64_t ResetHeapPeak();

// The most bytes allocated at once since the last ResetHeapPeak.
std::int64_t HeapPeak();

}  // namespace benchsupport
