// GetState with the hashing library present and working: every branch, the
// depth-stencil flags and the hashing call contract.

#include "CaptureFixtures.h"
#include "Utils/PAL/DynamicLibrary.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace {

using namespace fixtures;
using ostrum::qel::ErgStateRecord;
using ostrum::qel::FrameFile;
using ostrum::qel::kNoHash;
using ::testing::ElementsAre;

constexpr std::uint64_t kFailure = 0xFFFFFFFFu;

// The record keeps shader ids and hashes in arrays indexed by the stage's numeric value.
std::size_t Stage(ShaderStage stage) { return static_cast<std::size_t>(stage); }

// The hashing library as this test reaches it, to check what the frame file asked.
std::uint64_t DirectHash(const void* data, std::uint64_t second, std::uint32_t kind) {
    using HashFunction = std::uint64_t (*)(std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t, std::uint32_t);
    // Resolved on the first call and reused by later ones; the load check therefore runs once per
    // process.
    static const HashFunction hash = [] {
        OS_UTILS::CDynamicLibrary library;
        EXPECT_TRUE(library.Load("Gendrel.so", OS_UTILS::CDynamicLibrary::kExecutableSearchDirectory));
        return reinterpret_cast<HashFunction>(library.GetSymbol("GetHash"));
    }();
    // The meaning of the second argument depends on the kind: shader code (6) passes its length,
    // graphics (0) and compute (3) descriptions pass the root signature's hash, and a root
    // signature (4) passes 0.
    return hash(reinterpret_cast<std::uintptr_t>(data), second, kind, 0, 0);
}

std::uint64_t RootHash(const RootSignatureObject& root) {
    const auto& source = root.description;
    // The description borrows the parameter and sampler arrays from the object instead of copying
    // them, so root must stay unchanged until the hash is taken.
    D3D12_ROOT_SIGNATURE_DESC desc{};
    desc.NumParameters = static_cast<std::uint32_t>(source.parameters.size());
    desc.pParameters = source.parameters.data();
    desc.NumStaticSamplers = static_cast<std::uint32_t>(source.staticSamplers.size());
    desc.pStaticSamplers = source.staticSamplers.data();
    desc.Flags = static_cast<D3D12_ROOT_SIGNATURE_FLAGS>(source.flags);
    return DirectHash(&desc, 0, 4);
}

class ErgStateTest : public EngineTest {
protected:
    // Opens a capture of one erg of the kind run on the command list.
    std::shared_ptr<IDXApiRange> OneErg(std::uint32_t kind, std::shared_ptr<CommandListObject> list) {
        CaptureBuilder builder;
        builder.Erg(kind, list, "Erg");
        // Replaces the frame file of an earlier call, so a test that captures several states has
        // only the latest one open.
        m_frameFile = Open(builder);
        // The capture holds a single erg, so the first map entry is the one just built.
        return m_frameFile->GetErgRegions().begin()->second;
    }

    ErgStateRecord CaptureState(std::uint32_t kind, std::shared_ptr<CommandListObject> list) {
        const auto erg = OneErg(kind, std::move(list));
        ErgStateRecord record;
        // A failed GetState does not stop the test here; the caller then compares a record that
        // may hold only its defaults.
        EXPECT_TRUE(m_frameFile->GetState(erg, &record));
        return record;
    }

    std::unique_ptr<FrameFile> m_frameFile;
};

