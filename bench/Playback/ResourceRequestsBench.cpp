// A 4096 x 4096 RGBA8 texture with its full mip chain (13 mips) and a 256 MiB
// buffer through the module's texture and buffer requests: the module loaded
// with dlopen over the stand-in engine, which copies the contents into its
// response once, as an engine reading them back does. Beside them, memcpy of
// the same bytes into new memory (what any copy out of the engine costs) and
// into memory already touched. Bytes per second count the contents once.

#include "StandIns/SampleHost/SamplePlayer.h"

#include <IDevice.h>
#include <IFactory.h>
#include <IPlayback.h>

#include "brevane/standin/Capture.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace brevane::standin;

constexpr const char* kCapturePath = "bench:resources";
constexpr std::uint64_t kTextureId = 1;
constexpr std::uint64_t kBufferId = 2;
constexpr std::uint32_t kMips = 13;
constexpr std::size_t kBufferBytes = std::size_t{256} << 20;

D3D12_RESOURCE_DESC TextureDesc() {
    return CaptureBuilder::Texture2DDesc(DXGI_FORMAT_R8G8B8A8_UNORM, 4096, 4096, 1, kMips);
}

// One draw over the texture and the buffer, opened through the module.
struct Frame {
    Frame() {
        CaptureBuilder builder;
        builder.Api("DirectX 12");
        builder.Resource<CommittedResourceObject>(kTextureId, TextureDesc(), "Texture");
        builder.Buffer(kBufferId, std::vector<std::uint8_t>(kBufferBytes, 0x5A), "Buffer");
        auto commandList = std::make_shared<CommandListObject>();
        commandList->id = 3;
        builder.DrawInstanced(commandList, {3, 1, 0, 0});
        capture = builder.Build();
        RegisterCapture(kCapturePath, capture);

        void* const module = dlopen(SKORNE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        const auto get = module ? reinterpret_cast<IFactory* (*)()>(dlsym(module, "GetAPIFactory")) : nullptr;
        IFactory* const factory = get ? get() : nullptr;
        if (!factory) throw std::runtime_error("the module does not load");
        factory->CreateFrameFile(kCapturePath, frameFile, nullptr, false);
        factory->CreateStateManager(frameFile, stateManager, nullptr);
        factory->CreateDevice(player, device, nullptr);
        if (!device) throw std::runtime_error("no device");
        playback = device->CreatePlayback(frameFile, stateManager, PlaybackSettings{}, {});
        if (!playback) throw std::runtime_error("no playback");
    }

    std::uint64_t TextureBytes() const {
        std::uint64_t total = 0;
        PlacedFootprints(TextureDesc(), &total);
        return total;
    }

    std::shared_ptr<const Capture> capture;
    std::shared_ptr<SampleHost::SamplePlayer> player = std::make_shared<SampleHost::SamplePlayer>();
    std::shared_ptr<IFrameFile> frameFile;
    std::shared_ptr<np::IStateManager> stateManager;
    std::shared_ptr<IDevice> device;
    std::shared_ptr<IPlayback> playback;
};

Frame& TheFrame() {
    static Frame frame;
    return frame;
}

void BM_TextureMipChain(benchmark::State& state) {
    Frame& frame = TheFrame();
    std::vector<TextureRequest> requests(kMips);
    for (std::uint32_t mip = 0; mip < kMips; ++mip) {
        requests[mip].resource_id = kTextureId;
        requests[mip].subresource = mip;
    }
    IStateSource* const noSource = nullptr;
    for (auto _ : state) {
        std::vector<TextureResult> results;
        if (frame.playback->GetTexture(results, requests, noSource) != error::Ok || results.back().images.empty())
            state.SkipWithError("GetTexture failed");
        benchmark::DoNotOptimize(results.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.TextureBytes()));
}

void BM_Buffer256MiB(benchmark::State& state) {
    Frame& frame = TheFrame();
    BufferRequest request;
    request.resource_id = kBufferId;
    for (auto _ : state) {
        std::vector<BufferResult> results;
        if (frame.playback->GetBuffers(results, {request}) != error::Ok || results[0].bytes.size() != kBufferBytes)
            state.SkipWithError("GetBuffers failed");
        benchmark::DoNotOptimize(results.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBufferBytes));
}

std::size_t BaselineBytes(const benchmark::State& state) {
    return state.range(0) == 0 ? TheFrame().TextureBytes() : kBufferBytes;
}

// One copy of the bytes into a vector made for it, as the engine's response gets them.
void BM_MemcpyIntoNewMemory(benchmark::State& state) {
    const std::vector<std::uint8_t> source(BaselineBytes(state), 0x5A);
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(source.begin(), source.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

void BM_MemcpyIntoTouchedMemory(benchmark::State& state) {
    const std::vector<std::uint8_t> source(BaselineBytes(state), 0x5A);
    std::vector<std::uint8_t> copy(source.size(), 0);
    for (auto _ : state) {
        std::memcpy(copy.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

}  // namespace

BENCHMARK(BM_TextureMipChain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyIntoNewMemory)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyIntoTouchedMemory)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Buffer256MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyIntoNewMemory)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyIntoTouchedMemory)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
