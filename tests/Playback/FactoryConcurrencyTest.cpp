/*
 * Starts eight threads that wait on one flag and then ask a newly built factory for its engine
 * object together. The engine's call count must rise by one and the threads must get the same
 * non-null pointer. Four rounds with a new library and factory each give a race more chances to
 * show.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/EngineLibrary.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Factory.h"
#include "tests/Playback/CountingEngineControls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using ostrum::qel::EngineLibrary;
using ostrum::qel::Factory;
using PlaybackTest::CountingEngine;
using PlaybackTest::kCountingEngine;

// Threads that ask at once for a factory not yet loaded share one load.
TEST(FactoryConcurrency, ConcurrentFirstCallsLoadOnce) {
    const CountingEngine engine;
    ASSERT_TRUE(engine.Loaded());
    for (int round = 0; round < 4; ++round) {
        EngineLibrary library(kCountingEngine);
        Factory factory(library);
        const int before = engine.Calls();
        constexpr int kThreads = 8;
        std::vector<IDXFactory*> seen(kThreads, nullptr);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                // Each thread writes its own element, and the elements are read after the joins,
                // so the vector needs no lock.
                seen[t] = factory.GetInternalDX();
            });
        go.store(true);
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(engine.Calls(), before + 1);
        for (IDXFactory* made : seen) {
            EXPECT_NE(made, nullptr);
            EXPECT_EQ(made, seen[0]);
        }
    }
}

}  // namespace
