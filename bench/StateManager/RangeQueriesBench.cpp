// Initialisation of captures whose draws write render targets, cleared now
// and then, with a type-3 range per erg, at 10^3 to 10^5 ergs; and the plural
// range queries (textures, render targets, constant buffers, geometry) over
// every erg of a 10^4-erg capture whose draws bind two textures of three
// mips, two constant buffers, a vertex buffer and 300 16-bit indices.

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "bench/Support/HeapCounter.h"
#include "brevane/standin/Capture.h"
#include "tests/StateManager/EngineFactory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brevane::standin;
using ostrum::qel::StateManager;
using StateManagerTest::Engine;

// Pool sizes: each erg picks its objects by its index modulo these. The ids in MakeResources leave
// gaps for them, so a pool can grow only so far: pipelines start at 100 and would run into the
// colour targets at 1000 once there were more than 900.
constexpr std::uint64_t kPipelines = 500;
constexpr std::uint64_t kColourTargets = 8;
constexpr std::uint64_t kTextures = 64;
constexpr std::uint64_t kConstantBuffers = 16;
constexpr std::uint32_t kIndices = 300;
constexpr std::uint32_t kStride = 32;
constexpr std::uint64_t kViewHeap = 90;
// Handle of the heap's first view. The views lie 32 apart, so target 3 is at 0x10060, and a clear
// names it by the offset 96 from this start.
constexpr std::uint64_t kViewHeapStart = 0x10000;

// The resources the draws share, made once per capture.
struct Resources {
    // The draws copy these shared pointers, so the objects outlive this struct, which is local to
    // MakeCapture.
    std::vector<std::shared_ptr<GraphicsPipelineObject>> pipelines;
    std::vector<std::shared_ptr<RenderTargetViewObject>> colourViews;
    std::shared_ptr<DepthStencilViewObject> depthView;
    std::vector<std::shared_ptr<PlacedResourceObject>> textures;
    std::vector<std::shared_ptr<CommittedResourceObject>> constantBuffers;
    SharedByteRange vertices;
    SharedByteRange indices;
};

// Fields not set here stay zero, which in D3D12 means default alignment, unknown layout and no
// flags. A 64-texel RGBA8 texture with three mips has levels of 64, 32 and 16 texels, 21504 bytes
// of texels in all.
D3D12_RESOURCE_DESC Texture(DXGI_FORMAT format, std::uint32_t size, std::uint16_t mips) {
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = size;
    desc.Height = size;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = mips;
    desc.Format = format;
    desc.SampleDesc = {1, 0};
    return desc;
}

std::shared_ptr<GraphicsPipelineObject> Pipeline(std::uint64_t id) {
    auto pipeline = std::make_shared<GraphicsPipelineObject>();
    pipeline->id = id;
    pipeline->desc.SampleDesc = {1, 0};
    pipeline->AddInputElement("POSITION", DXGI_FORMAT_R32G32B32_FLOAT, 0);
    // The last argument is the value of D3D12_APPEND_ALIGNED_ELEMENT: the element follows the
    // previous one. POSITION takes three floats, so TEXCOORD starts at byte 12 and ends at 20,
    // within the 32-byte stride.
    pipeline->AddInputElement("TEXCOORD", DXGI_FORMAT_R32G32_FLOAT, 0xFFFFFFFFu);
    pipeline->Finish();
    return pipeline;
}

