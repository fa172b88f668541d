// An empty group list and no library name: the collector is loaded under its
// default name, and the always-on groups are bound.

#include "tests/Tracing/TracingProbe.h"

#include <dlfcn.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace TracingProbe;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

const bool kEnvironmentSet = SetTracingEnvironment({{Tolk::Trace::kGroupsVariable, ""}});
constexpr std::uint32_t kGroups = 0xF00;

TEST(DefaultCollector, IsLoadedByItsDefaultNameAndBoundByTheAlwaysOnGroups) {
    StartTracing();
    void* by_default_name = dlopen(Tolk::Trace::kDefaultLibrary, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(by_default_name, nullptr);
    EXPECT_EQ(LoadedCollector(), by_default_name);
    dlclose(by_default_name);
    EXPECT_THAT(RowsNotBoundByGroups(kGroups), IsEmpty());
    EXPECT_EQ(Any(__zeb_api_version_ptr), CollectorExport("__zeb_api_version"));
    EXPECT_EQ(__zeb_task_begin_ptr, nullptr);
}

TEST(DefaultCollector, MissingExportsAreReportedWithoutALibraryName) {
    StartTracing();
    EXPECT_THAT(MissingEntriesRaised(), UnorderedElementsAreArray(EntriesMissingFor(kGroups)));
    for (const RaisedError& error : RaisedErrors()) EXPECT_EQ(error.library, std::nullopt);
}

}  // namespace
