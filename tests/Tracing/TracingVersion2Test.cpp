// A version-2 collector: it receives the state record and the mask, and binds
// the entries it implements itself.

#include "tests/Tracing/TracingProbe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace TracingProbe;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// No group variable is given, and the collector still receives a mask of all entries: the choice
// of rows is its own.
const bool kEnvironmentSet = SetTracingEnvironment({{Tolk::Trace::kLibraryVariable, COLLECTOR_VERSION2}});

// A domain made before the binding, which the collector finds in the record.
void Start() {
    // A static local runs its initialiser once, so whichever test comes first does the set-up and
    // later calls change nothing.
    static const bool started = [] {
        // Has to precede StartTracing: the collector lists the domains it finds when it is
        // initialised, and this name is expected first.
        __zeb_domain_createA_ptr("tests.before-binding");
        StartTracing();
        return true;
    }();
    (void)started;
}

TEST(Version2Collector, ReceivesTheStateRecordOnceWithTheRecordsMadeBefore) {
    Start();
    const CollectorReport report = Report();
    EXPECT_EQ(report.init_calls, 1);
    // The collector is handed the address of the library's own record, not a copy, so both sides
    // work on the same state.
    EXPECT_EQ(report.state, &__zeb_api_state_record);
    EXPECT_EQ(report.mask, Tolk::Trace::kAllEntries);
    EXPECT_THAT(report.domains_at_init, ElementsAre("tests.before-binding", "tolk.internal.low-level"));
    EXPECT_THAT(RaisedErrors(), IsEmpty());
}

// The version-1 path turns unbound stub rows to null. Here the library leaves the rows as they
// were, so an unbound one still holds its first function and can be called.
TEST(Version2Collector, LeavesBindingToTheCollector) {
    Start();
    EXPECT_EQ(__zeb_probe_collector_version(LoadedCollector()), 2);
    EXPECT_EQ(Any(__zeb_task_begin_ptr), CollectorExport("__zeb_task_begin"));
    EXPECT_EQ(Any(__zeb_task_end_ptr), CollectorExport("__zeb_task_end"));
    EXPECT_EQ(Any(__zeb_domain_createA_ptr), CollectorExport("__zeb_domain_createA"));
    // Rows the collector left alone keep their initial functions.
    EXPECT_EQ(__zeb_sync_createA_ptr, &__zeb_sync_createA_stub);
    EXPECT_EQ(__zeb_domain_createW_ptr, &__zeb_domain_createW_local);
    EXPECT_EQ(__zeb_collector_init(nullptr, Tolk::Trace::kAllEntries), 1);
    // A stub left unbound forwards to nothing and does not bind again.
    __zeb_sync_createA_ptr(nullptr, "mutex", "left", 0);
    // With no collector function behind it, the timestamp row answers 0.
    EXPECT_EQ(__zeb_get_timestamp_ptr(), 0u);
    // The calls through unbound rows above must not have started a second initialisation.
    EXPECT_EQ(Report().init_calls, 1);
}

TEST(Version2Collector, TracedOperationsReachTheCollectorAndExceptionsEndTheirTaskOnce) {
    Start();
    const std::size_t first = Report().events.size();
    TracedOperation();
    EXPECT_THROW(ThrowingTracedOperation(), std::runtime_error);
    const std::vector<std::string> events = Report().events;
    // The offset is used unclamped, which holds because the list only grows after first was taken.
    EXPECT_THAT(std::vector<std::string>(events.begin() + static_cast<std::ptrdiff_t>(first), events.end()),
                ElementsAre(std::string("begin tolk.internal.low-level ") + kTracedOperationName,
                            "end tolk.internal.low-level",
                            std::string("begin tolk.internal.low-level ") + kThrowingOperationName,
                            "end tolk.internal.low-level"));
}

// The local functions keep the pause in the state record, so paused goes from 0 to 1 and back to
// 0. The resume call also matters to the other tests, which share that record in this process.
TEST(Version2Collector, PauseGoesLocalWhileTheCollectorLeavesItUnbound) {
    Start();
    __zeb_pause_ptr();
    EXPECT_EQ(__zeb_api_state_record.paused, 1);
    __zeb_resume_ptr();
    EXPECT_EQ(__zeb_api_state_record.paused, 0);
    EXPECT_EQ(Report().init_calls, 1);
}

}  // namespace
