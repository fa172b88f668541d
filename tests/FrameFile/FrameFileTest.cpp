// The frame file over the engine stand-in, opened through the real engine
// loader: every host slot, failed opens, erg regions and program overrides.

#include "CaptureFixtures.h"

#include <gmock/gmock.h>

#include <cstring>
#include <stdexcept>

namespace {

using namespace fixtures;
using ostrum::qel::FrameFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The alert text shared by the tests in which the engine, its frame-file object or the open itself
// fails.
constexpr const char* kNotImplementedAlert = "::internal::unconditional_alert(): error::IsNot.Implemented.Function:";

// 2 x 2 pixels of 3 bytes: row 0 then row 1, and two bytes after the rows.
std::vector<std::uint8_t> TwoByTwoPreview() {
    // The 18 header bytes follow the TGA layout: uncompressed colour type 2 at byte 2,
    // little-endian width and height at bytes 12 and 14, and 24 bits per pixel at byte 16.
    return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,  // header
            1, 2, 3, 4, 5, 6,                                          // row 0
            7, 8, 9, 10, 11, 12,                                       // row 1
            99, 98};
}

// Three ergs ending at API indices 1, 3 and 5, the second one twice.
CaptureBuilder ThreeErgs() {
    CaptureBuilder builder;
    Capture& capture = builder.capture();
    builder.Api("DirectX 12 Stream");
    SetHeaderText(capture.header.applicationName, "Application");
    SetHeaderText(capture.header.machineName, "Machine");
    SetHeaderText(capture.header.driverText, "Driver");
    capture.header.frameWidth = 640;
    capture.header.frameHeight = 480;
    capture.descriptionText = "engine text";
    capture.preview = TwoByTwoPreview();
    auto list = std::make_shared<CommandListObject>();
    list->id = 600;
    // Each pass adds a plain call and then an erg, so the capture has six calls and the ergs end
    // at the odd indices 1, 3 and 5.
    for (int i = 0; i < 3; ++i) {
        builder.Call("SetState");
        builder.Erg(1, list, "Draw");
    }
    return builder;
}

using FrameFileTest = EngineTest;

TEST_F(FrameFileTest, OpensThroughTheEngineAndAnswersEverySlot) {
    const CaptureBuilder builder = ThreeErgs();
    const std::string path = Register(builder);
    FrameFile frameFile(path, nullptr, true);

    EXPECT_STREQ(frameFile.GetPath(), path.c_str());
    EXPECT_EQ(frameFile.GetApiInfo(), (ApiInfo{ApiInfo::DirectX, 12, 0, true}));
    const DefaultFrameRecord* record = frameFile.GetDefaultFrameRecord();
    // A second frame file hands out the same address, so the record is shared and does not belong
    // to one instance.
    EXPECT_EQ(record, FrameFile(path, nullptr, false).GetDefaultFrameRecord());
    EXPECT_THAT(record->values, ElementsAre(~0ull, ~0ull, ~0ull, ~0ull));
    // Three passes with two calls each.
    EXPECT_EQ(frameFile.GetApiCalls(2).size(), 6u);
    // Comparing addresses shows that kinds 2 and 5 answer with one list, returned by reference.
    EXPECT_EQ(&frameFile.GetApiCalls(5), &frameFile.GetApiCalls(2));
    // The two unsupported slots fail through their result alone; the check for an empty alert list
    // below covers them too.
    EXPECT_EQ(frameFile.Unsupported5(0, nullptr), error::Fail);
    EXPECT_EQ(frameFile.Unsupported6(7, &record), error::Fail);
    EXPECT_EQ(frameFile.GetErgRegions().size(), 3u);
    EXPECT_TRUE(AlertMessages().empty());
    EXPECT_THAT(Journal(), ::testing::Contains("Open " + path + " all flag"));
    EXPECT_THAT(Journal(), ::testing::Contains("GetCalls 2"));
}

TEST_F(FrameFileTest, ApiCallKindsZeroAndOneAreNotImplemented) {
    FrameFile frameFile(Register(ThreeErgs()), nullptr, false);
    for (const std::uint32_t kind : {0u, 1u}) {
        try {
            frameFile.GetApiCalls(kind);
            // Reached only when nothing was thrown; without it a call that answers normally would
            // let the test pass.
            ADD_FAILURE() << "kind " << kind << " answered";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "Not implemented yet");
        }
    }
}

