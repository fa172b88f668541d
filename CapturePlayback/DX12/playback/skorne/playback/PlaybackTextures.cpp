#include "CapturePlayback/DX12/playback/skorne/playback/PlaybackTextures.h"

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"
#include "CapturePlayback/DX12/playback/skorne/playback/ResourceExchange.h"
#include "PixelFormats/Core/CheckedArithmetic.h"
#include "PixelFormats/Core/PixelFormat.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"
#include "Utils/VariantTree/Variant.h"

#include <IStateManager.h>
#include <IStateSource.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <map>
#include <unordered_map>

namespace ostrum::qel {
namespace {

// Every result carries its request, no image of an earlier call and, until
// an image is found for it, the code of a request that found no erg.
void PrepareTextureResults(std::vector<TextureResult>& results, const std::vector<TextureRequest>& requests) {
    results.resize(requests.size());
    if (requests.empty()) return;
    const error::container_t noErg = RaisedContainer(error::IsNot.Valid.Erg);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        static_cast<TextureRequest&>(results[i]) = requests[i];
        results[i].images.clear();
        results[i].error = noErg;
    }
}

ResourceEntry TextureEntry(const TextureRequest& request, std::uint64_t ergEnd) {
    ResourceEntry entry;
    entry.resource_id = request.resource_id;
    entry.erg_end = ergEnd;
    entry.resource_class = 0;
    entry.selector = request.selector;
    entry.subresource = request.subresource;
    entry.flag = 1;
    entry.kind = request.kind;
    entry.bound_a = request.bound_a;
    entry.bound_b = request.bound_b;
    return entry;
}

void RaiseBounds(ResourceEntry& entry, const TextureRequest& request) {
    entry.bound_a = std::max<std::uint64_t>(entry.bound_a, request.bound_a);
    entry.bound_b = std::max<std::uint64_t>(entry.bound_b, request.bound_b);
}

// The bit patterns of the colour's red, green and blue; empty without a colour.
std::vector<std::uint32_t> HighlightColour(const Tolk::CVariantSimpleFlavor* value) {
    if (!value || value->IsEmpty()) return {};
    const HighlightColor colour = value->Get<HighlightColor>();
    return {std::bit_cast<std::uint32_t>(colour.red), std::bit_cast<std::uint32_t>(colour.green),
            std::bit_cast<std::uint32_t>(colour.blue)};
}

// The images that one response element gives the results that read it. The
// element's bytes leave the response once, when every image is placed.
class ElementImages {
public:
    using SubresourceIt = std::vector<Subresource>::const_iterator;

    struct Location {
        SubresourceIt subresource;
        std::uint32_t slice = 0;
    };

    explicit ElementImages(ResourceData& data)
        : m_data(data), m_format(Tolk::GetPixelFormatByDXGIFormat(data.dxgi_format)) {
        for (auto it = data.subresources.cbegin(); it != data.subresources.cend(); ++it)
            m_byIndex.emplace(it->index, it);
    }

    // Subresource number n is slice n mod c of the subresource with index
    // stride * (n / c) + base, c the first subresource's slice count; the
    // subresource is the list's end when no subresource has that index.
    // Nothing without subresources or slices.
    std::optional<Location> Locate(std::uint32_t n) const {
        if (m_data.subresources.empty() || m_data.subresources.front().slice_count == 0) return std::nullopt;
        const std::uint32_t slices = m_data.subresources.front().slice_count;
        // At most (2^32 - 1)^2 + 2^32 - 1, which fits.
        const std::uint64_t index = std::uint64_t{m_data.subresource_stride} * (n / slices) + m_data.subresource_base;
        const auto found = m_byIndex.find(index);
        return Location{found == m_byIndex.end() ? m_data.subresources.cend() : found->second, n % slices};
    }

    // Plans the result's image at the location; false when the slice begins
    // at or past the end of the bytes, or the image would describe more
    // bytes than the slice holds (a slice running past the end is cut).
    bool Place(std::size_t result, const Location& location) {
        const Subresource& subresource = *location.subresource;
        const std::uint64_t available = m_data.bytes.size();
        std::uint64_t sliceStart = 0;
        std::uint64_t offset = 0;
        if (!Tolk::CheckedMultiply(location.slice, subresource.slice_size, sliceStart) ||
            !Tolk::CheckedAdd(sliceStart, subresource.offset, offset) || offset >= available)
            return false;
        const std::uint64_t count = std::min(subresource.slice_size, available - offset);
        const Tolk::Dimensions size{subresource.width, subresource.height};
        const std::optional<std::uint64_t> needed = ImageByteCount(*m_format, size, subresource.row_pitch);
        if (!needed || *needed > count) return false;
        m_plans.push_back({result, size, subresource.row_pitch});
        m_pieces.push_back({offset, count});
        return true;
    }

    // Appends the planned images to their results.
    void Deliver(std::vector<TextureResult>& results) {
        const std::vector<SharedByteRange> views = HandOutBytes(m_data.bytes, m_pieces);
        for (std::size_t i = 0; i < m_plans.size(); ++i)
            results[m_plans[i].result].images.emplace_back(*m_format, views[i], m_plans[i].size, m_plans[i].rowPitch,
                                                           false);
    }

private:
    struct Plan {
        std::size_t result;
        Tolk::Dimensions size;
        std::uint64_t rowPitch;
    };

    ResourceData& m_data;
    const Tolk::PixelFormat* m_format;
    // The first subresource of each index.
    std::unordered_map<std::uint64_t, SubresourceIt> m_byIndex;
    std::vector<Plan> m_plans;
    std::vector<BytePiece> m_pieces;
};

}  // namespace

