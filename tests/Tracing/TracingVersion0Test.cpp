// A collector without version markers: only the legacy group is bound, and
// seven rows take the values of their legacy counterparts.

#include "tests/Tracing/TracingProbe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace TracingProbe;
using testing::Contains;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

const bool kEnvironmentSet = SetTracingEnvironment(
    {{Tolk::Trace::kLibraryVariable, COLLECTOR_VERSION0}, {Tolk::Trace::kGroupsVariable, "all"}});

TEST(Version0Collector, BindsTheLegacyGroupAndCopiesTheLegacyEntries) {
    StartTracing();
    ASSERT_NE(LoadedCollector(), nullptr);
    EXPECT_EQ(__zeb_probe_collector_version(LoadedCollector()), 0);
    const std::map<Entry, __zeb_any_function> copies = {
        {Entry::__zeb_sync_createA, CollectorExport("__zeb_sync_set_nameA")},
        {Entry::__zeb_sync_createW, CollectorExport("__zeb_sync_set_nameW")},
        {Entry::__zeb_sync_prepare, CollectorExport("__zeb_notify_sync_prepare")},
        {Entry::__zeb_sync_cancel, CollectorExport("__zeb_notify_sync_cancel")},
        {Entry::__zeb_sync_acquired, CollectorExport("__zeb_notify_sync_acquired")},
        {Entry::__zeb_sync_releasing, CollectorExport("__zeb_notify_sync_releasing")},
    };
    for (const auto& [entry, value] : copies) ASSERT_NE(value, nullptr);
    EXPECT_THAT(RowsNotBoundByGroups(Tolk::Trace::kLegacyGroup, copies), IsEmpty());
    // Its task entries are outside the legacy group, and so are the second sync rows.
    EXPECT_NE(CollectorExport("__zeb_task_begin"), nullptr);
    EXPECT_EQ(__zeb_task_begin_ptr, nullptr);
    EXPECT_EQ(__zeb_fsync_prepare_ptr, nullptr);
}

TEST(Version0Collector, MissingLegacyExportsRaiseError2) {
    StartTracing();
    const std::vector<std::string> missing = EntriesMissingFor(Tolk::Trace::kLegacyGroup);
    EXPECT_THAT(missing, Contains("__zeb_resume"));
    EXPECT_THAT(missing, Contains("__zeb_thr_ignore"));
    EXPECT_THAT(MissingEntriesRaised(), UnorderedElementsAreArray(missing));
}

TEST(Version0Collector, BoundLegacyEntriesReachTheCollector) {
    StartTracing();
    EXPECT_EQ(__zeb_thr_name_setA_ptr("worker", 6), 7);
    __zeb_pause_ptr();
    EXPECT_EQ(__zeb_api_state_record.paused, 0);
    __zeb_sync_prepare_ptr(nullptr);
    EXPECT_EQ(__zeb_state_get_ptr(), 5);
    const std::vector<std::string> events = Report().events;
    EXPECT_THAT(events, Contains("__zeb_thr_name_setA worker"));
    EXPECT_THAT(events, Contains("__zeb_pause"));
    EXPECT_THAT(events, Contains("__zeb_notify_sync_prepare"));
    // Missing from the collector, resume stays local.
    __zeb_resume_ptr();
    EXPECT_EQ(__zeb_api_state_record.paused, 0);
}

TEST(Version0Collector, AnUnboundLegacyThreadEntryIsNotCopied) {
    StartTracing();
    // Copying the local "__zeb_thr_ignore" would make the two call each other.
    EXPECT_EQ(__zeb_thread_ignore_ptr, &__zeb_thread_ignore_local);
    EXPECT_EQ(__zeb_thr_ignore_ptr, &__zeb_thr_ignore_local);
    __zeb_thread_ignore_ptr();
    __zeb_thr_ignore_ptr();
}

}  // namespace
