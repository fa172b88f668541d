/*
 * Selects, merges and resets the tree layers kept per API index in the state groups. A selection
 * of ranges is collected into state layers and, by program key, resource layers; mergers turn
 * these into the current trees, and are kept so that a later reset can merge again without a new
 * selection. Resets clear the layers first and remerge afterwards. Program overrides live in the
 * frame file, so the methods that touch them check that it is still there.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/FrameFileLock.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"

#include <algorithm>
#include <cstddef>
#include <set>

namespace ostrum::qel {
namespace {

// Lets a range's type be tested against a named kind as it is written.
constexpr bool operator==(std::uint32_t type, RangeType kind) { return type == static_cast<std::uint32_t>(kind); }

}  // namespace

// Only appends, so the caller passes empty containers for a fresh result, and an index covered by
// two ranges is added twice.
template <class Tree>
void StateManager::CollectLayers(
    const std::vector<ApiRange>& ranges, std::vector<std::shared_ptr<Tree>>* states,
    std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Tree>>>* resources) const {
    // Without this check, the subtraction below would wrap to a huge last index.
    if (m_stateGroups.empty()) return;
    const std::uint64_t last = m_stateGroups.size() - 1;
    for (const ApiRange& range : ranges) {
        // 64-bit and clipped to the last call, so an end of 0xFFFFFFFF neither
        // wraps nor walks past the groups.
        const std::uint64_t end = std::min<std::uint64_t>(range.end_api_index, last);
        // With 10 groups, a range from 7 to 0xFFFFFFFF visits 7, 8 and 9; one that begins past the
        // last group visits nothing.
        for (std::uint64_t i = range.begin_api_index; i <= end; ++i) {
            const StateGroup& group = m_stateGroups[i];
            if (!group.state) continue;
            states->push_back(group.state);
            const std::uint64_t programKey = GetCallProgramRecord(i).programKey;
            // Key 0 means no program, so such an index adds its state layer but no resource layer.
            if (programKey != 0) (*resources)[programKey].push_back(group.resources);
        }
    }
}

void StateManager::CollectStateTrees(
    const std::vector<ApiRange>& ranges, std::vector<std::shared_ptr<Tolk::IStateTree>>* states,
    std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Tolk::IStateTree>>>* resources) {
    CollectLayers(ranges, states, resources);
}

void StateManager::SetCurrentStateTreeFromRanges(const std::vector<ApiRange>& ranges) {
    TOLK_TRACE_FUNCTION();
    std::vector<std::shared_ptr<Tolk::StateTree>> states;
    std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Tolk::StateTree>>> resources;
    CollectLayers(ranges, &states, &resources);
    m_currentStateTree = m_merger.Merge(states);
    // Programs outside the new selection drop out of the current trees, while their mergers stay
    // for reuse.
    m_currentResourceTrees.clear();
    for (const auto& [programKey, layers] : resources) {
        // Each program has its own merger, because ResetResourceTrees remerges one program without
        // touching the others.
        std::shared_ptr<Tolk::Merger>& merger = m_resourceMergers[programKey];
        if (!merger) merger = std::make_shared<Tolk::Merger>();
        m_currentResourceTrees[programKey] = merger->Merge(layers);
    }
}

std::shared_ptr<Tolk::StateTree> StateManager::GetCurrentStateTree() { return m_currentStateTree; }

const std::unordered_map<std::uint64_t, std::shared_ptr<Tolk::StateTree>>& StateManager::GetCurrentResourceTrees() {
    return m_currentResourceTrees;
}

std::shared_ptr<Tolk::StateTree> StateManager::GetArgumentsTree(std::uint64_t apiIndex) {
    return apiIndex < m_stateGroups.size() ? m_stateGroups[apiIndex].arguments : nullptr;
}

bool StateManager::ResetStateTrees() {
    for (StateGroup& group : m_stateGroups) {
        if (group.state) group.state->ResetNode(nullptr);
        if (group.arguments) group.arguments->ResetNode(nullptr);
    }
    // Runs after the loop so that the merge reads layers already reset. A current tree without
    // modifications is kept as it is.
    if (m_currentStateTree && m_currentStateTree->IsNodeModified(nullptr)) m_currentStateTree = m_merger.Remerge();
    return true;
}

bool StateManager::ResetResourceTrees(const std::vector<ApiRange>& ranges) {
    std::set<std::uint64_t> programKeys;
    for (const ApiRange& range : ranges) {
        // A range of another type ends the whole call, whereas an end index beyond the groups only
        // skips that range.
        if (!TOLK_VERIFY(range.type == RangeType::Erg, "")) return false;
        if (!TOLK_VERIFY((size_t)range.end_api_index < m_stateGroups.size(), "")) continue;
        const std::shared_ptr<Tolk::StateTree>& layer = m_stateGroups[range.end_api_index].resources;
        if (!layer || !layer->IsNodeModified(nullptr)) continue;
        // Gathered in a set so that each program is remerged once: three edited ergs sharing a key
        // lead to a single remerge, after all three layers are reset.
        programKeys.insert(GetCallProgramRecord(range.end_api_index).programKey);
        layer->ResetNode(nullptr);
    }
    for (const std::uint64_t programKey : programKeys) {
        const auto merger = m_resourceMergers.find(programKey);
        // A program that was never part of a selection has no merger, and so no current tree to
        // renew.
        if (merger != m_resourceMergers.end()) m_currentResourceTrees[programKey] = merger->second->Remerge();
    }
    return true;
}

bool StateManager::ResetResources(const std::vector<ApiRange>& ranges) {
    // The ranges are checked here first, so the frame file's programs are not reset when one is
    // not an erg range.
    if (!ResetResourceTrees(ranges)) return false;
    const FrameFileLock frameFile(m_frameFile);
    return frameFile && frameFile->ResetPrograms(ranges);
}

bool StateManager::ResetAllResources() {
    if (!ResetResourceTrees(GetApiRanges(static_cast<std::uint32_t>(RangeType::Erg)))) return false;
    const FrameFileLock frameFile(m_frameFile);
    // Without a frame file the answer is false, although the resource layers have been reset by
    // then.
    return frameFile && frameFile->ClearPrograms();
}

void StateManager::SetProgramOverride(ShaderKey key, const std::vector<ApiRange>& ranges, const std::string& text,
                                      std::uint64_t sourceIndex) {
    const FrameFileLock frameFile(m_frameFile);
    if (frameFile) frameFile->SetProgramOverride(ranges, key.stage, key.sourceKind, text, sourceIndex);
}

np::IStateBlock* StateManager::GetErgState(const ApiRange& erg) {
    TOLK_TRACE_FUNCTION();
    // The map compares begin indices alone, so ranges 5 to 9 and 5 to 7 share the block built for
    // whichever was asked for first. The manager owns the block; callers must not delete it.
    std::unique_ptr<StateBlock>& block = m_ergStateBlocks[erg];
    if (!block) block = std::make_unique<StateBlock>(erg, this);
    return block.get();
}

std::shared_ptr<np::IStateInstance> StateManager::BuildStateInstance() {
    std::shared_ptr<np::IStateInstance> instance;
    const FrameFileLock frameFile(m_frameFile);
    if (IDXFrameFile* engine = frameFile ? frameFile->GetDXFrameFile() : nullptr)
        engine->BuildStateInstance(&instance, &m_stateGroups, &m_descriptions);
    return instance;
}

}  // namespace ostrum::qel
