// Filling the buffer of kept variable values, which stays full for the rest
// of the process.

#include "tests/Tracing/TracingProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace TracingProbe;

const bool kEnvironmentSet = SetTracingEnvironment({});
constexpr const char* kName = "TOLK_TRACING_TEST_VALUE";

TEST(ValueBuffer, FillsToItsLastByteThenRaisesError5) {
    RecordErrors();
    setenv(kName, std::string(5000, 'x').c_str(), 1);
    EXPECT_EQ(__zeb_read_env(kName), nullptr);
    ASSERT_FALSE(RaisedErrors().empty());
    const RaisedError too_long = RaisedErrors().back();
    EXPECT_EQ(too_long.code, __zeb_error_value_too_long);
    EXPECT_EQ(too_long.detail, kName);
    EXPECT_EQ(too_long.length, 5000u);
    EXPECT_EQ(too_long.fits, 4085u);

    // The longest value that fits is kept; then nothing non-empty fits any more.
    const std::string longest(too_long.fits, 'y');
    setenv(kName, longest.c_str(), 1);
    const char* kept = __zeb_read_env(kName);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept, longest);
    setenv(kName, "z", 1);
    EXPECT_EQ(__zeb_read_env(kName), nullptr);
    EXPECT_EQ(RaisedErrors().back().code, __zeb_error_value_too_long);
    EXPECT_EQ(RaisedErrors().back().length, 1u);
    EXPECT_EQ(RaisedErrors().back().fits, 0u);
    setenv(kName, "", 1);
    EXPECT_STREQ(__zeb_read_env(kName), "");
}

}  // namespace