Resources MakeResources(CaptureBuilder& builder) {
    Resources resources;
    for (std::uint64_t i = 0; i < kPipelines; ++i) resources.pipelines.push_back(Pipeline(100 + i));
    std::vector<std::shared_ptr<ostrum::D3DDescriptor>> views;
    for (std::uint64_t i = 0; i < kColourTargets; ++i) {
        const std::uint64_t id = 1000 + i;
        builder.Resource<CommittedResourceObject>(id, Texture(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 1),
                                                  "Target " + std::to_string(i));
        D3D12_RENDER_TARGET_VIEW_DESC view{};
        view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        view.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
        // The view's handle and the id of the resource it shows must match what was registered
        // above, and the handle must keep the 32-byte step that the clears in MakeCapture rely on.
        resources.colourViews.push_back(MakeView<RenderTargetViewObject>(kViewHeapStart + 32 * i, id, view));
        views.push_back(resources.colourViews.back());
    }
    builder.Resource<CommittedResourceObject>(1100, Texture(DXGI_FORMAT_D32_FLOAT, 4, 1), "Depth");
    D3D12_DEPTH_STENCIL_VIEW_DESC depth{};
    depth.Format = DXGI_FORMAT_D32_FLOAT;
    depth.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    resources.depthView = MakeView<DepthStencilViewObject>(0x20000, 1100, depth);
    // Built only after the loop has gathered the colour views, in handle order from
    // kViewHeapStart. The depth view is not part of this heap; its handle lies apart at 0x20000.
    builder.DescriptorHeap(kViewHeap, kViewHeapStart, views, "Targets");
    for (std::uint64_t i = 0; i < kTextures; ++i) {
        resources.textures.push_back(builder.Resource<PlacedResourceObject>(
            2000 + i, Texture(DXGI_FORMAT_R8G8B8A8_UNORM, 64, 3), "Texture " + std::to_string(i)));
    }
    for (std::uint64_t i = 0; i < kConstantBuffers; ++i) {
        resources.constantBuffers.push_back(
            builder.Buffer(3000 + i, std::vector<std::uint8_t>(1024), "Constants " + std::to_string(i)));
    }
    // The byte ranges are fetched once and reused by the geometry of each draw. They hold 1000 *
    // 32 = 32000 bytes of vertices and 2 * 300 = 600 bytes of 16-bit indices.
    builder.Buffer(4000, std::vector<std::uint8_t>(1000 * kStride), "Vertices")->GetData(&resources.vertices);
    builder.Buffer(4001, std::vector<std::uint8_t>(2 * kIndices), "Indices")->GetData(&resources.indices);
    return resources;
}

DXTexture ShaderView(const std::shared_ptr<PlacedResourceObject>& texture) {
    DXTexture entry;
    entry.resource = texture;
    entry.view.shaderResource.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    // All bits set is D3D12's -1, meaning every mip from the most detailed one down, so a view
    // takes in all three mips of its texture.
    entry.view.shaderResource.Texture2D.MipLevels = 0xFFFFFFFFu;
    return entry;
}

