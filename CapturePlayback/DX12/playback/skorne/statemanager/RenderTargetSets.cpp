/*
 * Walks the ergs of a frame once, in order, and records which targets a stretch of API calls
 * writes. RenderTargetWalk can open a set for a clear, for a presentation and for a draw whose
 * bound resources differ from the remembered ones; a draw with the same resources moves the end of
 * the last set instead. RenderTargetSetList stores the sets beside a running maximum of their
 * ends, which Find bisects. BuildRangeObjectSegments works separately and splits ranges by
 * descriptor handles rather than by resources.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/RenderTargetSets.h"

#include "CapturePlayback/DX12/playback/skorne/statemanager/ApiIndex.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/RenderTargetDescriptions.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/TextureDescriptions.h"
#include "Utils/Log/Alert.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace ostrum::qel {
namespace {

// The walks are steps of initialisation and alert in its name.
constexpr const char* kInitialize = "ostrum::qel::StateManager::Initialize";
// The || makes fail run only when the condition is false. This is a macro so that the alert
// carries the file, line and text of the check at its place of use.
#define SKORNE_VERIFY_IN_INITIALIZE(condition) \
    (static_cast<bool>(condition) || TOLK_ALERT_SITE::fail(kInitialize, __FILE__, __LINE__, #condition, ""))

constexpr std::uint32_t kSegmentType = 3;

// Erg kinds the render-target walk tells apart; every other kind is a draw.
constexpr std::uint32_t kClear = static_cast<std::uint32_t>(DXErgKind::Clear);
constexpr std::uint32_t kDispatch = static_cast<std::uint32_t>(DXErgKind::Dispatch);
constexpr std::uint32_t kPresent = static_cast<std::uint32_t>(DXErgKind::Present);
// The engine's kind 9 ends a run of draws as a dispatch does.
constexpr std::uint32_t kKind9 = 9;

// The roles of the targets.
enum Usage : std::uint32_t {
    // Draws and clears have separate numbers for the same kind of target; a depth-stencil target
    // gets the stencil variant when its view's format passes HasStencil.
    kDrawnRenderTarget = 1,
    kDrawnDepthStencil = 2,
    kDrawnDepthWithStencil = 4,
    kClearedRenderTarget = 10,
    kClearedDepthStencil = 11,
    kClearedDepthWithStencil = 12,
    kPresentedBuffer = 13,
};
constexpr std::uint32_t kTargetCategory = 3;
constexpr std::uint32_t kSwapChainCategory = 1;

bool HasStencil(std::uint32_t format) {
    return format == DXGI_FORMAT_D24_UNORM_S8_UINT || format == DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
}

// A 2D view of a plane other than the first (such as the stencil plane).
bool ViewsLaterPlane(const D3D12_RENDER_TARGET_VIEW_DESC* view) {
    if (!view) return false;
    if (view->ViewDimension == D3D12_RTV_DIMENSION_TEXTURE2D) return view->Texture2D.PlaneSlice != 0;
    if (view->ViewDimension == D3D12_RTV_DIMENSION_TEXTURE2DARRAY) return view->Texture2DArray.PlaneSlice != 0;
    return false;
}

const D3D12GraphicsCommandList* CommandListOf(const IDXApiRange& range) {
    const Tolk::CVariant& self_object = range.GetObject(range.GetObjectKey());
    if (!SKORNE_VERIFY_IN_INITIALIZE(self_object.CompareType<std::shared_ptr<D3D12GraphicsCommandList>>())) {
        return nullptr;
    }
    // The engine's object table keeps the command list alive.
    const D3D12GraphicsCommandList* command_list = self_object.Get<std::shared_ptr<D3D12GraphicsCommandList>>().get();
    SKORNE_VERIFY_IN_INITIALIZE(command_list);
    return command_list;
}

template <class Descriptor>
const typename Descriptor::ViewDescription* ViewOf(const std::shared_ptr<D3DDescriptor>& descriptor) {
    const auto typed = Descriptor::From(descriptor);
    return typed ? typed->GetViewDesc() : nullptr;
}

// Remembers the resource ids bound by the last draw, so that consecutive draws with equal bindings
// share a set. The memory is cleared by Reset and replaced by Remember. Visit must be called in
// erg order, because extending a set concerns the last one appended.
class RenderTargetWalk {
public:
    explicit RenderTargetWalk(const IDXFrameFile& engine) : m_engine(engine) {}

    void Visit(const std::shared_ptr<IDXApiRange>& erg) {
        const D3D12GraphicsCommandList* commandList = CommandListOf(*erg);
        // An erg without a command list leaves the memory untouched, so a run of draws continues
        // across it.
        if (!commandList) return;
        switch (erg->GetKind()) {
            case kClear: return Clear(erg);
            case kPresent: return Present(*erg, *commandList);
            case kDispatch:
            case kKind9: return Reset();
            default: return Draw(erg, *commandList);
        }
    }

    RenderTargetSetList Take() { return std::move(m_sets); }

private:
    // Afterwards the next draw that binds a target opens a new set, even if it binds the same
    // resources as before.
    void Reset() {
        m_renderTargetIds.clear();
        m_depthStencilId.reset();
    }

    // The reference points into the list's vector and is valid until the next Append.
    RenderTargetSet& Append(const IDXApiRange& erg, std::uint64_t id) {
        return m_sets.Append(id, erg.GetBeginApiIndex(), ApiIndexOf(erg.GetEndApiIndex()));
    }

    RenderTargetDescriptor& AddTarget(RenderTargetSet& set, std::uint32_t usage, std::uint32_t slotIndex,
                                      std::uint32_t category, std::uint64_t resourceId) {
        // Also a reference into a vector: finish filling one target before adding the next to the
        // same set.
        RenderTargetDescriptor& target = set.targets.emplace_back();
        target.usage = usage;
        target.slotIndex = slotIndex;
        target.category = category;
        target.resourceId = resourceId;
        target.objectId = resourceId;
        target.name = m_engine.GetObjectName(resourceId);
        return target;
    }

    void Clear(const std::shared_ptr<IDXApiRange>& erg) {
        const char* name = erg->GetApiName();
        const std::string_view call = name ? name : "";
        if (call == "ClearRenderTargetView") return ClearRenderTarget(erg);
        if (call == "ClearDepthStencilView") return ClearDepthStencil(erg);
        Reset();
    }

    void ClearRenderTarget(const std::shared_ptr<IDXApiRange>& erg) {
        const std::shared_ptr<D3DDescriptor> descriptor = ClearedDescriptor(*erg);
        if (!descriptor) return;
        const D3D12_RENDER_TARGET_VIEW_DESC* view = ViewOf<D3DDescriptorRTV>(descriptor);
        // Such a clear neither adds a set nor ends the current run of draws.
        if (ViewsLaterPlane(view)) return;
        // Clear and presentation sets carry the resource id as their id; draw sets carry a running
        // number instead.
        const std::uint64_t id = descriptor->GetResourceId();
        RenderTargetDescriptor& target = AddTarget(Append(*erg, id), kClearedRenderTarget, 0, kTargetCategory, id);
        if (FillFromResource(target, erg, view)) Reset();
    }

    void ClearDepthStencil(const std::shared_ptr<IDXApiRange>& erg) {
        const std::shared_ptr<D3DDescriptor> descriptor = ClearedDescriptor(*erg);
        if (!descriptor) return;
        const D3D12_DEPTH_STENCIL_VIEW_DESC* view = ViewOf<D3DDescriptorDSV>(descriptor);
        const std::uint64_t id = descriptor->GetResourceId();
        const std::uint32_t usage = view && HasStencil(view->Format) ? kClearedDepthWithStencil : kClearedDepthStencil;
        RenderTargetDescriptor& target = AddTarget(Append(*erg, id), usage, 0, kTargetCategory, id);
        const std::shared_ptr<D3D12Resource> pResource = StateManager::GetResourceOfVariant(erg, id);
        if (!SKORNE_VERIFY_IN_INITIALIZE(pResource)) return;
        FillFromView(target, view, ResourceDescriptionOf(*pResource));
        Reset();
    }

    // The descriptor a clear names by heap and offset; null (alerted) when it is not there.
    std::shared_ptr<D3DDescriptor> ClearedDescriptor(const IDXApiRange& erg) const {
        const DXCallArguments* call_arguments = erg.GetCallArguments();
        if (!SKORNE_VERIFY_IN_INITIALIZE(call_arguments)) return nullptr;
        const Tolk::CVariant& heap_object = erg.GetObject(call_arguments->words[0]);
        if (!SKORNE_VERIFY_IN_INITIALIZE(heap_object.CompareType<std::shared_ptr<D3D12DescriptorHeap>>())) {
            return nullptr;
        }
        const std::shared_ptr<D3D12DescriptorHeap> heap = heap_object.Get<std::shared_ptr<D3D12DescriptorHeap>>();
        if (!SKORNE_VERIFY_IN_INITIALIZE(heap)) return nullptr;
        // An empty map for a heap without descriptors, so that the iterator and end() below belong
        // to one map in either case.
        static const DescriptorMap noDescriptors;
        const DescriptorMap* descriptors = heap->GetDescriptors();
        const DescriptorMap& cpu_desc_map = descriptors ? *descriptors : noDescriptors;
        // words[0] named the heap object, and words[1] is the offset added to its CPU start: a
        // start of 0x1000 and an offset of 0x40 give the key 0x1040.
        auto cpu_desc_it = cpu_desc_map.find(heap->GetCPUStart() + call_arguments->words[1]);
        // A null entry is treated as a missing one, so one check covers both.
        if (cpu_desc_it != cpu_desc_map.end() && !cpu_desc_it->second) cpu_desc_it = cpu_desc_map.end();
        if (!SKORNE_VERIFY_IN_INITIALIZE(cpu_desc_it != cpu_desc_map.end())) return nullptr;
        return cpu_desc_it->second;
    }

    void Present(const IDXApiRange& erg, const D3D12GraphicsCommandList& commandList) {
        const std::uint64_t* presented = commandList.GetPresentedResource();
        // An id of 0 is taken as no presentation. An object of another kind is skipped below
        // without an alert.
        if (!presented || presented[0] == 0) return;
        const Tolk::CVariant& object = erg.GetObject(presented[0]);
        if (!object.CompareType<std::shared_ptr<D3D12SwapChainResource>>()) return;
        const std::shared_ptr<D3D12SwapChainResource> swapChain = object.Get<std::shared_ptr<D3D12SwapChainResource>>();
        if (!swapChain) return;
        const std::uint64_t id = swapChain->GetId();
        AddTarget(Append(erg, id), kPresentedBuffer, 0, kSwapChainCategory, id).textureType = TextureType::Texture2D;
    }

    void Draw(const std::shared_ptr<IDXApiRange>& erg, const D3D12GraphicsCommandList& commandList) {
        // Three draws in a row binding resources 5, 5 and 7 give two sets: the first draw opens
        // one, the second moves its end, the third opens the next.
        const std::vector<std::shared_ptr<D3DDescriptorRTV>>& renderTargets = commandList.GetRenderTargetViews();
        const std::shared_ptr<D3DDescriptorDSV>& depthStencil = commandList.GetDepthStencilView();
        const bool bindsTargets = depthStencil || std::any_of(renderTargets.begin(), renderTargets.end(),
                                                              [](const auto& view) { return view != nullptr; });
        if (BindsRemembered(renderTargets, depthStencil)) {
            // A run without targets has no set of its own, so the last set belongs to earlier work
            // and keeps its end.
            if (bindsTargets) m_sets.ExtendLast(ApiIndexOf(erg->GetEndApiIndex()));
            return;
        }
        // Done before the early return, so that a draw without targets also ends the run: 5,
        // nothing, 5 gives two sets.
        Remember(renderTargets, depthStencil);
        if (!bindsTargets) return;

        // Counts the sets opened by draws, not the draws, starting at 1.
        RenderTargetSet& set = Append(*erg, ++m_draws);
        for (std::size_t slot = 0; slot < renderTargets.size(); ++slot) {
            const std::shared_ptr<D3DDescriptorRTV>& view = renderTargets[slot];
            // Skipped slots leave gaps in slotIndex: with slots 0 and 2 filled, the targets carry
            // 0 and 2.
            if (!view || view->GetResourceId() == 0 || ViewsLaterPlane(view->GetViewDesc())) continue;
            RenderTargetDescriptor& target = AddTarget(set, kDrawnRenderTarget, static_cast<std::uint32_t>(slot),
                                                       kTargetCategory, view->GetResourceId());
            // The result is ignored: a target whose resource cannot be found stays in the set with
            // its ids and name.
            FillFromResource(target, erg, view->GetViewDesc());
        }
        if (depthStencil) AddDepthStencil(set, erg, *depthStencil);
    }

    void AddDepthStencil(RenderTargetSet& set, const std::shared_ptr<IDXApiRange>& erg,
                         const D3DDescriptorDSV& descriptor) {
        const D3D12_DEPTH_STENCIL_VIEW_DESC* view = descriptor.GetViewDesc();
        RenderTargetDescriptor& target = set.targets.emplace_back();
        target.usage = view && HasStencil(view->Format) ? kDrawnDepthWithStencil : kDrawnDepthStencil;
        const std::uint64_t id = descriptor.GetResourceId();
        const std::shared_ptr<D3D12Resource> pResource = StateManager::GetResourceOfVariant(erg, id);
        if (!SKORNE_VERIFY_IN_INITIALIZE(pResource)) return;
        target.category = kTargetCategory;
        target.resourceId = id;
        target.objectId = id;
        const D3D12_RESOURCE_DESC& desc = ResourceDescriptionOf(*pResource);
        // Set before FillFromView, which replaces it when the dimension has a rule there; a
        // multisampled view has none, so the type taken from the resource stays.
        target.textureType = ResourceDescToTextureType(desc);
        target.name = m_engine.GetObjectName(id);
        FillFromView(target, view, desc);
    }

    // Type and window of a render target from its resource and view; false
    // (alerted) when the erg does not reach the resource.
    static bool FillFromResource(RenderTargetDescriptor& target, const std::shared_ptr<IDXApiRange>& erg,
                                 const D3D12_RENDER_TARGET_VIEW_DESC* view) {
        const std::shared_ptr<D3D12Resource> pResource = StateManager::GetResourceOfVariant(erg, target.resourceId);
        if (!SKORNE_VERIFY_IN_INITIALIZE(pResource)) return false;
        const D3D12_RESOURCE_DESC& desc = ResourceDescriptionOf(*pResource);
        // A swap-chain buffer moves from the category passed to AddTarget to the swap-chain one.
        if (pResource->GetResourceType() == kSwapChainResourceType) {
            target.category = kSwapChainCategory;
            target.textureType = TextureType::Texture2D;
        } else {
            target.textureType = ResourceDescToTextureType(desc);
        }
        FillFromView(target, view, desc);
        return true;
    }

    // A target without a view description is described by its resource.
    template <class ViewDesc>
    static void FillFromView(RenderTargetDescriptor& target, const ViewDesc* view, const D3D12_RESOURCE_DESC& desc) {
        if (view) {
            FillViewDescription(target, *view, desc);
        } else {
            FillTextureDescription(target, desc);
        }
    }

    // Equal when the list has the remembered length and, slot by slot, views
    // of the same resources, and the depth-stencil views are both absent or
    // of the same resource.
    bool BindsRemembered(const std::vector<std::shared_ptr<D3DDescriptorRTV>>& renderTargets,
                         const std::shared_ptr<D3DDescriptorDSV>& depthStencil) const {
        // Lengths count too: a trailing empty slot makes an otherwise equal list differ.
        if (renderTargets.size() != m_renderTargetIds.size()) return false;
        for (std::size_t slot = 0; slot < renderTargets.size(); ++slot) {
            if (ResourceIdOf(renderTargets[slot]) != m_renderTargetIds[slot]) return false;
        }
        // An empty optional never equals an id, so a newly bound depth-stencil view is seen as a
        // change even if its id is 0.
        return depthStencil ? m_depthStencilId == depthStencil->GetResourceId() : !m_depthStencilId;
    }

    void Remember(const std::vector<std::shared_ptr<D3DDescriptorRTV>>& renderTargets,
                  const std::shared_ptr<D3DDescriptorDSV>& depthStencil) {
        m_renderTargetIds.resize(renderTargets.size());
        std::transform(renderTargets.begin(), renderTargets.end(), m_renderTargetIds.begin(), ResourceIdOf);
        m_depthStencilId = depthStencil ? std::optional(depthStencil->GetResourceId()) : std::nullopt;
    }

    static std::uint64_t ResourceIdOf(const std::shared_ptr<D3DDescriptorRTV>& view) {
        // An empty slot counts as id 0, so it compares equal to a view whose resource id is 0.
        return view ? view->GetResourceId() : 0;
    }

    const IDXFrameFile& m_engine;
    RenderTargetSetList m_sets;
    std::vector<std::uint64_t> m_renderTargetIds;
    std::optional<std::uint64_t> m_depthStencilId;
    std::uint64_t m_draws = 0;
};

RangeObjectSegment MakeSegment(std::uint32_t begin, std::uint32_t end, const RenderTargetHandleSet& handles,
                               const IDXFrameFile& engine) {
    RangeObjectSegment segment{{kSegmentType, begin, end}, {}};
    segment.objects.reserve(handles.size());
    // Entries follow the address order of the handles; two handles of one resource give two
    // entries.
    for (const auto& [address, resourceId] : handles) {
        segment.objects.push_back({resourceId, resourceId, engine.GetObjectName(resourceId)});
    }
    return segment;
}

}  // namespace

RenderTargetSet& RenderTargetSetList::Append(std::uint64_t id, std::uint32_t begin, std::uint32_t end) {
    RenderTargetSet& set = m_sets.emplace_back();
    set.id = id;
    set.objectId = id;
    set.range = {0, begin, end};
    // Ends of 10, 4 and 12 are stored as 10, 10 and 12, which keeps the array ascending.
    m_reachedEnds.push_back(m_reachedEnds.empty() ? end : std::max(m_reachedEnds.back(), end));
    return set;
}

void RenderTargetSetList::ExtendLast(std::uint32_t end) {
    if (m_sets.empty()) return;
    m_sets.back().range.end_api_index = end;
    const std::size_t last = m_sets.size() - 1;
    // Rebuilt from the entry before rather than from its own old value, so that an end moved back
    // is not held at the earlier maximum.
    m_reachedEnds[last] = last == 0 ? end : std::max(m_reachedEnds[last - 1], end);
}

const RenderTargetSet* RenderTargetSetList::Find(const ApiRange& range) const {
    if (m_sets.empty() || range.begin_api_index < m_sets.front().range.begin_api_index) return nullptr;
    // The running maximum first reaches the begin at a set whose own end reaches it, so the index
    // found is that set's. With sets 0-10 and 12-20, range 11-15 finds the second, as 12 is not
    // past 15; range 11-11 finds none.
    const auto reached = std::lower_bound(m_reachedEnds.begin(), m_reachedEnds.end(), range.begin_api_index);
    if (reached == m_reachedEnds.end()) return nullptr;
    const RenderTargetSet& set = m_sets[static_cast<std::size_t>(reached - m_reachedEnds.begin())];
    return set.range.begin_api_index <= range.end_api_index ? &set : nullptr;
}

RenderTargetSetList BuildRenderTargetSets(const std::vector<std::shared_ptr<IDXApiRange>>& ergs,
                                          const IDXFrameFile& engine, std::uint64_t callCount) {
    RenderTargetWalk walk(engine);
    for (const std::shared_ptr<IDXApiRange>& erg : ergs) {
        // Ergs filtered out here do not reach the walk, so they leave its memory untouched as
        // well.
        if (erg && erg->GetEndApiIndex() < callCount) walk.Visit(erg);
    }
    return walk.Take();
}

std::vector<RangeObjectSegment> BuildRangeObjectSegments(const std::vector<std::shared_ptr<IDXApiRange>>& ranges,
                                                         const IDXFrameFile& engine) {
    std::vector<RangeObjectSegment> segments;
    // Starts empty, so leading ranges without targets join one segment with no objects.
    RenderTargetHandleSet remembered;
    std::uint32_t begin = 0;
    std::uint32_t previousEnd = kNoApiIndex;
    bool visited = false;
    for (const std::shared_ptr<IDXApiRange>& range : ranges) {
        const D3D12GraphicsCommandList* commandList = range ? CommandListOf(*range) : nullptr;
        if (!commandList) continue;
        RenderTargetHandleSet handles = StateManager::CollectRenderTargetDescriptors(*commandList);
        // Ranges ending at 4, 9 and 15 with handles A, A and B give segment 0-9 for A, written
        // when B appears, and 10-15 for B after the loop.
        if (handles != remembered) {
            // Before the first range has set an end there is nothing to close, and begin stays 0.
            if (previousEnd != kNoApiIndex) {
                segments.push_back(MakeSegment(begin, previousEnd, remembered, engine));
                begin = previousEnd + 1;
            }
            remembered = std::move(handles);
        }
        previousEnd = ApiIndexOf(range->GetEndApiIndex());
        visited = true;
    }
    // The last run is closed here, since the loop writes a segment only when a later range
    // differs. Ranges that bind nothing at all still give one segment.
    if (visited) segments.push_back(MakeSegment(begin, previousEnd, remembered, engine));
    return segments;
}

}  // namespace ostrum::qel
