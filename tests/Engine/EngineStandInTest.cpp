// The engine stand-in: its exports, its frame file over registered captures,
// the built-in sample frame, the playback and the test controls.

#include "Utils/PAL/DynamicLibrary.h"
#include "brevane/DXFactory.h"
#include "brevane/ErgExports.h"
#include "brevane/standin/Capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace {

using namespace brevane::standin;
using ::testing::Contains;
using ::testing::ElementsAre;

// Reaches the engine as a host does, by loading the library and looking up its exports by name,
// while faults, hook and journal are set through direct calls. Both sides must reach the same
// engine state, or a fault set here would have no effect on the loaded functions.
class EngineStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the factory is created below, since a CreateFactory fault left by an
        // earlier test would make that call fail.
        ClearFaults();
        ClearJournal();
        SetResponseHook(nullptr);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the
        // exports and m_factory without checking them again.
        ASSERT_TRUE(m_engine.Load(brevane::kLibraryName, 0xA));
        CreateDXFactory = Export<CreateDXFactoryFunction>(brevane::kCreateFactoryExport);
        GetTexturesAtErg = Export<GetTexturesAtErgFunction>(brevane::kGetTexturesAtErgExport);
        GetConstantBuffersAtErg = Export<GetConstantBuffersAtErgFunction>(brevane::kGetConstantBuffersAtErgExport);
        GetGeometryAtErg = Export<GetGeometryAtErgFunction>(brevane::kGetGeometryAtErgExport);
        ASSERT_TRUE(CreateDXFactory(&m_factory));
    }
    void TearDown() override {
        ClearFaults();
        // The hook is shared state that outlives the test, so one left in place would answer the
        // Play calls of the next.
        SetResponseHook(nullptr);
    }

    // Returns the frame file even when opening is expected to fail, so a test can look at an
    // unopened one. The expected code is checked here, which lets callers ignore it.
    std::unique_ptr<IDXFrameFile> OpenFrameFile(const std::string& path, std::int32_t expected = 0) {
        std::unique_ptr<IDXFrameFile> frameFile;
        m_factory->CreateFrameFile(&frameFile, nullptr);
        EXPECT_NE(frameFile, nullptr);
        EXPECT_EQ(frameFile->Open(path, true, false), expected);
        return frameFile;
    }

    // The cast trusts the caller: nothing compares Function with the real signature of the export,
    // so the type must match the name it is paired with.
    template <class Function>
    Function Export(const char* name) const {
        auto* address = m_engine.GetSymbol(name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Function>(address);
    }

    OS_UTILS::CDynamicLibrary m_engine;
    CreateDXFactoryFunction CreateDXFactory = nullptr;
    GetTexturesAtErgFunction GetTexturesAtErg = nullptr;
    GetConstantBuffersAtErgFunction GetConstantBuffersAtErg = nullptr;
    GetGeometryAtErgFunction GetGeometryAtErg = nullptr;
    // Filled by CreateDXFactory and not deleted here; the fixture only borrows it.
    IDXFactory* m_factory = nullptr;
};

// The tests call both controls as namespaced C++ functions, yet a lookup by the bare name must
// find nothing.
TEST_F(EngineStandInTest, TestControlsAreNoPlainExports) {
    EXPECT_EQ(m_engine.GetSymbol("RegisterCapture"), nullptr);
    EXPECT_EQ(m_engine.GetSymbol("SetFault"), nullptr);
}

TEST_F(EngineStandInTest, FactoryFaultsAreInjectable) {
    SetFault(Fault::CreateFactory, true);
    IDXFactory* factory = nullptr;
    // A refusal returns false and leaves the target as it was, so the pointer stays null.
    EXPECT_FALSE(CreateDXFactory(&factory));
    EXPECT_EQ(factory, nullptr);
    // The fault is still set, so this call must return false as well, here with no target to write
    // to.
    EXPECT_FALSE(CreateDXFactory(nullptr));
    ClearFaults();
    SetFault(Fault::CreateFrameFile, true);
    std::unique_ptr<IDXFrameFile> frameFile;
    // The factory from SetUp stays usable under this fault. The refusal shows only in the pointer
    // staying empty.
    m_factory->CreateFrameFile(&frameFile, nullptr);
    EXPECT_EQ(frameFile, nullptr);
}

