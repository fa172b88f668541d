// Merging layers of edits, and binding captured records into state trees.
//
// BM_MergeLayers_e<edits>_p<parents>/layers:<n>/edits:<e>/parents:<p>: building one merged
// tree over the layers, each layered on one of <parents> shared parents, each
// editing distinct random attributes of a 4096-attribute tree. Counters:
// time_per_edit (the time over all edits merged), peak_bytes (the most heap the
// merge held at once beyond what existed before it), and the fitted growth in
// the total number of edits (the _BigO and _RMS rows).
//
// BM_MergeWideNode/layers:<n>: one merged tree over n layers of one parent,
// each editing 64 attributes of its own of a single node that has them all
// (64 n); time_per_edit should not grow with n.
//
// BM_BindErgRecord/<plain|layer>: binding one record into the default state
// tree built from the built-in documents, through a row per value state;
// time_per_row is the time per row bound.
//
// BM_PathIndexDeep/depth:<d>: building the path index of a chain of d nodes
// with ids and finding the deepest one; time_per_node should not grow with d.

#include "CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h"
#include "Utils/VariantTree/PathIndex.h"
#include "Utils/VariantTree/StateTree.h"
#include "Utils/VariantTree/VariantTree.h"
#include "Utils/VariantTree/VariantTreeNavigatorUtil.h"
#include "Utils/VariantTree/VariantTreeSerialization.h"
#include "bench/Support/HeapCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>


