#pragma once

// Records that describe the resources of a range: constant buffers, geometry
// and the render-target segments of the range table.

#include "ApiRange.h"
#include "Utils/PAL/SharedByteRange.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tolk {
class PixelFormat;
}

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
