#pragma once

// The views bound for shader access at an erg, described for the host: kind,
// mip and array window, and one image per subresource over the captured data
// in its placed-footprint layout (rows padded to 256 bytes, mip levels
// starting at multiples of 512).

#include "CapturePlayback/DX12/playback/skorne/statemanager/RangeResources.h"
#include "D3D12Types.h"
#include "brevane/DXFrameFile.h"
#include "brevane/ErgExports.h"

#include <cstdint>
#include <vector>

namespace ostrum::qel {

// The mip and array window of a view over its resource. The ends are 64-bit
// so that no view value can wrap them; they are clamped to what the resource
// holds, so the walk stays within the resource's own description.
struct TextureLayoutAttributes {
    // Mip levels of the resource.
    std::uint32_t mipCount = 0;
    std::uint32_t firstMip = 0;
    // One past the view's last mip; at or below firstMip for an empty window.
    std::uint64_t mipEnd = 0;
    // Depth slices of a 3D texture, else 1.
    std::uint32_t depth = 1;
    std::uint32_t firstSlice = 0;
    // One past the view's last array slice (1 for a 3D texture).
    std::uint64_t sliceEnd = 1;
};

// The entry as a host texture description; false when it is to be dropped (no
// resource, a packed format, or no texture type). The engine frame-file object
// names the resource; null leaves the name empty. With withData the images
// share the resource's captured data, else they have none.
bool DXTextureToTextureResource(TextureResource& out, const DXTexture& in, const IDXFrameFile* engine, bool withData);

// The view's window over its resource of the given type; false when the entry
// has no resource.
bool GetDXTextureLayoutAttributes(const DXTexture& texture, TextureType type, TextureLayoutAttributes& out);

// The images of every mip level in the window, walking the data by its placed
// footprints; `format` measures the rows, `dxgiFormat` gives the pitch rule.
// Subresources past the data's end get empty data, those reaching past it are
// cut at the end.
std::vector<TextureMip> BuildTextureMips(const Tolk::PixelFormat& format, std::uint32_t dxgiFormat, TextureType type,
                                         const D3D12_RESOURCE_DESC& desc, const TextureLayoutAttributes& layout,
                                         const SharedByteRange& data);

// None for a dimension without a texture type; a 1D or 2D resource of more
// than one slice is an array.
TextureType ResourceDimensionToTextureType(std::uint32_t dimension, std::uint16_t arraySize);
TextureType ViewDimensionToTextureType(D3D12_SRV_DIMENSION dimension);
TextureType ViewDimensionToTextureType(D3D12_UAV_DIMENSION dimension);

// The subresources an unordered-access view writes: the mip slice of 1D and 2D
// views, and also the first slice and slice count of array and 3D views (the
// W range for 3D). Other dimensions leave the outputs untouched.
void GetViewSubresourceRange(const D3D12_UNORDERED_ACCESS_VIEW_DESC& view, std::uint32_t& mipSlice,
                             std::uint32_t& firstArraySlice, std::uint32_t& arraySize);

// The engine's resource flags as usage bits: bit 0 -> 4, bit 1 -> 8, bit 2 -> 32.
std::uint32_t MapResourceFlags(std::uint32_t flags);

// The tight row and slice pitch of a width x height image of the DXGI format.
// E_INVALIDARG for a format without a pitch rule and
// HRESULT_E_ARITHMETIC_OVERFLOW when a pitch does not fit in 64 bits; both
// leave the outputs untouched.
HRESULT ComputePitch(std::uint32_t dxgiFormat, std::uint64_t width, std::uint64_t height, std::uint64_t& rowPitch,
                     std::uint64_t& slicePitch);

// The packed 4:2:2 formats 68, 69, 107, 108 and 109, which are not described.
bool IsPackedFormat(std::uint32_t dxgiFormat);

// The resource's description; an all-zero one when the engine gives none.
const D3D12_RESOURCE_DESC& ResourceDescriptionOf(const D3D12Resource& resource);

}  // namespace ostrum::qel