namespace {

using Tolk::CVariant;
using Tolk::CVariantTree;
using Tolk::IVariantTree;
using Tolk::StateTree;
using INode = Tolk::IVariantTreeNavigator::INode;
using IAttr = Tolk::IVariantTreeNavigator::IAttr;

// 64 groups of 64 states, each state with one int value.
struct Bottom {
    Bottom() {
        for (int g = 0; g < 64; ++g) {
            INode* group = tree.CreateNode(IVariantTree::LastChild, nullptr, "group");
            tree.AddAttribute(group, "_is-visible", CVariant(true));
            for (int s = 0; s < 64; ++s) {
                INode* state = tree.CreateNode(IVariantTree::LastChild, group, "state");
                values.push_back(tree.AddAttribute(state, "value", CVariant(0)));
            }
        }
    }
    CVariantTree tree;
    std::vector<IAttr*> values;
};

void BM_MergeLayers(benchmark::State& state) {
    const auto layerCount = static_cast<std::size_t>(state.range(0));
    const auto editsPerLayer = static_cast<std::size_t>(state.range(1));
    const auto parentCount = static_cast<std::size_t>(state.range(2));
    static Bottom bottom;
    std::mt19937 random(42);
    std::vector<std::shared_ptr<StateTree>> parents;
    for (std::size_t p = 0; p < parentCount; ++p) {
        parents.push_back(std::make_shared<StateTree>(&bottom.tree));
        for (int e = 0; e < 32; ++e)
            parents.back()->GetModifiedTree()->SetAttributeValue(bottom.values[random() % bottom.values.size()],
                                                                 CVariant(static_cast<int>(random() % 4) + 1));
    }
    std::vector<std::shared_ptr<StateTree>> layers;
    std::vector<IAttr*> shuffled = bottom.values;
    for (std::size_t l = 0; l < layerCount; ++l) {
        layers.push_back(std::make_shared<StateTree>(parents[l % parentCount]));
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        for (std::size_t e = 0; e < editsPerLayer; ++e)
            layers.back()->GetModifiedTree()->SetAttributeValue(shuffled[e],
                                                                CVariant(static_cast<int>(random() % 3) + 10));
    }

    std::int64_t peak = 0;
    for (auto _ : state) {
        const std::int64_t before = benchsupport::ResetHeapPeak();
        StateTree merged(layers);
        benchmark::DoNotOptimize(merged.GetDiffTree().GetRecords().size());
        peak = std::max(peak, benchsupport::HeapPeak() - before);
    }
    const double edits = static_cast<double>(layerCount * editsPerLayer);
    state.SetComplexityN(static_cast<benchmark::IterationCount>(edits));
    state.counters["edits"] = edits;
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["time_per_edit"] =
        benchmark::Counter(edits, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void MergeArguments(benchmark::internal::Benchmark* family, std::int64_t edits, std::int64_t parents) {
    for (std::int64_t layers : {2, 10, 100, 1000, 10000}) family->Args({layers, edits, parents});
    family->ArgNames({"layers", "edits", "parents"})->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

// One family per table shape, so that each gets its own fitted growth.
BENCHMARK(BM_MergeLayers)->Name("BM_MergeLayers_e10_p1")->Apply([](auto* family) { MergeArguments(family, 10, 1); });
BENCHMARK(BM_MergeLayers)->Name("BM_MergeLayers_e300_p1")->Apply([](auto* family) { MergeArguments(family, 300, 1); });
BENCHMARK(BM_MergeLayers)->Name("BM_MergeLayers_e300_p16")->Apply([](auto* family) {
    MergeArguments(family, 300, 16);
});

void BM_MergeWideNode(benchmark::State& state) {
    const auto layerCount = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t kEditsPerLayer = 64;
    // One node with an attribute for every edit of every layer, and no
    // visibility flag, which a search by name would look for in all of them.
    CVariantTree bottom;
    INode* wide = bottom.CreateNode(IVariantTree::LastChild, nullptr, "state");
    std::vector<IAttr*> attributes;
    for (std::size_t a = 0; a < layerCount * kEditsPerLayer; ++a)
        attributes.push_back(bottom.AddAttribute(wide, "value", CVariant(0)));
    auto parent = std::make_shared<StateTree>(&bottom);
    std::vector<std::shared_ptr<StateTree>> layers;
    for (std::size_t l = 0; l < layerCount; ++l) {
        layers.push_back(std::make_shared<StateTree>(parent));
        for (std::size_t e = 0; e < kEditsPerLayer; ++e)
            layers.back()->GetModifiedTree()->SetAttributeValue(attributes[l * kEditsPerLayer + e], CVariant(1));
    }
    for (auto _ : state) {
        StateTree merged(layers);
        benchmark::DoNotOptimize(merged.IsNodeModified(nullptr));
    }
    const double edits = static_cast<double>(layerCount * kEditsPerLayer);
    state.SetComplexityN(static_cast<benchmark::IterationCount>(edits));
    state.counters["edits"] = edits;
    state.counters["time_per_edit"] =
        benchmark::Counter(edits, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MergeWideNode)
    ->ArgName("layers")
    ->RangeMultiplier(2)
    ->Range(125, 2000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_PathIndexDeep(benchmark::State& state) {
    const auto depth = static_cast<std::size_t>(state.range(0));
    CVariantTree tree;
    std::string path;
    INode* node = nullptr;
    for (std::size_t d = 0; d < depth; ++d) {
        node = tree.CreateNode(IVariantTree::LastChild, node, "group");
        const std::string id = "n" + std::to_string(d % 10);
        tree.AddAttribute(node, "id", CVariant(id));
        path += (d ? "/" : "") + id;
    }
    const Tolk::PathSearcher searcher(path);
    std::vector<INode*> found;
    for (auto _ : state) {
        Tolk::PathIndex index(&tree, "id");
        index.FindNodes(&found, nullptr, searcher);
        if (found.size() != 1 || found.front() != node) state.SkipWithError("the deepest node was not found");
    }
    state.SetComplexityN(static_cast<benchmark::IterationCount>(depth));
    state.counters["time_per_node"] = benchmark::Counter(
        static_cast<double>(depth), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PathIndexDeep)
    ->ArgName("depth")
    ->RangeMultiplier(2)
    ->Range(2500, 40000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The default state tree, with one row per state whose value is a number or a bool.
struct DefaultState {
    DefaultState() {
        const auto& names = Tolk::Names();
        Tolk::DeserializeFromXml(tree, g_types_xml_content);
        Tolk::DeserializeFromXml(tree, g_state_xml_content);
        Tolk::VariantTreeNavigatorUtil::ExpandTypeReferences(tree, tree, names.type, names.id, names.state,
                                                             names.typeId);
        Tolk::VariantTreeNavigatorUtil::ResolveEnumValues(tree, names.state, names.value, names.item, names.id,
                                                          names.value);
        Tolk::VariantTreeNavigatorUtil::ExpandRepeatedNodes(tree, names.group, names.count, names.index, names.id, '#');
        AddRows(nullptr, "");
        shortcuts = Tolk::VariantTreeNavigatorUtil::GetPathShortcuts(tree, rows);
        record.resize(rows.size() * 8);
        for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<unsigned char>(i * 7 + 1);
    }

    void AddRows(INode* node, const std::string& prefix) {
        for (INode* child = tree.GetFirstChild(node); child; child = tree.GetNext(child)) {
            const CVariant& id = tree.GetAttributeValue(child, "id");
            if (id.IsEmpty() || tree.GetName(child) == TName("type")) continue;
            const std::string path = prefix + id.Get<std::string>();
            const CVariant& value = tree.GetAttributeValue(child, "value");
            const std::uint64_t offset = rows.size() * 8;
            if (value.CompareType<std::uint32_t>())
                rows.push_back(Tolk::PathValue::Of<std::uint32_t>(path, "value", offset));
            if (value.CompareType<int>()) rows.push_back(Tolk::PathValue::Of<std::int32_t>(path, "value", offset));
            if (value.CompareType<float>()) rows.push_back(Tolk::PathValue::Of<float>(path, "value", offset));
            if (value.CompareType<bool>()) rows.push_back(Tolk::PathValue::Of<bool>(path, "value", offset));
            if (value.CompareType<std::uint64_t>())
                rows.push_back(Tolk::PathValue::Of<std::uint64_t>(path, "value", offset));
            AddRows(child, path + "/");
        }
    }

    CVariantTree tree;
    std::vector<Tolk::PathValue> rows;
    std::vector<IAttr*> shortcuts;
    std::vector<unsigned char> record;
};

void BM_BindErgRecord(benchmark::State& state) {
    // Binding into the plain tree changes it, so each way has its own tree.
    static DefaultState plainDefaults;
    static DefaultState layerDefaults;
    const bool throughLayer = state.range(0) != 0;
    DefaultState& defaults = throughLayer ? layerDefaults : plainDefaults;
    for (auto _ : state) {
        if (throughLayer) {
            StateTree layer(&defaults.tree);
            Tolk::VariantTreeNavigatorUtil::SetNodeAttributesByDataFields(*layer.GetModifiedTree(), defaults.rows,
                                                                          defaults.shortcuts, defaults.record.data(),
                                                                          defaults.record.size());
            benchmark::DoNotOptimize(layer.IsNodeModified(nullptr));
        } else {
            Tolk::VariantTreeNavigatorUtil::SetNodeAttributesByDataFields(
                defaults.tree, defaults.rows, defaults.shortcuts, defaults.record.data(), defaults.record.size());
        }
    }
    state.counters["rows"] = static_cast<double>(defaults.rows.size());
    state.counters["time_per_row"] =
        benchmark::Counter(static_cast<double>(defaults.rows.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_BindErgRecord)->ArgName("layer")->Arg(0)->Arg(1);

}  // namespace
