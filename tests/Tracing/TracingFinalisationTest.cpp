// Finalisation after a version-2 binding.

#include "tests/Tracing/TracingProbe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace TracingProbe;
using testing::IsEmpty;

const bool kEnvironmentSet = SetTracingEnvironment({{Tolk::Trace::kLibraryVariable, COLLECTOR_VERSION2}});

TEST(Finalisation, TellsTheCollectorSwitchesEverythingOffAndKeepsTheLibrary) {
    StartTracing();
    void* library = LoadedCollector();
    ASSERT_NE(library, nullptr);
    __zeb_collector_fini();
    EXPECT_EQ(Report().fini_calls, 1);
    EXPECT_FALSE(Tolk::Trace::Initialised());
    EXPECT_THAT(RowsNotBoundByGroups(0), IsEmpty());
    EXPECT_EQ(LoadedCollector(), library);
    EXPECT_NE(CollectorExport(kCollectorReportExport), nullptr);

    __zeb_collector_fini();
    EXPECT_EQ(Report().fini_calls, 1);
    // With the stubs switched off, a traced operation begins no task and binds nothing.
    const std::size_t events = Report().events.size();
    TracedOperation();
    EXPECT_EQ(Report().events.size(), events);
    EXPECT_EQ(Report().init_calls, 1);
}

}  // namespace
