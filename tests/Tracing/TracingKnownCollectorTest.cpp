// A collector that has made itself known in the state record before anything
// was bound: pause, resume and thread naming then leave the binding to the
// entry stubs and work locally until it happens.

#include "tests/Tracing/TracingProbe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace TracingProbe;
using testing::Contains;

// Binding would load a collector that implements pause and the legacy name setter.
const bool kEnvironmentSet = SetTracingEnvironment(
    {{Tolk::Trace::kLibraryVariable, COLLECTOR_VERSION0}, {Tolk::Trace::kGroupsVariable, "all"}});
int g_collector_state;

TEST(CollectorKnownInTheRecord, OnlyAnEntryStubBinds) {
    __zeb_api_state& state = __zeb_api_state_record;
    state.collector_pointer = &g_collector_state;
    __zeb_pause_ptr();
    EXPECT_EQ(state.paused, 1);
    __zeb_thread_set_nameA_ptr("worker");
    __zeb_thread_set_nameW_ptr(L"worker");
    __zeb_thread_ignore_ptr();
    __zeb_thr_ignore_ptr();
    EXPECT_EQ(__zeb_thr_name_setA_ptr("worker", 6), 0);
    EXPECT_EQ(__zeb_thr_name_setW_ptr(L"worker", 6), 0);
    __zeb_resume_ptr();
    EXPECT_EQ(state.paused, 0);
    EXPECT_FALSE(Tolk::Trace::Initialised());
    EXPECT_EQ(LoadedCollector(), nullptr);

    StartTracing();
    EXPECT_TRUE(Tolk::Trace::Initialised());
    ASSERT_NE(LoadedCollector(), nullptr);
    // The lock was made once, by the one thread that needed it.
    EXPECT_EQ(state.lock_ready, 1);
    EXPECT_EQ(state.lock_creations, 1);
    __zeb_pause_ptr();
    EXPECT_EQ(state.paused, 0);
    EXPECT_EQ(__zeb_thr_name_setA_ptr("worker", 6), 7);
    EXPECT_THAT(Report().events, Contains("__zeb_pause"));
    state.collector_pointer = nullptr;
}

}  // namespace