TEST_F(FrameFileTest, FrameInfoCopiesTheHeaderAndTheEngineText) {
    FrameFile frameFile(Register(ThreeErgs()), nullptr, false);
    FrameInfo info;
    // The caller's value must be overwritten, so a nonzero start makes the final 0 meaningful.
    info.tail = 5;
    ASSERT_EQ(frameFile.GetFrameInfo(&info), error::Ok);
    EXPECT_EQ(info.engineText, "engine text");
    EXPECT_EQ(info.headerText0, "Application");
    EXPECT_EQ(info.headerText1, "Machine");
    EXPECT_EQ(info.apiName, "DirectX 12 Stream");
    EXPECT_EQ(info.headerText3, "Driver");
    EXPECT_EQ(info.headerValue0, 640u);
    EXPECT_EQ(info.headerValue1, 480u);
    EXPECT_EQ(info.tail, 0u);
}

TEST_F(FrameFileTest, HeaderTextsWithoutTerminatorStopAtTheirField) {
    CaptureBuilder builder = ThreeErgs();
    // Fills the whole field and so leaves no terminating zero; a read that relied on one would run
    // on into the text that follows.
    std::memset(builder.capture().header.applicationName, 'A', sizeof builder.capture().header.applicationName);
    FrameFile frameFile(Register(builder), nullptr, false);
    FrameInfo info;
    frameFile.GetFrameInfo(&info);
    EXPECT_EQ(info.headerText0, std::string(128, 'A'));
    EXPECT_EQ(info.headerText1, "Machine");
}

TEST_F(FrameFileTest, PreviewComesBackWithItsRowsReversed) {
    FrameFile frameFile(Register(ThreeErgs()), nullptr, false);
    // Content that is already there must be replaced, not kept in front of the image.
    std::vector<std::uint8_t> image = {42};
    ASSERT_EQ(frameFile.GetPreviewImage(&image), error::Ok);
    // The header is unchanged, row 1 now precedes row 0, and the bytes 99 and 98 after the rows
    // are dropped: 18 + 2 * 2 * 3 = 30 bytes.
    const std::vector<std::uint8_t> expected = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
                                                7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(image, expected);
}

TEST_F(FrameFileTest, ShortPreviewsReportInvalidDataAndLeaveTheImage) {
    const struct {
        // Each limit is missed by one byte: 17 is just short of the 18-byte header, and 18 + 11
        // just short of the header plus 12 bytes of pixels. Zero covers an empty preview.
        std::size_t keep;
        const char* alert;
    } cases[] = {
        {17, "image.size() >= sizeof(CaptureFilesStorage::TGAHeader): error::IsNot.Valid.Data:"},
        {0, "image.size() >= sizeof(CaptureFilesStorage::TGAHeader): error::IsNot.Valid.Data:"},
        {18 + 11, "image.size() >= sizeof(header) + content_size: error::IsNot.Valid.Data:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        CaptureBuilder builder = ThreeErgs();
        builder.capture().preview.resize(c.keep);
        FrameFile frameFile(Register(builder), nullptr, false);
        // A local recorder takes over from the fixture's, so every case counts its alerts from
        // zero.
        TestHost::RemoveConsoleLoggers();
        TestHost::RecordingConsoleLogger alerts;
        TestHost::InstallConsoleLogger(alerts);
        std::vector<std::uint8_t> image = {42};
        const error::result_t result = frameFile.GetPreviewImage(&image);
        // Must hold before the next line, which reads through the pointer.
        ASSERT_NE(result.record(), nullptr);
        EXPECT_EQ(result.record()->code, error::IsNot.Valid.Data.value);
        EXPECT_EQ(image, std::vector<std::uint8_t>{42});
        ASSERT_EQ(alerts.Entries().size(), 1u);
        EXPECT_EQ(alerts.Entries()[0].message, c.alert);
        EXPECT_EQ(alerts.Entries()[0].function, "ostrum::qel::FrameFile::GetPreviewImage");
        // Takes the recorder out before it goes out of scope at the end of this pass.
        TestHost::RemoveConsoleLoggers();
    }
}

TEST_F(FrameFileTest, FailedOpenLeavesNoPathAndNoRegions) {
    FrameFile frameFile("test:no-such-capture", nullptr, false);
    EXPECT_STREQ(frameFile.GetPath(), "");
    EXPECT_TRUE(frameFile.GetErgRegions().empty());
    // The engine object was created before the open failed and is kept, unlike in the inert cases,
    // where this pointer is null.
    EXPECT_NE(frameFile.GetDXFrameFile(), nullptr);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].message, kNotImplementedAlert);
    EXPECT_EQ(Alerts()[0].function, "ostrum::qel::FrameFile::FrameFile");
    EXPECT_EQ(ThreadErrorCode(), error::IsNot.Implemented.Function.value);
}

