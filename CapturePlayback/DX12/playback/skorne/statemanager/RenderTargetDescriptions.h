#pragma once

// One render or depth-stencil target described from its engine resource and
// view, and the formats whose values read as float or normalised colours.

#include "CapturePlayback/DX12/playback/skorne/statemanager/RangeResources.h"
#include "D3D12Types.h"

#include <cstdint>
#include <set>
#include <utility>

namespace ostrum::qel {

// (CPU handle address, resource id) of each target a command list binds,
// ordered by address, then by id.
using RenderTargetHandleSet = std::set<std::pair<std::uint64_t, std::uint64_t>>;

// 1D and 2D resources of more than one slice are arrays, 2D ones of two or
// more samples multisampled; None for buffers and unknown dimensions.
TextureType ResourceDescToTextureType(const D3D12_RESOURCE_DESC& desc);

// A target without a view description: the resource's dimension alone
// decides its type; a 3D resource of several slices starts at slice 1.
void FillTextureDescription(RenderTargetDescriptor& target, const D3D12_RESOURCE_DESC& desc);

// A target through its view, in the view's own layout and numbering; a
// dimension without a rule sets only isFloatOrNorm. A 3D render-target view
// of all its W slices (WSize 0xFFFFFFFF) covers the resource's depth.
void FillViewDescription(RenderTargetDescriptor& target, const D3D12_RENDER_TARGET_VIEW_DESC& view,
                         const D3D12_RESOURCE_DESC& desc);
void FillViewDescription(RenderTargetDescriptor& target, const D3D12_DEPTH_STENCIL_VIEW_DESC& view,
                         const D3D12_RESOURCE_DESC& desc);

// The float, UNORM and SNORM colour formats of DXGI.
bool IsFloatOrNormFormat(std::uint32_t dxgiFormat);

}  // namespace ostrum::qel
