/*
 * Checks how the inputs of a draw become a geometry record: topology number, vertex attributes per
 * slot, vertex windows and 32-bit indices. The first tests hand hand-made buffer records straight
 * to the builder functions, so each rule is tried alone. The later ones put the same kind of data
 * on ergs of a built capture and ask the state manager for ranges, which adds buffer names, call
 * arguments and the valid flag. Expected formats go through the registry, so the layout checks
 * hold whether or not it has the DXGI formats registered.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/GeometryDescriptions.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "tests/StateManager/CaptureFixture.h"
#include "tests/StateManager/RangeFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace StateManagerTest {
namespace {

using brevane::standin::ApiRangeObject;
using ostrum::qel::BufferRecord;
using ostrum::qel::BuildDrawGeometry;
using ostrum::qel::BuildDrawIndexedGeometry;
using ostrum::qel::InputElement;
using ostrum::qel::InputElementGroups;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Equal to D3D12_APPEND_ALIGNED_ELEMENT: the element starts where the one listed before it ends.
constexpr std::uint32_t kAppend = 0xFFFFFFFFu;
// A DXGI number no catalogue registers.
constexpr std::uint32_t kUnregistered = 0;

// The registered format of a DXGI number as geometry reports it: null where the registry has none.
const Tolk::PixelFormat* Registered(std::uint32_t dxgiFormat) {
    // The lookup can answer with the UNDEFINED object, while an attribute without a format holds
    // null. Mapping one to the other lets the tests compare pointers directly.
    const Tolk::PixelFormat* format = Tolk::GetPixelFormatByDXGIFormat(dxgiFormat);
    return format == Tolk::PixelFormat::UNDEFINED ? nullptr : format;
}

// Semantic index, slot class and step rate stay 0, which makes a per-vertex element.
InputElement Element(const char* semantic, std::uint32_t format, std::uint32_t offset, std::uint32_t slot = 0) {
    return {semantic, 0, format, slot, offset, 0, 0};
}

// The vector is both the storage and the owner given to the range, so the bytes live as long as
// some copy of the range does. Byte i holds i modulo 256.
BufferRecord Buffer(std::uint64_t id, std::uint32_t stride, std::size_t bytes = 256) {
    auto owner = std::make_shared<std::vector<std::uint8_t>>(bytes);
    for (std::size_t i = 0; i < bytes; ++i) (*owner)[i] = static_cast<std::uint8_t>(i);
    return {id, "buffer " + std::to_string(id), SharedByteRange(owner->data(), owner->size(), owner), stride};
}

// An index buffer uses the same record as a vertex buffer, but its last field carries the DXGI
// format of the indices where a vertex buffer has its stride. The format is passed apart from the
// element type, so a test can make the two disagree.
template <class Index>
BufferRecord Indices(std::vector<Index> values, std::uint32_t format, std::uint64_t id = 40) {
    // Sized in bytes, not elements: four 16-bit values take 8 bytes.
    auto owner = std::make_shared<std::vector<std::uint8_t>>(values.size() * sizeof(Index));
    std::memcpy(owner->data(), values.data(), owner->size());
    return {id, "indices", SharedByteRange(owner->data(), owner->size(), owner), format};
}

// Reads the built index buffer, whose values are 32 bits wide whatever width the source had. The
// data size has to be a multiple of 4, because the copy takes all the bytes into size / 4 values.
std::vector<std::uint32_t> IndicesOf(const GeometryResource& geometry) {
    const SharedByteRange& data = geometry.indexBuffer.data;
    std::vector<std::uint32_t> values(data.size() / 4);
    if (!values.empty()) std::memcpy(values.data(), data.begin(), data.size());
    return values;
}

// The filler a stride leaves after the attributes, or 0 without one.
std::uint64_t FillerOf(const GeometryBuffer& buffer) {
    // The filler is the last attribute and is told apart by its empty semantic name.
    const bool filled = !buffer.attributes.empty() && buffer.attributes.back().semanticName.empty();
    return filled ? buffer.attributes.back().fillerSize : 0;
}

TEST(GeometryTopology, TopologiesInTheHostsNumbering) {
    using ostrum::qel::ConvertPrimitiveTopology;
    // Each pair is a D3D topology and the expected host number. Patch lists run on from 12, so 33
    // control-point number gives 12 and 64 gives 12 + (64 - 33) = 43. The inputs 0, 6, 14, 32 and
    // 65 lie just outside the known runs and give 0.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{1, 1}, {2, 2}, {3, 4},   {4, 7},   {5, 9},  {10, 3},
                                                             {11, 5}, {12, 8}, {13, 10}, {33, 12}, {64, 43}, {0, 0},
                                                             {6, 0}, {14, 0}, {32, 0},  {65, 0}};
    for (const auto& [topology, host] : cases) EXPECT_EQ(ConvertPrimitiveTopology(topology), host) << topology;
}

// Both elements have offsets but no format, so the layout size is 0 and the filler covers the full
// stride: 300 - 0 = 300. The filler comes third, after the two attributes, which are kept although
// they take no bytes.
TEST(GeometryLayout, AttributesWithoutARegisteredFormatTakeNoBytesAndTheFillerKeepsItsSize) {
    const InputElementGroups groups = {{Element("POSITION", kUnregistered, 0), Element("COLOR", kUnregistered, 4)}};
    const std::uint32_t count = 1;
    const GeometryResource geometry = BuildDrawGeometry(4, groups, {Buffer(7, 300)}, &count, nullptr, false);
    ASSERT_EQ(geometry.vertexBuffers.size(), 1u);
    const GeometryBuffer& buffer = geometry.vertexBuffers[0];
    ASSERT_EQ(buffer.attributes.size(), 3u);
    EXPECT_EQ(buffer.attributes[0].semanticName, "POSITION");
    EXPECT_EQ(buffer.attributes[0].format, nullptr);
    EXPECT_EQ(buffer.attributes[1].alignedByteOffset, 4u);
    // The whole 300 bytes, not their low 8 bits.
    EXPECT_EQ(FillerOf(buffer), 300u);
    EXPECT_EQ(buffer.attributes[2].format, nullptr);
    EXPECT_EQ(buffer.attributes[2].semanticIndex, 0u);
}

// The layout size is the largest offset plus format size over the elements, and the filler is what
// the stride has beyond that.
TEST(GeometryLayout, TheLayoutEndsAtItsFarthestAttribute) {
    struct Case {
        std::vector<InputElement> elements;
        std::uint32_t stride;
        // With the formats registered: 12 bytes for R32G32B32_FLOAT, 4 for
        // R8G8B8A8_UNORM, 16 for R32G32B32A32_FLOAT.
        std::uint64_t layoutSize;
    };
    // In the first case the colour is appended at 12 and ends at 16, leaving 4 of the 20 bytes; a
    // stride of 16 leaves none. In the third, the ends are 16 and 8, so 16 counts. In the last, A
    // ends at 16, B at 4, and C follows B to end at 8, so the size stays 16.
    const Case cases[] = {
        // An appended colour after the position.
        {{Element("POSITION", 6, 0), Element("COLOR", 28, kAppend)}, 20, 16},
        {{Element("POSITION", 6, 0), Element("COLOR", 28, kAppend)}, 16, 16},
        // Explicit offsets overlap: the farthest end counts, not the sum.
        {{Element("POSITION", 2, 0), Element("COLOR", 28, 4)}, 32, 16},
        // An appended element follows the one before it, not the farthest one.
        {{Element("A", 28, 12), Element("B", 28, 0), Element("C", 28, kAppend)}, 32, 16},
    };
    // Without their formats the attributes take no bytes.
    const bool registered = Registered(6) && Registered(28) && Registered(2);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.stride);
        const std::uint32_t count = 1;
        const GeometryResource geometry =
            BuildDrawGeometry(4, {entry.elements}, {Buffer(7, entry.stride)}, &count, nullptr, false);
        const std::uint64_t layoutSize = registered ? entry.layoutSize : 0;
        // Compared before subtracting, since the unsigned difference would wrap for a stride
        // smaller than the layout.
        const std::uint64_t filler = entry.stride > layoutSize ? entry.stride - layoutSize : 0;
        EXPECT_EQ(FillerOf(geometry.vertexBuffers.at(0)), filler);
        // The comparison adds one for the filler entry, which exists when there are bytes left
        // over.
        EXPECT_EQ(geometry.vertexBuffers[0].attributes.size(), entry.elements.size() + (filler != 0));
    }
}

// Uses the canonical format objects directly, so these sizes do not depend on what the DXGI
// registry holds.
TEST(GeometryLayout, LayoutSizesWithTheCanonicalFormats) {
    const Tolk::PixelFormat* wide = Tolk::PixelFormat::R32G32B32A32_FLOAT;
    const Tolk::PixelFormat* word = Tolk::PixelFormat::R32_UINT;
    const auto attribute = [](const Tolk::PixelFormat* format, std::uint32_t offset, std::uint64_t filler = 0) {
        VertexAttribute made;
        made.format = format;
        made.alignedByteOffset = offset;
        made.fillerSize = filler;
        return made;
    };
    using ostrum::qel::VertexLayoutSize;
    EXPECT_EQ(VertexLayoutSize({}), 0u);
    // The appended word starts at 16 and ends at 20. On the next line, an explicit offset of 4
    // puts its end at 8, inside the wide attribute, and the size stays 16.
    EXPECT_EQ(VertexLayoutSize({attribute(wide, 0), attribute(word, kAppend)}), 20u);
    EXPECT_EQ(VertexLayoutSize({attribute(wide, 0), attribute(word, 4)}), 16u);
    EXPECT_EQ(VertexLayoutSize({attribute(word, 12), attribute(word, 0), attribute(word, kAppend)}), 16u);
    // A filler moves the next appended attribute past the farthest end.
    EXPECT_EQ(VertexLayoutSize({attribute(word, 12), attribute(nullptr, 0, 4), attribute(word, kAppend)}), 24u);
    // Counted in 64 bits: an end past 2^32 does not wrap.
    EXPECT_EQ(VertexLayoutSize({attribute(wide, 0xFFFFFFF8u)}), std::uint64_t{0xFFFFFFF8u} + 16);
}

// Slot 1 has a buffer but an empty group, and slot 3 has a buffer but no group at all. Both keep
// their place as default entries, so the index of an entry still equals its slot.
TEST(GeometryLayout, EntriesWithoutElementsStayDefault) {
    const InputElementGroups groups = {{Element("POSITION", 6, 0)}, {}, {Element("TEXCOORD", 16, 0, 2)}};
    const std::uint32_t count = 2;
    const GeometryResource geometry =
        BuildDrawGeometry(5, groups, {Buffer(7, 12), Buffer(8, 8), Buffer(9, 8), Buffer(10, 8)}, &count, nullptr, true);
    EXPECT_EQ(geometry.topology, 9u);
    // Not the vertex count, which is 2 here: the record's count is 1 for a draw.
    EXPECT_EQ(geometry.count, 1u);
    EXPECT_EQ(geometry.scale, 1.0f);
    EXPECT_EQ(geometry.key, 0u);
    // As many entries as buffers were passed, not as many as there are groups.
    ASSERT_EQ(geometry.vertexBuffers.size(), 4u);
    EXPECT_EQ(geometry.vertexBuffers[0].resourceId, 7u);
    EXPECT_EQ(geometry.vertexBuffers[0].name, "buffer 7");
    EXPECT_EQ(geometry.vertexBuffers[1].resourceId, 0u);
    EXPECT_THAT(geometry.vertexBuffers[1].attributes, IsEmpty());
    EXPECT_TRUE(geometry.vertexBuffers[1].data.empty());
    EXPECT_EQ(geometry.vertexBuffers[2].resourceId, 9u);
    EXPECT_EQ(geometry.vertexBuffers[2].attributes.at(0).inputSlot, 2u);
    EXPECT_EQ(geometry.vertexBuffers[3].resourceId, 0u);
    EXPECT_EQ(geometry.indexBuffer.resourceId, 0u);
}

// Elements are sorted into one group per slot, in the order the layout lists them. With 3 slots
// the last element's slot is out of range and it is dropped; the element without a semantic name
// is kept, with an empty name.
TEST(GeometryLayout, GroupingKeepsLayoutOrderAndDropsSlotsWithoutBuffers) {
    const D3D12_INPUT_ELEMENT_DESC elements[] = {
        {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 2, 0, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 3},
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {nullptr, 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, kAppend, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"FAR", 0, DXGI_FORMAT_R32G32_FLOAT, 0xFFFFFFF0u, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    };
    const D3D12_INPUT_LAYOUT_DESC layout{elements, 4};
    const InputElementGroups groups = ostrum::qel::GroupInputElements(&layout, 3);
    ASSERT_EQ(groups.size(), 3u);
    ASSERT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(groups[0][0].semanticName, "POSITION");
    EXPECT_EQ(groups[0][1].semanticName, "");
    EXPECT_EQ(groups[0][1].alignedByteOffset, kAppend);
    EXPECT_THAT(groups[1], IsEmpty());
    ASSERT_EQ(groups[2].size(), 1u);
    EXPECT_EQ(groups[2][0].semanticIndex, 1u);
    EXPECT_EQ(groups[2][0].inputSlotClass, 1u);
    EXPECT_EQ(groups[2][0].instanceDataStepRate, 3u);
    EXPECT_THAT(ostrum::qel::GroupInputElements(nullptr, 3), IsEmpty());
    // A layout that claims 4 elements but has no array is treated like a missing layout.
    const D3D12_INPUT_LAYOUT_DESC withoutElements{nullptr, 4};
    EXPECT_THAT(ostrum::qel::GroupInputElements(&withoutElements, 3), IsEmpty());
}

// The window is start * stride to (start + count) * stride, cut to the buffer, and it refers to
// the original bytes instead of copying them.
TEST(GeometryData, ANonIndexedDrawSharesTheWindowOfItsVertices) {
    const InputElementGroups groups = {{Element("POSITION", 6, 0)}};
    const BufferRecord buffer = Buffer(7, 16, 256);
    struct Case {
        std::uint32_t start;
        std::uint32_t count;
        std::int64_t offset;
        std::size_t size;
    };
    // With a stride of 16, start 2 and count 3 give offset 32 and size 48. Start 14 gives 224,
    // where 64 bytes are wanted and 32 remain. Start 20 would be 320, so the offset stops at 256.
    // In the last case the products do not fit in 32 bits and must still land at the end.
    const Case cases[] = {
        {2, 3, 32, 48},
        // Cut at the buffer's end, and empty past it.
        {14, 4, 224, 32},
        {20, 1, 256, 0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 256, 0},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.start);
        const GeometryResource geometry = BuildDrawGeometry(4, groups, {buffer}, &entry.count, &entry.start, true);
        const SharedByteRange& data = geometry.vertexBuffers.at(0).data;
        EXPECT_EQ(OffsetIn(data, buffer.data), entry.offset);
        EXPECT_EQ(data.size(), entry.size);
        EXPECT_EQ(data.owner(), buffer.data.owner());
    }
    // Three ways to get no vertex data: a count of zero, no count or start given, and data not
    // asked for.
    const std::uint32_t none = 0;
    const std::uint32_t start = 0;
    EXPECT_TRUE(BuildDrawGeometry(4, groups, {buffer}, &none, &start, true).vertexBuffers[0].data.empty());
    EXPECT_TRUE(BuildDrawGeometry(4, groups, {buffer}, nullptr, nullptr, true).vertexBuffers[0].data.empty());
    const std::uint32_t three = 3;
    EXPECT_TRUE(BuildDrawGeometry(4, groups, {buffer}, &three, &start, false).vertexBuffers[0].data.empty());
}

// Shares one position-only layout and a buffer of 256 / 16 = 16 vertices, so the tests vary just
// the indices and the draw's arguments.
class IndexedGeometry : public ::testing::Test {
protected:
    GeometryResource Build(const BufferRecord& indices, std::uint32_t start, std::uint32_t count,
                           std::uint32_t baseVertex, bool withData = true) {
        return BuildDrawIndexedGeometry(4, groups, {vertices}, indices, &start, &count, &baseVertex, withData);
    }

    const InputElementGroups groups = {{Element("POSITION", 6, 0)}};
    const BufferRecord vertices = Buffer(7, 16, 256);
};

// The base vertex is added modulo 2^32, but the largest value of the source width is left unmoved
// and is widened as it is: 0xFFFF stays 65535 with a base of 10.
TEST_F(IndexedGeometry, IndicesBecome32BitValuesMovedByTheBaseVertex) {
    const GeometryResource shorts = Build(Indices<std::uint16_t>({0, 1, 0xFFFF, 7}, DXGI_FORMAT_R16_UINT), 0, 3, 10);
    EXPECT_THAT(IndicesOf(shorts), ElementsAre(10u, 11u, 65535u));
    // Starts at the second index: 0xFFFFFFFF is kept, where adding 3 would have wrapped it to 2,
    // and 6 becomes 9.
    const GeometryResource words = Build(Indices<std::uint32_t>({5, 0xFFFFFFFFu, 6}, DXGI_FORMAT_R32_UINT), 1, 2, 3);
    EXPECT_THAT(IndicesOf(words), ElementsAre(0xFFFFFFFFu, 9u));
    // A base of 0xFFFFFFFF acts as -1, so 1 and 2 become 0 and 1 while 0xFF stays.
    const GeometryResource bytes = Build(Indices<std::uint8_t>({1, 0xFF, 2}, DXGI_FORMAT_R8_UINT), 0, 3, 0xFFFFFFFFu);
    EXPECT_THAT(IndicesOf(bytes), ElementsAre(0u, 0xFFu, 1u));
    // The vertex buffers are whole, and the index buffer owns its new values.
    EXPECT_EQ(shorts.vertexBuffers.at(0).data, vertices.data);
    EXPECT_EQ(shorts.indexBuffer.resourceId, 40u);
    EXPECT_EQ(shorts.indexBuffer.name, "indices");
    // One owner means the converted values are in storage of their own, not in the captured
    // buffer.
    EXPECT_EQ(shorts.indexBuffer.data.owner().use_count(), 1);
    ASSERT_EQ(shorts.indexBuffer.attributes.size(), 1u);
    EXPECT_EQ(shorts.indexBuffer.attributes[0].semanticName, "id");
    EXPECT_EQ(shorts.indexBuffer.attributes[0].format, Registered(DXGI_FORMAT_R32_UINT));
}

// Start 2 with a count of 0xFFFFFFFF would wrap to 1 if summed in 32 bits; the result must be the
// two indices that remain of the four. A start past the end gives no data but keeps the "id"
// attribute.
TEST_F(IndexedGeometry, OnlyTheIndicesTheDataHoldsAreRead) {
    const BufferRecord indices = Indices<std::uint16_t>({0, 1, 2, 3}, DXGI_FORMAT_R16_UINT);
    EXPECT_THAT(IndicesOf(Build(indices, 2, 0xFFFFFFFFu, 0)), ElementsAre(2u, 3u));
    const GeometryResource past = Build(indices, 9, 3, 0);
    EXPECT_TRUE(past.indexBuffer.data.empty());
    EXPECT_EQ(past.indexBuffer.attributes.size(), 1u);
}

// The empty results differ. A count of 0 keeps the index attribute and empties the vertex data
// too. Without data asked for, or with an empty index buffer, there is no attribute either, though
// the resource id is still reported in the former case.
TEST_F(IndexedGeometry, NoCountOrNoDataGivesNoIndices) {
    const BufferRecord indices = Indices<std::uint16_t>({0, 1, 2}, DXGI_FORMAT_R16_UINT);
    const GeometryResource none = Build(indices, 0, 0, 0);
    EXPECT_TRUE(none.indexBuffer.data.empty());
    EXPECT_EQ(none.indexBuffer.attributes.size(), 1u);
    EXPECT_TRUE(none.vertexBuffers.at(0).data.empty());
    const GeometryResource without = Build(indices, 0, 3, 0, false);
    EXPECT_TRUE(without.indexBuffer.data.empty());
    EXPECT_THAT(without.indexBuffer.attributes, IsEmpty());
    EXPECT_EQ(without.indexBuffer.resourceId, 40u);
    const GeometryResource empty = Build(BufferRecord{41, "", {}, DXGI_FORMAT_R16_UINT}, 0, 3, 0);
    EXPECT_THAT(empty.indexBuffer.attributes, IsEmpty());
}

// The format is examined when indices are converted, so a count of 0 or a request without data
// passes with the same bad format.
TEST_F(IndexedGeometry, AnUnknownIndexFormatThrowsWhenThereAreIndicesToRead) {
    const BufferRecord indices = Indices<std::uint16_t>({0, 1, 2}, DXGI_FORMAT_R8G8B8A8_UNORM);
    try {
        Build(indices, 0, 3, 0);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& failure) {
        EXPECT_STREQ(failure.what(), "Unknown format");
    }
    EXPECT_NO_THROW(Build(indices, 0, 0, 0));
    EXPECT_NO_THROW(Build(indices, 0, 3, 0, false));
}

// ---- Through the state manager ------------------------------------------------------

class GeometryOfRanges : public ::testing::Test {
protected:
    // The position takes 12 bytes and the appended texture coordinate 8, which fills the 20-byte
    // stride used below. The vertex buffer holds 8 such vertices, 160 bytes, and the index bytes
    // are the little-endian 16-bit values 0, 1, 2 and 0xFFFF.
    GeometryOfRanges() {
        pipeline = frame.Pipeline(7);
        pipeline->AddInputElement("POSITION", DXGI_FORMAT_R32G32B32_FLOAT, 0);
        pipeline->AddInputElement("TEXCOORD", DXGI_FORMAT_R32G32_FLOAT, kAppend);
        pipeline->Finish();
        list = frame.List(pipeline);
        vertices = frame.builder.Buffer(601, std::vector<std::uint8_t>(20 * 8, 1), "Vertices");
        indices = frame.builder.Buffer(4097, {0, 0, 1, 0, 2, 0, 0xFF, 0xFF});
    }

    // Both slots share the same bytes, but the layout has elements for slot 0 alone, so resource
    // 602 stands for a bound buffer that nothing describes.
    ErgGeometryData Geometry(std::uint32_t topology, bool indexed) const {
        ErgGeometryData geometry;
        SharedByteRange vertexData;
        vertices->GetData(&vertexData);
        geometry.vertexBuffers = {{601, vertexData, 20}, {602, vertexData, 20}};
        if (indexed) {
            geometry.indexResourceId = 4097;
            indices->GetData(&geometry.indexData);
            geometry.indexFormat = DXGI_FORMAT_R16_UINT;
        }
        geometry.topology = topology;
        // Points into the fixture's pipeline, which has to outlive the erg that carries this
        // geometry.
        geometry.inputLayout = &pipeline->desc.InputLayout;
        return geometry;
    }

    // Opens the capture on the first call and reuses it afterwards, so a test must add its ergs
    // and set their geometry before calling this. The range starts and ends at the erg's own end
    // and so names that one erg.
    GeometryInfo Of(const std::shared_ptr<ApiRangeObject>& erg, bool withData) {
        if (!opened.manager) opened = Open(frame.builder.Build());
        const auto end = static_cast<std::uint32_t>(erg->end);
        return opened.manager->GetGeometryForRange({2, end, end}, withData);
    }

    Frame frame;
    Opened opened;
    std::shared_ptr<GraphicsPipelineObject> pipeline;
    std::shared_ptr<CommandListObject> list;
    std::shared_ptr<brevane::standin::CommittedResourceObject> vertices;
    std::shared_ptr<brevane::standin::CommittedResourceObject> indices;
};

TEST_F(GeometryOfRanges, AnIndexedDrawHasItsBuffersLayoutAndIndices) {
    // Three indices from index 1 with a base vertex of -1: the source values 1, 2 and 0xFFFF come
    // out as 0, 1 and 0xFFFF.
    auto draw = frame.builder.DrawIndexedInstanced(list, {3, 1, 1, -1, 0});
    draw->geometry = Geometry(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, true);
    const GeometryInfo info = Of(draw, true);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.topology, 7u);
    EXPECT_EQ(info.count, 1u);
    ASSERT_EQ(info.vertexBuffers.size(), 2u);
    EXPECT_EQ(info.vertexBuffers[0].name, "Vertices");
    EXPECT_EQ(info.vertexBuffers[0].data.size(), 160u);
    // At least 2, because without registered formats the attributes take no bytes and a filler
    // follows them.
    ASSERT_GE(info.vertexBuffers[0].attributes.size(), 2u);
    EXPECT_EQ(info.vertexBuffers[0].attributes[1].semanticName, "TEXCOORD");
    EXPECT_EQ(info.vertexBuffers[0].attributes[1].format, Registered(DXGI_FORMAT_R32G32_FLOAT));
    // Slot 1 has no elements: an unnamed buffer, not described.
    EXPECT_EQ(info.vertexBuffers[1].resourceId, 0u);
    // An unnamed index buffer is named by its id; the base vertex -1 wraps.
    EXPECT_EQ(info.indexBuffer.name, "4097");
    EXPECT_THAT(IndicesOf(info), ElementsAre(0u, 1u, 0xFFFFu));
}

TEST_F(GeometryOfRanges, ANonIndexedDrawHasNoIndexBuffer) {
    auto draw = frame.builder.DrawInstanced(list, {3, 1, 2, 0});
    draw->geometry = Geometry(D3D_PRIMITIVE_TOPOLOGY_LINESTRIP, false);
    const GeometryInfo info = Of(draw, true);
    EXPECT_EQ(info.topology, 4u);
    EXPECT_EQ(info.indexBuffer.resourceId, 0u);
    EXPECT_THAT(info.indexBuffer.attributes, IsEmpty());
    // Three vertices of 20 bytes, cut from the 160 bytes starting at vertex 2.
    EXPECT_EQ(info.vertexBuffers.at(0).data.size(), 60u);
    const GeometryInfo without = Of(draw, false);
    EXPECT_TRUE(without.vertexBuffers.at(0).data.empty());
    // Leaving out the data does not change the described layout.
    EXPECT_EQ(without.vertexBuffers[0].attributes.size(), info.vertexBuffers[0].attributes.size());
}

// Neither a clear nor a draw without call arguments gives a count to build from. The record is
// still valid and has one entry per bound buffer, but the entries, topology and count keep their
// defaults.
TEST_F(GeometryOfRanges, AnErgWithoutDrawArgumentsKeepsDefaultBufferEntries) {
    auto clear = frame.builder.Clear("ClearRenderTargetView", list, 0, 0);
    clear->geometry = Geometry(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, false);
    auto unargued = frame.builder.DrawInstanced(list, {3, 1, 0, 0});
    unargued->geometry = clear->geometry;
    unargued->withoutCallArguments = true;
    for (const auto& erg : {clear, unargued}) {
        const GeometryInfo info = Of(erg, true);
        EXPECT_TRUE(info.valid);
        EXPECT_EQ(info.count, 0u);
        EXPECT_EQ(info.topology, 0u);
        ASSERT_EQ(info.vertexBuffers.size(), 2u);
        EXPECT_EQ(info.vertexBuffers[0].resourceId, 0u);
    }
}

TEST_F(GeometryOfRanges, SeveralRangesGiveOneRecordEach) {
    auto draw = frame.builder.DrawInstanced(list, {3, 1, 0, 0});
    draw->geometry = Geometry(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, false);
    // Opened here because the call below does not go through Of().
    opened = Open(frame.builder.Build());
    const auto end = static_cast<std::uint32_t>(draw->end);
    EXPECT_EQ(opened.manager->GetGeometryForRanges({{2, end, end}, {2, 0, end}}, true).size(), 2u);
    EXPECT_THAT(opened.manager->GetGeometryForRanges({}, true), IsEmpty());
}

// A range in a capture without ergs reports an alert and returns the default record, which counts
// as valid.
TEST(GeometryWithoutErgs, IsTheDefaultRecordAlerted) {
    Frame frame;
    frame.Call();
    const Opened opened = Open(frame.builder.Build());
    // Created after opening, so the lists hold what the query itself reports.
    Alerts alerts;
    const GeometryInfo info = opened.manager->GetGeometryForRange({2, 0, 0}, true);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.scale, 1.0f);
    EXPECT_EQ(info.count, 0u);
    EXPECT_THAT(info.vertexBuffers, IsEmpty());
    EXPECT_THAT(alerts.Messages(), ElementsAre("erg && m_pfnGetGeometryAtErg: "));
    EXPECT_THAT(alerts.Functions(), ElementsAre("ostrum::qel::StateManager::GetGeometryResourceAtErg"));
}

// With no frame file behind the manager the record is marked not valid, unlike the case of a
// capture without ergs.
TEST(GeometryWithoutFrameFile, IsNotValid) {
    StateManager manager{std::weak_ptr<IFrameFile>()};
    const GeometryInfo info = manager.GetGeometryForRange({2, 0, 0}, true);
    EXPECT_FALSE(info.valid);
    EXPECT_EQ(info.topology, 0u);
    EXPECT_EQ(info.count, 0u);
}

TEST(GeometryOfTheSample, TheIndexedDrawReadsSixIndices) {
    const Opened opened = Open(brevane::standin::SampleCapture());
    const GeometryInfo info = opened.manager->GetGeometryForRange({2, 2, 3}, true);
    // Six indices over four distinct vertices, with 1 and 2 used twice.
    EXPECT_THAT(IndicesOf(info), ElementsAre(0u, 1u, 2u, 2u, 1u, 3u));
    EXPECT_EQ(info.indexBuffer.name, "Indices");
    ASSERT_EQ(info.vertexBuffers.size(), 1u);
    EXPECT_EQ(info.vertexBuffers[0].name, "Vertices");
}

}  // namespace
}  // namespace StateManagerTest
