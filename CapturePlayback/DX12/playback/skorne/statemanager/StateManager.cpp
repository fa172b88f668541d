/*
 * Answers questions about a captured frame by API index: the ranges of a type, the objects of a
 * segment and the program data of a call. FillApiRanges builds the table that GetApiRanges reads,
 * clipping and merging the engine's ranges and deriving further ones. It reads the object
 * segments, state groups and call program records, so these must be filled before it runs. The
 * frame file is held weakly and may be gone at any call.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"

#include "CapturePlayback/DX12/playback/skorne/statemanager/ApiIndex.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/FrameFileLock.h"
#include "Utils/Log/Alert.h"

#include <algorithm>
#include <stdexcept>

namespace ostrum::qel {
namespace {

// The largest 32-bit value, so when used as a limit it clips nothing.
constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;
constexpr std::uint32_t kErgType = static_cast<std::uint32_t>(RangeType::Erg);
// The engine lists whose ranges the table takes over, in this order.
constexpr std::uint32_t kEngineRangeTypes[] = {kErgType, 5, 6, 12};
constexpr std::uint32_t kSegmentType = 3;
constexpr std::uint32_t kProgramRunType = 6;
constexpr std::uint32_t kShaderSetRunType = 7;
// Type-6 runs ending here or later are not real ranges (an empty list's run).
constexpr std::uint32_t kShaderSetEndLimit = 0x80000000u;

}  // namespace

StateManager::StateManager(const std::weak_ptr<IFrameFile>& frameFile) {
    if (std::shared_ptr<IFrameFile> alive = frameFile.lock()) m_frameFile = alive;
    m_engineLibrary.Load(kEngineLibrary, kEngineLoadFlags);
    m_pfnGetGeometryAtErg =
        reinterpret_cast<GetGeometryAtErgFunction>(m_engineLibrary.GetSymbol(brevane::kGetGeometryAtErgExport));
    m_pfnGetTexturesAtErg =
        reinterpret_cast<GetTexturesAtErgFunction>(m_engineLibrary.GetSymbol(brevane::kGetTexturesAtErgExport));
    m_pfnGetConstantBuffersAtErg = reinterpret_cast<GetConstantBuffersAtErgFunction>(
        m_engineLibrary.GetSymbol(brevane::kGetConstantBuffersAtErgExport));
}

// The function pointers taken in the constructor point into this library and must not be called
// after this.
StateManager::~StateManager() { m_engineLibrary.Unload(); }

// A type without an entry throws, while a type with an empty list returns that list. The reference
// lasts only until FillApiRanges clears the table.
const std::vector<ApiRange>& StateManager::GetApiRanges(std::uint32_t type) {
    const auto found = m_apiRanges.find(type);
    if (found == m_apiRanges.end()) throw std::out_of_range("invalid unordered_map<K, T> key");
    return found->second;
}

const std::vector<RangeAnnotation>& StateManager::GetEmptyRecordList() {
    static const std::vector<RangeAnnotation> empty;
    return empty;
}

// The shared pointer taken here ends with the call, so the result is valid only while another
// owner keeps the frame file alive; it is null once the file is gone.
IFrameFile* StateManager::GetFrameFile() { return m_frameFile.lock().get(); }

void StateManager::NoOperation19() {}
void StateManager::NoOperation20() {}
void StateManager::NoOperation22() {}
void* StateManager::ReturnsNull() { return nullptr; }

std::vector<RangeObjectEntry> StateManager::GetRangeObjects(std::uint64_t segmentIndex) {
    if (segmentIndex >= m_rangeObjectSegments.size()) return {};
    return m_rangeObjectSegments[segmentIndex].objects;
}

const CallProgramRecord& StateManager::GetCallProgramRecord(std::uint64_t apiIndex) const {
    static const CallProgramRecord none;
    const auto found = m_callProgramRecords.find(apiIndex);
    return found == m_callProgramRecords.end() ? none : found->second;
}

void StateManager::FillApiRanges() {
    // Clearing comes before the frame file check, so a failed fill leaves no old ranges behind.
    m_apiRanges.clear();
    const FrameFileLock frameFile(m_frameFile);
    IDXFrameFile* pDXFrameFile = frameFile ? frameFile->GetDXFrameFile() : nullptr;
    if (!TOLK_VERIFY(pDXFrameFile, "")) return;

    // Ergs must come first, because the other types are clipped to the end of the last erg.
    for (const std::uint32_t type : kEngineRangeTypes) {
        const std::vector<std::shared_ptr<IDXApiRange>>& list = pDXFrameFile->GetRanges(type);
        std::uint32_t limit = kNoIndex;
        // With a last erg ending at 900, a range 880 to 950 becomes 880 to 900 and one starting at
        // 901 is dropped. Without ergs nothing is clipped.
        if (type != kErgType && !m_apiRanges[kErgType].empty()) limit = m_apiRanges[kErgType].back().end_api_index;
        std::vector<ApiRange>& ranges = m_apiRanges[type];

        ApiRange run{kProgramRunType, kNoIndex, kNoIndex};
        std::uint64_t runKey = ~std::uint64_t{0};
        // Starting the run from the first element gives the loop a matching key on its first pass,
        // so no run is pushed before one has been gathered.
        if (type == kProgramRunType && !list.empty() && list.front()) {
            run.begin_api_index = list.front()->GetBeginApiIndex();
            run.end_api_index = ApiIndexOf(list.front()->GetEndApiIndex());
            runKey = StateManager::GetProgramForRange(run).programKey;
        }
        for (const std::shared_ptr<IDXApiRange>& element : list) {
            if (!element) continue;
            const std::uint32_t begin = element->GetBeginApiIndex();
            std::uint32_t end = ApiIndexOf(element->GetEndApiIndex());
            if (type != kErgType) {
                end = std::min(end, limit);
                if (begin > limit) continue;
            }
            if (type != kProgramRunType) {
                ranges.push_back({type, begin, end});
                continue;
            }
            const ProgramInfo program = StateManager::GetProgramForRange({kProgramRunType, begin, end});
            // An element without a valid program extends the current run. Elements 10-19 with key
            // A, 20-29 invalid, 30-39 with A and 40-49 with B give the runs 10-39 and 40-49.
            if (program.valid && program.programKey != runKey) {
                ranges.push_back(run);
                runKey = program.programKey;
                run.begin_api_index = begin;
            }
            run.end_api_index = end;
        }
        // The loop pushes a run only when the next one begins, so the last is still open here.
        if (type == kProgramRunType) ranges.push_back(run);
    }

    std::vector<ApiRange>& segments = m_apiRanges[kSegmentType];
    for (const RangeObjectSegment& segment : m_rangeObjectSegments) segments.push_back(segment.range);

    std::vector<ApiRange>& shaderSetRuns = m_apiRanges[kShaderSetRunType];
    std::array<std::uint64_t, kShaderStageCount> remembered{};
    for (const ApiRange& run : m_apiRanges[kProgramRunType]) {
        if (run.end_api_index >= kShaderSetEndLimit) continue;
        // The nearest API index at or before the run's end that has resources;
        // an end past the last call starts from the last call.
        std::uint64_t index = std::min<std::uint64_t>(run.end_api_index, m_stateGroups.size());
        // With 100 state groups an end of 150 becomes 100 and then 99. With none, index stays 0
        // and the search below reads nothing.
        if (index == m_stateGroups.size() && index > 0) --index;
        while (index > 0 && !m_stateGroups[index].resources) --index;
        const auto& ids = GetCallProgramRecord(index).shaderIds;
        // Neighbouring runs with equal shader ids become one. The empty test lets the first run
        // open an entry even if its ids equal the initial ones.
        if (ids == remembered && !shaderSetRuns.empty()) {
            shaderSetRuns.back().end_api_index = run.end_api_index;
        } else {
            remembered = ids;
            shaderSetRuns.push_back({kShaderSetRunType, run.begin_api_index, run.end_api_index});
        }
    }
}

}  // namespace ostrum::qel
