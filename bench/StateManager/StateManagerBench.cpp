// Initialisation of the state manager over synthetic captures of 10^3 to
// 10^5 ergs (five calls per erg, 50 or 500 pipelines), with its time, its
// peak heap and the heap it keeps per call, and the current state over 1,
// 100 and all ergs. The calls repeat their arguments as state-setting calls
// do, one in five being new; the unique_arguments case gives every call
// arguments of its own, the worst case for the per-call argument trees; the
// distinct_states case gives every erg a viewport of its own, so that one
// pipeline appears with as many dynamic states as it has ergs.

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "bench/Support/HeapCounter.h"
#include "tests/StateManager/EngineFactory.h"
#include "brevane/standin/Capture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>


namespace {

using namespace brevane::standin;
using ostrum::qel::StateManager;
using StateManagerTest::Engine;

constexpr int kCallsPerErg = 5;

std::shared_ptr<GraphicsPipelineObject> MakePipeline(std::uint64_t id) {
    auto pipeline = std::make_shared<GraphicsPipelineObject>();
    pipeline->id = id;
    pipeline->desc.SampleDesc = {1, 0};
    pipeline->desc.RasterizerState.CullMode = D3D12_CULL_MODE(1 + id % 3);
    pipeline->vertex = std::make_shared<ShaderObject>();
    pipeline->vertex->id = id * 10 + 1;
    pipeline->pixel = std::make_shared<ShaderObject>();
    pipeline->pixel->id = id * 10 + 2;
    pipeline->pixel->stage = ShaderStage::Pixel;
    pipeline->Finish();
    return pipeline;
}

ApiCallArgument Unsigned(const char* name, std::uint64_t value) {
    return {"UINT", name, std::to_string(value), ApiCallArgument::Unsigned, value, {}};
}

// The calls before each erg's own call, as a frame sets state between draws.
// Their arguments repeat (a pipeline, a viewport size, a topology), except
// for one descriptor-table call per erg whose handle is new each time; with
// unique set, every call of the frame has arguments of its own.
std::vector<std::pair<const char*, std::vector<ApiCallArgument>>> StateCalls(std::int64_t erg, std::uint64_t pipeline,
                                                                             std::uint64_t width, bool unique) {
    const auto seen = [&](std::uint64_t value) {
        return unique ? value + 1000000 * static_cast<std::uint64_t>(erg) : value;
    };
    return {
        {"SetPipelineState", {Unsigned("pPipelineState", seen(pipeline))}},
        {"RSSetViewports", {Unsigned("NumViewports", 1), Unsigned("Width", seen(width))}},
        {"IASetPrimitiveTopology", {Unsigned("PrimitiveTopology", seen(4))}},
        {"SetGraphicsRootDescriptorTable",
         {Unsigned("RootParameterIndex", static_cast<std::uint64_t>(erg % 8)),
          Unsigned("BaseDescriptor", 0x100000 + 64 * static_cast<std::uint64_t>(erg))}},
    };
}

// Ergs cycle through the pipelines; each erg's command list has one of four
// viewport sizes, so a pipeline appears with several dynamic states, and
// every tenth erg is a dispatch. Four calls precede each erg's own call.
// With distinct set, the viewport width grows with every erg instead.
std::shared_ptr<const Capture> MakeCapture(std::int64_t ergs, std::int64_t pipelines, bool unique, bool distinct) {
    CaptureBuilder builder;
    std::vector<std::shared_ptr<GraphicsPipelineObject>> graphics;
    for (std::int64_t i = 0; i < pipelines; ++i) graphics.push_back(MakePipeline(100 + static_cast<std::uint64_t>(i)));
    auto compute = std::make_shared<ComputePipelineObject>();
    compute->id = 99;
    for (std::int64_t erg = 0; erg < ergs; ++erg) {
        const bool dispatch = erg % 10 == 9;
        const std::size_t pipeline = static_cast<std::size_t>(erg % pipelines);
        const std::uint64_t width = distinct ? 256 + static_cast<std::uint64_t>(erg)
                                             : 256 * static_cast<std::uint64_t>(1 + (erg / pipelines) % 4);
        for (auto& [name, arguments] : StateCalls(erg, dispatch ? 99 : graphics[pipeline]->id, width, unique))
            builder.Call(name, std::move(arguments));
        auto list = std::make_shared<CommandListObject>();
        list->id = 1000000 + static_cast<std::uint64_t>(erg);
        if (dispatch) {
            list->compute = compute;
        } else {
            list->graphics = graphics[pipeline];
        }
        list->viewports = {{0.0f, 0.0f, static_cast<float>(width), 256.0f, 0.0f, 1.0f}};
        list->scissorRects = {{0, 0, 256, 256}};
        builder.Erg(dispatch ? 2 : 1, list, dispatch ? "Dispatch" : "DrawInstanced");
        auto* call = static_cast<ApiCallObject*>(builder.capture().calls.back().get());
        const std::uint64_t count = unique ? static_cast<std::uint64_t>(erg) : static_cast<std::uint64_t>(erg % 100);
        call->arguments = dispatch ? std::vector<ApiCallArgument>{Unsigned("ThreadGroupCountX", 8 + count),
                                                                  Unsigned("ThreadGroupCountY", 8),
                                                                  Unsigned("ThreadGroupCountZ", 1)}
                                   : std::vector<ApiCallArgument>{Unsigned("VertexCountPerInstance", 3 * (1 + count)),
                                                                  Unsigned("InstanceCount", 1),
                                                                  Unsigned("StartVertexLocation", 0),
                                                                  Unsigned("StartInstanceLocation", 0)};
    }
    return builder.Build();
}

struct OpenedCapture {
    std::shared_ptr<ostrum::qel::FrameFile> frameFile;
    std::int64_t calls = 0;
};

OpenedCapture OpenCapture(std::int64_t ergs, std::int64_t pipelines, bool unique, bool distinct) {
    static std::map<std::tuple<std::int64_t, std::int64_t, bool, bool>, std::shared_ptr<const Capture>> captures;
    auto& capture = captures[{ergs, pipelines, unique, distinct}];
    const std::string path = "bench:" + std::to_string(ergs) + ":" + std::to_string(pipelines) +
                             (unique ? ":unique" : "") + (distinct ? ":distinct" : "");
    if (!capture) {
        capture = MakeCapture(ergs, pipelines, unique, distinct);
        RegisterCapture(path, capture);
    }
    return {std::make_shared<ostrum::qel::FrameFile>(path, HostArgument{}, false, Engine()),
            static_cast<std::int64_t>(capture->calls.size())};
}

void BM_Initialize(benchmark::State& state) {
    const std::int64_t ergs = state.range(0);
    const std::int64_t pipelines = state.range(1);
    OpenedCapture opened = OpenCapture(ergs, pipelines, state.range(2) != 0, state.range(3) != 0);
    std::int64_t peak = 0;
    std::int64_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<StateManager>(std::weak_ptr<IFrameFile>(opened.frameFile));
        const std::int64_t before = benchsupport::ResetHeapPeak();
        state.ResumeTiming();

        manager->Initialize(nullptr);

        state.PauseTiming();
        peak = benchsupport::HeapPeak() - before;
        kept = benchsupport::HeapLive() - before;
        benchmark::DoNotOptimize(manager->GetStateGroups().data());
        manager.reset();
        state.ResumeTiming();
    }
    state.counters["calls"] = static_cast<double>(opened.calls);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["kept_MB"] = static_cast<double>(kept) / (1024.0 * 1024.0);
    state.counters["bytes_per_call"] = static_cast<double>(kept) / static_cast<double>(opened.calls);
    state.counters["ergs_per_s"] = benchmark::Counter(static_cast<double>(ergs), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Initialize)
    ->ArgNames({"ergs", "pipelines", "unique_arguments", "distinct_states"})
    ->ArgsProduct({{1000, 10000, 100000}, {50, 500}, {0}, {0}})
    ->Args({10000, 500, 1, 0})
    ->Args({100000, 500, 1, 0})
    ->Args({10000, 1, 0, 1})
    ->Args({100000, 1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The current state over the first n ergs of a 10^5-erg capture of 500
// pipelines, one erg range each; 0 selects them all.
void BM_SetCurrentStateTreeFromRanges(benchmark::State& state) {
    static OpenedCapture opened = OpenCapture(100000, 500, false, false);
    static std::unique_ptr<StateManager> manager = [] {
        auto made = std::make_unique<StateManager>(std::weak_ptr<IFrameFile>(opened.frameFile));
        made->Initialize(nullptr);
        return made;
    }();
    const std::vector<ApiRange>& ergs = manager->GetApiRanges(2);
    const std::size_t count = state.range(0) == 0 ? ergs.size() : static_cast<std::size_t>(state.range(0));
    const std::vector<ApiRange> selection(ergs.begin(), ergs.begin() + static_cast<std::ptrdiff_t>(count));
    for (auto _ : state) {
        manager->SetCurrentStateTreeFromRanges(selection);
        benchmark::DoNotOptimize(manager->GetCurrentStateTree().get());
    }
    state.counters["ergs"] = static_cast<double>(count);
}
BENCHMARK(BM_SetCurrentStateTreeFromRanges)->ArgName("ergs")->Arg(1)->Arg(100)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
