/*
 * Fetches the contents of buffers at chosen points of a captured frame through one engine
 * playback. GetBuffers turns each request into a resource entry keyed by the end index of its erg,
 * plays them together, and DeliverBuffers then matches the answers back by key. Requests, results
 * and entries run in parallel, so their order must not change between the steps. A failure of the
 * whole playback is written to every result, while a buffer that has no answer fails alone.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/PlaybackBuffers.h"

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"
#include "CapturePlayback/DX12/playback/skorne/playback/ResourceExchange.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"

#include <IStateManager.h>

#include "brevane/DXFrameFile.h"

#include <map>

namespace ostrum::qel {
namespace {

// The erg end is passed in because the engine's region supplies it; the request's own api_index is
// not used here.
ResourceEntry BufferEntry(const BufferRequest& request, std::uint64_t ergEnd) {
    ResourceEntry entry;
    entry.resource_id = request.resource_id;
    entry.erg_end = ergEnd;
    entry.resource_class = 1;
    entry.flag = 1;
    entry.kind = request.kind;
    return entry;
}

// Every result carries its request and no bytes of an earlier call.
void PrepareBufferResults(std::vector<BufferResult>& results, const std::vector<BufferRequest>& requests) {
    // Resizing keeps elements from an earlier call, so their bytes are reset below.
    results.resize(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // Assigns just the request part of the result; bytes and error are separate and are set
        // later.
        static_cast<BufferRequest&>(results[i]) = requests[i];
        results[i].bytes.Reset();
    }
}

// Entry k belongs to result k; it takes the bytes of the first response
// element of its resource, erg and kind.
void DeliverBuffers(std::vector<BufferResult>& results, const std::vector<ResourceEntry>& entries,
                    std::vector<ResourceData>& answers) {
    // emplace ignores a key that is already present, so when answers 0 and 2 share a key, the map
    // keeps 0.
    std::map<ResourceKey, std::size_t> firstAnswer;
    for (std::size_t d = 0; d < answers.size(); ++d) firstAnswer.emplace(KeyOf(answers[d]), d);

    // Groups entries by answer, so that the bytes of one answer are handed out in a single call.
    // If entries 0 and 3 both match answer 1, takers[1] is {0, 3}.
    std::map<std::size_t, std::vector<std::size_t>> takers;
    error::container_t notFound;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const auto answer = firstAnswer.find(KeyOf(entries[k]));
        if (answer != firstAnswer.end()) {
            takers[answer->second].push_back(k);
            results[k].error = error::container_t();
            continue;
        }
        // Raised at the first miss and shared by later ones, so many missing buffers raise one
        // error.
        if (notFound.empty()) notFound = RaisedContainer(error::FailedTo.Get.Qualifier30.Noun52);
        results[k].error = notFound;
    }
    for (auto& [d, resultIndices] : takers) {
        // One piece per taker, each covering the whole answer from offset 0; view i goes to taker
        // i.
        std::vector<BytePiece> pieces(resultIndices.size(), BytePiece{0, answers[d].bytes.size()});
        std::vector<SharedByteRange> views = HandOutBytes(answers[d].bytes, pieces);
        for (std::size_t i = 0; i < resultIndices.size(); ++i) results[resultIndices[i]].bytes = std::move(views[i]);
    }
}

}  // namespace

std::shared_ptr<IDXApiRange> FindObjectById(const std::vector<std::shared_ptr<IDXApiRange>>& regions,
                                            std::uint32_t key) {
    for (const std::shared_ptr<IDXApiRange>& region : regions)
        if (region && region->GetEndApiIndex() == key) return region;
    return nullptr;
}

error::result_t Playback::GetBuffers(std::vector<BufferResult>& results, const std::vector<BufferRequest>& requests) {
    TOLK_TRACE_FUNCTION();
    // Held for the whole call: the engine objects used below belong to them.
    const std::shared_ptr<FrameFile> frameFile = _frame_file.lock();
    // Returns up to the state manager check leave the caller's results untouched; later failures
    // go through SetEveryError.
    if (!frameFile) return TOLK_ALERT_AND_RAISE("!_frame_file.expired()", error::IsNot.Initialized.Pointer);
    IDXFrameFile* const pDXFrameFile = EngineFrameFile(frameFile);
    TOLK_CHECK_RETURN(pDXFrameFile, error::IsNot.Initialized.Pointer);
    IDXPlayback::Request playback_req{};
    IDXPlayback::Response playback_res{};
    const std::vector<std::shared_ptr<IDXApiRange>>& ergRegions = pDXFrameFile->GetRanges(kErgRangeType);
    const std::shared_ptr<np::IStateManager> stateManager = _state_manager.lock();
    if (!stateManager) return TOLK_ALERT_AND_RAISE("!_state_manager.expired()", error::IsNot.Initialized.Pointer);
    const std::vector<ApiRange>& ergRanges = stateManager->GetApiRanges(static_cast<std::uint32_t>(RangeType::Erg));
    playback_req.state_modifications = m_stateModifications;

    // Until the engine answers, no result holds data; a failure reaches them all.
    PrepareBufferResults(results, requests);
    for (const BufferRequest& request : requests) {
        const std::int32_t ergIndex = FindApiRangeIndex(ergRanges, request.api_index);
        // One request without an erg ends the whole call before anything is played.
        if (ergIndex < 0)
            return SetEveryError(results, TOLK_ALERT_AND_RAISE("ergIndex < ergRanges.size()", error::IsNot.Valid.Erg));
        // The two lists are joined by end index: a range that ends at 20 needs a region whose
        // GetEndApiIndex() is 20.
        const std::shared_ptr<IDXApiRange> pApiRegion =
            FindObjectById(ergRegions, ergRanges[static_cast<std::size_t>(ergIndex)].end_api_index);
        if (!pApiRegion) return SetEveryError(results, TOLK_ALERT_AND_RAISE("pApiRegion", error::IsNot.Valid.Erg));
        // Exactly one entry per request, in request order; DeliverBuffers relies on this to index
        // results by entry.
        playback_req.resources.push_back(BufferEntry(request, pApiRegion->GetEndApiIndex()));
    }
    playback_req.settings_flag_a = m_settings.settings_flag_a != 0 ? 1 : 0;

    if (playWithTiming(playback_req, &playback_res, "buffers request") != IDXPlayback::Result::Success ||
        playback_res.status != 0)
        return SetEveryError(results, error::Raise(error::FailedTo.Execute.Playback.Request, nullptr, nullptr, 0));
    DeliverBuffers(results, playback_req.resources, playback_res.resources);
    // Ok means that the playback worked. A caller must still read the error of each result, since
    // single buffers may not have been found.
    return error::Ok;
}

}  // namespace ostrum::qel
