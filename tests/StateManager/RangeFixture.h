/*
 * Builds D3D12 texture descriptions from a few parameters for the StateManager tests and measures
 * where one byte range starts within another. The 2D helper goes through the general one, so both
 * leave what they do not take, such as layout and flags, at zero for a test to set afterwards.
 */
#pragma once

#include "D3D12Types.h"
#include "Utils/PAL/SharedByteRange.h"

#include <cstdint>

namespace StateManagerTest {

inline D3D12_RESOURCE_DESC TextureDesc(D3D12_RESOURCE_DIMENSION dimension, std::uint32_t format, std::uint64_t width,
                                       std::uint32_t height, std::uint16_t depthOrArraySize = 1,
                                       std::uint16_t mipLevels = 1, std::uint32_t samples = 1) {
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = dimension;
    desc.Width = width;
    desc.Height = height;
    // One field with two meanings in D3D12: the depth of a 3D texture, the number of slices of any
    // other.
    desc.DepthOrArraySize = depthOrArraySize;
    desc.MipLevels = mipLevels;
    desc.Format = static_cast<DXGI_FORMAT>(format);
    desc.SampleDesc = {samples, 0};
    return desc;
}

inline D3D12_RESOURCE_DESC Texture2DDesc(std::uint32_t format, std::uint64_t width, std::uint32_t height,
                                         std::uint16_t arraySize = 1, std::uint16_t mipLevels = 1) {
    return TextureDesc(D3D12_RESOURCE_DIMENSION_TEXTURE2D, format, width, height, arraySize, mipLevels);
}

// Where a range's bytes start within the bytes of another.
inline std::int64_t OffsetIn(const SharedByteRange& part, const SharedByteRange& whole) {
    // Signed, so a part that begins before the whole gives a negative offset.
    return part.begin() - whole.begin();
}

}  // namespace StateManagerTest