TEST_F(EngineStandInTest, OpenAnswersByTheRegisteredCapture) {
    CaptureBuilder refused;
    // An arbitrary non-zero code, which Open has to hand back unchanged.
    refused.capture().openResult = 9;
    RegisterCapture("test:refused", refused.Build());
    RegisterCapture("test:plain", CaptureBuilder().Api("DirectX 12").Build());
    // The same path gives 0 without the fault and 1 with it, so the fault wins over a registered
    // capture. A path nobody registered gives 2, and the sample path opens without being
    // registered by the test.
    const struct {
        const char* path;
        bool fault;
        std::int32_t result;
    } cases[] = {
        {"test:plain", false, 0}, {"test:unknown", false, 2}, {"test:refused", false, 9}, {"test:plain", true, 1},
        {kSampleCapturePath, false, 0},
    };
    for (const auto& c : cases) {
        // Setting the flag in each round also clears it, so the fault of the fourth case does not
        // reach the fifth.
        SetFault(Fault::Open, c.fault);
        const auto frameFile = OpenFrameFile(c.path, c.result);
        EXPECT_EQ(frameFile->IsOpen(), c.result == 0) << c.path;
    }
    EXPECT_THAT(Journal(), Contains("Open test:plain all"));
}

// A failed open leaves an object that can still be queried: the getters give empty lists, empty
// strings and a header whose name starts with the terminator.
TEST_F(EngineStandInTest, UnopenedFrameFileAnswersEmpty) {
    const auto frameFile = OpenFrameFile("test:unknown", 2);
    EXPECT_TRUE(frameFile->GetRanges(2).empty());
    EXPECT_TRUE(frameFile->GetCalls(2).empty());
    EXPECT_TRUE(frameFile->GetPreviewBytes().empty());
    EXPECT_EQ(frameFile->GetHeader().apiName[0], '\0');
    EXPECT_EQ(frameFile->GetObjectName(401), "");
    EXPECT_EQ(frameFile->GetDescriptionText(), "");
}

TEST_F(EngineStandInTest, SampleFrameIsComplete) {
    const auto frameFile = OpenFrameFile(kSampleCapturePath);
    EXPECT_STREQ(frameFile->GetHeader().apiName, "DirectX 12");
    EXPECT_EQ(frameFile->GetCalls(2).size(), 8u);
    for (const std::uint32_t type : {2u, 3u, 5u, 6u, 12u}) EXPECT_FALSE(frameFile->GetRanges(type).empty()) << type;

    std::vector<std::uint32_t> kinds;
    std::set<std::uint32_t> formats;
    for (const auto& erg : frameFile->GetRanges(2)) {
        kinds.push_back(erg->GetKind());
        // The engine object comes back in a type-erased holder, and Get names the exact shared_ptr
        // type expected in it. The assertion below catches a null list before it is used.
        const auto list = erg->GetObject(erg->GetObjectKey()).Get<std::shared_ptr<ostrum::D3D12GraphicsCommandList>>();
        ASSERT_NE(list, nullptr);
        std::vector<DXTexture> textures;
        GetTexturesAtErg(erg, textures);
        for (const auto& texture : textures) formats.insert(texture.resource->GetDesc()->Format);
        for (const auto& view : list->GetRenderTargetViews()) formats.insert(view->GetViewDesc()->Format);
        // The depth view is optional, so an erg without one adds no format.
        if (list->GetDepthStencilView()) formats.insert(list->GetDepthStencilView()->GetViewDesc()->Format);
    }
    // The order matters as much as the values, because later tests pick ergs by index: 0 and 1 as
    // clears, 2 and 3 as draws with geometry, 4 as the one with an unordered-access output.
    EXPECT_THAT(kinds, ElementsAre(0u, 0u, 1u, 1u, 2u, 6u));
    // The set drops repeats, so this asks for four distinct formats across textures, render
    // targets and depth views together.
    EXPECT_GE(formats.size(), 4u);
    EXPECT_EQ(frameFile->GetObjectName(401), "Back buffer");
}

