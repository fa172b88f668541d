/*
 * Checks two helpers of the metric playback: IntersectApiRanges, which cuts requested API ranges
 * against a list of ranges, and FindGpuDurationDesc, which picks the GPU-duration metric by name.
 * The intersection is tested with fixed cases, against a plain scan on random sorted lists, and on
 * unsorted or reversed lists where only basic guarantees are checked. The choice of the duration
 * metric is tested through the position of the description it returns.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/PlaybackMetrics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using ostrum::qel::FindGpuDurationDesc;
using ostrum::qel::IntersectApiRanges;

// Takes the type last, unlike ApiRange itself, so that it can default to 5 for the lists to cut
// against. The requests here use type 2, and the resulting pieces have type 1.
ApiRange R(std::uint32_t begin, std::uint32_t end, std::uint32_t type = 5) { return {type, begin, end}; }

struct IntersectionCase {
    const char* name;
    ApiRange range;
    std::vector<ApiRange> against;
    std::vector<ApiRange> expected;
};

class Intersection : public ::testing::TestWithParam<IntersectionCase> {};

TEST_P(Intersection, GivesTheOverlapsInTheOrderOfTheList) {
    const IntersectionCase& c = GetParam();
    EXPECT_EQ(IntersectApiRanges({c.range}, c.against), c.expected);
}

constexpr std::uint32_t kMax = 0xFFFFFFFFu;

// Both ends of a range belong to it, so 15 to 20 shares exactly one index with 0 to 15 and one
// with 20 to 25. CutAcrossThreeRanges trims only the outer pieces: 10 to 40 starts inside 0 to 15
// and ends inside 30 to 100. UnsignedExtremes would expose arithmetic such as end + 1, which wraps
// to 0 at kMax.
INSTANTIATE_TEST_SUITE_P(
    Cases, Intersection,
    ::testing::Values(
        IntersectionCase{"CutAcrossThreeRanges",
                         R(10, 40, 2),
                         {R(0, 15), R(20, 25), R(30, 100)},
                         {R(10, 15, 1), R(20, 25, 1), R(30, 40, 1)}},
        IntersectionCase{"InsideOneRange", R(50, 60, 2), {R(0, 15), R(20, 25), R(30, 100)}, {R(50, 60, 1)}},
        IntersectionCase{
            "TouchingEndsBelong", R(15, 20, 2), {R(0, 15), R(20, 25), R(30, 100)}, {R(15, 15, 1), R(20, 20, 1)}},
        IntersectionCase{"InTheGap", R(16, 19, 2), {R(0, 15), R(20, 25), R(30, 100)}, {}},
        IntersectionCase{"BeforeAll", R(0, 4, 2), {R(5, 9), R(12, 20)}, {}},
        IntersectionCase{"AfterAll", R(21, 30, 2), {R(5, 9), R(12, 20)}, {}},
        IntersectionCase{"NothingToCutAgainst", R(0, 10, 2), {}, {}},
        IntersectionCase{
            "UnsignedExtremes", R(kMax - 1, kMax, 2), {R(0, 3), R(kMax - 5, kMax)}, {R(kMax - 1, kMax, 1)}},
        IntersectionCase{"CoversEverything", R(0, kMax, 2), {R(3, 3), R(5, 9)}, {R(3, 3, 1), R(5, 9, 1)}}),
    [](const ::testing::TestParamInfo<IntersectionCase>& info) { return std::string(info.param.name); });

// The plain scan from the start, to check the binary search against.
std::vector<ApiRange> ScanIntersections(const ApiRange& r, const std::vector<ApiRange>& against) {
    std::vector<ApiRange> out;
    for (const ApiRange& b : against) {
        // Valid only for a sorted list, where each later range begins even further behind r.
        if (b.begin_api_index > r.end_api_index) break;
        if (r.begin_api_index <= b.end_api_index)
            out.push_back(
                R(std::max(b.begin_api_index, r.begin_api_index), std::min(b.end_api_index, r.end_api_index), 1));
    }
    return out;
}

TEST(IntersectionAgainstScan, RandomSortedListsGiveWhatTheFullScanGives) {
    // The fixed seed gives the same lists on each run, so a reported round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        std::vector<ApiRange> against;
        std::uint32_t next = random() % 4;
        // The limit is drawn anew before each step, so most lists stay short, some are empty and
        // none exceeds 39 ranges.
        while (against.size() < random() % 40) {
            const std::uint32_t begin = next + random() % 5;
            const std::uint32_t end = begin + random() % 6;
            against.push_back(R(begin, end));
            // Starting behind the previous end keeps the list sorted and free of overlaps, as both
            // the scan and the binary search need. From next = 4, offsets 2 and 3 give the range 6
            // to 9 and next = 10.
            next = end + 1;
        }
        // Reaches up to 4 past next, so some requests lie behind the whole list. The + 5 also
        // keeps the divisor above zero.
        const std::uint32_t begin = random() % (next + 5);
        const ApiRange r = R(begin, begin + random() % 30, 2);
        EXPECT_EQ(IntersectApiRanges({r}, against), ScanIntersections(r, against)) << "round " << round;
    }
}

// The lists are unsorted, overlapping or partly reversed, so no exact result is expected. Still,
// each range may give at most one piece, and each piece has to lie within r and must not be
// reversed.
TEST(IntersectionOfBrokenLists, EndsAndGivesOnlyTrueOverlaps) {
    const std::vector<std::vector<ApiRange>> lists{
        {R(30, 100), R(0, 15), R(20, 25)},
        {R(0, 50), R(10, 20), R(15, 60), R(5, 8)},
        {R(40, 10), R(12, 11), R(0, kMax)},
    };
    const ApiRange r = R(10, 40, 2);
    for (const auto& against : lists) {
        const std::vector<ApiRange> pieces = IntersectApiRanges({r}, against);
        EXPECT_LE(pieces.size(), against.size());
        for (const ApiRange& piece : pieces) {
            EXPECT_LE(r.begin_api_index, piece.begin_api_index);
            EXPECT_LE(piece.end_api_index, r.end_api_index);
            EXPECT_LE(piece.begin_api_index, piece.end_api_index);
        }
    }
}

TEST(IntersectionOfReversedRanges, OverlapNothing) {
    // As a request, 40 to 10 is empty although its two numbers span the whole of 20 to 25.
    EXPECT_TRUE(IntersectApiRanges({R(40, 10, 2)}, {R(0, 15), R(20, 25), R(30, 100)}).empty());
    // The reversed 25 to 12 lies between 10 and 40 but gives no piece, and the search still goes
    // on to 30 to 100.
    EXPECT_EQ(IntersectApiRanges({R(10, 40, 2)}, {R(0, 5), R(25, 12), R(30, 100)}),
              std::vector<ApiRange>{R(30, 40, 1)});
}

TEST(IntersectionOfSeveralRanges, RangeByRange) {
    // Pieces follow the order of the requests, not of their indices: 50 to 60 stays ahead of the
    // pieces of 10 to 22.
    EXPECT_EQ(IntersectApiRanges({R(50, 60, 2), R(10, 22, 2)}, {R(0, 15), R(20, 25), R(30, 100)}),
              (std::vector<ApiRange>{R(50, 60, 1), R(10, 15, 1), R(20, 22, 1)}));
}

struct ChoiceCase {
    const char* name;
    std::vector<std::string> names;
    int expected;  // position; -1 for none
};

class GpuDurationChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Only the names are filled in, as the choice is made by name. A search without a match returns
// the end iterator, which is turned into -1.
TEST_P(GpuDurationChoice, EarliestNameOfTheTableWinsFirstOfEqualNames) {
    std::vector<MetricDescription> descriptions;
    for (const std::string& name : GetParam().names) descriptions.emplace_back().name = name;
    const auto chosen = FindGpuDurationDesc(descriptions.cbegin(), descriptions.cend());
    const int position = chosen == descriptions.cend() ? -1 : static_cast<int>(chosen - descriptions.cbegin());
    EXPECT_EQ(position, GetParam().expected);
}

// The rank of a name decides before its position: varnel.time at 1 beats gfx.elapsed_time at 0,
// and position only settles ties between equal names. ExactBytesOnly rules out matches by other
// case, trailing space or prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, GpuDurationChoice,
    ::testing::Values(ChoiceCase{"HigherPriorityLater", {"gfx.elapsed_time", "varnel.time", "varnel.time"}, 1},
                      ChoiceCase{"TopPriorityAnywhere", {"fake_uri_0", "amd.gpu_duration", "varnel.duration"}, 2},
                      ChoiceCase{"FirstOfTopPriority", {"varnel.duration", "varnel.duration"}, 0},
                      ChoiceCase{"LowestPriorityAlone", {"sample", "fake_uri_0"}, 1},
                      ChoiceCase{"EveryNameInReverse",
                                 {"fake_uri_0", "gfx.elapsed_time", "amd.gpu_duration", "varnel.frame.duration",
                                  "varnel.debug.incrementing", "varnel.time", "varnel.total_time"},
                                 6},
                      ChoiceCase{"ExactBytesOnly", {"Varnel.duration", "varnel.duration ", "varnel.dur", ""}, -1},
                      ChoiceCase{"NoDescriptions", {}, -1}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

}  // namespace
