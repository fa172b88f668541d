// The engine's built-in sample frame, opened end to end through the frame
// file and captured erg by erg.

#include "CaptureFixtures.h"

#include <gmock/gmock.h>

namespace {

using namespace fixtures;
using ostrum::qel::ErgStateRecord;
using ostrum::qel::FrameFile;
using ostrum::qel::kNoHash;
using ::testing::ElementsAre;

using SampleCaptureTest = EngineTest;

TEST_F(SampleCaptureTest, OpensAndAnswersTheHostSlots) {
    FrameFile frameFile(kSampleCapturePath, nullptr, false);
    EXPECT_STREQ(frameFile.GetPath(), kSampleCapturePath);
    EXPECT_EQ(frameFile.GetApiInfo(), (ApiInfo{ApiInfo::DirectX, 12, 0, false}));
    FrameInfo info;
    frameFile.GetFrameInfo(&info);
    EXPECT_EQ(info.headerText0, "Sample");
    EXPECT_EQ(info.engineText, "brevane stand-in engine 1.0");
    std::vector<std::uint8_t> image;
    ASSERT_EQ(frameFile.GetPreviewImage(&image), error::Ok);
    // An 18-byte header and 24 bytes of pixels, 42 in all.
    EXPECT_EQ(image.size(), 18u + 4 * 2 * 3);
    EXPECT_EQ(frameFile.GetApiCalls(2).size(), 8u);
    // Checked last so that it covers the constructor and each call above.
    EXPECT_TRUE(AlertMessages().empty());
}

TEST_F(SampleCaptureTest, EveryErgCapturesItsState) {
    FrameFile frameFile(kSampleCapturePath, nullptr, false);
    std::vector<ErgStateRecord> records;
    for (const auto& [end, erg] : frameFile.GetErgRegions()) {
        records.emplace_back();
        // The record is filled in place at the back of the vector, so the index of a record is the
        // position of its erg in GetErgRegions.
        ASSERT_TRUE(frameFile.GetState(erg, &records.back()));
    }
    // An ASSERT, because the checks below index up to records[5] and must not run on a shorter
    // vector.
    ASSERT_EQ(records.size(), 6u);
    std::vector<std::uint32_t> kinds;
    for (const auto& record : records) kinds.push_back(record.ergKind);
    // Fixes which erg each index below means: 2 and 3 are the kind 1 ergs, 4 is the kind 2 erg and
    // 5 the kind 6 erg.
    EXPECT_THAT(kinds, ElementsAre(0u, 0u, 1u, 1u, 2u, 6u));

    const ErgStateRecord& scene = records[2];
    EXPECT_EQ(scene.programKey, 301u);
    EXPECT_TRUE(scene.extendedStateValid);
    EXPECT_EQ(scene.viewInstanceLocations.size(), 2u);
    EXPECT_TRUE(scene.dsvHasDepth);
    EXPECT_FALSE(scene.dsvHasStencil);
    EXPECT_NE(scene.graphicsHash, kNoHash);
    EXPECT_EQ(scene.shaderIds[static_cast<std::size_t>(ShaderStage::Vertex)], 101u);

    const ErgStateRecord& tonemap = records[3];
    EXPECT_EQ(tonemap.programKey, 302u);
    EXPECT_FALSE(tonemap.extendedStateValid);
    // Two different programs, 301 and 302, must not end up with the same state hash.
    EXPECT_NE(tonemap.graphicsHash, scene.graphicsHash);

    const ErgStateRecord& dispatch = records[4];
    EXPECT_EQ(dispatch.programKey, 303u);
    EXPECT_NE(dispatch.computeHash, kNoHash);
    EXPECT_EQ(dispatch.shaderIds[static_cast<std::size_t>(ShaderStage::Compute)], 105u);

    // The kind 6 erg reports program key 0, yet GetState still had to succeed for it in the loop
    // above.
    EXPECT_EQ(records[5].programKey, 0u);
}

TEST_F(SampleCaptureTest, StateHashesAreTheSameOnEveryOpen) {
    // Flattens the hashes of every erg into one list in region order, so one comparison also
    // catches a differing number of ergs or a hash that moved to another erg or stage.
    const auto hashesOf = [](const FrameFile& frameFile) {
        std::vector<std::uint64_t> hashes;
        for (const auto& [end, erg] : frameFile.GetErgRegions()) {
            ErgStateRecord record;
            frameFile.GetState(erg, &record);
            hashes.push_back(record.graphicsHash);
            hashes.push_back(record.computeHash);
            hashes.insert(hashes.end(), record.shaderHashes.begin(), record.shaderHashes.end());
        }
        return hashes;
    };
    // Both objects are open at the same time, so the hashes may not depend on which object
    // captured them.
    const FrameFile first(kSampleCapturePath, nullptr, false);
    const FrameFile second(kSampleCapturePath, nullptr, false);
    EXPECT_EQ(hashesOf(first), hashesOf(second));
}

}  // namespace