TEST_F(EngineStandInTest, SampleClearsNameTheirViewsByHeapSlot) {
    const auto frameFile = OpenFrameFile(kSampleCapturePath);
    // Copies the first two ergs. The two iterators come from separate GetRanges calls, so this
    // relies on both calls answering with the same container.
    for (const auto& erg : std::vector(frameFile->GetRanges(2).begin(), frameFile->GetRanges(2).begin() + 2)) {
        const DXCallArguments* arguments = erg->GetCallArguments();
        const auto heap = erg->GetObject(arguments->words[0]).Get<std::shared_ptr<ostrum::D3D12DescriptorHeap>>();
        // The first argument word is the key of the heap and the second an offset from its start.
        // Their sum is the CPU handle address under which the heap's map stores the descriptor.
        const auto found = heap->GetDescriptors()->find(heap->GetCPUStart() + arguments->words[1]);
        ASSERT_NE(found, heap->GetDescriptors()->end()) << erg->GetApiName();
        EXPECT_NE(found->second->GetResourceId(), 0u);
        // The descriptor carries its own address as well, and it has to agree with the map key it
        // was found under.
        EXPECT_EQ(found->second->CPUHandleAddress(), found->first);
    }
}

TEST_F(EngineStandInTest, PerErgExportsAnswerTheSampleDraws) {
    const auto frameFile = OpenFrameFile(kSampleCapturePath);
    const auto& ergs = frameFile->GetRanges(2);
    ErgGeometryData indexed;
    GetGeometryAtErg(ergs[2], &indexed);
    EXPECT_EQ(indexed.indexFormat, static_cast<std::uint32_t>(DXGI_FORMAT_R16_UINT));
    EXPECT_EQ(indexed.indexData.size(), 12u);
    ASSERT_EQ(indexed.vertexBuffers.size(), 1u);
    EXPECT_EQ(indexed.vertexBuffers[0].strideInBytes, 16u);
    ASSERT_NE(indexed.inputLayout, nullptr);
    EXPECT_EQ(indexed.inputLayout->NumElements, 2u);
    ErgGeometryData plain;
    GetGeometryAtErg(ergs[3], &plain);
    // A draw without indices reports format 0, which is DXGI_FORMAT_UNKNOWN, but still has its
    // vertex buffer.
    EXPECT_EQ(plain.indexFormat, 0u);
    EXPECT_EQ(plain.vertexBuffers.size(), 1u);

    std::vector<ConstantBufferBinding> buffers;
    GetConstantBuffersAtErg(ergs[2], buffers);
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[1].offset, 128u);
    SharedByteRange bytes;
    buffers[0].resource->GetData(&bytes);
    // GetData gives the bytes of the whole resource, not just the part from the binding's offset
    // on.
    EXPECT_EQ(bytes.size(), buffers[0].resource->GetDataSize());

    std::vector<DXTexture> outputs;
    GetTexturesAtErg(ergs[4], outputs);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].kind, DXTexture::UnorderedAccess);

    // Starts with one element so that an untouched list can be told from a cleared one: a null erg
    // must neither empty it nor add to it.
    std::vector<DXTexture> none = {DXTexture{}};
    GetTexturesAtErg(nullptr, none);
    EXPECT_EQ(none.size(), 1u);
}

TEST_F(EngineStandInTest, PlaybackAnswersDeviceMetricsAndPlainReplays) {
    const auto frameFile = OpenFrameFile(kSampleCapturePath);
    const PlaybackSettings settings;
    const auto playback = m_factory->CreatePlayback(frameFile.get(), &settings);
    ASSERT_NE(playback, nullptr);
    using Result = IDXPlayback::Result;

    DeviceInformation device;
    EXPECT_EQ(playback->GetDeviceInfo(&device), Result::Success);
    EXPECT_EQ(device.info_text, "stand-in GPU");
    EXPECT_EQ(device.feature_flags, 0x1D0u);
    MetricsList metrics;
    EXPECT_EQ(playback->GetMetricsList(&metrics), Result::Success);
    ASSERT_EQ(metrics.descriptions.size(), 3u);
    EXPECT_EQ(metrics.descriptions[0].name, "varnel.duration");

    IDXPlayback::Response response;
    // A request that asks for nothing is a plain replay and succeeds with status 0.
    EXPECT_EQ(playback->Play(IDXPlayback::Request{}, &response), Result::Success);
    EXPECT_EQ(response.status, 0u);
    IDXPlayback::Request geometry;
    geometry.geometry.ids = {3};
    // The same response object is used again, so its status has to be overwritten from 0 to 1. The
    // refused request is still written to the journal.
    EXPECT_EQ(playback->Play(geometry, &response), Result::NotSupported);
    EXPECT_EQ(response.status, 1u);
    EXPECT_THAT(Journal(), Contains("Play geometry"));

    EXPECT_EQ(playback->ProcessItem(nullptr, nullptr), Result::NotSupported);
    EXPECT_EQ(playback->Subscribe({1}, nullptr), Result::NotSupported);
    // Succeeds although the subscription above was refused, so a caller may unsubscribe without
    // tracking whether it was ever subscribed.
    EXPECT_EQ(playback->Unsubscribe(), Result::Success);
    EXPECT_EQ(playback->ForwardedCall(5, nullptr, nullptr), -1);
}

