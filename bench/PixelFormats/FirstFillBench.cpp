#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "PixelFormats/Core/PixelFormatRegistry.h"

// The first lookup of a process runs the registry's whole fill (every
// built-in family, 539 formats). Each iteration forks a child whose first
// lookup is timed there and reported through a pipe, so every sample is the
// fill of a fresh process; the parent never looks a format up.
namespace {

constexpr Tolk::FormatCode kR8G8B8A8UnormDxgi = 0x030000000000001Cu;

struct FirstLookup {
    double seconds = -1;  // negative when the child could not report
    std::uint64_t formats = 0;
};

FirstLookup TimeFirstLookup() {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Tolk::GetPixelFormatByCode(kR8G8B8A8UnormDxgi));
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(end - start).count(), Tolk::GetPixelFormatRegistry().Size()};
}

FirstLookup FirstLookupInChild() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const FirstLookup measured = TimeFirstLookup();
        const bool sent = write(pipeEnds[1], &measured, sizeof measured) == sizeof measured;
        _exit(sent ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    close(pipeEnds[1]);
    FirstLookup measured;
    if (child < 0 || read(pipeEnds[0], &measured, sizeof measured) != sizeof measured) measured = {};
    close(pipeEnds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return measured;
}

void BM_FirstLookupInFreshProcess(benchmark::State& state) {
    if (Tolk::GetPixelFormatRegistry().IsSealed()) {
        state.SkipWithError("this process has looked a format up already");
        return;
    }
    std::uint64_t formats = 0;
    for (auto _ : state) {
        const FirstLookup measured = FirstLookupInChild();
        if (measured.seconds < 0) {
            state.SkipWithError("the child process did not report");
            return;
        }
        state.SetIterationTime(measured.seconds);
        formats = measured.formats;
    }
    state.counters["formats"] = static_cast<double>(formats);
}
BENCHMARK(BM_FirstLookupInFreshProcess)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
