// Many threads making the first traced call at once bind the API once, and
// every one of their tasks reaches the collector.

#include "tests/Tracing/TracingProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <thread>
#include <vector>

namespace {

using namespace TracingProbe;

const bool kEnvironmentSet = SetTracingEnvironment({{Tolk::Trace::kLibraryVariable, COLLECTOR_VERSION2}});
constexpr int kThreads = 32;

TEST(FirstTracedCall, ThirtyTwoThreadsBindOnce) {
    RecordErrors();
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index)
        threads.emplace_back([&start] {
            start.arrive_and_wait();
            TracedOperation();
        });
    for (std::thread& thread : threads) thread.join();

    EXPECT_TRUE(Tolk::Trace::Initialised());
    const CollectorReport report = Report();
    EXPECT_EQ(report.init_calls, 1);
    const auto count = [&](const std::string& event) {
        return std::count(report.events.begin(), report.events.end(), event);
    };
    EXPECT_EQ(count(std::string("begin tolk.internal.low-level ") + kTracedOperationName), kThreads);
    EXPECT_EQ(count("end tolk.internal.low-level"), kThreads);
    EXPECT_TRUE(RaisedErrors().empty());
}

}  // namespace
