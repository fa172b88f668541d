// A version-1 collector named by "VARNEL_LIBZEBNOTIFY64" with no group
// variable: it is loaded, but no group is on, so nothing is bound.

#include "tests/Tracing/TracingProbe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace TracingProbe;
using testing::IsEmpty;

const bool kEnvironmentSet = SetTracingEnvironment({{Tolk::Trace::kLibraryVariable, COLLECTOR_VERSION1}});

TEST(Version1CollectorWithoutGroups, IsLoadedButBindsNoRow) {
    StartTracing();
    ASSERT_NE(LoadedCollector(), nullptr);
    EXPECT_THAT(RowsNotBoundByGroups(0), IsEmpty());
    EXPECT_EQ(__zeb_task_begin_ptr, nullptr);
    EXPECT_EQ(__zeb_domain_createA_ptr, &__zeb_domain_createA_local);
    EXPECT_THAT(RaisedErrors(), IsEmpty());
    EXPECT_EQ(__zeb_collector_init(nullptr, Tolk::Trace::kAllEntries), 0);
    TracedOperation();
    EXPECT_THAT(Report().events, IsEmpty());
}

}  // namespace
