// Cost of an alert's record (reserve and fill) on the producing threads, and
// the writer's throughput into real files.
#include "Utils/Log/SharedLog.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = "/tmp/tolk-log-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern + "/";
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    ~BenchFolder() {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

const std::string kMessage = "result == error::Ok: error::FailedTo.Load.The.Library:brevane";

// One log for every benchmark, writing to files as in use.
CLog& SharedBenchLog() {
    static BenchFolder folder;
    static CLog log;
    static const bool configured = (log.SetFolder(folder.path()), true);
    benchmark::DoNotOptimize(configured);
    return log;
}

void BM_AlertRecord(benchmark::State& state) {
    CLog& log = SharedBenchLog();
    static thread_local int token = 0;
    std::int64_t accepted = 0;
    for (auto _ : state) {
        CLogRecord* record = log.AllocateRecord(&token);
        if (record) {
            CLogRecord::Fill(record, "Tolk", "ERROR", "ostrum::qel::Playback::GetTextures", "playback/Playback.cpp",
                             412, kMessage, &token);
            ++accepted;
        }
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations());
    // The share of alerts that found a free slot; the rest were refused, as
    // producers outrun any writer.
    state.counters["accepted"] = benchmark::Counter(
        static_cast<double>(accepted) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1)),
        benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_AlertRecord)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

// Alerts in bursts that fit the free slots, each burst timed on its own and
// followed by an untimed pause in which the writer drains the buffer: the cost
// of a record that is accepted and filled.
void BM_AlertRecordAccepted(benchmark::State& state) {
    constexpr int kBurst = 50;  // 16 threads x 50 stay within one buffer
    CLog& log = SharedBenchLog();
    static thread_local int token = 0;
    std::int64_t accepted = 0;
    double nanoseconds = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kBurst; ++i) {
            CLogRecord* record = log.AllocateRecord(&token);
            if (!record) continue;
            CLogRecord::Fill(record, "Tolk", "ERROR", "ostrum::qel::Playback::GetTextures", "playback/Playback.cpp",
                             412, kMessage, &token);
            ++accepted;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(elapsed.count());
        nanoseconds += elapsed.count() * 1e9;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double alerts = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1)) * kBurst;
    state.counters["ns_per_alert"] = benchmark::Counter(nanoseconds / alerts, benchmark::Counter::kAvgThreads);
    state.counters["accepted"] = benchmark::Counter(static_cast<double>(accepted) / alerts, benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_AlertRecordAccepted)->Threads(1)->Threads(4)->Threads(16)->UseManualTime()->Iterations(400);

// Lines the writer turns into file lines per second, rotation and clean-up included.
void BM_WriterLines(benchmark::State& state) {
    const auto lines = static_cast<int>(state.range(0));
    BenchFolder folder;
    for (auto _ : state) {
        auto log = std::make_unique<CLog>();
        log->SetFolder(folder.path());
        int token = 0;
        for (int written = 0; written < lines;) {
            CLogRecord* record = log->AllocateRecord(&token);
            if (!record) {
                std::this_thread::yield();
                continue;
            }
            CLogRecord::Fill(record, "Tolk", "ERROR", "ostrum::qel::Playback::GetTextures", "playback/Playback.cpp",
                             412, kMessage, &token);
            ++written;
        }
        // Destruction writes what is left.
        log.reset();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_WriterLines)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
