#pragma once

#include "D3D12Types.h"
#include "brevane/ObjectModel.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ostrum::qel {

// A 64-bit value of all ones: no hash.
inline constexpr std::uint64_t kNoHash = ~std::uint64_t{0};

// The pipeline state bound when one erg ran, as the frame file captures it.
// Descriptions are copied bytewise; their pointers keep pointing into the
// engine's memory.
struct ErgStateRecord {
    // Id of the bound pipeline-state object or state object.
    std::uint64_t programKey = 0;
    D3D12_COMPUTE_PIPELINE_STATE_DESC computeDesc{};
    std::uint64_t computeHash = kNoHash;
    D3D12_GRAPHICS_PIPELINE_STATE_DESC graphicsDesc{};
    std::uint64_t graphicsHash = kNoHash;
    std::vector<D3D12_VIEWPORT> viewports;
    std::vector<D3D12_RECT> scissorRects;
    float blendFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<D3D12_SAMPLE_POSITION> samplePositions;
    std::uint32_t stencilRef = 0;
    // By ShaderStage; 0 = no shader.
    std::array<std::uint64_t, kShaderStageCount> shaderIds{};
    std::array<std::uint64_t, kShaderStageCount> shaderHashes{};
    // The pipeline state was created in the stream form (creation kind 12);
    // only then are the depth-bounds and view-instancing fields captured.
    bool extendedStateValid = false;
    float depthBoundsMin = 0.0f;
    float depthBoundsMax = 1.0f;
    std::uint8_t depthBoundsEnable = 0;
    std::uint32_t viewInstancingFlags = 0;
    std::vector<D3D12_VIEW_INSTANCE_LOCATION> viewInstanceLocations;
    std::uint32_t viewInstanceMask = 0;
    std::uint32_t shadingRate = 0;
    std::uint32_t shadingRateCombiners[2] = {0, 0};
    bool dsvHasDepth = false;
    bool dsvHasStencil = false;
    // 1 draw with a graphics pipeline state, 2 compute dispatch, 3 work of a
    // state object; other values carry no pipeline state.
    std::uint32_t ergKind = 15;
};

inline constexpr std::size_t StageIndex(ShaderStage stage) { return static_cast<std::size_t>(stage); }

}  // namespace ostrum::qel
