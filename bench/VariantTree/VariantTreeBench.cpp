/*
 * Times copying, assigning, comparing and moving a single CVariant, and parsing XML documents into
 * a CVariantTree. The variant cases are templates that take their input from SampleValue before
 * the timed loop starts. The document cases hand a string to ParseDocument, except the combined
 * start-up case, which runs its own loop over two trees.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h"
#include "Utils/VariantTree/VariantTree.h"
#include "Utils/VariantTree/VariantTreeSerialization.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using Tolk::CVariant;

template <class T>
T SampleValue() {
    if constexpr (std::is_same_v<T, std::string>)
        return std::string("a string too long for the small-string buffer");
    else
        return T{1};
}

// Copy construction and destruction of one variant.
template <class T>
void BM_VariantCopyDestroy(benchmark::State& state) {
    const CVariant source(SampleValue<T>());
    for (auto _ : state) {
        CVariant copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_VariantCopyDestroy<std::int32_t>);
BENCHMARK(BM_VariantCopyDestroy<double>);
BENCHMARK(BM_VariantCopyDestroy<bool>);
BENCHMARK(BM_VariantCopyDestroy<std::string>);

// Copy assignment over a variant that holds a value of the same type.
template <class T>
void BM_VariantCopyAssign(benchmark::State& state) {
    const CVariant source(SampleValue<T>());
    // The target already holds a T, so even the first timed assignment replaces a value of the
    // same type.
    CVariant target(SampleValue<T>());
    for (auto _ : state) {
        target = source;
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_VariantCopyAssign<std::int32_t>);
BENCHMARK(BM_VariantCopyAssign<std::string>);

// Both operands are built from the same sample, so the comparison is of equal values and no early
// mismatch can cut it short.
template <class T>
void BM_VariantCompare(benchmark::State& state) {
    const CVariant a(SampleValue<T>());
    const CVariant b(SampleValue<T>());
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_VariantCompare<std::int32_t>);
BENCHMARK(BM_VariantCompare<double>);
BENCHMARK(BM_VariantCompare<bool>);
BENCHMARK(BM_VariantCompare<std::string>);

template <class T>
void BM_VariantMove(benchmark::State& state) {
    CVariant a(SampleValue<T>());
    CVariant b;
    for (auto _ : state) {
        // The value goes to b and back, so a holds it again for the next iteration; one iteration
        // is therefore two moves.
        b = std::move(a);
        a = std::move(b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_VariantMove<std::int32_t>);
BENCHMARK(BM_VariantMove<std::string>);

void ParseDocument(benchmark::State& state, const std::string& document) {
    for (auto _ : state) {
        // A new tree for each iteration keeps nodes from piling up across parses; its destruction
        // is part of the measured time.
        Tolk::CVariantTree tree;
        if (!Tolk::DeserializeFromXml(tree, document)) state.SkipWithError("the document did not parse");
        benchmark::DoNotOptimize(tree.GetFirstChild(nullptr));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

void BM_ParseTypesDocument(benchmark::State& state) { ParseDocument(state, g_types_xml_content); }
void BM_ParseStateDocument(benchmark::State& state) { ParseDocument(state, g_state_xml_content); }
void BM_ParseResourcesDocument(benchmark::State& state) { ParseDocument(state, g_resources_xml_content); }
BENCHMARK(BM_ParseTypesDocument);
BENCHMARK(BM_ParseStateDocument);
BENCHMARK(BM_ParseResourcesDocument);

// The state manager's start-up: types then state into one tree, resources into another.
void BM_ParseAllDocuments(benchmark::State& state) {
    for (auto _ : state) {
        Tolk::CVariantTree defaults;
        Tolk::CVariantTree resources;
        bool parsed = Tolk::DeserializeFromXml(defaults, g_types_xml_content);
        // The call stands left of && so that it runs even after an earlier failure, while parsed
        // still ends up false if one of the three fails.
        parsed = Tolk::DeserializeFromXml(defaults, g_state_xml_content) && parsed;
        parsed = Tolk::DeserializeFromXml(resources, g_resources_xml_content) && parsed;
        if (!parsed) state.SkipWithError("a document did not parse");
        benchmark::DoNotOptimize(defaults.GetFirstChild(nullptr));
    }
}
BENCHMARK(BM_ParseAllDocuments);

// A larger document of every attribute form, for throughput.
std::string SyntheticDocument(int states) {
    std::string text = "<root xmlns:int32='urn:int32'>\n<states id='State'>\n";
    for (int i = 0; i < states; ++i) {
        // The enum value repeats every seven states: state 8 gets the id S8 and MODE_1.
        text += "<state id='S" + std::to_string(i) +
                "' int32:count='4' uint32:mask='0xff' enum:value='MODE_" + std::to_string(i % 7) +
                "' float:weights='1.0, 0.5, 0.25, 0.125' bool:_is-visible='true'/>\n";
    }
    return text + "</states>\n</root>\n";
}

void BM_ParseSyntheticDocument(benchmark::State& state) {
    // The text is built as an argument, before the timed loop in ParseDocument, so its
    // construction is not measured.
    ParseDocument(state, SyntheticDocument(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ParseSyntheticDocument)->Arg(1000);

}  // namespace
