// A collector that calls back into the API while it is being bound: the
// nested calls return at once instead of binding again or deadlocking.

#include "tests/Tracing/TracingProbe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace TracingProbe;
using testing::Contains;

const bool kEnvironmentSet = SetTracingEnvironment({{Tolk::Trace::kLibraryVariable, COLLECTOR_REENTRANT}});

TEST(CollectorCallingBack, IsBoundOnceAndItsNestedCallsReturn) {
    StartTracing();
    const CollectorReport report = Report();
    EXPECT_EQ(report.init_calls, 1);
    EXPECT_TRUE(report.nested_calls_returned);
    EXPECT_TRUE(Tolk::Trace::Initialised());
    // Made by the local creator from inside the binding.
    EXPECT_THAT(DomainNames(), Contains("collector.while-binding"));
    EXPECT_EQ(Any(__zeb_task_begin_ptr), CollectorExport("__zeb_task_begin"));
    TracedOperation();
    EXPECT_THAT(Report().events, Contains(std::string("begin tolk.internal.low-level ") + kTracedOperationName));
}

}  // namespace
