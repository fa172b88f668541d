/*
 * Checks the truncation of doubles to integers and their rounding to float twice over: while
 * compiling, through static assertions, and while running, through a table of cases. Truncation
 * drops the fraction towards zero and gives the target type's minimum for NaN, infinities and
 * values out of range. The table is needed because an assertion settled by the compiler does not
 * exercise the code that runs on values known only at run time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "PixelFormats/Simple/ValueConversions.h"

namespace Tolk {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// Evaluated by the compiler: an out-of-range cast inside these functions would
// not be a constant expression and would fail the build.
static_assert(TruncateToInt32(kNaN) == kInt32Min);
static_assert(TruncateToInt32(3e9) == kInt32Min);
static_assert(TruncateToInt32(-kInf) == kInt32Min);
static_assert(TruncateToInt32(2147483647.9) == 2147483647);
// The fraction goes before the range counts: this truncates to -2147483648, which still fits.
static_assert(TruncateToInt32(-2147483648.9) == kInt32Min);
static_assert(TruncateToInt32(-2147483649.0) == kInt32Min);
static_assert(TruncateToInt32(-2.5) == -2);
static_assert(TruncateToInt64(kNaN) == kInt64Min);
// 2^63 is one past the largest 64-bit integer, while -2^63 below fits exactly.
static_assert(TruncateToInt64(9223372036854775808.0) == kInt64Min);
static_assert(TruncateToInt64(-9223372036854775808.0) == kInt64Min);
static_assert(TruncateToInt64(-1e19) == kInt64Min);
static_assert(TruncateToInt64(4294967296.5) == 4294967296);
static_assert(RoundToSingle(1e39) == std::numeric_limits<float>::infinity());
static_assert(RoundToSingle(-1e39) == -std::numeric_limits<float>::infinity());
// Neighbouring floats are 2^104 apart here, so an excess of 2^102 is under half a step and rounds
// back to the maximum, not to infinity.
static_assert(RoundToSingle(3.4028234663852886e+38 + 0x1p102) == std::numeric_limits<float>::max());
static_assert(RoundToSingle(0.5) == 0.5f);

struct TruncationCase {
    double value;
    std::int32_t as32;
    std::int64_t as64;
};

TEST(ValueConversionsTest, TruncationAtRunTimeMatchesTheCompileTimeRules) {
    const TruncationCase cases[] = {
        {kNaN, kInt32Min, kInt64Min},
        {kInf, kInt32Min, kInt64Min},
        {3e9, kInt32Min, 3000000000},
        {-1.0, -1, -1},
        {255.9, 255, 255},
        {-0.9, 0, 0},
        {1e300, kInt32Min, kInt64Min},
    };
    for (const TruncationCase& c : cases) {
        EXPECT_EQ(TruncateToInt32(c.value), c.as32) << c.value;
        EXPECT_EQ(TruncateToInt64(c.value), c.as64) << c.value;
    }
    EXPECT_TRUE(std::isnan(RoundToSingle(kNaN)));
}

}  // namespace
}  // namespace Tolk
