/*
 * Builds the state manager's data for one captured frame in a single pass. Initialize locks the
 * frame file, gives calls their argument trees, captures a state record per erg, and loads the
 * built-in XML documents into two default trees. BuildStateLayers then binds the records over
 * those defaults and stores the results in m_stateGroups, indexed by the API index an erg ends at.
 * The order matters: binding reads the expanded default trees and the flags set by the description
 * steps, and the collapsed-range map reads m_apiRanges. Failures are reported and later steps go
 * on with what is there.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/ArgumentTreeTable.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/ErgRecords.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/FrameFileLock.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateBindings.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateRecordTable.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"
#include "Utils/VariantTree/VariantTreeNavigatorUtil.h"
#include "Utils/VariantTree/VariantTreeSerialization.h"

#include <exception>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace ostrum::qel {
namespace {

using Util = Tolk::VariantTreeNavigatorUtil;

constexpr std::uint32_t kCallKind = 2;
constexpr std::uint32_t kSegmentRangeType = 3;
// Calls of this id (the engine's numbering) record the last erg ended before them.
constexpr std::uint32_t kCollapsingCallId = 27;

// Tested twice: on the range's kind before a capture, and on the kind inside the record before
// binding.
bool HasPipelineState(std::uint32_t ergKind) { return ergKind >= 1 && ergKind <= 4; }

// The editable arguments of the calls.
const std::set<std::string>& EditableArguments() {
    static const std::set<std::string> names = {
        "ColorRGBA",           "Depth",             "Stencil",           "IndexCountPerInstance",
        "InstanceCount",       "StartIndexLocation", "BaseVertexLocation", "StartInstanceLocation",
        "VertexCountPerInstance", "StartVertexLocation", "ThreadGroupCountX", "ThreadGroupCountY",
        "ThreadGroupCountZ",   "Values"};
    return names;
}

}  // namespace

// Each step has its own guard, so a failed expansion leaves the later ones to work on the tree as
// far as it got. Type references are looked up in the tree itself, because the types document is
// parsed into it before the state document.
template <class Guard>
void StateManager::ExpandStateDocuments(const Guard& guarded) {
    const auto& n = Tolk::Names();
    Tolk::CVariantTree& tree = m_defaultStateTree;
    guarded([&] { Util::ExpandTypeReferences(tree, tree, n.type, n.id, n.state, n.typeId); });
    guarded([&] { Util::ResolveEnumValues(tree, n.state, n.value, n.item, n.id, n.value); });
    guarded([&] { Util::ExpandRepeatedNodes(tree, n.group, n.count, n.index, n.id, '#'); });
    // Comes last because it looks up attributes by name in the expanded tree.
    guarded([&] { InitStateDescriptions(); });
}

// Takes its types from the state tree, so the types document must be loaded before this runs.
// Unlike the state tree, this one repeats state nodes as well as groups, groups first.
template <class Guard>
void StateManager::ExpandResourceDocument(const Guard& guarded) {
    const auto& n = Tolk::Names();
    Tolk::CVariantTree& tree = m_defaultResourceTree;
    guarded([&] { Util::ExpandTypeReferences(tree, m_defaultStateTree, n.type, n.id, n.state, n.typeId); });
    guarded([&] { Util::ResolveEnumValues(tree, n.state, n.value, n.item, n.id, n.value); });
    guarded([&] { Util::ExpandRepeatedNodes(tree, n.group, n.count, n.index, n.id, '#'); });
    guarded([&] { Util::ExpandRepeatedNodes(tree, n.state, n.count, n.index, n.id, '#'); });
    guarded([&] { InitProgramDescriptions(); });
}

void StateManager::Initialize(const DeviceInformation* deviceInfo) {
    TOLK_TRACE_FUNCTION();
    using Tolk::DeserializeFromXml;
    // Without device information the words are value-initialized, so the binding code needs no
    // null check.
    const DeviceWords deviceWords =
        deviceInfo ? DeviceWords{deviceInfo->info_word_b, deviceInfo->info_word_c, deviceInfo->feature_flags}
                   : DeviceWords{};

    // Held until the function returns, since the engine, ergs and calls obtained through it are
    // used to the end. With no frame file nothing is changed and m_initialized keeps its value.
    const FrameFileLock frameFile(m_frameFile);
    if (!frameFile) return;
    // Set before the work, so it tells that a frame file was available, not that each step
    // succeeded.
    m_initialized = true;
    // Empty lists stand in when there is no engine, so the loops below simply do nothing.
    static const std::vector<std::shared_ptr<IDXApiRange>> noErgs;
    static const std::vector<std::shared_ptr<IDXApiCall>> noCalls;
    IDXFrameFile* engine = frameFile->GetDXFrameFile();
    const std::vector<std::shared_ptr<IDXApiRange>>& ergs =
        engine ? engine->GetRanges(static_cast<std::uint32_t>(RangeType::Erg)) : noErgs;
    const std::vector<std::shared_ptr<IDXApiCall>>& calls = engine ? engine->GetCalls(kCallKind) : noCalls;
    const std::uint64_t callCount = calls.size();

    // A step that throws is reported (in Initialize's name) and the steps
    // after it still run, so that whatever one erg or document holds, the
    // rest is built.
    const auto guarded = [](auto&& step) {
        try {
            step();
        } catch (const std::exception& failure) {
            TOLK_UNCONDITIONAL_ALERT(failure.what());
        }
    };

    // One slot per call, made before the call arguments and state layers index it without a bounds
    // check.
    if (callCount > 0) m_stateGroups.resize(callCount);
    guarded([&] {
        ArgumentTreeTable sharedArguments(callCount, EditableArguments());
        for (std::uint64_t i = 0; i < callCount; ++i) {
            // A null call keeps its slot, so the position stays equal to the API index.
            if (calls[i]) BuildCallArguments(calls[i], i, sharedArguments);
        }
    });

    // The records must live until BuildStateLayers returns, because its StateRecordTable and
    // program trees keep pointers into them.
    const ErgRecords records = CaptureErgStates(*frameFile, ergs, callCount);

    if (!g_types_xml_content.empty()) {
        guarded([&] { TOLK_VERIFY(DeserializeFromXml(m_defaultStateTree, g_types_xml_content), ""); });
    }
    if (!g_state_xml_content.empty()) {
        guarded([&] { TOLK_VERIFY(DeserializeFromXml(m_defaultStateTree, g_state_xml_content), ""); });
        ExpandStateDocuments(guarded);
    }
    if (!g_resources_xml_content.empty()) {
        guarded([&] { TOLK_VERIFY(DeserializeFromXml(m_defaultResourceTree, g_resources_xml_content), ""); });
        ExpandResourceDocument(guarded);
    }

    // Needs no guard here: it catches per erg, so one failed binding does not cost the others
    // their layers.
    BuildStateLayers(ergs, records, deviceWords);
    if (engine) {
        guarded([&] { m_renderTargetSets = BuildRenderTargetSets(ergs, *engine, callCount); });
        guarded([&] {
            m_rangeObjectSegments = BuildRangeObjectSegments(engine->GetRanges(kSegmentRangeType), *engine);
        });
    }
    guarded([&] { FillApiRanges(); });
    guarded([&] { BuildCollapsedRangeEndToRange(*frameFile); });
}

// Records are filed under the erg's end index. The program ids and hashes are also copied to
// m_callProgramRecords, which stays after the records are gone at the end of Initialize.
ErgRecords StateManager::CaptureErgStates(FrameFile& frameFile, const std::vector<std::shared_ptr<IDXApiRange>>& ergs,
                                          std::uint64_t callCount) {
    ErgRecords records(ergs.size());
    for (const std::shared_ptr<IDXApiRange>& erg : ergs) {
        if (!erg) continue;
        const std::uint64_t end = erg->GetEndApiIndex();
        // The end index later selects a slot of m_stateGroups, so with 10 calls an erg ending at
        // 10 is skipped and 9 is the last accepted.
        if (end >= callCount || !HasPipelineState(erg->GetKind())) continue;
        ErgStateRecord& record = records.At(end);
        // An erg whose capture throws is left out, like one without command list.
        try {
            if (!frameFile.GetState(erg, &record)) continue;
        } catch (const std::exception& failure) {
            TOLK_UNCONDITIONAL_ALERT(failure.what());
            // The capture may have filled part of the record before it threw, so it is put back to
            // its default state.
            record = ErgStateRecord{};
            continue;
        }
        CallProgramRecord& program = m_callProgramRecords[end];
        program.shaderIds = record.shaderIds;
        program.graphicsHash = record.graphicsHash;
        program.programKey = record.programKey;
        program.shaderHashes = record.shaderHashes;
    }
    return records;
}

// Puts a fresh layer over the defaults and lets bind write to the layer's modified tree. If bind
// throws, the new layer is dropped and the caller stores nothing.
template <class Bind>
std::shared_ptr<Tolk::StateTree> StateManager::BoundTree(Tolk::CVariantTree& defaults, Bind&& bind) const {
    std::shared_ptr<Tolk::StateTree> tree = LayerOverDefaults(defaults);
    bind(*tree->GetModifiedTree());
    return tree;
}

// Shares trees on two keys: ergs with equal records use one bound state tree, and ergs with one
// program key use one resource tree. Three draws with states A, B, A give two state trees but
// three groups, each with its own layers on top.
void StateManager::BuildStateLayers(const std::vector<std::shared_ptr<IDXApiRange>>& ergs, const ErgRecords& records,
                                    const DeviceWords& deviceWords) {
    // The program tree of a key, with the record it was bound from.
    struct ProgramTree {
        std::shared_ptr<Tolk::StateTree> tree;
        const ErgStateRecord* record = nullptr;
    };
    StateRecordTable stateTrees;
    BoundStates bound;
    std::map<std::uint64_t, ProgramTree> programTrees;
    for (const std::shared_ptr<IDXApiRange>& erg : ergs) {
        const ErgStateRecord* record = erg ? records.Find(erg->GetEndApiIndex()) : nullptr;
        if (!record || !HasPipelineState(record->ergKind)) continue;
        // A tree is kept only once bound, so an erg whose binding throws gets
        // no layers and the next erg of its state binds anew.
        try {
            // This is a reference to the table's slot, so the assignment below also serves later
            // ergs with an equal record.
            std::shared_ptr<Tolk::StateTree>& shared = stateTrees.Find(*record);
            if (!shared) shared = BindDistinctState(*record, deviceWords, bound);
            ProgramTree& program = programTrees[record->programKey];
            if (!program.tree) {
                program.tree = BoundTree(m_defaultResourceTree, [&](Tolk::IVariantTreeNavigator& view) {
                    BindResourceRecord(view, *record);
                });
                program.record = record;
            }
            // Ergs with one program key can still differ in shader ids, so the differences go to
            // this erg's own layer and leave the shared program tree alone.
            auto programLayer = std::make_shared<Tolk::StateTree>(program.tree);
            // Over a program tree bound from the same values the binding would change nothing.
            if (!m_programRowsResolved || program.record->shaderIds != record->shaderIds)
                BindResourceRecord(*programLayer->GetModifiedTree(), *record);
            // Written after all binding is done, so a failed binding leaves neither half of the
            // group set.
            StateGroup& group = m_stateGroups[erg->GetEndApiIndex()];
            group.state = std::make_shared<Tolk::StateTree>(shared);
            group.resources = std::make_shared<Tolk::StateTree>(std::move(programLayer));
        } catch (const std::exception& failure) {
            TOLK_UNCONDITIONAL_ALERT(failure.what());
        }
    }
}

void StateManager::InitStateDescriptions() {
    m_descriptions.InitStateDescriptions(m_defaultStateTree);
    const auto& n = Tolk::Names();
    m_editableAttributes = {FindEditableAttribute(m_defaultStateTree, n.group, "Depth"),
                            FindEditableAttribute(m_defaultStateTree, n.group, "Stencil"),
                            FindEditableAttribute(m_defaultStateTree, n.group, "Depth-Stencil Operations"),
                            FindEditableAttribute(m_defaultStateTree, n.state, "Conservative Raster")};
    // Derived from the attributes found just above, so it must follow them.
    m_rowsBindAlone = m_descriptions.StateRowsHaveAttributesOfTheirOwn(m_editableAttributes);
}

void StateManager::InitProgramDescriptions() {
    m_descriptions.InitProgramDescriptions(m_defaultResourceTree);
    // Lets BuildStateLayers skip the second binding when shader ids match; one unresolved table is
    // enough to force it for each erg.
    m_programRowsResolved = m_descriptions.m_programTable.IsResolved() && m_descriptions.m_shaderTable.IsResolved();
}

// The index must lie within m_stateGroups. The call gets its own layer over the tree the table
// returns for it.
void StateManager::BuildCallArguments(std::shared_ptr<IDXApiCall> call, std::uint64_t index,
                                      ArgumentTreeTable& shared) {
    m_stateGroups[index].arguments = std::make_shared<Tolk::StateTree>(shared.TreeOf(*call));
}

Tolk::IVariantTreeNavigator* StateManager::GetDefaultStateTree() { return &m_defaultStateTree; }

std::shared_ptr<Tolk::StateTree> StateManager::LayerOverDefaults(Tolk::CVariantTree& tree) const {
    // Uses the shared_ptr aliasing constructor: the pointer is to the given tree, but ownership is
    // that of m_defaultTrees, so a layer keeps the defaults alive. The tree must therefore belong
    // to m_defaultTrees.
    return std::make_shared<Tolk::StateTree>(std::shared_ptr<Tolk::IVariantTreeNavigator>(m_defaultTrees, &tree));
}

// Walks calls and ergs together. With ergs ending at 4 and 9 and a collapsing call at 6, the
// cursor moves to 1 at call 5, so call 6 files the first erg under key 4.
void StateManager::BuildCollapsedRangeEndToRange(FrameFile& frameFile) {
    const auto found = m_apiRanges.find(static_cast<std::uint32_t>(RangeType::Erg));
    if (found == m_apiRanges.end() || found->second.empty()) return;
    const std::vector<ApiRange>& ergs = found->second;
    const std::vector<std::shared_ptr<IDXApiCall>>& calls = frameFile.GetApiCalls(kCallKind);
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Moves by at most one erg per call, which relies on the ergs being ordered by rising,
        // distinct end indices.
        if (cursor < ergs.size() && i > ergs[cursor].end_api_index) ++cursor;
        // A cursor of 0 means that no erg has ended yet. Further collapsing calls before the next
        // erg ends write the same entry again.
        if (calls[i] && calls[i]->GetCallId() == kCollapsingCallId && cursor != 0) {
            const ApiRange& before = ergs[cursor - 1];
            m_collapsedRangeEndToRange[before.end_api_index] = before;
        }
    }
}

}  // namespace ostrum::qel