std::uint32_t HighlightModeOf(std::uint32_t kind) {
    switch (kind) {
        case 3: return 8;
        case 4:
        case 5: return 2;
        case 8: return 9;
        case 6: return 7;
        default: return 0;
    }
}

std::optional<std::uint64_t> ImageByteCount(const Tolk::PixelFormat& format, const Tolk::Dimensions& size,
                                            std::uint64_t rowPitch) {
    if (size.width == 0 || size.height == 0) return 0;
    constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t rowBytes = format.GetPlaneSize(0, Tolk::Dimensions{size.width, 1});
    const std::uint64_t planeBytes = format.GetPlaneSize(0, size);
    if (rowBytes == 0) return 0;
    if (rowBytes == kSaturated || planeBytes == kSaturated || (rowPitch != 0 && rowPitch < rowBytes))
        return std::nullopt;
    // Rows of texels, or of blocks for a block-compressed format.
    const std::uint64_t rows = planeBytes / rowBytes;
    std::uint64_t leading = 0;
    std::uint64_t total = 0;
    if (!Tolk::CheckedMultiply(rows - 1, rowPitch != 0 ? rowPitch : rowBytes, leading) ||
        !Tolk::CheckedAdd(leading, rowBytes, total))
        return std::nullopt;
    return total;
}

void Playback::AddHighlightRequests(std::vector<HighlightEntry>& highlights, IStateSource* const& source,
                                    std::uint32_t kind) {
    const std::uint32_t mode = HighlightModeOf(kind);
    const std::vector<std::uint32_t> indices = source->GetIndices(kind);
    const Tolk::CVariantSimpleFlavor* const value = source->GetValue(kind);
    if (indices.empty()) return;
    const std::vector<std::uint32_t> colour = HighlightColour(value);
    for (const std::uint32_t index : indices) highlights.push_back({mode, index, colour});
}

error::result_t Playback::GetTexture(std::vector<TextureResult>& results, const std::vector<TextureRequest>& requests,
                                     IStateSource* const& source) {
    TOLK_TRACE_FUNCTION();
    const std::shared_ptr<FrameFile> frameFile = _frame_file.lock();
    if (!frameFile) return TOLK_ALERT_AND_RAISE("!_frame_file.expired()", error::IsNot.Initialized.Pointer);
    const IDXFrameFile* const pDXFrameFile = EngineFrameFile(frameFile);
    TOLK_CHECK_RETURN(pDXFrameFile, error::IsNot.Initialized.Pointer);
    PrepareTextureResults(results, requests);
    IDXPlayback::Request playback_req{};
    IDXPlayback::Response playback_res{};
    // Held for the whole call: the erg list belongs to it.
    const std::shared_ptr<np::IStateManager> stateManager = _state_manager.lock();
    if (!stateManager)
        return SetEveryError(results,
                             TOLK_ALERT_AND_RAISE("!_state_manager.expired()", error::IsNot.Initialized.Pointer));
    const std::vector<ApiRange>& ergRanges = stateManager->GetApiRanges(static_cast<std::uint32_t>(RangeType::Erg));
    if (!source || source->GetIndices(kUnmodifiedStateKind).empty())
        playback_req.state_modifications = m_stateModifications;
    if (source)
        for (const std::uint32_t kind : kHighlightKinds) AddHighlightRequests(playback_req.highlights, source, kind);

    // One entry per resource, erg and kind; a request in no erg reads nothing.
    std::map<ResourceKey, std::vector<std::size_t>> readers;
    std::map<ResourceKey, std::size_t> entries;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const TextureRequest& request = requests[i];
        const std::int32_t ergIndex = FindApiRangeIndex(ergRanges, request.api_index);
        if (ergIndex < 0) continue;
        const ResourceKey key{request.resource_id, ergRanges[static_cast<std::size_t>(ergIndex)].end_api_index,
                              request.kind};
        readers[key].push_back(i);
        const auto [entry, added] = entries.emplace(key, playback_req.resources.size());
        if (added)
            playback_req.resources.push_back(TextureEntry(request, key.erg_end));
        else
            RaiseBounds(playback_req.resources[entry->second], request);
    }
    playback_req.settings_flag_a = m_settings.settings_flag_a != 0 ? 1 : 0;
    if (playWithTiming(playback_req, &playback_res, "textures request") != IDXPlayback::Result::Success)
        return TOLK_ALERT_AND_RAISE(
            "playWithTiming(playback_req, playback_res, \"textures request\") == IDXPlayback::Result::Success",
            error::FailedTo.Execute.Playback.Request);

    error::container_t invalidResult;
    for (ResourceData& res : playback_res.resources) {
        const auto reading = readers.find(KeyOf(res));
        if (reading == readers.end()) continue;
        ElementImages images(res);
        for (const std::size_t j : reading->second) {
            bool placed = false;
            if (const std::optional<ElementImages::Location> location = images.Locate(results[j].subresource)) {
                const ElementImages::SubresourceIt subresource = location->subresource;
                placed = TOLK_VERIFY(subresource != res.subresources.end(), "") && images.Place(j, *location);
            }
            if (placed) {
                results[j].error = error::container_t();
                continue;
            }
            if (invalidResult.empty()) invalidResult = RaisedContainer(error::IsNot.Valid.Result);
            results[j].error = invalidResult;
        }
        images.Deliver(results);
    }
    return error::Ok;
}

}  // namespace ostrum::qel
