// Runs beside the hashing library, so captured ergs carry their hashes.

#include "tests/StateManager/CaptureFixture.h"

#include <gtest/gtest.h>

namespace StateManagerTest {
namespace {

// All bits set marks a pipeline without a hash, so the tests compare with this and not with 0.
constexpr std::uint64_t kNoHash = ~std::uint64_t{0};
constexpr std::size_t kVertex = static_cast<std::size_t>(ShaderStage::Vertex);

// Each kind of erg shows the hash node of its own pipeline type and hides the other one.
TEST(HashedState, HashedPipelinesShowTheirHashes) {
    Frame frame;
    frame.Call();
    const std::uint32_t draw = frame.Draw(frame.List(frame.Pipeline(7)));
    const std::uint32_t dispatch = frame.Erg(2, frame.ComputeList(frame.ComputePipeline(9)));
    const Opened opened = Open(frame.builder.Build());

    // The record supplies the expected value. It must be a real hash, or the visibility checks
    // that follow would mean nothing.
    const std::uint64_t graphicsHash = opened.manager->GetCallProgramRecord(draw).graphicsHash;
    ASSERT_NE(graphicsHash, kNoHash);
    const auto& drawState = opened.Group(draw).state;
    EXPECT_EQ(opened.Value(drawState, "State/PSO Hash", "_is-visible"), CVariant(true));
    EXPECT_EQ(opened.Value(drawState, "State/PSO Hash/Value"), CVariant(graphicsHash));
    EXPECT_EQ(opened.Value(drawState, "Compute State/PSO Hash", "_is-visible"), CVariant(false));

    const auto& dispatchState = opened.Group(dispatch).state;
    EXPECT_EQ(opened.Value(dispatchState, "Compute State/PSO Hash", "_is-visible"), CVariant(true));
    const CVariant computeHash = opened.Value(dispatchState, "Compute State/PSO Hash/Value");
    // The type is asserted first because the next line reads the value as a 64-bit integer.
    ASSERT_TRUE(computeHash.CompareType<std::uint64_t>());
    EXPECT_NE(computeHash.Get<std::uint64_t>(), kNoHash);
    EXPECT_EQ(opened.Value(dispatchState, "State/PSO Hash", "_is-visible"), CVariant(false));
}

TEST(HashedState, ProgramsCarryThePipelineAndBytecodeHashesOfTheirErg) {
    Frame frame;
    frame.Call();
    auto pipeline = frame.Pipeline(7);
    // The two shaders get different bytecode so that their hashes must differ, which the last
    // check relies on to catch swapped stages.
    pipeline->vertex->bytecode = {1, 2, 3, 4};
    pipeline->pixel->bytecode = {5, 6, 7};
    pipeline->Finish();
    const std::uint32_t draw = frame.Draw(frame.List(pipeline));
    const Opened opened = Open(frame.builder.Build());
    const ostrum::qel::CallProgramRecord& record = opened.manager->GetCallProgramRecord(draw);
    // A shader hash of 0 would let the comparison below pass without showing anything.
    ASSERT_NE(record.shaderHashes[kVertex], 0u);

    const ProgramInfo program = opened.manager->GetProgramForRange({2, draw, draw});
    ASSERT_TRUE(program.valid);
    EXPECT_EQ(program.pipelineHash, record.graphicsHash);
    ASSERT_EQ(program.stages.size(), 2u);
    // The stage's enum value is the index into the record's hashes, so the order of the stages
    // does not matter here.
    for (const ShaderDescription& stage : program.stages) {
        EXPECT_EQ(stage.bytecodeHash, record.shaderHashes[static_cast<std::size_t>(stage.stage)]) << stage.stage;
    }
    EXPECT_NE(program.stages[0].bytecodeHash, program.stages[1].bytecodeHash);
}

}  // namespace
}  // namespace StateManagerTest
