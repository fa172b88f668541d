#pragma once

// Records that describe the resources of a range: textures, render targets,
// constant buffers, geometry and the render-target segments of the range
// table. The host reads them by their layout, so the fixed offsets are checked.

#include "ApiRange.h"
#include "PixelFormats/Core/Image.h"
#include "PixelFormats/Core/PixelFormat.h"
#include "Utils/PAL/SharedByteRange.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class TextureType : std::uint32_t {
    None = 0,
    Buffer = 1,
    Texture1D = 2,
    Texture2D = 3,
    Texture2DMS = 5,
    Texture3D = 6,
    TextureCube = 7,
    Texture1DArray = 8,
    Texture2DArray = 9,
    Texture2DMSArray = 10,
    TextureCubeArray = 11,
};

// The images of one mip level: one per depth slice of a 3D texture, else one
// per array slice up to the end of the view's array window.
struct TextureMip {
    // DXGI.
    std::uint32_t format = 0;
    std::uint32_t reserved = 0;
    std::vector<Tolk::Image> images;
};

// A texture or buffer bound for shader access at the erg that ends a range.
struct TextureResource {
    std::uint64_t resourceId = 0;
    std::uint64_t objectId = 0;
    std::string name;
    TextureType type = TextureType::None;
    std::uint32_t usage = 0;
    std::uint64_t reserved = 0;
    // One per mip level of the view's window, from firstMip.
    std::vector<TextureMip> mips;
    std::uint32_t sampleCount = 1;
    std::uint32_t sampleQuality = 0;
    std::uint32_t engineValue0 = 0;
    std::uint32_t engineValue1 = 0;
    std::uint32_t firstMip = 0;
    std::uint32_t firstArraySlice = 0;
    // The engine's category 1 to 3 as 0 to 2.
    std::uint32_t category = 0;
    // 1 shader-resource view, 2 unordered-access view.
    std::uint32_t viewKind = 1;
};

// One render target or depth-stencil target of a render-target set.
struct RenderTargetDescriptor {
    std::uint64_t resourceId = 0;
    std::uint64_t objectId = 0;
    std::string name;
    std::uint32_t reserved0 = 0;
    // The role: 1, 2, 4 at draws, 10 to 12 at clears, 13 at presentations.
    std::uint32_t usage = 0;
    // Position in the render-target list; 0 for the other roles.
    std::uint32_t slotIndex = 0;
    std::uint32_t category = 0;
    TextureType textureType = TextureType::None;
    std::uint32_t mipSlice = 0;
    // 0xFFFFFFFF: every slice of a 3D view.
    std::uint32_t firstSlice = 0;
    std::uint32_t sliceCount = 1;
    // 1 when the view's (or resource's) format is a float or normalised colour format.
    std::uint32_t isFloatOrNorm = 0;
    std::uint32_t reserved1 = 0;
    // Always the canonical R8G8B8A8_UNORM; the view's format shows only in isFloatOrNorm.
    const Tolk::PixelFormat* format = Tolk::PixelFormat::R8G8B8A8_UNORM;
    std::uint64_t reserved2[2] = {0, 0};
};

// A run of draws writing the same targets, one clear or one presentation.
struct RenderTargetSet {
    // The cleared or presented resource's id, or the running number of a draw run.
    std::uint64_t id = 0;
    std::uint64_t objectId = 0;
    std::string name;
    std::vector<RenderTargetDescriptor> targets;
    // Type 0; the first and last API index covered.
    ApiRange range{0, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::uint32_t reserved = 0;
};

struct RenderTargetSetResult : RenderTargetSet {
    bool found = false;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(TextureMip) == 32 && offsetof(TextureMip, images) == 8);
static_assert(sizeof(TextureResource) == 120 && offsetof(TextureResource, name) == 16 &&
              offsetof(TextureResource, type) == 48 && offsetof(TextureResource, usage) == 52 &&
              offsetof(TextureResource, mips) == 64 && offsetof(TextureResource, sampleCount) == 88 &&
              offsetof(TextureResource, engineValue0) == 96 && offsetof(TextureResource, firstMip) == 104 &&
              offsetof(TextureResource, category) == 112 && offsetof(TextureResource, viewKind) == 116);
static_assert(sizeof(RenderTargetDescriptor) == 112 && offsetof(RenderTargetDescriptor, name) == 16 &&
              offsetof(RenderTargetDescriptor, usage) == 52 && offsetof(RenderTargetDescriptor, slotIndex) == 56 &&
              offsetof(RenderTargetDescriptor, category) == 60 && offsetof(RenderTargetDescriptor, textureType) == 64 &&
              offsetof(RenderTargetDescriptor, mipSlice) == 68 && offsetof(RenderTargetDescriptor, firstSlice) == 72 &&
              offsetof(RenderTargetDescriptor, sliceCount) == 76 &&
              offsetof(RenderTargetDescriptor, isFloatOrNorm) == 80 && offsetof(RenderTargetDescriptor, format) == 88);
static_assert(sizeof(RenderTargetSet) == 88 && offsetof(RenderTargetSet, name) == 16 &&
              offsetof(RenderTargetSet, targets) == 48 && offsetof(RenderTargetSet, range) == 72);
static_assert(sizeof(RenderTargetSetResult) == 96 && offsetof(RenderTargetSetResult, found) == 88);
#pragma GCC diagnostic pop

struct BufferResource {
    std::uint64_t resourceId = 0;
    std::uint64_t objectId = 0;
    std::string name;
    // Byte offset -> byte size of each bound window.
    std::map<std::uint64_t, std::uint64_t> views;
    SharedByteRange data;
    ApiRange range{0, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::uint64_t size = 0;
};

struct VertexAttribute {
    std::string semanticName;
    std::uint32_t semanticIndex = 0;
    // Null for an unregistered format and for a filler.
    const Tolk::PixelFormat* format = nullptr;
    // The byte count of a filler; 0 for a real attribute.
    std::uint64_t fillerSize = 0;
    std::uint32_t inputSlot = 0;
    std::uint32_t alignedByteOffset = 0;
    std::uint32_t inputSlotClass = 0;
    std::uint32_t instanceDataStepRate = 0;
};

struct GeometryBuffer {
    std::uint64_t resourceId = 0;
    std::string name;
    std::uint32_t tag = 0;
    std::vector<VertexAttribute> attributes;
    SharedByteRange data;
};

struct GeometryResource {
    std::uint64_t key = 0;
    std::vector<GeometryBuffer> vertexBuffers;
    GeometryBuffer indexBuffer;
    std::uint32_t topology = 0;
    float scale = 1.0f;
    std::uint32_t count = 0;
};

struct GeometryInfo : GeometryResource {
    bool valid = false;
};

// One resource bound as render target or depth-stencil in a segment.
struct RangeObjectEntry {
    std::uint64_t resourceId = 0;
    std::uint64_t objectId = 0;
    std::string name;
};

// A run of ranges whose render-target sets are equal: the type-3 ranges.
struct RangeObjectSegment {
    ApiRange range;
    std::vector<RangeObjectEntry> objects;
};
