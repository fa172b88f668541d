/*
 * Compares what one thread gets from the per-thread storage with what another thread, or an
 * earlier call, gets. A counter of live objects shows when stored values are destroyed, and
 * pointer equality shows whether a value stayed in its place.
 */
#include "Utils/Errors/Errors.h"
#include "Utils/Errors/ThreadStorage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Tolk::TLS::GetThreadStorage;

std::atomic<int> g_live_values{0};

struct Counted {
    Counted() { ++g_live_values; }
    Counted(const Counted&) { ++g_live_values; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --g_live_values; }
};

TEST(ThreadStorage, AThreadThatNeverAsksHasNone) {
    std::thread([] { EXPECT_EQ(GetThreadStorage(false), nullptr); }).join();
}

TEST(ThreadStorage, ErrorListIsPerThreadAndStable) {
    auto* first = &error::GetThreadErrors();
    EXPECT_EQ(first, &error::GetThreadErrors());
    std::thread([first] { EXPECT_NE(&error::GetThreadErrors(), first); }).join();
}

TEST(ThreadStorage, ValuesAreFreedWhenTheThreadEndsBeforeJoinReturns) {
    const int before = g_live_values;
    std::thread([] {
        auto* storage = GetThreadStorage(true);
        // The temporary is destroyed at the end of the statement, so after both calls only the two
        // stored objects are counted.
        Tolk::TLS::SetValue(storage, "a", Counted{});
        Tolk::TLS::SetValue(storage, "b", Counted{});
        EXPECT_EQ(g_live_values, 2);
    }).join();
    EXPECT_EQ(g_live_values, before);
}

TEST(ThreadStorage, LookupOfAnUnknownTypeIsNullAndSetReturnsTheStoredValue) {
    auto* storage = GetThreadStorage(true);
    EXPECT_EQ(Tolk::TLS::GetValue<double>(storage, "x"), nullptr);
    double* stored = Tolk::TLS::SetValue(storage, "x", 2.5);
    EXPECT_EQ(Tolk::TLS::GetValue<double>(storage, "x"), stored);
    // The source is the stored value itself, so the assignment must cope with aliasing and keep
    // both address and value.
    EXPECT_EQ(Tolk::TLS::SetValue(storage, "x", *stored), stored);
    EXPECT_EQ(*stored, 2.5);
}

}  // namespace
