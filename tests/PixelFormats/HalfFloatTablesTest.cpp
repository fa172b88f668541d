/*
 * Checks the conversions between 16-bit halves and floats in both directions. The table lookup is
 * compared with a reference computed from sign, exponent and mantissa for all 65536 halves, the
 * same halves are sent to float and back, and a list of chosen floats pins what becomes of values
 * that lie between two halves or outside their range.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "PixelFormats/Core/HalfFloatTables.h"

namespace Tolk {
namespace {

static_assert(HalfToFloat(0x3C00) == 1.0f);
static_assert(FloatToHalf(1.0f) == 0x3C00);

// The single bit pattern of a half, computed from its fields without tables.
std::uint32_t ReferenceFloatBits(std::uint16_t half) {
    const std::uint32_t sign = std::uint32_t{half & 0x8000u} << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1F;
    const std::uint32_t mantissa = half & 0x3FF;
    if (exponent == 31) return sign | 0x7F800000u | (mantissa << 13);
    // A subnormal half is its mantissa times 2^-24, which a float holds exactly as a normal
    // number: 0x0001 becomes 2^-24. Mantissa 0 gives zero bits, so or-ing the sign in yields minus
    // zero for 0x8000.
    if (exponent == 0) return sign | std::bit_cast<std::uint32_t>(std::ldexp(static_cast<float>(mantissa), -24));
    // 112 is the difference of the exponent biases, 127 - 15. For 0x3C00 the exponent is 15, 15 +
    // 112 = 127, and the result is 0x3F800000, which is 1.0f.
    return sign | ((exponent + 112) << 23) | (mantissa << 13);
}

TEST(HalfFloatTablesTest, EveryHalfConvertsExactly) {
    // The counter is wider than a half on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (std::uint32_t h = 0; h <= 0xFFFF; ++h) {
        const auto half = static_cast<std::uint16_t>(h);
        // Bits are compared instead of floats, because a NaN is unequal to itself and minus zero
        // equals zero.
        ASSERT_EQ(kHalfToFloatTables.ToFloatBits(half), ReferenceFloatBits(half)) << std::hex << h;
    }
}

TEST(HalfFloatTablesTest, EveryHalfSurvivesTheWayBack) {
    for (std::uint32_t h = 0; h <= 0xFFFF; ++h) {
        const auto half = static_cast<std::uint16_t>(h);
        // The range includes the NaNs, so their payload bits must survive both conversions too.
        ASSERT_EQ(FloatToHalf(HalfToFloat(half)), half) << std::hex << h;
    }
}

struct ToHalfCase {
    const char* label;
    float value;
    std::uint16_t half;
};

class FloatToHalfTest : public ::testing::TestWithParam<ToHalfCase> {};

TEST_P(FloatToHalfTest, TruncatesTowardZero) {
    EXPECT_EQ(FloatToHalf(GetParam().value), GetParam().half) << std::hex << FloatToHalf(GetParam().value);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// Several values separate truncation from rounding to nearest. 1 + 2^-11 + 2^-12 lies nearer to
// 0x3C01 but gives 0x3C00, and 65535 lies nearer to 65536 but stays at 65504, 0x7BFF. In the
// subnormal case 2^-15 is 512 steps of 2^-24, one more step makes 513 = 0x0201, and the remaining
// quarter step is dropped. The NaN payload moves down by 13 bits: bit 13 of 0xFF802000 becomes bit
// 0 of 0xFC01.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatToHalfTest,
    ::testing::Values(ToHalfCase{"one", 1.0f, 0x3C00}, ToHalfCase{"minusTwo", -2.0f, 0xC000},
                      ToHalfCase{"lastBitKept", 1.0f + 0x1p-10f, 0x3C01},
                      ToHalfCase{"bitBelowPrecisionDropped", 1.0f + 0x1p-11f + 0x1p-12f, 0x3C00},
                      ToHalfCase{"negativeTruncatesTowardZero", -(1.0f + 0x1p-11f), 0xBC00},
                      ToHalfCase{"largestHalf", 65504.0f, 0x7BFF}, ToHalfCase{"justBelowInfinity", 65535.0f, 0x7BFF},
                      ToHalfCase{"infinityFrom65536", 65536.0f, 0x7C00}, ToHalfCase{"huge", 1e30f, 0x7C00},
                      ToHalfCase{"minusHuge", -1e30f, 0xFC00}, ToHalfCase{"infinity", kInf, 0x7C00},
                      ToHalfCase{"minusInfinity", -kInf, 0xFC00}, ToHalfCase{"smallestNormal", 0x1p-14f, 0x0400},
                      ToHalfCase{"belowSmallestNormal", 0x1p-14f - 0x1p-30f, 0x03FF},
                      ToHalfCase{"subnormalTruncated", 0x1p-15f + 0x1p-24f + 0x1p-26f, 0x0201},
                      ToHalfCase{"smallestSubnormal", 0x1p-24f, 0x0001},
                      ToHalfCase{"smallestSubnormalTimesOneAndAHalf", 0x1.8p-24f, 0x0001},
                      ToHalfCase{"belowSmallestSubnormal", 0x1.fp-25f, 0x0000},
                      ToHalfCase{"minusTinyKeepsTheSign", -0x1p-30f, 0x8000},
                      ToHalfCase{"singleSubnormal", 1e-40f, 0x0000}, ToHalfCase{"minusZero", -0.0f, 0x8000},
                      ToHalfCase{"quietNaN", std::bit_cast<float>(0x7FC00000u), 0x7E00},
                      ToHalfCase{"negativeNaNPayload", std::bit_cast<float>(0xFF802000u), 0xFC01}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace Tolk
