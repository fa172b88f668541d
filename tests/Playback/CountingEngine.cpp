// An engine library for the factory's loading tests: every CreateDXFactory
// call makes a new factory and is counted, takes a while (so that concurrent
// first loads overlap) and can be told to refuse.

#include "brevane/DXFactory.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace {

class CountedFactory final : public IDXFactory {
public:
    void CreateFrameFile(std::unique_ptr<IDXFrameFile>* out, HostArgument) override {
        if (out) out->reset();
    }
    std::unique_ptr<IDXPlayback> CreatePlayback(IDXFrameFile*, const PlaybackSettings*) override { return nullptr; }
};

std::atomic<int> g_calls{0};
std::atomic<bool> g_refuse{false};

// Every factory made, kept until the library goes, as a loaded engine keeps its own.
CountedFactory* MakeFactory() {
    static std::mutex lock;
    static std::deque<CountedFactory> made;
    const std::lock_guard guard(lock);
    return &made.emplace_back();
}

}  // namespace

#define COUNTING_ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

COUNTING_ENGINE_EXPORT bool CreateDXFactory(IDXFactory** out) {
    g_calls.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (g_refuse.load()) return false;
    *out = MakeFactory();
    return true;
}

COUNTING_ENGINE_EXPORT int CountingEngineCalls() { return g_calls.load(); }

COUNTING_ENGINE_EXPORT void CountingEngineRefuse(bool refuse) { g_refuse.store(refuse); }
