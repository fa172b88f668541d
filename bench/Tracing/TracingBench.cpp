// Cost of a traced empty operation without a collector, against the same
// operation untraced. The first traced call, which binds the API, happens
// before the timed loop.

#include "Utils/Tracing/TraceScope.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Without any tracing variable no collector is looked for.
const bool kNoCollector = [] {
    using namespace Tolk::Trace;
    for (const char* name : {kLibraryVariable, kGroupsVariable, kProfileVariable, kCheckVariable}) unsetenv(name);
    return true;
}();

[[gnu::noinline]] void UntracedOperation() { asm volatile(""); }

[[gnu::noinline]] void TracedOperation() {
    TOLK_TRACE_FUNCTION();
    asm volatile("");
}

void BM_UntracedEmptyOperation(benchmark::State& state) {
    for (auto _ : state) UntracedOperation();
}
BENCHMARK(BM_UntracedEmptyOperation);

void BM_TracedEmptyOperationWithoutCollector(benchmark::State& state) {
    TracedOperation();
    for (auto _ : state) TracedOperation();
}
BENCHMARK(BM_TracedEmptyOperationWithoutCollector);

}  // namespace
