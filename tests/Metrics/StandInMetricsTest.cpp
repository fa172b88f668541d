#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"
#include "tests/Metrics/MetricEngine.h"
#include "tests/Metrics/MetricsTestSupport.h"

#include "brevane/standin/Capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Declared by hand, so it must match the definition exactly: with C linkage the linker compares
// names only and would not notice different parameters.
extern "C" bool CreateDXFactory(IDXFactory** out);

namespace {

using MetricsTest::SameCells;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The playback over the stand-in engine's sample frame, whose type-5 ranges
// are its ergs: 0..0, 1..1, 2..3, 4..5, 6..6 and 7..7.
class StandInMetrics : public ::testing::Test {
protected:
    StandInMetrics() {
        // Stays null if the creation fails. A constructor can't end a test with ASSERT, so the
        // tests check engine before they call Make.
        IDXFactory* created = nullptr;
        if (CreateDXFactory(&created)) engine = created;
        brevane::standin::ClearJournal();
    }

    std::unique_ptr<ostrum::qel::Playback> Make() {
        frameFile =
            std::make_shared<ostrum::qel::FrameFile>(brevane::standin::kSampleCapturePath, nullptr, false, engine);
        return std::make_unique<ostrum::qel::Playback>(frameFile, stateManager, engine, PlaybackSettings{}, nullptr);
    }

    IDXFactory* engine = nullptr;
    std::shared_ptr<IFrameFile> frameFile;
    std::shared_ptr<np::IStateManager> stateManager = std::make_shared<MetricsTest::RangeStateManager>(
        std::vector<ApiRange>{{5, 0, 0}, {5, 1, 1}, {5, 2, 3}, {5, 4, 5}, {5, 6, 6}, {5, 7, 7}});
};

TEST_F(StandInMetrics, EachMetricInItsOwnPassWithExactValues) {
    ASSERT_NE(engine, nullptr);
    const auto playback = Make();
    std::vector<std::vector<std::uint32_t>> passes;
    // Starts as true, so the false expected below must have been written by the call.
    bool together = true;
    ASSERT_EQ(playback->GetMetricPasses(passes, {3, 1, 2}, together), error::Ok);
    EXPECT_EQ(passes, (std::vector<std::vector<std::uint32_t>>{{1}, {2}, {3}}));
    EXPECT_FALSE(together);

    MetricRequest request;
    request.api_ranges = {{2, 0, 3}, {2, 6, 7}};
    request.metric_ids = {2, 3};
    request.result.assign(2, std::vector<MetricValue>(2));
    // GetMetricPasses has used the engine as well; without this its calls would stand before the
    // expected ones.
    brevane::standin::ClearJournal();
    ASSERT_EQ(playback->GetMetricValues(request, nullptr), error::Ok);
    EXPECT_THAT(brevane::standin::Journal(), ElementsAre("GetMetricsList", "Subscribe 3", "Play metrics",
                                                         "Play metrics", "Play metrics", "Unsubscribe"));
    // The duration metric (id 1) joins; a range of n calls measures n * id / 4.
    EXPECT_EQ(request.metric_ids, (std::vector<std::uint32_t>{2, 3, 1}));
    // [0, 3] is cut into 0..0, 1..1 and 2..3, and [6, 7] into 6..6 and 7..7. With id 1 a single
    // call gives 0.25 and the pair 0.5.
    EXPECT_EQ(request.gpu_durations, (std::vector<double>{0.25, 0.25, 0.5, 0.25, 0.25}));
    // Metric 2 adds up 0.5 + 0.5 + 1.0 = 2.0. The duration metric is weighted by itself: (0.0625 +
    // 0.0625 + 0.25) / 1.0 = 0.375.
    EXPECT_TRUE(SameCells(request.result[0], {{2.0, 2.0, 2.0, MetricsTest::kNaN, 0.0, 0},
                                              {3.0, 3.0, 3.0, MetricsTest::kNaN, 0.0, 0},
                                              {0.375, 0.375, 0.375, MetricsTest::kNaN, 1.0, 0}}));
    EXPECT_TRUE(SameCells(request.result[1], {{1.0, 1.0, 1.0, MetricsTest::kNaN, 0.0, 0},
                                              {1.5, 1.5, 1.5, MetricsTest::kNaN, 0.0, 0},
                                              {0.25, 0.25, 0.25, MetricsTest::kNaN, 0.5, 0}}));
}

TEST_F(StandInMetrics, UnknownMetricIsRefused) {
    ASSERT_NE(engine, nullptr);
    const auto playback = Make();
    MetricRequest request;
    request.api_ranges = {{2, 0, 3}};
    request.metric_ids = {99};
    request.result.assign(1, std::vector<MetricValue>(1));
    // Any error will do; what counts is that the refusal comes before the first metric play.
    EXPECT_NE(playback->GetMetricValues(request, nullptr), error::Ok);
    EXPECT_THAT(brevane::standin::Journal(), ::testing::Not(::testing::Contains("Play metrics")));
}

TEST(SampleHostMetrics, ReportsEveryErgWithItsGpuDuration) {
    // The path is a string literal joined with the redirection, so error output lands in the same
    // text and shows up when a check fails.
    FILE* const pipe = popen(SAMPLE_HOST_PATH " 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (const std::size_t read = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, read);
    // The pipe was read to its end before this, so the program isn't cut off while writing; 0
    // means it ended normally with exit code 0.
    EXPECT_EQ(pclose(pipe), 0) << output;
    // The text is compared with its column padding. Erg 2 spans two calls, so its values are twice
    // those of a single call.
    EXPECT_THAT(output,
                HasSubstr("Metrics of the ergs:\n"
                          "  erg   range         varnel.duration  Primitives       Pixels           GPU duration\n"
                          "  0     0..0          0.25             0.5              0.75             0.25\n"
                          "  1     1..1          0.25             0.5              0.75             0.25\n"
                          "  2     2..3          0.5              1                1.5              0.5\n"));
    EXPECT_THAT(output, HasSubstr("  5     7..7          0.25             0.5              0.75             0.25\n"));
}

}  // namespace
