/*
 * Asks the engine for the history of a pixel over the draws and clears that wrote through the same
 * view as a chosen erg. GetPixelHistory finds the chosen erg's region and uses
 * ResolveCpuDescriptor to learn which descriptor it targets the resource with. It then resolves
 * every erg region in the same way and sends the engine those whose view matches by
 * SameTargetView. The caller's result is written only after the playback has succeeded.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/PlaybackPixelHistory.h"

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"
#include "CapturePlayback/DX12/playback/skorne/playback/PlaybackBuffers.h"
#include "PixelFormats/Core/PixelFormatRegistry.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"

#include <IStateManager.h>

#include "brevane/DXFrameFile.h"
#include "brevane/ObjectModel.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <typeinfo>

namespace ostrum::qel {
namespace {

// The engine object the variant holds as a shared pointer to Object, or null.
template <class Object>
std::shared_ptr<Object> HeldObject(const Tolk::CVariantSimpleFlavor& value) {
    // Get is reached only once the held type is known to be exactly this shared pointer type; a
    // pointer to a base or derived class does not match.
    const Tolk::CVariantSimpleFlavor::IHolder* const holder = value.GetHolder();
    if (!holder || !holder->IsType(typeid(std::shared_ptr<Object>))) return nullptr;
    return value.Get<std::shared_ptr<Object>>();
}

// Builds the text for a failed check, naming the region by its end index so that it can be found
// in the frame.
std::string NotAn(const char* object, const IDXApiRange& region) {
    return std::string("the region at API index ") + std::to_string(region.GetEndApiIndex()) + " names no " + object;
}

}  // namespace

bool SameTargetView(const ostrum::D3DDescriptor& a, const ostrum::D3DDescriptor& b) {
    const void* const first = a.GetViewDescData();
    const void* const second = b.GetViewDescData();
    // Without both descriptions there is nothing to compare byte by byte: two missing ones are
    // equal, one missing is not.
    if (!first || !second) return first == second;
    // For a buffer, FirstElement and NumElements fill the same bytes as the
    // three words of the other dimensions, so one comparison serves all.
    constexpr std::size_t kFrom = offsetof(D3D12_RENDER_TARGET_VIEW_DESC, ViewDimension);
    // The compared span is bytes 4 to 19: ViewDimension at 4, then 12 bytes from 8 on. Format
    // fills bytes 0 to 3 and stays outside.
    constexpr std::size_t kTo = offsetof(D3D12_RENDER_TARGET_VIEW_DESC, Buffer.NumElements) + sizeof(std::uint32_t);
    static_assert(kFrom == 4 && kTo == 20);
    return std::memcmp(static_cast<const std::byte*>(first) + kFrom, static_cast<const std::byte*>(second) + kFrom,
                       kTo - kFrom) == 0;
}

// A heap slot can hold any kind of descriptor, so this is asked before a slot's description is
// read as a target view.
bool ViewsTarget(const ostrum::D3DDescriptor& descriptor) {
    const ostrum::DescriptorKind kind = descriptor.GetDescriptorKind();
    return kind != ostrum::DescriptorKind::ConstantBuffer && kind != ostrum::DescriptorKind::Sampler;
}

// Finds the view through which a region's call writes the resource, or null. Render targets bound
// on the command list come first; for a clear, the descriptor named by the call's own arguments is
// tried next. A null region gives null, so callers may pass list elements unchecked.
std::shared_ptr<const ostrum::D3DDescriptor> Playback::ResolveCpuDescriptor(const std::shared_ptr<IDXApiRange>& region,
                                                                           std::uint64_t resourceId) {
    if (!region) return nullptr;
    const auto commandList = HeldObject<ostrum::D3D12GraphicsCommandList>(region->GetObject(region->GetObjectKey()));
    if (!TOLK_VERIFY(commandList, NotAn("command list", *region))) return nullptr;
    // The first bound view of the resource wins, in the command list's order.
    for (const std::shared_ptr<ostrum::D3DDescriptorRTV>& view : commandList->GetRenderTargetViews())
        if (view && view->GetResourceId() == resourceId) return view;
    // Other calls write through bound targets alone, whereas a clear names its target in its
    // arguments and need not have it bound.
    if (region->GetKind() != static_cast<std::uint32_t>(DXErgKind::Clear)) return nullptr;

    const DXCallArguments* const reference = region->GetCallArguments();
    if (!reference) return nullptr;
    // words[0] is the object key of the descriptor heap.
    const auto heap = HeldObject<ostrum::D3D12DescriptorHeap>(region->GetObject(reference->words[0]));
    if (!TOLK_VERIFY(heap, NotAn("descriptor heap", *region))) return nullptr;
    const ostrum::DescriptorMap* const descriptors = heap->GetDescriptors();
    if (!descriptors) return nullptr;
    const ostrum::DescriptorMap& cpu_desc_map = *descriptors;
    // words[1] is an offset from the heap's CPU start, and the map is keyed by full address: a
    // start of 0x1000 and an offset of 0x40 look up 0x1040. The match must be exact.
    const auto cpu_desc_it = cpu_desc_map.find(heap->GetCPUStart() + reference->words[1]);
    if (!TOLK_VERIFY(cpu_desc_it != cpu_desc_map.end(), "")) return nullptr;
    const std::shared_ptr<ostrum::D3DDescriptor>& descriptor = cpu_desc_it->second;
    // The slot may view another resource than the one asked for, in which case this clear does not
    // concern it.
    if (!descriptor || !ViewsTarget(*descriptor) || descriptor->GetResourceId() != resourceId) return nullptr;
    return descriptor;
}

error::result_t Playback::GetPixelHistory(const PixelHistoryRequest& request, PixelHistoryResult* result) {
    TOLK_TRACE_FUNCTION();
    TOLK_CHECK_RETURN(result, error::IsNot.Valid.Argument);
    // Held for the whole call: the engine objects used below belong to them.
    const std::shared_ptr<FrameFile> frameFile = _frame_file.lock();
    if (!frameFile) return TOLK_ALERT_AND_RAISE("!_frame_file.expired()", error::IsNot.Initialized.Pointer);
    IDXFrameFile* const pDXFrameFile = EngineFrameFile(frameFile);
    TOLK_CHECK_RETURN(pDXFrameFile, error::IsNot.Initialized.Pointer);
    // The single erg selects the view; it is not the list of ergs that the engine will examine.
    TOLK_CHECK_RETURN(request.ergs.size() == 1, error::IsNot.Initialized.Erg);

    IDXPlayback::Request playback_req{};
    playback_req.state_modifications = m_stateModifications;
    // Copies the caller's request and then empties its erg list, which the loop below refills. The
    // reference stays valid because no second history is added.
    PixelHistoryRequest& history = playback_req.pixel_history.emplace_back(request);
    history.ergs.clear();
    playback_req.settings_flag_a = m_settings.settings_flag_a != 0 ? 1 : 0;

    const std::shared_ptr<np::IStateManager> stateManager = _state_manager.lock();
    if (!stateManager) return TOLK_ALERT_AND_RAISE("!_state_manager.expired()", error::IsNot.Initialized.Pointer);
    const std::vector<ApiRange>& ergRanges = stateManager->GetApiRanges(static_cast<std::uint32_t>(RangeType::Erg));
    const std::int32_t ergIndex = FindApiRangeIndex(ergRanges, request.ergs.front());
    if (ergIndex < 0) return TOLK_ALERT_AND_RAISE("ergIndex < ergRanges.size()", error::IsNot.Valid.Erg);
    const std::vector<std::shared_ptr<IDXApiRange>>& ergRegions = pDXFrameFile->GetRanges(kErgRangeType);
    const std::shared_ptr<IDXApiRange> pApiRegion =
        FindObjectById(ergRegions, ergRanges[static_cast<std::size_t>(ergIndex)].end_api_index);
    TOLK_CHECK_RETURN(pApiRegion, error::IsNot.Valid.Erg);
    const std::shared_ptr<const ostrum::D3DDescriptor> descriptor =
        ResolveCpuDescriptor(pApiRegion, request.resource_id);
    // Stops before the playback if the chosen erg does not target the resource, as there is then
    // no view to compare with.
    TOLK_CHECK_RETURN(descriptor, error::IsNot.Valid.Data);

    // Collects the ergs in region order, the chosen one among them. If erg 20 views mip 1, and the
    // regions ending at 10, 20 and 35 view mips 0, 1 and 1, the list becomes {20, 35}.
    for (const std::shared_ptr<IDXApiRange>& region : ergRegions) {
        const auto candidate = ResolveCpuDescriptor(region, request.resource_id);
        // A null region never gives a candidate, so the region can be dereferenced below.
        if (candidate && candidate->GetResourceId() == descriptor->GetResourceId() &&
            SameTargetView(*candidate, *descriptor))
            history.ergs.push_back(static_cast<std::uint32_t>(region->GetEndApiIndex()));
    }

    IDXPlayback::Response playback_res{};
    // One history was requested, so exactly one must come back; any other number is treated as a
    // failed playback.
    if (playWithTiming(playback_req, &playback_res, "Pixel history request") != IDXPlayback::Result::Success ||
        playback_res.status != 0 || playback_res.pixel_history.size() != 1)
        return error::Raise(error::FailedTo.Execute.Playback.Request, nullptr, nullptr, 0);
    PixelHistoryData& answer = playback_res.pixel_history.front();
    result->format = Tolk::GetPixelFormatByDXGIFormat(answer.dxgi_format);
    // The response is local to this call, so its buffers can be moved out rather than copied.
    result->history_entries = std::move(answer.history_entries);
    result->history_bytes = std::move(answer.history_bytes);
    return error::Ok;
}

}  // namespace ostrum::qel