TEST_F(EngineStandInTest, HookAndFaultsTakeOverPlaybackAnswers) {
    const auto frameFile = OpenFrameFile(kSampleCapturePath);
    // Settings are optional: a null pointer also gives a working playback.
    const auto playback = m_factory->CreatePlayback(frameFile.get(), nullptr);
    using Result = IDXPlayback::Result;
    // While set, the hook fills the response and its return value becomes the result of Play. It
    // copies the id from the request, so finding 405 in the response proves that the request
    // reached it. The at(0) call throws for a request without resources.
    SetResponseHook([](const IDXPlayback::Request& request, IDXPlayback::Response& response) {
        ResourceData data;
        data.resource_id = request.resources.at(0).resource_id;
        response.resources.push_back(data);
        return Result::Success;
    });
    IDXPlayback::Request request;
    request.resources.push_back({405, 3});
    IDXPlayback::Response response;
    EXPECT_EQ(playback->Play(request, &response), Result::Success);
    ASSERT_EQ(response.resources.size(), 1u);
    EXPECT_EQ(response.resources[0].resource_id, 405u);
    SetResponseHook(nullptr);
    // A fresh response, because the earlier one already holds the hook's entry and would blur the
    // count of one below.
    IDXPlayback::Response own;
    EXPECT_EQ(playback->Play(request, &own), Result::Success);
    ASSERT_EQ(own.resources.size(), 1u);
    EXPECT_EQ(own.resources[0].bytes.size(), 256u);

    // Each fault turns one kind of call into a Failure, and they take effect on a playback that
    // already exists.
    SetFault(Fault::Play, true);
    SetFault(Fault::DeviceInfo, true);
    SetFault(Fault::MetricsList, true);
    DeviceInformation device;
    MetricsList metrics;
    EXPECT_EQ(playback->Play(IDXPlayback::Request{}, &response), Result::Failure);
    EXPECT_EQ(playback->GetDeviceInfo(&device), Result::Failure);
    EXPECT_EQ(playback->GetMetricsList(&metrics), Result::Failure);
    SetFault(Fault::CreatePlayback, true);
    EXPECT_EQ(m_factory->CreatePlayback(frameFile.get(), nullptr), nullptr);
}

// A host state change with a byte image of its own.
class ImageInstance final : public np::IStateInstance {
public:
    std::uint64_t GetCount() const override { return 1; }
    std::uint64_t GetKey(std::uint64_t) const override { return 4; }
    // Puts the low byte of the tag first, so the caller can see which tag was passed; tag 3 gives
    // {3, 0xAB}.
    std::vector<std::uint8_t> Serialize(std::uint64_t tag) const override {
        return {static_cast<std::uint8_t>(tag), 0xAB};
    }
    std::uint64_t Deserialize(const std::vector<std::uint8_t>&) override { return 0; }
};

TEST_F(EngineStandInTest, StateChangesBecomeTheInstanceImage) {
    const auto frameFile = OpenFrameFile(kSampleCapturePath);
    // The bytes of Serialize must come back unchanged, with the 3 passed on as the tag.
    EXPECT_THAT(frameFile->BuildStateModifications(ImageInstance(), 3), ElementsAre(3, 0xAB));
    std::shared_ptr<np::IStateInstance> instance;
    const std::vector<StateGroup> groups(2);
    frameFile->BuildStateInstance(&instance, &groups, nullptr);
    ASSERT_NE(instance, nullptr);
    // The two default groups hold no changes, so the instance has no keys. The journal entry below
    // carries the number of groups, which is why it says 2.
    EXPECT_EQ(instance->GetCount(), 0u);
    EXPECT_THAT(Journal(), Contains("BuildStateInstance 2"));
}

}  // namespace