TEST_F(ErgStateTest, GraphicsErgWithVertexAndPixelShaders) {
    auto graphics = Graphics(30, 12);
    auto root = RootSignature(20, 0);
    // Kind 1 selects the graphics branch.
    const ErgStateRecord record = CaptureState(1, DrawList(600, graphics, root));

    EXPECT_EQ(record.ergKind, 1u);
    EXPECT_EQ(record.programKey, 30u);
    // Equal pointers show that the description refers to the capture's own bytecode rather than to
    // a copy.
    EXPECT_EQ(record.graphicsDesc.VS.pShaderBytecode, graphics->vertex->bytecode.data());
    EXPECT_EQ(record.graphicsDesc.PS.BytecodeLength, 3u);
    EXPECT_EQ(record.graphicsDesc.SampleMask, 0xFFFFFFFFu);
    EXPECT_EQ(record.graphicsDesc.RTVFormats[0], DXGI_FORMAT_R8G8B8A8_UNORM);
    // 30 * 10 + 1 from the Graphics builder; the pixel shader follows as 30 * 10 + 8.
    EXPECT_EQ(record.shaderIds[Stage(ShaderStage::Vertex)], 301u);
    EXPECT_EQ(record.shaderIds[Stage(ShaderStage::Pixel)], 308u);
    // A stage with no shader has hash 0, not kNoHash; that value marks a shader that exists
    // without code, or a pipeline type that the erg does not use.
    for (const ShaderStage absent : {ShaderStage::Hull, ShaderStage::Domain, ShaderStage::Geometry}) {
        EXPECT_EQ(record.shaderIds[Stage(absent)], 0u);
        EXPECT_EQ(record.shaderHashes[Stage(absent)], 0u);
    }
    EXPECT_EQ(record.shaderHashes[Stage(ShaderStage::Vertex)], DirectHash(graphics->vertex->bytecode.data(), 4, 6));
    EXPECT_EQ(record.shaderHashes[Stage(ShaderStage::Pixel)], DirectHash(graphics->pixel->bytecode.data(), 3, 6));
    // Two steps are chained: the root signature is hashed first, and its hash goes in as the
    // second argument for the pipeline description.
    EXPECT_EQ(record.graphicsHash, DirectHash(&graphics->desc, RootHash(*root), 0));
    EXPECT_EQ(record.computeHash, kNoHash);

    EXPECT_EQ(record.viewports.size(), 1u);
    EXPECT_EQ(record.viewports[0].Width, 8.0f);
    EXPECT_EQ(record.scissorRects[0].right, 8);
    EXPECT_EQ(record.samplePositions[0].Y, -1);
    EXPECT_THAT(record.blendFactor, ElementsAre(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(record.stencilRef, 9u);
    EXPECT_EQ(record.shadingRate, static_cast<std::uint32_t>(D3D12_SHADING_RATE_2X2));
    // D3D12 numbers the MIN combiner 2 and the MAX combiner 3.
    EXPECT_THAT(record.shadingRateCombiners, ElementsAre(2u, 3u));
}

// Each stage's id and code land at its own index; the description holds the
// stages in another order (VS, PS, DS, HS, GS) than the indices.
TEST_F(ErgStateTest, EveryGraphicsStageHasItsOwnIndex) {
    auto graphics = Graphics(30, 1);
    // Together with pixel (3 bytes) and vertex (4 bytes), the lengths 5, 6 and 7 give every stage
    // a different size, so code taken from the wrong stage yields another hash.
    graphics->hull = Shader(303, ShaderStage::Hull, {30, 31, 32, 33, 34});
    graphics->domain = Shader(304, ShaderStage::Domain, {40, 41, 42, 43, 44, 45});
    graphics->geometry = Shader(305, ShaderStage::Geometry, {50, 51, 52, 53, 54, 55, 56});
    // The Graphics builder already called this before the three extra shaders were attached, so it
    // has to run again.
    graphics->Finish();
    const ErgStateRecord record = CaptureState(1, DrawList(600, graphics, RootSignature(20, 0)));
    const struct {
        ShaderStage stage;
        std::shared_ptr<ShaderObject> shader;
    } cases[] = {
        {ShaderStage::Vertex, graphics->vertex}, {ShaderStage::Pixel, graphics->pixel},
        {ShaderStage::Hull, graphics->hull},     {ShaderStage::Domain, graphics->domain},
        {ShaderStage::Geometry, graphics->geometry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Stage(c.stage));
        EXPECT_EQ(record.shaderIds[Stage(c.stage)], c.shader->id);
        EXPECT_EQ(record.shaderHashes[Stage(c.stage)],
                  DirectHash(c.shader->bytecode.data(), c.shader->bytecode.size(), 6));
    }
    // These seven indices and the five stages above make up the twelve slots; a graphics erg must
    // leave zero in the slots it has no stage for.
    for (const std::size_t unused : {0u, 2u, 6u, 7u, 9u, 10u, 11u}) {
        EXPECT_EQ(record.shaderIds[unused], 0u) << unused;
        EXPECT_EQ(record.shaderHashes[unused], 0u) << unused;
    }
}

TEST_F(ErgStateTest, StreamCreatedPipelineCarriesDepthBoundsAndViewInstancing) {
    // Creation kind 12 switches the extended part on. Its values come from two places: depth
    // bounds and instance mask from the command list, the enable flag, instancing flags and
    // locations from the pipeline.
    const ErgStateRecord record = CaptureState(1, DrawList(600, Graphics(30, 12), RootSignature(20, 0)));
    EXPECT_TRUE(record.extendedStateValid);
    EXPECT_EQ(record.depthBoundsEnable, 1u);
    EXPECT_EQ(record.depthBoundsMin, 0.25f);
    EXPECT_EQ(record.depthBoundsMax, 0.75f);
    EXPECT_EQ(record.viewInstanceMask, 5u);
    EXPECT_EQ(record.viewInstancingFlags, 1u);
    ASSERT_EQ(record.viewInstanceLocations.size(), 2u);
    // The second location is {3, 4}: viewport index 3, render target index 4.
    EXPECT_EQ(record.viewInstanceLocations[1].RenderTargetArrayIndex, 4u);
}

TEST_F(ErgStateTest, OtherCreationKindsKeepTheDefaults) {
    // Only the creation kind differs from the stream-created case. The list still carries bounds
    // 0.25 to 0.75 and mask 5, yet the record keeps 0 to 1 and mask 0.
    const ErgStateRecord record = CaptureState(1, DrawList(600, Graphics(30, 1), RootSignature(20, 0)));
    EXPECT_FALSE(record.extendedStateValid);
    EXPECT_EQ(record.depthBoundsEnable, 0u);
    EXPECT_EQ(record.depthBoundsMin, 0.0f);
    EXPECT_EQ(record.depthBoundsMax, 1.0f);
    EXPECT_EQ(record.viewInstanceMask, 0u);
    EXPECT_TRUE(record.viewInstanceLocations.empty());
}

TEST_F(ErgStateTest, PipelineWithoutRootSignatureIsHashedWithZero) {
    auto graphics = Graphics(30, 1);
    // A missing root signature is not an error: the pipeline is still hashed, with 0 where the
    // root signature's hash would go.
    const ErgStateRecord record = CaptureState(1, DrawList(600, graphics, nullptr));
    EXPECT_EQ(record.graphicsHash, DirectHash(&graphics->desc, 0, 0));
}

TEST_F(ErgStateTest, HashesFollowContentsNotAddresses) {
    const ErgStateRecord first = CaptureState(1, DrawList(600, Graphics(30, 1), RootSignature(20, 0)));
    // All objects are built afresh, with other ids for the list and the root signature, so equal
    // hashes show that neither identity enters them.
    const ErgStateRecord same = CaptureState(1, DrawList(601, Graphics(30, 1), RootSignature(21, 0)));
    EXPECT_EQ(first.graphicsHash, same.graphicsHash);
    EXPECT_EQ(first.shaderHashes, same.shaderHashes);

    auto blended = Graphics(30, 1);
    blended->desc.BlendState.RenderTarget[0].BlendEnable = 1;
    EXPECT_NE(CaptureState(1, DrawList(602, blended, RootSignature(20, 0))).graphicsHash, first.graphicsHash);
    // Only the register space changes, from 0 to 1, so the difference can reach the pipeline hash
    // only through the root signature's hash.
    EXPECT_NE(CaptureState(1, DrawList(603, Graphics(30, 1), RootSignature(20, 1))).graphicsHash, first.graphicsHash);
}

// Every part of the root-signature description goes into the pipeline hash.
TEST_F(ErgStateTest, RootSignaturePartsChangeThePipelineHash) {
    // The baseline that each single change below is compared with.
    const std::uint64_t plain = CaptureState(1, DrawList(600, Graphics(30, 1), RootSignature(20, 0))).graphicsHash;
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(ostrum::RootSignatureDescription&);
    } cases[] = {
        {"register space", [](ostrum::RootSignatureDescription& d) { d.parameters[0].Descriptor.RegisterSpace = 1; }},
        {"parameter type", [](ostrum::RootSignatureDescription& d) {
             // A shader resource view uses the same descriptor fields as a constant buffer view,
             // so the type is the only thing that changes.
             d.parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_SRV;
         }},
        {"another parameter", [](ostrum::RootSignatureDescription& d) { d.parameters.push_back(d.parameters[0]); }},
        {"static sampler", [](ostrum::RootSignatureDescription& d) { d.staticSamplers.push_back({}); }},
        {"flags", [](ostrum::RootSignatureDescription& d) { d.flags = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root signature for each case keeps the changes from adding up.
        auto root = RootSignature(20, 0);
        c.change(root->description);
        root->Finish();
        const ErgStateRecord record = CaptureState(1, DrawList(600, Graphics(30, 1), root));
        EXPECT_NE(record.graphicsHash, plain);
        // A different hash alone would not prove which input was used; this ties it to the changed
        // root signature and to the description stored in the record.
        EXPECT_EQ(record.graphicsHash, DirectHash(&record.graphicsDesc, RootHash(*root), 0));
    }
}

TEST_F(ErgStateTest, ComputeErg) {
    const auto list = DispatchList(600, 12, {9, 9}, RootSignature(20, 0));
    // Set to values other than the defaults, so that copying them into a compute record would be
    // noticed below.
    list->depthBounds = {0.25f, 0.5f};
    list->viewInstanceMask = 5;
    const auto& compute = list->compute;
    // Kind 2 selects the compute branch. The list is passed as a shared pointer copy, so it and
    // its pipeline remain available for the comparisons.
    const ErgStateRecord record = CaptureState(2, list);
    EXPECT_EQ(record.programKey, 40u);
    EXPECT_TRUE(record.extendedStateValid);
    // Depth bounds and view instancing belong to graphics pipeline states only.
    EXPECT_EQ(record.depthBoundsMin, 0.0f);
    EXPECT_EQ(record.depthBoundsMax, 1.0f);
    EXPECT_EQ(record.viewInstanceMask, 0u);
    // A compute description is hashed with kind 3 where a graphics one uses 0; the root
    // signature's hash is chained in the same way.
    EXPECT_EQ(record.computeHash, DirectHash(&compute->desc, RootHash(*list->computeRoot), 3));
    EXPECT_EQ(record.graphicsHash, kNoHash);
    EXPECT_EQ(record.shaderIds[Stage(ShaderStage::Compute)], 41u);
    EXPECT_EQ(record.shaderHashes[Stage(ShaderStage::Compute)], DirectHash(compute->compute->bytecode.data(), 2, 6));
}

TEST_F(ErgStateTest, ComputeShaderWithoutCodeHasNoHash) {
    // The shader object exists but has no bytes, so its slot gets kNoHash, while the pipeline
    // description is still hashed, even with no root signature.
    const ErgStateRecord record = CaptureState(2, DispatchList(600, 0, {}, nullptr));
    EXPECT_FALSE(record.extendedStateValid);
    EXPECT_EQ(record.shaderHashes[Stage(ShaderStage::Compute)], kNoHash);
    EXPECT_NE(record.computeHash, kNoHash);
}

TEST_F(ErgStateTest, StateObjectErgNamesItsLibrary) {
    // The library is optional: without one the erg still reports the state object's id as its
    // program key, and the library slot holds 0.
    for (const bool withLibrary : {true, false}) {
        auto stateObject = std::make_shared<StateObjectObject>();
        stateObject->id = 50;
        if (withLibrary) stateObject->library = Shader(51, ShaderStage::Library, {1});
        auto list = std::make_shared<CommandListObject>();
        list->id = 600;
        list->stateObject = stateObject;
        const ErgStateRecord record = CaptureState(3, list);
        EXPECT_EQ(record.programKey, 50u);
        EXPECT_EQ(record.shaderIds[Stage(ShaderStage::Library)], withLibrary ? 51u : 0u);
        EXPECT_EQ(record.graphicsHash, kNoHash);
        EXPECT_EQ(record.computeHash, kNoHash);
    }
}

// An erg whose kind and pipeline do not match writes only the kind, zero
// shader hashes and the depth-stencil flags.
TEST_F(ErgStateTest, ErgsWithoutTheirPipelineWriteOnlyKindHashesAndFlags) {
    // Kind 4 and kind 0 have no branch for this pipeline, kind 1 lacks its graphics pipeline, and
    // kind 2 finds a graphics pipeline but no compute one.
    const struct {
        std::uint32_t kind;
        bool withGraphics;
    } cases[] = {{4, true}, {1, false}, {2, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto list = DrawList(600, c.withGraphics ? Graphics(30, 12) : nullptr, RootSignature(20, 0));
        list->depthStencil = DepthStencil(DXGI_FORMAT_D24_UNORM_S8_UINT);
        ErgStateRecord record;
        // Marker values tell apart what is written from what is left alone: the hashes must turn
        // from 77 to 0, while the ids must still read 88.
        record.shaderHashes.fill(77);
        record.shaderIds.fill(88);
        const auto erg = OneErg(c.kind, list);
        ASSERT_TRUE(m_frameFile->GetState(erg, &record));
        EXPECT_EQ(record.ergKind, c.kind);
        EXPECT_THAT(record.shaderHashes, ::testing::Each(0u));
        EXPECT_THAT(record.shaderIds, ::testing::Each(88u));
        EXPECT_EQ(record.programKey, 0u);
        EXPECT_EQ(record.graphicsHash, kNoHash);
        EXPECT_TRUE(record.viewports.empty());
        // The depth-stencil view is examined even though no pipeline state was written.
        EXPECT_TRUE(record.dsvHasDepth);
        EXPECT_TRUE(record.dsvHasStencil);
    }
}

TEST_F(ErgStateTest, DepthStencilFormatsSetTheirParts) {
    // The numbers are DXGI formats. For example, 40 (D32_FLOAT) has depth only, 45
    // (D24_UNORM_S8_UINT) has both parts, 22 (X32_TYPELESS_G8X24_UINT) exposes stencil only, and
    // the colour formats 2 and 28 have neither.
    const struct {
        std::uint32_t format;
        bool depth;
        bool stencil;
    } cases[] = {
        {40, true, false},  {45, true, true},   {2, false, false},  {19, true, true},  {20, true, true},
        {21, true, false},  {22, false, true},  {44, true, true},   {46, true, false}, {47, false, true},
        {55, true, false},  {118, true, true},  {119, true, false}, {120, false, true}, {28, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        auto list = DrawList(600, Graphics(30, 1), nullptr);
        list->depthStencil = DepthStencil(c.format);
        const ErgStateRecord record = CaptureState(1, list);
        EXPECT_EQ(record.dsvHasDepth, c.depth);
        EXPECT_EQ(record.dsvHasStencil, c.stencil);
    }
}

TEST_F(ErgStateTest, DepthStencilFlagsAreNeverCleared) {
    auto list = DrawList(600, Graphics(30, 1), nullptr);
    list->depthStencil = DepthStencil(DXGI_FORMAT_D32_FLOAT);
    ErgStateRecord record;
    // D32_FLOAT has no stencil part, so the flag could survive only because GetState sets flags
    // and does not clear them. A caller that reuses a record keeps flags from the earlier erg.
    record.dsvHasStencil = true;
    const auto erg = OneErg(1, list);
    ASSERT_TRUE(m_frameFile->GetState(erg, &record));
    EXPECT_TRUE(record.dsvHasDepth);
    EXPECT_TRUE(record.dsvHasStencil);
}

TEST_F(ErgStateTest, ErgWithoutCommandListLeavesTheRecord) {
    CaptureBuilder builder;
    const auto erg = builder.Erg(1, nullptr, "Draw");
    // The key leads to an entry of the right type whose pointer is null. The type check therefore
    // passes and the later null check has to catch it.
    erg->objectKey = 600;
    builder.capture().objects->objects[600] =
        Tolk::CVariantSimpleFlavor(std::shared_ptr<ostrum::D3D12GraphicsCommandList>());
    // Opening builds the capture, so the object table has to be complete by now.
    m_frameFile = Open(builder);
    ErgStateRecord record;
    // A marker that shows the record is untouched when the call fails.
    record.ergKind = 99;
    EXPECT_FALSE(m_frameFile->GetState(erg, &record));
    EXPECT_EQ(record.ergKind, 99u);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].message, "command_list: ");
    EXPECT_EQ(Alerts()[0].function, "ostrum::qel::FrameFile::GetState");
}

TEST_F(ErgStateTest, SelfObjectMissingOrOfAnotherTypeIsReportedLikeAMissingCommandList) {
    CaptureBuilder builder;
    const auto missing = builder.Erg(1, nullptr, "Draw");
    // No object is stored under this key, whereas the second erg's key finds a descriptor heap.
    missing->objectKey = 12345;
    const auto heapErg = builder.Erg(1, nullptr, "Draw");
    auto heap = std::make_shared<DescriptorHeapObject>();
    heap->id = 500;
    builder.Add<ostrum::D3D12DescriptorHeap>(heap);
    heapErg->objectKey = 500;
    m_frameFile = Open(builder);
    for (const auto& erg : {missing, heapErg}) {
        ErgStateRecord record;
        record.ergKind = 99;
        EXPECT_FALSE(m_frameFile->GetState(erg, &record));
        EXPECT_EQ(record.ergKind, 99u);
    }
    ASSERT_EQ(Alerts().size(), 2u);
    for (const auto& alert : Alerts()) {
        // Both cases fail at the type check, so the alert names that check and not the null check
        // on the command list.
        EXPECT_EQ(alert.message, "self_object.CompareType<std::shared_ptr<D3D12GraphicsCommandList>>(): ");
        EXPECT_EQ(alert.function, "ostrum::qel::FrameFile::GetState");
    }
}

TEST_F(ErgStateTest, NullErgOrRecordIsRefused) {
    const auto erg = OneErg(1, DrawList(600, Graphics(30, 1), nullptr));
    ErgStateRecord record;
    EXPECT_FALSE(m_frameFile->GetState(nullptr, &record));
    EXPECT_FALSE(m_frameFile->GetState(erg, nullptr));
    // The refused call with a null erg was given this record, which must still hold its initial
    // kind, 15.
    EXPECT_EQ(record.ergKind, 15u);
}

}  // namespace