TEST_F(FrameFileTest, OpenFailureOfTheEngineIsReportedTheSameWay) {
    CaptureBuilder builder = ThreeErgs();
    // The capture is found this time, and the nonzero open result alone makes the open fail.
    builder.capture().openResult = 7;
    FrameFile frameFile(Register(builder), nullptr, false);
    EXPECT_STREQ(frameFile.GetPath(), "");
    EXPECT_THAT(AlertMessages(), ElementsAre(kNotImplementedAlert));
    EXPECT_EQ(ThreadErrorCode(), error::IsNot.Implemented.Function.value);
}

// Without an engine object every query answers empty instead of reaching it.
void ExpectEmptyAnswers(FrameFile& frameFile) {
    EXPECT_EQ(frameFile.GetDXFrameFile(), nullptr);
    EXPECT_STREQ(frameFile.GetPath(), "");
    EXPECT_EQ(frameFile.GetApiInfo(), ApiInfo{});
    EXPECT_TRUE(frameFile.GetApiCalls(2).empty());
    FrameInfo info;
    // Shows that the texts are cleared, not just left alone: the call succeeds and turns "before"
    // into an empty string.
    info.engineText = "before";
    EXPECT_EQ(frameFile.GetFrameInfo(&info), error::Ok);
    EXPECT_EQ(info.engineText, "");
    EXPECT_EQ(info.apiName, "");
    std::vector<std::uint8_t> image;
    // The preview is the exception among these queries: no image means fewer bytes than a header,
    // which is reported as invalid data.
    EXPECT_EQ(frameFile.GetPreviewImage(&image).record()->code, error::IsNot.Valid.Data.value);
    std::vector<std::shared_ptr<IDXApiRange>> regions;
    frameFile.ErgRangesToErgRegions({{2, 0, 4}, {2, 5, 9}}, &regions);
    // The output has one entry for each range even when there are no ergs to find.
    EXPECT_THAT(regions, ElementsAre(nullptr, nullptr));
}

TEST_F(FrameFileTest, EngineWithoutFrameFileObjectGivesAnInertFrameFile) {
    // Must be set before the frame file is constructed; the fixture's tear-down clears it again.
    SetFault(Fault::CreateFrameFile, true);
    FrameFile frameFile(Register(ThreeErgs()), nullptr, false);
    EXPECT_THAT(AlertMessages(), ElementsAre(kNotImplementedAlert));
    EXPECT_EQ(ThreadErrorCode(), error::IsNot.Implemented.Function.value);
    ExpectEmptyAnswers(frameFile);
}

TEST_F(FrameFileTest, NoEngineFactoryGivesAnInertFrameFile) {
    // The explicit null in the fourth argument takes the place of the engine factory, so not even
    // the loader is used.
    FrameFile frameFile(Register(ThreeErgs()), nullptr, false, nullptr);
    EXPECT_THAT(AlertMessages(), ElementsAre(kNotImplementedAlert));
    EXPECT_EQ(ThreadErrorCode(), error::IsNot.Implemented.Function.value);
    ExpectEmptyAnswers(frameFile);
}

