#pragma once

// The geometry a draw feeds to the input assembler, described for the host:
// each bound vertex buffer with its vertex layout and a window of its bytes,
// the index buffer's indices widened to 32 bits and moved by the base vertex,
// and the primitive topology.

#include "CapturePlayback/DX12/playback/skorne/statemanager/RangeResources.h"
#include "D3D12Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrum::qel {

// One element of an input layout, copied out of the engine's description.
struct InputElement {
    std::string semanticName;
    std::uint32_t semanticIndex = 0;
    // DXGI.
    std::uint32_t format = 0;
    std::uint32_t inputSlot = 0;
    std::uint32_t alignedByteOffset = 0;
    std::uint32_t inputSlotClass = 0;
    std::uint32_t instanceDataStepRate = 0;
};

// Input elements by input slot.
using InputElementGroups = std::vector<std::vector<InputElement>>;

// One buffer as the builders take it.
struct BufferRecord {
    std::uint64_t resourceId = 0;
    std::string name;
    SharedByteRange data;
    // The stride in bytes of a vertex buffer, the DXGI format of an index buffer.
    std::uint32_t strideOrFormat = 0;
};

// The layout's elements, in layout order, grouped by input slot; elements of
// slots at or above slotCount (slots without a vertex buffer) are left out.
InputElementGroups GroupInputElements(const D3D12_INPUT_LAYOUT_DESC* layout, std::size_t slotCount);

// The bytes of a vertex the attributes lay out: the end of the farthest one.
// An attribute without a format takes no bytes (a filler takes its size) and
// moves the next appended one to that end.
std::uint64_t VertexLayoutSize(const std::vector<VertexAttribute>& attributes);

// D3D_PRIMITIVE_TOPOLOGY in the host's numbering; 0 for a topology it has none for.
std::uint32_t ConvertPrimitiveTopology(std::uint32_t topology);

// The geometry of a draw of vertexCount vertices from startVertex: each
// vertex buffer with a layout gets its attributes, a filler for the bytes of
// its stride the layout leaves over and, with withData, the window of the
// drawn vertices, cut at the buffer's end. A null count or start counts as 0.
GeometryResource BuildDrawGeometry(std::uint32_t topology, const InputElementGroups& groups,
                                   const std::vector<BufferRecord>& vertexBuffers, const std::uint32_t* vertexCount,
                                   const std::uint32_t* startVertex, bool withData);

// The same for an indexed draw, whose vertex buffers are given whole; with
// withData and index data, the drawn indices (those the data holds) as 32-bit
// values, each moved by the base vertex except the strip-restart value of its
// width. Throws std::logic_error("Unknown format") for an index format other
// than R32_UINT, R16_UINT and R8_UINT when there are indices to read.
GeometryResource BuildDrawIndexedGeometry(std::uint32_t topology, const InputElementGroups& groups,
                                          const std::vector<BufferRecord>& vertexBuffers,
                                          const BufferRecord& indexBuffer, const std::uint32_t* startIndex,
                                          const std::uint32_t* indexCount, const std::uint32_t* baseVertex,
                                          bool withData);

}  // namespace ostrum::qel
