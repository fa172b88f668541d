/*
 * Test data flows from the object builders into a capture builder, then through Register, which
 * stores the built capture under the running test's name, to Open, which constructs a frame file
 * from that path. The objects are held by shared pointers and filled with distinct fixed values,
 * so a test can keep one and compare it with what the frame file reports. The fixture resets state
 * that outlives a single test before each test starts.
 */
#pragma once

// Small captures for the frame-file tests, built with the engine stand-in's
// builder, and a fixture that records alerts and resets the engine's controls.

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "StandIns/TestHost/TestHost.h"
#include "brevane/standin/Capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fixtures {

using namespace brevane::standin;

inline std::shared_ptr<ShaderObject> Shader(std::uint64_t id, ShaderStage stage, std::vector<std::uint8_t> code) {
    auto shader = std::make_shared<ShaderObject>();
    shader->id = id;
    shader->stage = stage;
    shader->bytecode = std::move(code);
    return shader;
}

// The single parameter is a constant buffer view at register 0 of the given space, so two root
// signatures built here differ in description only through registerSpace, not through id.
inline std::shared_ptr<RootSignatureObject> RootSignature(std::uint64_t id, std::uint32_t registerSpace) {
    auto root = std::make_shared<RootSignatureObject>();
    root->id = id;
    D3D12_ROOT_PARAMETER parameter{};
    parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
    parameter.Descriptor = {0, registerSpace};
    root->description.parameters = {parameter};
    root->description.flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
    // Comes after the description is filled; a test that changes the description afterwards calls
    // it again.
    root->Finish();
    return root;
}

inline std::shared_ptr<GraphicsPipelineObject> Graphics(std::uint64_t id, std::int32_t creationKind) {
    auto graphics = std::make_shared<GraphicsPipelineObject>();
    graphics->id = id;
    graphics->creationKind = creationKind;
    graphics->desc.SampleMask = 0xFFFFFFFFu;
    graphics->desc.NumRenderTargets = 1;
    graphics->desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    // Shader ids derive from the pipeline id: pipeline 30 gets vertex shader 301 and pixel shader
    // 308. Their code lengths, 4 and 3, differ so that a mix-up shows.
    graphics->vertex = Shader(id * 10 + 1, ShaderStage::Vertex, {1, 2, 3, 4});
    graphics->pixel = Shader(id * 10 + 8, ShaderStage::Pixel, {5, 6, 7});
    graphics->depthBoundsEnable = 1;
    graphics->viewInstanceLocations = {{1, 2}, {3, 4}};
    graphics->viewInstancing.Flags = D3D12_VIEW_INSTANCING_FLAG_ENABLE_VIEW_INSTANCE_MASKING;
    graphics->Finish();
    return graphics;
}

// Takes the format as a plain number so that a test can loop over DXGI format values.
inline std::shared_ptr<DepthStencilViewObject> DepthStencil(std::uint32_t format) {
    auto view = std::make_shared<DepthStencilViewObject>();
    view->cpuHandle = 0x2000;
    view->resourceId = 77;
    D3D12_DEPTH_STENCIL_VIEW_DESC desc{};
    desc.Format = static_cast<DXGI_FORMAT>(format);
    desc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    view->view = desc;
    return view;
}

// A command list with dynamic state set, running the pipeline state.
inline std::shared_ptr<CommandListObject> DrawList(std::uint64_t id, std::shared_ptr<GraphicsPipelineObject> graphics,
                                                   std::shared_ptr<RootSignatureObject> root) {
    auto list = std::make_shared<CommandListObject>();
    list->id = id;
    // Either pointer may be null; tests use that to describe a draw without a pipeline or without
    // a root signature.
    list->graphics = std::move(graphics);
    list->graphicsRoot = std::move(root);
    list->viewports = {{0, 0, 8, 4, 0, 1}};
    list->scissorRects = {{0, 0, 8, 4}};
    list->samplePositions = {{1, -1}};
    list->blendFactor = {0.5f, 0.25f, 0.125f, 1.0f};
    list->stencilRef = 9;
    // Differs from the full range 0 to 1 on both ends, so a copied value cannot be mistaken for a
    // default.
    list->depthBounds = {0.25f, 0.75f};
    list->viewInstanceMask = 5;
    list->shadingRate = {D3D12_SHADING_RATE_2X2, {D3D12_SHADING_RATE_COMBINER_MIN, D3D12_SHADING_RATE_COMBINER_MAX}};
    return list;
}

// A command list running compute pipeline 40 whose shader 41 has the code.
inline std::shared_ptr<CommandListObject> DispatchList(std::uint64_t id, std::int32_t creationKind,
                                                       std::vector<std::uint8_t> code,
                                                       std::shared_ptr<RootSignatureObject> root) {
    auto compute = std::make_shared<ComputePipelineObject>();
    // The ids are fixed, so lists made here are told apart by their own id, the creation kind and
    // the shader code.
    compute->id = 40;
    compute->creationKind = creationKind;
    compute->compute = Shader(41, ShaderStage::Compute, std::move(code));
    compute->Finish();
    auto list = std::make_shared<CommandListObject>();
    list->id = id;
    list->compute = std::move(compute);
    list->computeRoot = std::move(root);
    return list;
}

// The path a test registers its capture under.
inline std::string TestPath() {
    // GoogleTest returns null here when no test is running, so this must be called from within a
    // test or its fixture's set-up.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("test:") + info->test_suite_name() + "." + info->name();
}

inline std::string Register(const CaptureBuilder& builder) {
    const std::string path = TestPath();
    // A second capture registered within the same test goes under the same path as the first.
    RegisterCapture(path, builder.Build());
    return path;
}

// Opens the builder's capture through the process's engine.
inline std::unique_ptr<ostrum::qel::FrameFile> Open(const CaptureBuilder& builder, bool flag = false) {
    return std::make_unique<ostrum::qel::FrameFile>(Register(builder), nullptr, flag);
}

// Records alerts and starts every test with a clean engine and error list.
class EngineTest : public ::testing::Test {
protected:
    // Faults, journal, hook and thread errors live outside the fixture object, so leftovers of an
    // earlier test would otherwise leak into this one.
    void SetUp() override {
        ClearFaults();
        ClearJournal();
        SetResponseHook(nullptr);
        error::GetThreadErrors().clear();
        TestHost::InstallConsoleLogger(m_alerts);
    }
    void TearDown() override {
        // The installed logger records into m_alerts, so it is taken out before that member is
        // destroyed.
        TestHost::RemoveConsoleLoggers();
        ClearFaults();
    }

    std::vector<std::string> AlertMessages() const {
        std::vector<std::string> messages;
        for (const auto& entry : m_alerts.Entries()) messages.push_back(entry.message);
        return messages;
    }
    std::vector<TestHost::RecordingConsoleLogger::Entry> Alerts() const { return m_alerts.Entries(); }

    // The code of the calling thread's only error, 0 when there is none.
    static std::uint32_t ThreadErrorCode() {
        const auto& errors = error::GetThreadErrors();
        // Two or more errors also give 0, so a match with a nonzero expected code proves that
        // exactly one error was recorded.
        return errors.size() == 1 ? errors.front().code : 0;
    }

private:
    TestHost::RecordingConsoleLogger m_alerts;
};

}  // namespace fixtures
