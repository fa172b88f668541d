// A version-1 collector named by "VARNEL_LIBZEBNOTIFY64", with the structure
// group on: the rows of the groups are bound to its exports by name.

#include "tests/Tracing/TracingProbe.h"
#include "Utils/Tracing/TraceScope.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

using namespace TracingProbe;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

// A static initialiser sets both variables, so they are in place before main runs the first test
// and its StartTracing.
const bool kEnvironmentSet = SetTracingEnvironment(
    {{Tolk::Trace::kLibraryVariable, COLLECTOR_VERSION1}, {Tolk::Trace::kGroupsVariable, "structure"}});
// Bits 8 to 12. It has to be the mask that "structure" switches on, because the tests work out the
// expected bound and missing rows from it.
constexpr std::uint32_t kGroups = 0x1F00;

void TracedInThisUnit() { TOLK_TRACE_FUNCTION(); }

// The report gathers events for the whole process, so a test notes the count first and then looks
// only at what was added. With 5 events, first = 3 gives the last two; first = 9 is clamped to 5
// and gives an empty list instead of an iterator past the end. Both iterators must come from the
// one local copy.
std::vector<std::string> EventsSince(std::size_t first) {
    const std::vector<std::string> events = Report().events;
    return {events.begin() + static_cast<std::ptrdiff_t>(std::min(first, events.size())), events.end()};
}

TEST(Version1Collector, RowsOfTheGroupsAreBoundToItsExports) {
    StartTracing();
    ASSERT_NE(LoadedCollector(), nullptr);
    EXPECT_EQ(__zeb_probe_collector_version(LoadedCollector()), 1);
    EXPECT_THAT(RowsNotBoundByGroups(kGroups), IsEmpty());
    EXPECT_EQ(Any(__zeb_task_begin_ptr), CollectorExport("__zeb_task_begin"));
    EXPECT_EQ(Any(__zeb_domain_createA_ptr), CollectorExport("__zeb_domain_createA"));
    EXPECT_EQ(Any(__zeb_api_version_ptr), CollectorExport("__zeb_api_version"));
    // Outside the groups: the local part and switched-off stubs.
    EXPECT_EQ(__zeb_pause_ptr, &__zeb_pause_local);
    // A switched-off row without a local function ends as null, while a row with a local part,
    // such as pause, stays callable.
    EXPECT_EQ(__zeb_sync_createA_ptr, nullptr);
    // Binding is over by now, so the result tells whether the mask meets a bound row: 1 for all
    // entries, 0 for the legacy mask below.
    EXPECT_EQ(__zeb_collector_init(nullptr, Tolk::Trace::kAllEntries), 1);
    // The legacy rows are all outside the groups; every other mask meets the version row.
    EXPECT_EQ(__zeb_collector_init(nullptr, Tolk::Trace::kLegacyGroup), 0);
}

TEST(Version1Collector, EachMissingExportOfTheGroupsRaisesError2WithTheLibraryName) {
    StartTracing();
    const std::vector<std::string> missing = EntriesMissingFor(kGroups);
    // Two names known to be absent keep the comparison below from passing on two empty lists.
    EXPECT_THAT(missing, Contains("__zeb_task_begin_ex"));
    EXPECT_THAT(missing, Contains("__zeb_counter_createA"));
    // Order is free but the count is not: an entry raised twice would fail here.
    EXPECT_THAT(MissingEntriesRaised(), UnorderedElementsAreArray(missing));
    for (const RaisedError& error : RaisedErrors()) {
        EXPECT_EQ(error.code, __zeb_error_entry_missing);
        EXPECT_EQ(error.library, std::string(COLLECTOR_VERSION1));
    }
    // A missing local entry keeps its local function.
    EXPECT_EQ(__zeb_counter_createA_ptr, &__zeb_counter_createA_local);
}

TEST(Version1Collector, TracedOperationsBeginAndEndTasksInTheCollector) {
    StartTracing();
    // Earlier tests in the same process may have left events, so the count is taken just before
    // the traced call.
    const std::size_t first = Report().events.size();
    TracedOperation();
    EXPECT_THAT(EventsSince(first), ElementsAre(std::string("begin tolk.internal.low-level ") + kTracedOperationName,
                                                "end tolk.internal.low-level"));
}

TEST(Version1Collector, AnOperationLeftByAnExceptionEndsItsTaskOnce) {
    StartTracing();
    const std::size_t first = Report().events.size();
    EXPECT_THROW(ThrowingTracedOperation(), std::runtime_error);
    // The end event comes while the exception unwinds the operation. An exact list is needed to
    // show that no second end follows.
    EXPECT_THAT(EventsSince(first), ElementsAre(std::string("begin tolk.internal.low-level ") + kThrowingOperationName,
                                                "end tolk.internal.low-level"));
}

TEST(Version1Collector, ADisabledDomainBeginsNoTask) {
    StartTracing();
    // This first call makes the unit look up its domain. It stays ahead of the count below so that
    // its own two events are not counted.
    TracedInThisUnit();
    // This unit asked after binding, so its domain is the collector's record.
    __zeb_domain* domain = __zeb_domain_createA_ptr("tolk.internal.low-level");
    ASSERT_NE(domain, nullptr);
    const std::size_t first = Report().events.size();
    // The record is shared by the whole process, so the flag must go back to 1 or later traced
    // operations in this domain would record nothing.
    domain->flags = 0;
    TracedInThisUnit();
    domain->flags = 1;
    EXPECT_THAT(EventsSince(first), IsEmpty());
    TracedInThisUnit();
    // One begin and one end, both from the last call; the call made while the flag was 0 added
    // nothing.
    EXPECT_EQ(EventsSince(first).size(), 2u);
}

}  // namespace
