// Hashing that fails or is absent: the first failed pipeline-state hash
// switches hashing off for the process. Each suite runs in a process of its
// own (the CTest entries set GENDREL_FAIL_AFTER or GENDREL_FAIL_AT, or run
// without the library).

#include "CaptureFixtures.h"

#include <gmock/gmock.h>

namespace {

using namespace fixtures;
using ostrum::qel::ErgStateRecord;
using ostrum::qel::kNoHash;

constexpr std::uint64_t kFailure = 0xFFFFFFFFu;
constexpr std::size_t kVertex = static_cast<std::size_t>(ShaderStage::Vertex);
constexpr std::size_t kPixel = static_cast<std::size_t>(ShaderStage::Pixel);

// Two graphics ergs and a compute erg, captured in order.
std::vector<ErgStateRecord> CaptureThreeErgs() {
    CaptureBuilder builder;
    builder.Erg(1, DrawList(600, Graphics(30, 1), RootSignature(20, 0)), "Draw");
    builder.Erg(1, DrawList(601, Graphics(31, 1), RootSignature(21, 0)), "Draw");
    builder.Erg(2, DispatchList(602, 0, {9}, nullptr), "Dispatch");
    const auto frameFile = Open(builder);
    std::vector<ErgStateRecord> records(3);
    std::size_t i = 0;
    for (const auto& [end, erg] : frameFile->GetErgRegions()) EXPECT_TRUE(frameFile->GetState(erg, &records[i++]));
    return records;
}

void ExpectHashingOff(const ErgStateRecord& graphics, const ErgStateRecord& compute) {
    EXPECT_EQ(graphics.graphicsHash, kNoHash);
    EXPECT_THAT(graphics.shaderHashes, ::testing::Each(0u));
    EXPECT_EQ(graphics.shaderIds[kVertex], graphics.programKey * 10 + 1);
    EXPECT_EQ(compute.computeHash, kNoHash);
    EXPECT_EQ(compute.shaderHashes[static_cast<std::size_t>(ShaderStage::Compute)], 0u);
}

// GENDREL_FAIL_AFTER=0: the first call, the first erg's root signature, fails.
TEST(HashingFailsAtOnce, EveryErgGetsNoHash) {
    const auto records = CaptureThreeErgs();
    ExpectHashingOff(records[0], records[2]);
    ExpectHashingOff(records[1], records[2]);
}

// GENDREL_FAIL_AFTER=3: root signature, pipeline and vertex code of the first
// erg hash; its pixel code fails, which leaves hashing on; the second erg's
// root signature fails and switches it off.
TEST(HashingFailsMidway, ShaderFailureIsStoredAndTheNextPipelineFailureSwitchesOff) {
    const auto records = CaptureThreeErgs();
    EXPECT_NE(records[0].graphicsHash, kNoHash);
    EXPECT_NE(records[0].shaderHashes[kVertex], kFailure);
    EXPECT_NE(records[0].shaderHashes[kVertex], 0u);
    EXPECT_EQ(records[0].shaderHashes[kPixel], kFailure);
    ExpectHashingOff(records[1], records[2]);
}

// GENDREL_FAIL_AT=1: the first erg's root signature hashes, its pipeline
// fails and switches hashing off; the library would answer every later call,
// but none is made.
TEST(HashingPipelineFailsOnce, LaterErgsAreNotHashed) {
    const auto records = CaptureThreeErgs();
    ExpectHashingOff(records[0], records[2]);
    ExpectHashingOff(records[1], records[2]);
}

// GENDREL_FAIL_AT=4: the first erg hashes in full (root signature, pipeline,
// vertex and pixel code); the second erg's root signature fails, which alone
// switches hashing off.
TEST(HashingRootSignatureFailsOnce, LaterPipelinesAreNotHashed) {
    const auto records = CaptureThreeErgs();
    EXPECT_NE(records[0].graphicsHash, kNoHash);
    EXPECT_NE(records[0].shaderHashes[kPixel], kFailure);
    EXPECT_NE(records[0].shaderHashes[kPixel], 0u);
    ExpectHashingOff(records[1], records[2]);
}

// Run from a folder without the hashing library.
TEST(HashingAbsent, EveryErgGetsNoHash) {
    const auto records = CaptureThreeErgs();
    ExpectHashingOff(records[0], records[2]);
    ExpectHashingOff(records[1], records[2]);
    EXPECT_EQ(records[0].programKey, 30u);
}

}  // namespace
