/*
 * Turns the buffers, input layout and call arguments of one draw into a geometry record.
 * GetGeometryForRange resolves a range to a single erg and hands it to GetGeometryResourceAtErg,
 * which fetches the bound state, copies it into engine-independent records and picks a builder by
 * the kind of call. Both builders start from the same record and share the vertex-buffer step,
 * differing in the bytes they attach and in the index buffer. They work on their arguments alone,
 * so the state manager and its frame file matter only while those arguments are gathered.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/GeometryDescriptions.h"

#include "CapturePlayback/DX12/playback/skorne/statemanager/FrameFileLock.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "PixelFormats/Core/CheckedArithmetic.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ostrum::qel {
namespace {

// The aligned byte offset that appends an element after the one before.
constexpr std::uint32_t kAppendAligned = 0xFFFFFFFFu;

// The registered format of the DXGI number; null for one the registry does not know.
const Tolk::PixelFormat* RegisteredFormat(std::uint32_t dxgiFormat) {
    const Tolk::PixelFormat* format = Tolk::GetPixelFormatByDXGIFormat(dxgiFormat);
    // VertexLayoutSize tells a real attribute by its non-null format, so the registry's UNDEFINED
    // object must not get through: it would be measured like a known format.
    return format == Tolk::PixelFormat::UNDEFINED ? nullptr : format;
}

VertexAttribute AttributeOf(const InputElement& element) {
    // fillerSize stays 0, so an element whose format is unregistered adds no bytes to the layout
    // size.
    return {.semanticName = element.semanticName,
            .semanticIndex = element.semanticIndex,
            .format = RegisteredFormat(element.format),
            .inputSlot = element.inputSlot,
            .alignedByteOffset = element.alignedByteOffset,
            .inputSlotClass = element.inputSlotClass,
            .instanceDataStepRate = element.instanceDataStepRate};
}

bool HasBytes(const SharedByteRange& data) { return data.begin() != nullptr && data.begin() < data.end(); }

GeometryResource StartRecord(std::uint32_t topology, std::size_t vertexBufferCount) {
    GeometryResource record;
    record.count = 1;
    record.topology = ConvertPrimitiveTopology(topology);
    // Sized for every bound buffer, so that an entry's index is its input slot; slots without
    // elements keep a default entry.
    record.vertexBuffers.resize(vertexBufferCount);
    return record;
}

// Fills the entry of every vertex buffer whose input slot has elements; with
// attachData, `window` gives the bytes of a buffer that has some.
template <class Window>
void DescribeVertexBuffers(GeometryResource& record, const InputElementGroups& groups,
                           const std::vector<BufferRecord>& vertexBuffers, bool attachData, Window window) {
    // The groups reach only to the highest slot an element uses, so they can be shorter than the
    // buffer list and both bounds are needed.
    for (std::size_t slot = 0; slot < vertexBuffers.size() && slot < groups.size(); ++slot) {
        if (groups[slot].empty()) continue;
        const BufferRecord& buffer = vertexBuffers[slot];
        GeometryBuffer& entry = record.vertexBuffers[slot];
        entry.resourceId = buffer.resourceId;
        entry.name = buffer.name;
        for (const InputElement& element : groups[slot]) entry.attributes.push_back(AttributeOf(element));
        // Measured before the filler is appended, since the filler would count towards the size.
        // With a stride of 32 and attributes ending at byte 20, the filler takes 12; a stride at
        // or below the layout size adds none.
        const std::uint64_t layoutSize = VertexLayoutSize(entry.attributes);
        if (buffer.strideOrFormat > layoutSize) {
            VertexAttribute& filler = entry.attributes.emplace_back();
            filler.fillerSize = buffer.strideOrFormat - layoutSize;
        }
        if (attachData && HasBytes(buffer.data)) entry.data = window(buffer);
    }
}

// Widens count indices of the type from the source, moving each by the base
// vertex except the all-ones value of the type, which restarts a strip.
template <class Index>
void WidenIndices(const std::uint8_t* source, std::uint64_t count, std::uint32_t baseVertex, std::uint8_t* target) {
    constexpr Index kRestart = std::numeric_limits<Index>::max();
    for (std::uint64_t i = 0; i < count; ++i) {
        Index index;
        // Copied bytewise because the source need not be aligned for the index type.
        std::memcpy(&index, source + i * sizeof(Index), sizeof(Index));
        // The sum wraps modulo 2^32, which is how a negative base vertex works: index 10 with base
        // 0xFFFFFFFC (-4) gives 6. A 16-bit restart value is only widened, to 0x0000FFFF.
        const std::uint32_t value = index == kRestart ? index : std::uint32_t{index} + baseVertex;
        std::memcpy(target + i * 4, &value, 4);
    }
}

using IndexWidener = void (*)(const std::uint8_t*, std::uint64_t, std::uint32_t, std::uint8_t*);

// The width in bytes and the widener must belong to the same index type: the width bounds the
// count and places the start that the widener reads from.
struct IndexType {
    std::uint32_t width;
    IndexWidener widen;
};

IndexType IndexTypeOf(std::uint32_t dxgiFormat) {
    switch (dxgiFormat) {
        case DXGI_FORMAT_R32_UINT: return {4, WidenIndices<std::uint32_t>};
        case DXGI_FORMAT_R16_UINT: return {2, WidenIndices<std::uint16_t>};
        case DXGI_FORMAT_R8_UINT: return {1, WidenIndices<std::uint8_t>};
        default: throw std::logic_error("Unknown format");
    }
}

// The indices from the start that the data holds, at most count of them, as
// 32-bit values moved by the base vertex.
SharedByteRange WidenedIndices(const BufferRecord& indices, std::uint32_t start, std::uint32_t count,
                               std::uint32_t baseVertex) {
    const IndexType type = IndexTypeOf(indices.strideOrFormat);
    // The division drops a partial index at the end: 7 bytes of 16-bit indices hold 3.
    const std::uint64_t held = indices.data.size() / type.width;
    // Comparing first keeps the unsigned subtraction from wrapping when the start lies past the
    // data. With 100 held, start 90 and count 30, 10 are drawn.
    const std::uint64_t drawn = held > start ? std::min<std::uint64_t>(count, held - start) : 0;
    if (drawn == 0) return {};
    auto values = std::make_shared<std::vector<std::uint8_t>>(drawn * 4);
    // Widened to 64 bits before multiplying, as a large start times 4 would overflow 32.
    type.widen(indices.data.begin() + std::uint64_t{start} * type.width, drawn, baseVertex, values->data());
    // Read before the call below, where moving values could otherwise happen before the pointer is
    // taken, the order of arguments being unspecified.
    const std::uint8_t* first = values->data();
    return SharedByteRange(first, drawn * 4, std::move(values));
}

std::uint32_t ValueOr0(const std::uint32_t* value) { return value ? *value : 0; }

// Without an engine object the name is empty, which the index buffer's caller replaces by the id.
std::string NameOf(const IDXFrameFile* engine, std::uint64_t id) {
    return engine ? engine->GetObjectName(id) : std::string();
}

}  // namespace

std::uint64_t VertexLayoutSize(const std::vector<VertexAttribute>& attributes) {
    // The running end is where an appended element starts; the largest end is the result. They
    // part when offsets go backwards: 4 bytes at 16, then 12 bytes at 0, leave them at 12 and 20.
    std::uint64_t runningEnd = 0;
    std::uint64_t largestEnd = 0;
    for (const VertexAttribute& attribute : attributes) {
        if (attribute.format) {
            // The size of a 1x1 image in the format serves as the byte size of one element.
            const std::uint64_t size = attribute.format->GetPlaneSize(0, Tolk::Dimensions{1, 1});
            const bool appended = attribute.alignedByteOffset == kAppendAligned;
            const std::uint64_t start = appended ? runningEnd : attribute.alignedByteOffset;
            runningEnd = Tolk::SaturatingAdd(start, size);
            largestEnd = std::max(largestEnd, runningEnd);
        } else {
            // A filler is placed after the farthest attribute, not after the previous one, and
            // both ends then meet there.
            largestEnd = Tolk::SaturatingAdd(largestEnd, attribute.fillerSize);
            runningEnd = largestEnd;
        }
    }
    return largestEnd;
}

InputElementGroups GroupInputElements(const D3D12_INPUT_LAYOUT_DESC* layout, std::size_t slotCount) {
    InputElementGroups groups;
    if (!layout || !layout->pInputElementDescs) return groups;
    for (std::uint32_t i = 0; i < layout->NumElements; ++i) {
        const D3D12_INPUT_ELEMENT_DESC& element = layout->pInputElementDescs[i];
        // Checked before the resize, so a stray slot number cannot grow the groups beyond the
        // bound buffers.
        if (element.InputSlot >= slotCount) continue;
        if (groups.size() <= element.InputSlot) groups.resize(std::size_t{element.InputSlot} + 1);
        // The semantic name is copied as text, with null becoming empty because a std::string
        // cannot be built from a null pointer.
        groups[element.InputSlot].push_back({.semanticName = element.SemanticName ? element.SemanticName : "",
                                             .semanticIndex = element.SemanticIndex,
                                             .format = element.Format,
                                             .inputSlot = element.InputSlot,
                                             .alignedByteOffset = element.AlignedByteOffset,
                                             .inputSlotClass = static_cast<std::uint32_t>(element.InputSlotClass),
                                             .instanceDataStepRate = element.InstanceDataStepRate});
    }
    return groups;
}

std::uint32_t ConvertPrimitiveTopology(std::uint32_t topology) {
    switch (topology) {
        case D3D_PRIMITIVE_TOPOLOGY_POINTLIST: return 1;
        case D3D_PRIMITIVE_TOPOLOGY_LINELIST: return 2;
        case D3D_PRIMITIVE_TOPOLOGY_LINESTRIP: return 4;
        case D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST: return 7;
        case D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP: return 9;
        case D3D_PRIMITIVE_TOPOLOGY_LINELIST_ADJ: return 3;
        case D3D_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ: return 5;
        case D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ: return 8;
        case D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ: return 10;
        default: break;
    }
    const bool patchList = topology >= D3D_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST &&
                           topology <= D3D_PRIMITIVE_TOPOLOGY_32_CONTROL_POINT_PATCHLIST;
    // Patch lists of 1 to 32 control points are 33 to 64 in D3D and become 12 to 43, clear of the
    // values above.
    return patchList ? topology - 21 : 0;
}

GeometryResource BuildDrawGeometry(std::uint32_t topology, const InputElementGroups& groups,
                                   const std::vector<BufferRecord>& vertexBuffers, const std::uint32_t* vertexCount,
                                   const std::uint32_t* startVertex, bool withData) {
    // Held in 64 bits so that the products with the stride below cannot overflow. Start 100, count
    // 3 and stride 32 ask for 96 bytes from byte 3200.
    const std::uint64_t count = ValueOr0(vertexCount);
    const std::uint64_t start = ValueOr0(startVertex);
    GeometryResource record = StartRecord(topology, vertexBuffers.size());
    DescribeVertexBuffers(record, groups, vertexBuffers, withData && count != 0, [&](const BufferRecord& buffer) {
        return buffer.data.SubRange(start * buffer.strideOrFormat, count * buffer.strideOrFormat);
    });
    return record;
}

GeometryResource BuildDrawIndexedGeometry(std::uint32_t topology, const InputElementGroups& groups,
                                          const std::vector<BufferRecord>& vertexBuffers,
                                          const BufferRecord& indexBuffer, const std::uint32_t* startIndex,
                                          const std::uint32_t* indexCount, const std::uint32_t* baseVertex,
                                          bool withData) {
    const std::uint32_t count = ValueOr0(indexCount);
    GeometryResource record = StartRecord(topology, vertexBuffers.size());
    // The buffers stay whole because the widened indices already include the base vertex and so
    // count from the buffer's first vertex.
    DescribeVertexBuffers(record, groups, vertexBuffers, withData && count != 0,
                          [](const BufferRecord& buffer) { return buffer.data; });
    GeometryBuffer& indices = record.indexBuffer;
    indices.resourceId = indexBuffer.resourceId;
    indices.name = indexBuffer.name;
    // Without data the index buffer carries just its id and name, with no attribute.
    if (indexBuffer.data.empty() || !withData) return record;
    // A count of 0 skips the conversion, so an unknown index format does not throw then.
    if (count != 0) indices.data = WidenedIndices(indexBuffer, ValueOr0(startIndex), count, ValueOr0(baseVertex));
    VertexAttribute& id = indices.attributes.emplace_back();
    id.semanticName = "id";
    // Describes the widened values, so it is R32_UINT whatever the width of the source indices.
    id.format = RegisteredFormat(DXGI_FORMAT_R32_UINT);
    return record;
}

void StateManager::GetGeometryResourceAtErg(std::shared_ptr<IDXApiRange> erg, GeometryResource& resource,
                                            bool withData) {
    TOLK_TRACE_FUNCTION();
    if (!TOLK_VERIFY(erg && m_pfnGetGeometryAtErg, "")) return;
    ErgGeometryData data{};
    m_pfnGetGeometryAtErg(erg, &data);

    // Held while the names are read: the engine object belongs to the frame file.
    const FrameFileLock frameFile(m_frameFile);
    const IDXFrameFile* engine = frameFile ? frameFile->GetDXFrameFile() : nullptr;
    // This is what a call other than the two draw kinds leaves behind: one empty entry per bound
    // vertex buffer, the other fields as the caller passed them.
    resource.vertexBuffers.assign(data.vertexBuffers.size(), GeometryBuffer{});
    const InputElementGroups groups = GroupInputElements(data.inputLayout, data.vertexBuffers.size());
    std::vector<BufferRecord> vertexBuffers;
    vertexBuffers.reserve(data.vertexBuffers.size());
    for (const VertexBufferBinding& binding : data.vertexBuffers) {
        vertexBuffers.push_back({binding.resourceId, NameOf(engine, binding.resourceId), binding.data,
                                 binding.strideInBytes});
    }
    std::string indexName = NameOf(engine, data.indexResourceId);
    // Only the index buffer falls back to its id in decimal; an unnamed vertex buffer keeps an
    // empty name.
    if (indexName.empty()) indexName = std::to_string(data.indexResourceId);
    const BufferRecord indexBuffer{data.indexResourceId, std::move(indexName), data.indexData, data.indexFormat};

    const DXCallArguments* arguments = erg->GetCallArguments();
    if (!arguments) return;
    if (arguments->kind == DXCallArguments::kDraw) {
        // Replaces the whole record, but through the base type: the valid flag of a GeometryInfo
        // passed in is not touched.
        resource = BuildDrawGeometry(data.topology, groups, vertexBuffers, &arguments->draw.VertexCountPerInstance,
                                     &arguments->draw.StartVertexLocation, withData);
    } else if (arguments->kind == DXCallArguments::kDrawIndexed) {
        const D3D12_DRAW_INDEXED_ARGUMENTS& draw = arguments->drawIndexed;
        // The signed base vertex keeps its bits, which the wrapping addition in WidenIndices
        // relies on.
        const auto baseVertex = static_cast<std::uint32_t>(draw.BaseVertexLocation);
        resource = BuildDrawIndexedGeometry(data.topology, groups, vertexBuffers, indexBuffer, &draw.StartIndexLocation,
                                            &draw.IndexCountPerInstance, &baseVertex, withData);
    }
}

GeometryInfo StateManager::GetGeometryForRange(ApiRange range, bool withData) {
    TOLK_TRACE_FUNCTION();
    std::vector<std::shared_ptr<IDXApiRange>> ergRegions;
    {
        // Locked only for the lookup; GetGeometryResourceAtErg takes its own lock. An expired or
        // foreign frame file gives the default answer, with valid false.
        const FrameFileLock frameFile(m_frameFile);
        if (!frameFile) return {};
        frameFile->ErgRangesToErgRegions({range}, &ergRegions);
    }
    GeometryInfo info;
    // A range that covers no erg, or several, has no single draw to describe and stays invalid.
    if (!TOLK_VERIFY(ergRegions.size() == 1, "")) return info;
    GetGeometryResourceAtErg(ergRegions.front(), info, withData);
    // Says that the range resolved to one erg, not that the erg is a draw.
    info.valid = true;
    return info;
}

}  // namespace ostrum::qel
