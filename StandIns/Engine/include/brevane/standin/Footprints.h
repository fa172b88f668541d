#pragma once

// The layout in which the stand-in engine keeps a texture's captured
// contents: its subresources one after another (array slice by slice, each
// slice mip by mip), each at a multiple of 512 bytes, its rows 256-byte
// aligned, the last row of each subresource not padded.

#include "D3D12Types.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace brevane::standin {

struct SubresourceLayout {
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT placed{};
    // Rows of texels, or of 4 x 4 blocks.
    std::uint32_t rows = 0;
    std::uint64_t rowBytes = 0;
    // From the offset to the end of the last row.
    std::uint64_t size = 0;
};

// How the stand-in measures the formats it keeps contents of.
struct TexelBlock {
    // 1 for plain texels, 4 for 4 x 4 blocks.
    std::uint32_t extent = 1;
    // 0 for a format the stand-in keeps no contents of.
    std::uint32_t bytes = 0;
};

inline TexelBlock TexelBlockOf(DXGI_FORMAT format) {
    switch (format) {
        case DXGI_FORMAT_R32G32B32A32_FLOAT: return {1, 16};
        case DXGI_FORMAT_R32G32B32_FLOAT: return {1, 12};
        case DXGI_FORMAT_R16G16B16A16_FLOAT:
        case DXGI_FORMAT_R32G32_FLOAT: return {1, 8};
        case DXGI_FORMAT_R10G10B10A2_UNORM:
        case DXGI_FORMAT_R8G8B8A8_TYPELESS:
        case DXGI_FORMAT_R8G8B8A8_UNORM:
        case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        case DXGI_FORMAT_R32_TYPELESS:
        case DXGI_FORMAT_D32_FLOAT:
        case DXGI_FORMAT_R32_FLOAT:
        case DXGI_FORMAT_R32_UINT:
        case DXGI_FORMAT_D24_UNORM_S8_UINT:
        case DXGI_FORMAT_B8G8R8A8_UNORM: return {1, 4};
        case DXGI_FORMAT_D16_UNORM:
        case DXGI_FORMAT_R16_UINT: return {1, 2};
        case DXGI_FORMAT_R8_UNORM:
        case DXGI_FORMAT_R8_UINT: return {1, 1};
        case DXGI_FORMAT_BC1_UNORM: return {4, 8};
        case DXGI_FORMAT_BC3_UNORM: return {4, 16};
        default: return {};
    }
}

// The layout of every subresource, in subresource order; empty for a
// buffer or a format the stand-in does not measure. `total` receives the
// contents' size.
inline std::vector<SubresourceLayout> PlacedFootprints(const D3D12_RESOURCE_DESC& desc, std::uint64_t* total) {
    std::vector<SubresourceLayout> layouts;
    std::uint64_t offset = 0;
    const TexelBlock block = TexelBlockOf(desc.Format);
    if (desc.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER && block.bytes != 0) {
        const bool volume = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D;
        const std::uint32_t slices = volume ? 1 : std::max<std::uint32_t>(desc.DepthOrArraySize, 1);
        const std::uint32_t mips = std::max<std::uint32_t>(desc.MipLevels, 1);
        for (std::uint32_t slice = 0; slice < slices; ++slice) {
            for (std::uint32_t mip = 0; mip < mips; ++mip) {
                const auto extent = [&](std::uint64_t size) { return std::max<std::uint64_t>(size >> mip, 1); };
                SubresourceLayout layout;
                const std::uint64_t width = extent(desc.Width);
                const std::uint64_t height = extent(desc.Height);
                const std::uint64_t depth = volume ? extent(desc.DepthOrArraySize) : 1;
                layout.rows = static_cast<std::uint32_t>((height + block.extent - 1) / block.extent);
                layout.rowBytes = (width + block.extent - 1) / block.extent * block.bytes;
                const std::uint64_t rowPitch = (layout.rowBytes + 255) / 256 * 256;
                layout.size = rowPitch * (layout.rows * depth - 1) + layout.rowBytes;
                layout.placed.Offset = offset;
                layout.placed.Footprint = {desc.Format, static_cast<std::uint32_t>(width),
                                           static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(depth),
                                           static_cast<std::uint32_t>(rowPitch)};
                offset = (offset + layout.size + 511) / 512 * 512;
                layouts.push_back(layout);
            }
        }
    }
    if (total) *total = layouts.empty() ? 0 : layouts.back().placed.Offset + layouts.back().size;
    return layouts;
}

}  // namespace brevane::standin
