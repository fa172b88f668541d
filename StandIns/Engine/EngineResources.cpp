/*
 * Answers requests for resource bytes and pixel histories out of a capture. AnswerContentsRequest
 * finds each resource by id, ContentsAt chooses its bytes as of an erg, and ContentsOf or
 * HistoryOf shapes them for the response. Both shapes take texture offsets from PlacedFootprints,
 * so a pixel read from a history agrees with the same pixel in the resource's contents. Play asks
 * AsksForContents first and comes here only when it is true.
 */
#include "EngineResources.h"

#include "EngineState.h"

#include <bit>
#include <iterator>
#include <string>

namespace brevane::standin {
namespace {

// The cast holds only if the variant really stores a shared_ptr to Kind, so the type is tested
// first and a mismatch gives null. The returned pointer is borrowed: the variant keeps the
// ownership.
template <class Kind>
const ostrum::D3D12Resource* AsResource(const Tolk::CVariantSimpleFlavor& value) {
    if (!value.CompareType<std::shared_ptr<Kind>>()) return nullptr;
    return static_cast<const std::shared_ptr<Kind>*>(value.GetHolder()->GetConstValue())->get();
}

const ostrum::D3D12Resource* FindResource(const Capture& capture, std::uint64_t id) {
    const auto found = capture.objects->objects.find(id);
    if (found == capture.objects->objects.end()) return nullptr;
    // The four instances share one signature, so they fit in one list and are tried in turn. An id
    // that belongs to another kind of object, such as a pipeline, ends as null just like an
    // unknown id.
    for (const auto as : {AsResource<ostrum::D3D12CommittedResource>, AsResource<ostrum::D3D12PlacedResource>,
                          AsResource<ostrum::D3D12ReservedResource>, AsResource<ostrum::D3D12SwapChainResource>})
        if (const ostrum::D3D12Resource* resource = as(found->second)) return resource;
    return nullptr;
}

// The resource's bytes as the erg left them; they stay valid while the capture lives.
SharedByteRange ContentsAt(const Capture& capture, const ostrum::D3D12Resource& resource, std::uint64_t ergEnd) {
    const std::uint64_t id = resource.GetId();
    // Keys sort by resource id and then by erg end, so the entry before upper_bound is the latest
    // one at or before ergEnd. With entries for 401 at ergs 0 and 5, erg 4 reads the one at 0 and
    // erg 5 its own. The id test rejects an entry of the preceding resource, and the begin test
    // keeps std::prev valid.
    const auto after = capture.contents.upper_bound({id, ergEnd});
    if (after != capture.contents.begin() && std::prev(after)->first.first == id) {
        const std::vector<std::uint8_t>& bytes = std::prev(after)->second;
        return SharedByteRange::View(bytes.data(), bytes.size());
    }
    // No contents are recorded up to this erg, so the resource's own bytes stand in.
    SharedByteRange bytes;
    resource.GetData(&bytes);
    return bytes;
}

bool IsBuffer(const D3D12_RESOURCE_DESC& desc) { return desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER; }

std::vector<Subresource> SubresourcesOf(const D3D12_RESOURCE_DESC& desc, std::uint64_t byteCount) {
    // A buffer is one row, so its width, row pitch and size are all the byte count.
    if (IsBuffer(desc)) return {{0, 0, byteCount, 1, 1, byteCount, byteCount}};
    const bool volume = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D;
    std::vector<Subresource> subresources;
    const std::vector<SubresourceLayout> layouts = PlacedFootprints(desc, nullptr);
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const SubresourceLayout& layout = layouts[i];
        const D3D12_SUBRESOURCE_FOOTPRINT& footprint = layout.placed.Footprint;
        // Widened to 64 bits before the multiplication, so that a large slice does not overflow.
        // Only volumes use the product; other textures report the size of the whole subresource.
        const std::uint64_t depthSlice = std::uint64_t{footprint.RowPitch} * layout.rows;
        subresources.push_back({i, layout.placed.Offset, footprint.Width, footprint.Height,
                                volume ? footprint.Depth : 1, footprint.RowPitch, volume ? depthSlice : layout.size});
    }
    return subresources;
}

ResourceData ContentsOf(const Capture& capture, const ResourceEntry& entry, const ostrum::D3D12Resource& resource) {
    const D3D12_RESOURCE_DESC& desc = *resource.GetDesc();
    ResourceData data;
    data.resource_id = entry.resource_id;
    data.erg_end = entry.erg_end;
    data.kind = entry.kind;
    data.subresource_stride = 1;
    data.dxgi_format = IsBuffer(desc) ? DXGI_FORMAT_UNKNOWN : desc.Format;
    const SharedByteRange bytes = ContentsAt(capture, resource, entry.erg_end);
    data.bytes.assign(bytes.begin(), bytes.end());
    // Has to follow the assignment of the bytes, whose count gives a buffer its extent.
    data.subresources = SubresourcesOf(desc, data.bytes.size());
    return data;
}

PixelHistoryData HistoryOf(const Capture& capture, const PixelHistoryRequest& request) {
    PixelHistoryData history;
    const ostrum::D3D12Resource* const resource = FindResource(capture, request.resource_id);
    // An unknown resource still yields a history, with no records, so histories stay in step with
    // the requests.
    if (!resource) return history;
    const D3D12_RESOURCE_DESC& desc = *resource->GetDesc();
    history.dxgi_format = desc.Format;
    const std::vector<SubresourceLayout> layouts = PlacedFootprints(desc, nullptr);
    const TexelBlock block = TexelBlockOf(desc.Format);
    for (const std::uint32_t erg : request.ergs) {
        // The record starts with the current end of the byte list as its offset and with a count
        // of 0. If the pixel cannot be read it is stored like that, so each listed erg keeps its
        // record.
        PixelHistoryRecord record{erg, request.value1, request.value2, request.value3,
                                  static_cast<std::uint32_t>(history.history_bytes.size()), 0};
        if (request.value3 < layouts.size()) {
            const SubresourceLayout& layout = layouts[request.value3];
            const D3D12_SUBRESOURCE_FOOTPRINT& footprint = layout.placed.Footprint;
            // value1 is the column, value2 the row and value3 the subresource. Dividing by the
            // block extent finds the block that holds the pixel: with an extent of 4 and 8 bytes
            // per block, pixel (5, 9) lies in block column 1 of block row 2, at 2 * RowPitch + 8
            // from the subresource's offset.
            const std::uint64_t at = layout.placed.Offset +
                                     std::uint64_t{request.value2 / block.extent} * footprint.RowPitch +
                                     std::uint64_t{request.value1 / block.extent} * block.bytes;
            const SharedByteRange bytes = ContentsAt(capture, *resource, erg);
            // The byte bound alone is not enough: a column past the width could still land in the
            // row's padding or in the next row.
            const bool inside = request.value1 < footprint.Width && request.value2 < footprint.Height;
            if (inside && at + block.bytes <= bytes.size()) {
                history.history_bytes.insert(history.history_bytes.end(), bytes.begin() + at,
                                             bytes.begin() + at + block.bytes);
                record.byteCount = block.bytes;
            }
        }
        // bit_cast compiles only while both types have the same size and are trivially copyable,
        // so a change to one record layout has to be made in the other too.
        history.history_entries.push_back(std::bit_cast<PixelHistoryEntry>(record));
    }
    return history;
}

std::string Joined(const std::vector<std::uint32_t>& values) {
    std::string text;
    for (const std::uint32_t value : values) text += (text.empty() ? "" : ",") + std::to_string(value);
    return text;
}

}  // namespace

