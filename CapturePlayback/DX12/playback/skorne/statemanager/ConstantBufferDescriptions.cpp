/*
 * Describes the constant buffers bound at a call, either as one plain record per binding or as one
 * record per distinct memory block with its bytes and bound windows. The state manager's method
 * first checks that the range ends at a described call, then fetches the bindings for that range
 * and picks the range to write into the records. The helpers take only the bindings, the engine
 * and that range, so they need no access to the manager's state.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/ConstantBufferDescriptions.h"

#include "CapturePlayback/DX12/playback/skorne/statemanager/FrameFileLock.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "PixelFormats/Core/CheckedArithmetic.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"

#include <algorithm>
#include <map>

namespace ostrum::qel {
namespace {

constexpr std::uint32_t kCallKind = 2;

// The calls whose constant buffers are described (the engine's numbering).
bool IsDescribedCall(std::uint32_t callId) { return callId == 1 || callId == 2 || callId == 5; }

// The size is the one the resource reports, which can exceed the bytes found for it; without an
// engine the name keeps its default.
BufferResource RecordOf(const D3D12Resource& resource, const IDXFrameFile* engine, const ApiRange& recordRange) {
    BufferResource record;
    record.resourceId = resource.GetId();
    record.objectId = record.resourceId;
    if (engine) record.name = engine->GetObjectName(record.resourceId);
    record.range = recordRange;
    record.size = resource.GetDataSize();
    return record;
}

}  // namespace

// In a buffer of 256 bytes, offset 64 with size 128 gives 128, while size 0 or 512 gives the
// remaining 192. An offset equal to the buffer size gives an empty window, and one beyond it, or a
// sum that overflows, gives none.
std::optional<std::uint64_t> BoundWindowSize(const ConstantBufferBinding& binding, std::uint64_t bufferSize) {
    std::uint64_t end = 0;
    if (binding.offset > bufferSize || !Tolk::CheckedAdd(binding.offset, binding.size, end)) return std::nullopt;
    return binding.size != 0 && end < bufferSize ? binding.size : bufferSize - binding.offset;
}

std::vector<BufferResource> DescribeBoundBuffers(const std::vector<ConstantBufferBinding>& bindings,
                                                 const IDXFrameFile* engine, const ApiRange& recordRange) {
    std::vector<BufferResource> records;
    for (const ConstantBufferBinding& binding : bindings) {
        // A buffer bound twice yields two records here, unlike in the description with contents.
        if (binding.resource && binding.resource->GetDataSize() != 0) {
            records.push_back(RecordOf(*binding.resource, engine, recordRange));
        }
    }
    return records;
}

std::vector<BufferResource> DescribeBufferContents(const std::vector<ConstantBufferBinding>& bindings,
                                                   const IDXFrameFile* engine, const ApiRange& recordRange) {
    // Buffers are told apart by where their bytes are, so that resources
    // sharing memory are one buffer.
    std::map<const std::uint8_t*, BufferResource> buffers;
    for (const ConstantBufferBinding& binding : bindings) {
        if (!binding.resource) continue;
        SharedByteRange contents;
        binding.resource->GetData(&contents);
        // Only bytes that exist are described, whatever size the resource reports.
        const std::uint64_t size = std::min<std::uint64_t>(binding.resource->GetDataSize(), contents.size());
        const std::optional<std::uint64_t> window = BoundWindowSize(binding, size);
        if (size == 0 || !window) continue;
        // The first usable binding of a block supplies its record and bytes; later ones add only
        // their windows.
        const auto [buffer, added] = buffers.try_emplace(contents.begin());
        if (added) {
            buffer->second = RecordOf(*binding.resource, engine, recordRange);
            buffer->second.data = contents.SubRange(0, size);
        }
        // Windows are keyed by offset, so a later binding at the same offset replaces the earlier
        // window.
        buffer->second.views[binding.offset] = *window;
    }
    std::vector<BufferResource> records;
    records.reserve(buffers.size());
    // The map is ordered by address, so the records do not follow the order of the bindings.
    for (auto& [address, record] : buffers) records.push_back(std::move(record));
    return records;
}

std::vector<BufferResource> StateManager::GetBuffersForRange(ApiRange range, bool withContents) {
    TOLK_TRACE_FUNCTION();
    if (!m_pfnGetConstantBuffersAtErg) return {};
    const FrameFileLock frameFile(m_frameFile);
    if (!frameFile) return {};
    const std::vector<std::shared_ptr<IDXApiCall>>& calls = frameFile->GetApiCalls(kCallKind);
    const std::uint32_t end = range.end_api_index;
    // The range's end is itself the index of the call, not one past it, so it must be a valid
    // position in the list.
    if (end >= calls.size() || !calls[end] || !IsDescribedCall(calls[end]->GetCallId())) return {};

    std::vector<std::shared_ptr<IDXApiRange>> ergRegions;
    frameFile->ErgRangesToErgRegions({range}, &ergRegions);
    // The bindings are read at the last region, the one that closes the range.
    if (ergRegions.empty() || !ergRegions.back()) return {};
    std::vector<ConstantBufferBinding> bindings;
    m_pfnGetConstantBuffersAtErg(ergRegions.back(), bindings);
    if (bindings.empty()) return {};

    ApiRange recordRange = range;
    if (end != 0) {
        // Finds the first collapsed range that ends at or after the call: with ends 4 and 9, a
        // call at 6 gets the range stored under 9. Only the records carry this range; the bindings
        // were read with the requested one. An end of 0 skips the lookup and keeps the range as
        // given.
        const auto collapsed_range_it = m_collapsedRangeEndToRange.lower_bound(end);
        if (!TOLK_VERIFY(collapsed_range_it != m_collapsedRangeEndToRange.end(), "")) return {};
        recordRange = collapsed_range_it->second;
    }
    const IDXFrameFile* engine = frameFile->GetDXFrameFile();
    return withContents ? DescribeBufferContents(bindings, engine, recordRange)
                        : DescribeBoundBuffers(bindings, engine, recordRange);
}

}  // namespace ostrum::qel
