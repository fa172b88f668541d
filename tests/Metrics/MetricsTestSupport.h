/*
 * Compares metric cells exactly for the tests, field by field, and treats two NaNs as equal, which
 * == would not. SameCells goes through two lists and stops at the first pair that SameCell
 * rejects, so the failure message names that cell and its index.
 */
#pragma once

#include <MetricRecords.h>

#include "StandIns/TestHost/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace MetricsTest {

using AlertCapture = TestHost::AlertCapture;

// Exact equality, with NaN equal to NaN.
inline bool SameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

inline ::testing::AssertionResult SameCell(const MetricValue& actual, const MetricValue& expected) {
    if (SameNumber(actual.value, expected.value) && SameNumber(actual.value2, expected.value2) &&
        SameNumber(actual.value3, expected.value3) && SameNumber(actual.aux, expected.aux) &&
        SameNumber(actual.gpu_duration, expected.gpu_duration) && actual.is_empty == expected.is_empty)
        return ::testing::AssertionSuccess();
    // std::to_string prints six decimals, so two cells that differ by less can look alike in the
    // message.
    auto text = [](const MetricValue& c) {
        return "{" + std::to_string(c.value) + ", " + std::to_string(c.value2) + ", " + std::to_string(c.value3) +
               ", " + std::to_string(c.aux) + ", " + std::to_string(c.gpu_duration) + ", " +
               std::to_string(c.is_empty) + "}";
    };
    return ::testing::AssertionFailure() << "cell " << text(actual) << " expected " << text(expected);
}

inline ::testing::AssertionResult SameCells(const std::vector<MetricValue>& actual,
                                            const std::vector<MetricValue>& expected) {
    // Has to come first, because the loop indexes expected by the size of actual.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " cells, expected " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (auto same = SameCell(actual[i], expected[i]); !same) return same << " at " << i;
    return ::testing::AssertionSuccess();
}

// Serves as input and as expected value; compare it through SameNumber.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace MetricsTest
