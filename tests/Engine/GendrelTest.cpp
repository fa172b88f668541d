// The hashing stand-in: stable content hashes of descriptions and code, and
// the failure value for what it cannot hash.

#include "D3D12Types.h"
#include "Utils/PAL/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Only the low 32 bits are set in a 64-bit result, so this is not the same as an all-ones 64-bit
// value.
constexpr std::uint64_t kFailure = 0xFFFFFFFFu;

using HashFunction = std::uint64_t (*)(std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t, std::uint32_t);

HashFunction LoadGetHash() {
    // The returned address is used long after this local object is destroyed, so the tests rely on
    // the library staying loaded beyond it.
    OS_UTILS::CDynamicLibrary library;
    EXPECT_TRUE(library.Load("Gendrel.so", OS_UTILS::CDynamicLibrary::kExecutableSearchDirectory));
    return reinterpret_cast<HashFunction>(library.GetSymbol("GetHash"));
}

// The meaning of second depends on kind: the root-signature hash for a graphics description (0),
// the byte count for raw code (6). Kinds 3 and 4 take a compute description and a root signature.
// The address travels as an integer, so no type check guards a wrong pairing.
std::uint64_t Hash(const void* data, std::uint64_t second, std::uint32_t kind) {
    // Loaded on the first call only, so a failed load is reported in whichever test hashes first.
    static const HashFunction hash = LoadGetHash();
    return hash(reinterpret_cast<std::uintptr_t>(data), second, kind, 0, 0);
}

// A graphics description whose pointed-to contents live in the object.
struct GraphicsDescription {
    std::vector<std::uint8_t> vertexCode = {1, 2, 3};
    std::vector<D3D12_INPUT_ELEMENT_DESC> elements;
    std::string semantic = "POSITION";
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};

    // The description points into the other members of the same object. A copied or moved object
    // would keep pointing at the old one, so tests build each object in place and don't pass it by
    // value.
    GraphicsDescription() {
        elements.push_back({semantic.c_str(), 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0,
                            D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0});
        desc.VS = {vertexCode.data(), vertexCode.size()};
        desc.InputLayout = {elements.data(), 1};
        desc.SampleMask = 0xFFFFFFFFu;
        desc.NumRenderTargets = 1;
        desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    }
    std::uint64_t HashWith(std::uint64_t rootHash) const { return Hash(&desc, rootHash, 0); }
};

TEST(GendrelTest, EqualContentsAtOtherAddressesHashEqually) {
    // Both objects live at the same time, so their buffers cannot share an address. Equal hashes
    // then show that pointers are followed and not hashed themselves.
    const auto first = std::make_unique<GraphicsDescription>();
    const auto second = std::make_unique<GraphicsDescription>();
    ASSERT_NE(first->desc.VS.pShaderBytecode, second->desc.VS.pShaderBytecode);
    EXPECT_EQ(first->HashWith(5), second->HashWith(5));
    EXPECT_NE(first->HashWith(5), kFailure);
}

TEST(GendrelTest, EveryHashedPartChangesTheGraphicsHash) {
    const GraphicsDescription base;
    const std::uint64_t baseHash = base.HashWith(5);
    // The edits overwrite contents without resizing, because a reallocated buffer would leave the
    // description with a stale pointer. The blend case changes target 3 although only one target
    // is in use, so unused targets count too.
    const std::vector<std::pair<const char*, std::function<void(GraphicsDescription&)>>> changes = {
        {"vertex code", [](GraphicsDescription& d) { d.vertexCode[1] = 9; }},
        {"blend", [](GraphicsDescription& d) { d.desc.BlendState.RenderTarget[3].BlendEnable = 1; }},
        {"rasterizer", [](GraphicsDescription& d) { d.desc.RasterizerState.CullMode = D3D12_CULL_MODE_BACK; }},
        {"depth", [](GraphicsDescription& d) { d.desc.DepthStencilState.DepthEnable = 1; }},
        {"semantic", [](GraphicsDescription& d) { d.semantic[0] = 'Q'; }},
        {"target format", [](GraphicsDescription& d) { d.desc.RTVFormats[0] = DXGI_FORMAT_R16G16B16A16_FLOAT; }},
        {"flags", [](GraphicsDescription& d) { d.desc.Flags = D3D12_PIPELINE_STATE_FLAG_TOOL_DEBUG; }},
    };
    for (const auto& [name, change] : changes) {
        // A new object per case keeps the changes from adding up, so each inequality has a single
        // cause.
        GraphicsDescription changed;
        change(changed);
        EXPECT_NE(changed.HashWith(5), baseHash) << name;
    }
    EXPECT_NE(base.HashWith(6), baseHash) << "root-signature hash";
}

TEST(GendrelTest, RootSignaturesAndCodeHashByContent) {
    std::vector<D3D12_DESCRIPTOR_RANGE> ranges = {{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 2, 0, 0, 0}};
    D3D12_ROOT_PARAMETER table{};
    table.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    table.DescriptorTable = {1, ranges.data()};
    D3D12_ROOT_SIGNATURE_DESC root{1, &table, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_NONE};
    const std::uint64_t rootHash = Hash(&root, 0, 4);
    // The root description itself is untouched; only the range it reaches through the table's
    // pointer changes, from 2 to 3.
    ranges[0].NumDescriptors = 3;
    EXPECT_NE(Hash(&root, 0, 4), rootHash);

    const std::vector<std::uint8_t> code = {4, 5, 6, 7};
    const std::vector<std::uint8_t> copy = code;
    EXPECT_EQ(Hash(code.data(), 4, 6), Hash(copy.data(), 4, 6));
    // The same buffer with one byte less must differ, so the length passed decides how much is
    // hashed.
    EXPECT_NE(Hash(code.data(), 3, 6), Hash(code.data(), 4, 6));

    D3D12_COMPUTE_PIPELINE_STATE_DESC compute{};
    compute.CS = {code.data(), code.size()};
    EXPECT_NE(Hash(&compute, 0, 3), Hash(&compute, 1, 3));
}

TEST(GendrelTest, UnknownKindsAndNullDataFail) {
    const std::uint8_t byte = 1;
    EXPECT_EQ(Hash(&byte, 1, 5), kFailure);
    EXPECT_EQ(Hash(nullptr, 0, 6), kFailure);
}

// Run with GENDREL_FAIL_AFTER=2.
TEST(GendrelFailAfter, CallsBeyondTheLimitFail) {
    const std::uint8_t byte = 1;
    EXPECT_NE(Hash(&byte, 1, 6), kFailure);
    EXPECT_NE(Hash(&byte, 1, 6), kFailure);
    // The input never changes, so only the number of calls can cause this failure: two pass, and
    // the third and fourth fail.
    EXPECT_EQ(Hash(&byte, 1, 6), kFailure);
    EXPECT_EQ(Hash(&byte, 1, 6), kFailure);
}

// Run with GENDREL_FAIL_AT=1.
TEST(GendrelFailAt, OnlyTheNamedCallFails) {
    const std::uint8_t byte = 1;
    EXPECT_NE(Hash(&byte, 1, 6), kFailure);
    // The named call is counted from zero, so 1 means the second one, and later calls succeed
    // again.
    EXPECT_EQ(Hash(&byte, 1, 6), kFailure);
    EXPECT_NE(Hash(&byte, 1, 6), kFailure);
    EXPECT_NE(Hash(&byte, 1, 6), kFailure);
}

}  // namespace