TEST_F(FrameFileTest, ErgsAreKeyedByTheirEndAndTheLaterOneWins) {
    CaptureBuilder builder = ThreeErgs();
    auto list = std::make_shared<CommandListObject>();
    list->id = 601;
    // This range also ends at index 3, the key of the second erg, so it replaces that entry and
    // the map stays at three.
    const auto repeat = builder.Range(2, 2, 3, list);
    FrameFile frameFile(Register(builder), nullptr, false);
    ASSERT_EQ(frameFile.GetErgRegions().size(), 3u);
    EXPECT_EQ(frameFile.GetErgRegions().at(3), repeat);
    EXPECT_EQ(frameFile.GetErgRegions().begin()->first, 1);
}

TEST_F(FrameFileTest, RangesFindTheErgThatEndsAtOrBeforeThem) {
    FrameFile frameFile(Register(ThreeErgs()), nullptr, false);
    const auto& ergs = frameFile.GetErgRegions();
    const struct {
        std::uint32_t end;
        // The erg with the greatest end not above the range's end is chosen: 4 gives the erg
        // ending at 3, and 900 the last one. A range that ends before every erg, such as 0, falls
        // back to the first.
        std::int64_t ergEnd;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}, {900, 5}};
    std::vector<ApiRange> ranges;
    // The type 7 and the start 0 play no part in the search; only the end does.
    for (const auto& c : cases) ranges.push_back({7, 0, c.end});
    // The old entry must vanish, otherwise there would be eight results for seven ranges.
    std::vector<std::shared_ptr<IDXApiRange>> regions = {nullptr};
    frameFile.ErgRangesToErgRegions(ranges, &regions);
    ASSERT_EQ(regions.size(), std::size(cases));
    for (std::size_t i = 0; i < regions.size(); ++i) {
        EXPECT_EQ(regions[i], ergs.at(cases[i].ergEnd)) << "range ending at " << cases[i].end;
    }
}

class ProgramOverrideTest : public EngineTest {
protected:
    void SetUp() override {
        // The base set-up goes first so that the frame file opens on a clean engine with alerts
        // already recorded.
        EngineTest::SetUp();
        frameFile = std::make_unique<FrameFile>(Register(ThreeErgs()), nullptr, false);
    }
    // Type 2 marks an erg range, and the end is what identifies the erg; the start is left at 0.
    static ApiRange Erg(std::uint32_t end) { return {2, 0, end}; }

    std::unique_ptr<FrameFile> frameFile;
};

TEST_F(ProgramOverrideTest, TextsAreFoundByErgStageKindAndIndex) {
    // The arguments are the ranges, stage, kind, text and index. One call stores the text for
    // every range given, here for the ergs ending at 1 and 5.
    frameFile->SetProgramOverride({Erg(1), Erg(5)}, 8, 2, "float4 main();", 4);
    EXPECT_EQ(frameFile->GetProgramOverride(1, 8, 2, 4), "float4 main();");
    EXPECT_EQ(frameFile->GetProgramOverride(5, 8, 2, 4), "float4 main();");
    EXPECT_EQ(frameFile->GetProgramOverride(3, 8, 2, 4), "");
    EXPECT_EQ(frameFile->GetProgramOverride(1, 1, 2, 4), "");
    EXPECT_EQ(frameFile->GetProgramOverride(1, 8, 3, 4), "");
    EXPECT_EQ(frameFile->GetProgramOverride(1, 8, 2, 5), "");
    // A lookup with a stage out of range answers with an empty text, whereas storing under such a
    // stage throws.
    EXPECT_EQ(frameFile->GetProgramOverride(1, 40, 2, 4), "");
    // The same erg, stage, kind and index overwrite the earlier text.
    frameFile->SetProgramOverride({Erg(1)}, 8, 2, "replaced", 4);
    EXPECT_EQ(frameFile->GetProgramOverride(1, 8, 2, 4), "replaced");
    EXPECT_TRUE(frameFile->ClearPrograms());
    // Erg 5 still had its original text, so its absence shows that the clearing reaches all ergs.
    EXPECT_EQ(frameFile->GetProgramOverride(5, 8, 2, 4), "");
}