bool AsksForContents(const IDXPlayback::Request& request) {
    const bool asks = !request.resources.empty() || !request.pixel_history.empty() || !request.highlights.empty();
    // Any other part disqualifies the request, even next to a resource. A new kind of part has to
    // be added here as well as to the names Play builds.
    return asks && request.shaders.empty() && request.profiled_api_indices.empty() && request.geometry.ids.empty() &&
           request.metrics.metric_ranges.empty() && request.debug_information == 0;
}

IDXPlayback::Result AnswerContentsRequest(const Capture* capture, const IDXPlayback::Request& request,
                                          IDXPlayback::Response& out) {
    // The status stays non-zero until all the work is done.
    out.status = 1;
    if (!capture) return IDXPlayback::Result::Failure;
    for (const HighlightEntry& highlight : request.highlights)
        Note("Highlight " + std::to_string(highlight.api_index) + " mode " + std::to_string(highlight.mode) +
             (highlight.colour.empty() ? "" : " coloured"));
    for (const ResourceEntry& entry : request.resources) {
        Note("Resource " + std::to_string(entry.resource_id) + " at " + std::to_string(entry.erg_end) + " class " +
             std::to_string(entry.resource_class) + " kind " + std::to_string(entry.kind));
        // An unknown resource is noted but adds no element, so the answer can be shorter than the
        // request; match elements by resource id and erg, not by position.
        if (const ostrum::D3D12Resource* resource = FindResource(*capture, entry.resource_id))
            out.resources.push_back(ContentsOf(*capture, entry, *resource));
    }
    for (const PixelHistoryRequest& history : request.pixel_history) {
        Note("Pixel history " + std::to_string(history.resource_id) + " at " + Joined(history.ergs));
        out.pixel_history.push_back(HistoryOf(*capture, history));
    }
    out.status = 0;
    return IDXPlayback::Result::Success;
}

}  // namespace brevane::standin