// Four state calls and the erg's own per erg; every 64th erg clears a
// target, the others draw into one of the colour targets (changing every 8
// ergs) with the depth target. A type-3 range covers each erg, and a
// presentation ends the frame.
std::shared_ptr<const Capture> MakeCapture(std::int64_t ergs) {
    CaptureBuilder builder;
    const Resources resources = MakeResources(builder);
    for (std::int64_t index = 0; index < ergs; ++index) {
        const auto erg = static_cast<std::uint64_t>(index);
        // These calls carry names only; the state in force at the erg comes from the command list
        // filled in below.
        for (const char* name : {"SetPipelineState", "OMSetRenderTargets", "IASetVertexBuffers",
                                 "SetGraphicsRootConstantBufferView"})
            builder.Call(name);
        // A new list per erg, so that setting this erg's state cannot alter a list handed over for
        // an earlier one. Ids from 1000000 up stay clear of the resource and pipeline ids.
        auto list = std::make_shared<CommandListObject>();
        list->id = 1000000 + erg;
        list->graphics = resources.pipelines[erg % kPipelines];
        // Eight ergs in a row share a target and the pattern repeats after 64: erg 20 gives 20 / 8
        // % 8 = 2, erg 64 is back at 0.
        const std::uint64_t target = erg / 8 % kColourTargets;
        list->renderTargets = {resources.colourViews[target]};
        list->depthStencil = resources.depthView;
        list->viewports = {{0.0f, 0.0f, 256.0f, 256.0f, 0.0f, 1.0f}};
        std::shared_ptr<ApiRangeObject> range;
        // Ergs 63, 127 and so on. Their target always works out as 7, because 63 / 8 = 7 and 127 /
        // 8 % 8 = 7, so the clears go to heap offset 32 * 7 = 224. A capture of 10000 ergs has 156
        // clears and 9844 draws.
        if (erg % 64 == 63) {
            range = builder.Clear("ClearRenderTargetView", list, kViewHeap, 32 * target);
        } else {
            range = builder.DrawIndexedInstanced(list, {kIndices, 1, 0, 0, 0});
            // Neighbouring draws overlap in one texture: erg 5 binds 5 and 6, erg 6 binds 6 and 7.
            range->textures = {ShaderView(resources.textures[erg % kTextures]),
                               ShaderView(resources.textures[(erg + 1) % kTextures])};
            // The step of 3 keeps the two buffers of a draw different: erg 14 takes 14 and (14 +
            // 3) % 16 = 1.
            range->constantBuffers = {{resources.constantBuffers[erg % kConstantBuffers], 256, 0},
                                      {resources.constantBuffers[(erg + 3) % kConstantBuffers], 0, 512}};
            // The ids 4000 and 4001 must be those of the buffers made in MakeResources. The input
            // layout is a pointer into the pipeline object, which the list keeps alive through its
            // graphics member.
            range->geometry = {{{4000, resources.vertices, kStride}},
                               4001,
                               resources.indices,
                               DXGI_FORMAT_R16_UINT,
                               D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST,
                               &list->graphics->desc.InputLayout};
        }
        // Both branches set range, so the type-3 range can take its bounds from the draw or clear
        // just added.
        builder.Range(3, range->begin, range->end, list);
    }
    builder.Call("Present");
    return builder.Build();
}

std::shared_ptr<ostrum::qel::FrameFile> OpenCapture(std::int64_t ergs) {
    static std::map<std::int64_t, std::shared_ptr<const Capture>> captures;
    const std::string path = "bench:targets:" + std::to_string(ergs);
    // A reference into the map, so the assignment below fills the slot. A null entry means this
    // size has not been built yet; the capture is then made and registered once and kept until the
    // program ends, while each call opens a new frame file over it.
    auto& capture = captures[ergs];
    if (!capture) {
        capture = MakeCapture(ergs);
        RegisterCapture(path, capture);
    }
    return std::make_shared<ostrum::qel::FrameFile>(path, HostArgument{}, false, Engine());
}

void BM_InitializeWithRenderTargets(benchmark::State& state) {
    const std::int64_t ergs = state.range(0);
    const auto frameFile = OpenCapture(ergs);
    std::int64_t peak = 0;
    std::int64_t kept = 0;
    std::size_t sets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The manager gets only a weak pointer, so the frameFile above has to live through the
        // whole loop. Construction comes before the heap baseline and is counted neither in the
        // time nor in the memory figures.
        auto manager = std::make_unique<StateManager>(std::weak_ptr<IFrameFile>(frameFile));
        const std::int64_t before = benchsupport::ResetHeapPeak();
        state.ResumeTiming();

        manager->Initialize(nullptr);

        state.PauseTiming();
        // Both heap figures are read before the sets are asked for, so that query cannot add to
        // them. The counters report the last iteration.
        peak = benchsupport::HeapPeak() - before;
        kept = benchsupport::HeapLive() - before;
        sets = manager->GetRenderTargetSets().size();
        // Destroyed while the clock is stopped, so teardown is not timed and the next baseline
        // starts without this manager.
        manager.reset();
        state.ResumeTiming();
    }
    state.counters["render_target_sets"] = static_cast<double>(sets);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["kept_MB"] = static_cast<double>(kept) / (1024.0 * 1024.0);
    // This kind of counter is multiplied by the iterations and divided by the time: 1000 ergs in 3
    // iterations over 0.03 s give 100000 per second.
    state.counters["ergs_per_s"] =
        benchmark::Counter(static_cast<double>(ergs), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_InitializeWithRenderTargets)
    ->ArgName("ergs")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The state manager of the 10^4-erg capture and its erg ranges.