TEST_F(ProgramOverrideTest, RangeThatEndsAtNoErgThrowsAndKeepsEarlierTexts) {
    try {
        // Storing needs an exact end, unlike the range search, which would map 2 to the erg ending
        // at 1. Ranges are handled in order without rollback: erg 1 is stored, 2 throws, and erg 5
        // is not reached.
        frameFile->SetProgramOverride({Erg(1), Erg(2), Erg(5)}, 1, 1, "text", 0);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& failure) {
        EXPECT_STREQ(failure.what(), "invalid map<K, T> key");
    }
    EXPECT_EQ(frameFile->GetProgramOverride(1, 1, 1, 0), "text");
    EXPECT_EQ(frameFile->GetProgramOverride(5, 1, 1, 0), "");
}

TEST_F(ProgramOverrideTest, StageOutsideTheTwelveThrows) {
    // 12 is the first index past the end, and -1 covers a negative stage; stage 11, used below, is
    // the last valid one.
    for (const std::int32_t stage : {12, 40, -1}) {
        try {
            frameFile->SetProgramOverride({Erg(3)}, stage, 1, "text", 0);
            ADD_FAILURE() << "stage " << stage << " stored";
        } catch (const std::out_of_range& failure) {
            EXPECT_STREQ(failure.what(), "invalid array<T, N> subscript");
        }
    }
    frameFile->SetProgramOverride({Erg(3)}, 11, 1, "library", 0);
    EXPECT_EQ(frameFile->GetProgramOverride(3, 11, 1, 0), "library");
}

TEST_F(ProgramOverrideTest, ResetStopsAtTheFirstRangeThatIsNoErg) {
    frameFile->SetProgramOverride({Erg(1), Erg(3), Erg(5)}, 8, 1, "text", 0);
    // The middle range ends at a real erg but has type 6, and the type is checked. Erg 1 has been
    // reset by then and stays so, while ergs 3 and 5 keep their texts.
    EXPECT_FALSE(frameFile->ResetPrograms({Erg(1), {6, 0, 3}, Erg(5)}));
    EXPECT_EQ(frameFile->GetProgramOverride(1, 8, 1, 0), "");
    EXPECT_EQ(frameFile->GetProgramOverride(3, 8, 1, 0), "text");
    EXPECT_EQ(frameFile->GetProgramOverride(5, 8, 1, 0), "text");
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].message, "range.type == RangeType::Erg: ");
    EXPECT_EQ(Alerts()[0].function, "ostrum::qel::FrameFile::ResetPrograms");
    // An empty list has no range that could fail, so it counts as success.
    EXPECT_TRUE(frameFile->ResetPrograms({}));
    EXPECT_TRUE(frameFile->ResetPrograms({Erg(3), Erg(5)}));
    EXPECT_EQ(frameFile->GetProgramOverride(5, 8, 1, 0), "");
}

// Reports a chosen version and denies compatibility itself, so a true answer from DXFeatures
// cannot have come from asking this object.
class VersionOf final : public IFeatures {
public:
    explicit VersionOf(ApiVersion version) : m_version(version) {}
    bool IsCompatible(const IFeatures&, std::string*) const override { return false; }
    ApiVersion GetVersion() const override { return m_version; }

private:
    ApiVersion m_version;
};

TEST(DXFeaturesTest, CompatibleWithVersionOneTwelveOnly) {
    const ostrum::qel::DXFeatures features;
    EXPECT_EQ(features.GetVersion(), (ApiVersion{1, 12, -1, 0}));
    // The first two numbers decide: {1, 12, 7, 3} is accepted despite its other last two, while
    // 1.11 and 2.12 are refused.
    const struct {
        ApiVersion version;
        bool compatible;
    } cases[] = {
        {{1, 12, -1, 0}, true}, {{1, 12, 7, 3}, true}, {{1, 11, -1, 0}, false},
        {{2, 12, -1, 0}, false}, {{0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        // The text must change only on refusal, so a caller cannot count on a compatible answer to
        // clear it.
        std::string error = "untouched";
        EXPECT_EQ(features.IsCompatible(VersionOf(c.version), &error), c.compatible);
        EXPECT_EQ(error, c.compatible ? "untouched" : "Incompatible API versions");
    }
    // The error text is optional; a null pointer still gets the plain answer.
    EXPECT_FALSE(features.IsCompatible(VersionOf({3, 0, 0, 0}), nullptr));
}

}  // namespace
