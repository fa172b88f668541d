#include "CapturePlayback/DX12/playback/skorne/statemanager/ArgumentTreeTable.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/ErgRecords.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/FrameFileLock.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateRecordTable.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"
#include "Utils/VariantTree/VariantTreeNavigatorUtil.h"
#include "Utils/VariantTree/VariantTreeSerialization.h"

#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace ostrum::qel {
namespace {

using Util = Tolk::VariantTreeNavigatorUtil;

constexpr std::uint32_t kCallKind = 2;
// Calls of this id (the engine's numbering) record the last erg ended before them.
constexpr std::uint32_t kCollapsingCallId = 27;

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

void StateManager::Initialize(const DeviceInformation* deviceInfo) {
    TOLK_TRACE_FUNCTION();
    using Tolk::DeserializeFromXml;
    const DeviceWords deviceWords =
        deviceInfo ? DeviceWords{deviceInfo->info_word_b, deviceInfo->info_word_c, deviceInfo->feature_flags}
                   : DeviceWords{};

    const FrameFileLock frameFile(m_frameFile);
    if (!frameFile) return;
    m_initialized = true;
    static const std::vector<std::shared_ptr<IDXApiRange>> noErgs;
    static const std::vector<std::shared_ptr<IDXApiCall>> noCalls;
    IDXFrameFile* engine = frameFile->GetDXFrameFile();
    const std::vector<std::shared_ptr<IDXApiRange>>& ergs =
        engine ? engine->GetRanges(static_cast<std::uint32_t>(RangeType::Erg)) : noErgs;
    const std::vector<std::shared_ptr<IDXApiCall>>& calls = engine ? engine->GetCalls(kCallKind) : noCalls;
    const std::uint64_t callCount = calls.size();

    if (callCount > 0) m_stateGroups.resize(callCount);
    {
        ArgumentTreeTable sharedArguments(callCount);
        for (std::uint64_t i = 0; i < callCount; ++i) {
            if (calls[i]) BuildCallArguments(calls[i], i, sharedArguments);
        }
    }

    const ErgRecords records = CaptureErgStates(*frameFile, ergs, callCount);

    if (!g_types_xml_content.empty()) {
        TOLK_VERIFY(DeserializeFromXml(m_defaultStateTree, g_types_xml_content), "");
    }
    if (!g_state_xml_content.empty()) {
        TOLK_VERIFY(DeserializeFromXml(m_defaultStateTree, g_state_xml_content), "");
        ReadStateDocuments();
    }
    if (!g_resources_xml_content.empty()) {
        TOLK_VERIFY(DeserializeFromXml(m_defaultResourceTree, g_resources_xml_content), "");
        ReadResourceDocument();
    }

    BuildStateLayers(ergs, records, deviceWords);
    FillApiRanges();
    BuildCollapsedRangeEndToRange(*frameFile);
}

ErgRecords StateManager::CaptureErgStates(FrameFile& frameFile, const std::vector<std::shared_ptr<IDXApiRange>>& ergs,
                                          std::uint64_t callCount) {
    ErgRecords records(ergs.size());
    for (const std::shared_ptr<IDXApiRange>& erg : ergs) {
        if (!erg) continue;
        const std::uint64_t end = erg->GetEndApiIndex();
        if (end >= callCount || !HasPipelineState(erg->GetKind())) continue;
        ErgStateRecord& record = records.At(end);
        if (!frameFile.GetState(erg, &record)) continue;
        CallProgramRecord& program = m_callProgramRecords[end];
        program.shaderIds = record.shaderIds;
        program.graphicsHash = record.graphicsHash;
        program.programKey = record.programKey;
        program.shaderHashes = record.shaderHashes;
    }
    return records;
}

void StateManager::BuildStateLayers(const std::vector<std::shared_ptr<IDXApiRange>>& ergs, const ErgRecords& records,
                                    const DeviceWords& deviceWords) {
    StateRecordTable stateTrees;
    std::map<std::uint64_t, std::shared_ptr<Tolk::StateTree>> programTrees;
    for (const std::shared_ptr<IDXApiRange>& erg : ergs) {
        const ErgStateRecord* record = erg ? records.Find(erg->GetEndApiIndex()) : nullptr;
        if (!record || !HasPipelineState(record->ergKind)) continue;
        std::shared_ptr<Tolk::StateTree>& shared = stateTrees.Find(*record);
        if (!shared) {
            shared = std::make_shared<Tolk::StateTree>(&m_defaultStateTree);
            BindStateRecord(*shared->GetModifiedTree(), *record, deviceWords);
        }
        StateGroup& group = m_stateGroups[erg->GetEndApiIndex()];
        group.state = std::make_shared<Tolk::StateTree>(shared);
        std::shared_ptr<Tolk::StateTree>& program = programTrees[record->programKey];
        if (!program) {
            program = std::make_shared<Tolk::StateTree>(&m_defaultResourceTree);
            BindResourceRecord(*program->GetModifiedTree(), *record);
        }
        auto programLayer = std::make_shared<Tolk::StateTree>(program);
        BindResourceRecord(*programLayer->GetModifiedTree(), *record);
        group.resources = std::make_shared<Tolk::StateTree>(std::move(programLayer));
    }
}

void StateManager::ReadStateDocuments() {
    const auto& n = Tolk::Names();
    Util::ExpandTypeReferences(m_defaultStateTree, m_defaultStateTree, n.type, n.id, n.state, n.typeId);
    Util::ResolveEnumValues(m_defaultStateTree, n.state, n.value, n.item, n.id, n.value);
    Util::ExpandRepeatedNodes(m_defaultStateTree, n.group, n.count, n.index, n.id, '#');
    InitStateDescriptions();
}

void StateManager::ReadResourceDocument() {
    const auto& n = Tolk::Names();
    Util::ExpandTypeReferences(m_defaultResourceTree, m_defaultStateTree, n.type, n.id, n.state, n.typeId);
    Util::ResolveEnumValues(m_defaultResourceTree, n.state, n.value, n.item, n.id, n.value);
    Util::ExpandRepeatedNodes(m_defaultResourceTree, n.group, n.count, n.index, n.id, '#');
    Util::ExpandRepeatedNodes(m_defaultResourceTree, n.state, n.count, n.index, n.id, '#');
    InitProgramDescriptions();
}

void StateManager::InitStateDescriptions() {
    m_descriptions.InitStateDescriptions(m_defaultStateTree);
    const auto& n = Tolk::Names();
    m_editableAttributes = {FindEditableAttribute(m_defaultStateTree, n.group, "Depth"),
                            FindEditableAttribute(m_defaultStateTree, n.group, "Stencil"),
                            FindEditableAttribute(m_defaultStateTree, n.group, "Depth-Stencil Operations"),
                            FindEditableAttribute(m_defaultStateTree, n.state, "Conservative Raster")};
}

void StateManager::InitProgramDescriptions() { m_descriptions.InitProgramDescriptions(m_defaultResourceTree); }

void StateManager::BuildCallArguments(std::shared_ptr<IDXApiCall> call, std::uint64_t index,
                                      ArgumentTreeTable& shared) {
    Tolk::CVariantTree*& tree = shared.Find(*call);
    if (!tree) {
        tree = &m_argumentTrees.emplace_back();
        Util::BuildArgumentsTree(*tree, *call, EditableArguments());
    }
    m_stateGroups[index].arguments = std::make_shared<Tolk::StateTree>(tree);
}

Tolk::IVariantTreeNavigator* StateManager::GetDefaultStateTree() { return &m_defaultStateTree; }

void StateManager::BuildCollapsedRangeEndToRange(FrameFile& frameFile) {
    const auto found = m_apiRanges.find(static_cast<std::uint32_t>(RangeType::Erg));
    if (found == m_apiRanges.end() || found->second.empty()) return;
    const std::vector<ApiRange>& ergs = found->second;
    const std::vector<std::shared_ptr<IDXApiCall>>& calls = frameFile.GetApiCalls(kCallKind);
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (cursor < ergs.size() && i > ergs[cursor].end_api_index) ++cursor;
        if (calls[i] && calls[i]->GetCallId() == kCollapsingCallId && cursor != 0) {
            const ApiRange& before = ergs[cursor - 1];
            m_collapsedRangeEndToRange[before.end_api_index] = before;
        }
    }
}

}  // namespace ostrum::qel