struct QueriedCapture {
    // The order of these members matters: they are initialised from top to bottom, the manager
    // from frameFile and ranges from the manager. On destruction the manager goes before the frame
    // file.
    std::shared_ptr<ostrum::qel::FrameFile> frameFile = OpenCapture(10000);
    std::unique_ptr<StateManager> manager = [this] {
        auto made = std::make_unique<StateManager>(std::weak_ptr<IFrameFile>(frameFile));
        made->Initialize(nullptr);
        return made;
    }();
    // A reference, not a copy, so it depends on the manager staying in place.
    const std::vector<ApiRange>& ranges = manager->GetApiRanges(2);
};

// Built on the first call and shared by the query benchmarks. They call this before their loops,
// so the capture and its initialisation are never part of the measured time.
QueriedCapture& Queried() {
    static QueriedCapture capture;
    return capture;
}

void BM_GetTexturesForRanges(benchmark::State& state) {
    QueriedCapture& capture = Queried();
    std::vector<TextureResource> textures;
    for (auto _ : state) {
        // The argument, 0 or 1, becomes the flag that the benchmark shows as with_data.
        capture.manager->GetTexturesForRanges(&textures, capture.ranges, state.range(0) != 0);
        benchmark::DoNotOptimize(textures.data());
    }
    state.counters["ranges"] = static_cast<double>(capture.ranges.size());
    state.counters["textures"] = static_cast<double>(textures.size());
}
BENCHMARK(BM_GetTexturesForRanges)->ArgName("with_data")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GetRenderTargetsForRanges(benchmark::State& state) {
    QueriedCapture& capture = Queried();
    // Declared outside the loop so that its size can still be reported after the last iteration.
    std::vector<RenderTargetSet> sets;
    for (auto _ : state) {
        capture.manager->GetRenderTargetsForRanges(&sets, capture.ranges);
        benchmark::DoNotOptimize(sets.data());
    }
    state.counters["ranges"] = static_cast<double>(capture.ranges.size());
    state.counters["sets"] = static_cast<double>(sets.size());
}
BENCHMARK(BM_GetRenderTargetsForRanges)->Unit(benchmark::kMillisecond);

void BM_GetBuffersForRanges(benchmark::State& state) {
    QueriedCapture& capture = Queried();
    std::vector<BufferResource> buffers;
    for (auto _ : state) {
        // Assigning the new result releases the one from the iteration before, so freeing it is
        // part of the measured time.
        buffers = capture.manager->GetBuffersForRanges(capture.ranges, state.range(0) != 0);
        benchmark::DoNotOptimize(buffers.data());
    }
    state.counters["ranges"] = static_cast<double>(capture.ranges.size());
    state.counters["buffers"] = static_cast<double>(buffers.size());
}
BENCHMARK(BM_GetBuffersForRanges)->ArgName("with_contents")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GetGeometryForRanges(benchmark::State& state) {
    QueriedCapture& capture = Queried();
    std::vector<GeometryResource> geometry;
    for (auto _ : state) {
        // As with the buffers, the previous result is freed inside the timing. Clear ergs are in
        // the ranges too, though MakeCapture gives them no geometry.
        geometry = capture.manager->GetGeometryForRanges(capture.ranges, state.range(0) != 0);
        benchmark::DoNotOptimize(geometry.data());
    }
    state.counters["ranges"] = static_cast<double>(capture.ranges.size());
}
BENCHMARK(BM_GetGeometryForRanges)->ArgName("with_data")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
