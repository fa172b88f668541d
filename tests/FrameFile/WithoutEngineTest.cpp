// The frame file in a program whose folder holds no engine library: it
// loads, reports the failure and answers empty results.

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "StandIns/TestHost/TestHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ostrum::qel::FrameFile;
using ::testing::ElementsAre;

TEST(WithoutEngine, EveryOpenReportsTheMissingLibraryAndAnswersEmpty) {
    TestHost::RecordingConsoleLogger alerts;
    TestHost::InstallConsoleLogger(alerts);
    // The second attempt shows that a failed load is not remembered silently: it is tried and
    // reported again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        FrameFile frameFile("capture", nullptr, false);
        EXPECT_EQ(frameFile.GetDXFrameFile(), nullptr);
        EXPECT_STREQ(frameFile.GetPath(), "");
        EXPECT_EQ(frameFile.GetApiInfo(), ApiInfo{});
        EXPECT_TRUE(frameFile.GetApiCalls(2).empty());
        std::vector<std::uint8_t> image;
        EXPECT_EQ(frameFile.GetPreviewImage(&image).record()->code, error::IsNot.Valid.Data.value);
        std::vector<std::shared_ptr<IDXApiRange>> regions;
        frameFile.ErgRangesToErgRegions({{2, 0, 1}}, &regions);
        // One range in gives one entry out, a null pointer, rather than an empty list.
        EXPECT_THAT(regions, ElementsAre(nullptr));
    }
    std::vector<std::string> messages;
    for (const auto& entry : alerts.Entries()) messages.push_back(entry.message);
    const std::string load = "internal::unconditional_alert(): error::FailedTo.Load.The.Library(\"brevane\"):brevane";
    const std::string open = "::internal::unconditional_alert(): error::IsNot.Implemented.Function:";
    const std::string preview = "image.size() >= sizeof(CaptureFilesStorage::TGAHeader): error::IsNot.Valid.Data:";
    // Three alerts for each of the two attempts, in order: the load, the open and the preview
    // read. The other calls in the loop must add none.
    EXPECT_THAT(messages, ElementsAre(load, open, preview, load, open, preview));
    // The logger is a local of this test, so it has to leave the chain before it is destroyed.
    TestHost::RemoveConsoleLoggers();
}

TEST(WithoutEngine, TheConstructorRaisesNotImplemented) {
    // Drops errors an earlier test may have left on this thread, so that the count below belongs
    // to the constructor.
    error::GetThreadErrors().clear();
    FrameFile frameFile("capture", nullptr, false);
    // The load failure is alerted too but adds no entry here, so the size is one. The ASSERT also
    // keeps front() off an empty list.
    ASSERT_EQ(error::GetThreadErrors().size(), 1u);
    EXPECT_EQ(error::GetThreadErrors().front().code, error::IsNot.Implemented.Function.value);
}

}  // namespace
