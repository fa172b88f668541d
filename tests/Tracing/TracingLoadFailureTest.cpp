// A collector library that cannot be loaded: error 1, and tracing is off.

#include "tests/Tracing/TracingProbe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace TracingProbe;
using testing::IsEmpty;

const bool kEnvironmentSet = SetTracingEnvironment({{Tolk::Trace::kLibraryVariable, LIBRARY_VALUE}});

// StartTracing does its work once per process, so exactly one error is expected whichever test
// runs first. The loader words its own message, hence only the check for some text.
TEST(CollectorNotLoaded, RaisesError1WithTheNameAndTheLoaderMessage) {
    StartTracing();
    const std::vector<RaisedError> errors = RaisedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, __zeb_error_library_not_loaded);
    EXPECT_EQ(errors[0].library, std::string(LIBRARY_VALUE));
    EXPECT_FALSE(errors[0].detail.empty());
}

TEST(CollectorNotLoaded, LeavesTracingOff) {
    StartTracing();
    EXPECT_TRUE(Tolk::Trace::Initialised());
    EXPECT_EQ(LoadedCollector(), nullptr);
    EXPECT_THAT(RowsNotBoundByGroups(0), IsEmpty());
    // A failed load still counts as initialised; this call only has to return normally.
    TracedOperation();
}

}  // namespace
