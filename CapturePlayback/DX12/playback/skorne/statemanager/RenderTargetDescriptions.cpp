/*
 * Turns engine resources and their views into the type, mip and slice window of a target, and
 * collects the target handles a command list binds. A caller with a view uses FillViewDescription,
 * one without uses FillTextureDescription; both replace the type already in the target when the
 * dimension has a rule, and otherwise leave it. CollectRenderTargetDescriptors reduces the bound
 * views to an ordered set that can be compared as a whole. GetResourceOfVariant resolves an id to
 * a resource, and GetRenderTargetsForRange copies out a set found in m_renderTargetSets.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/RenderTargetDescriptions.h"

#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"

#include <algorithm>
#include <iterator>

namespace ostrum::qel {
namespace {

constexpr std::uint32_t kAllSlices = 0xFFFFFFFFu;

// Must stay in ascending order, since IsFloatOrNormFormat bisects it; the static_assert below
// turns a misplaced entry into a compile error.
constexpr std::uint32_t kFloatOrNormFormats[] = {2,  10, 11, 13, 16, 24, 26, 28, 29, 31, 34, 35, 37, 41,
                                                 49, 51, 54, 56, 58, 61, 63, 65, 85, 87, 88, 91, 93};
static_assert(std::is_sorted(std::begin(kFloatOrNormFormats), std::end(kFloatOrNormFormats)));

void SetSlices(RenderTargetDescriptor& target, std::uint32_t mipSlice, std::uint32_t firstSlice,
               std::uint32_t sliceCount) {
    target.mipSlice = mipSlice;
    target.firstSlice = firstSlice;
    target.sliceCount = sliceCount;
}

// The window of a 1D or 2D view, plain or array, through the members both
// render-target and depth-stencil views name alike; the four dimensions are
// the view's own numbers for them. False for any other dimension.
template <auto Texture1D, auto Texture1DArray, auto Texture2D, auto Texture2DArray, class View>
bool FillPlainViewWindow(RenderTargetDescriptor& target, const View& view) {
    // The dimensions are template arguments because the two view kinds number them differently:
    // TEXTURE1D is 2 for render targets and 1 for depth-stencil views. The plain cases leave
    // firstSlice and sliceCount as they were.
    const auto dimension = view.ViewDimension;
    if (dimension == Texture1D) {
        target.textureType = TextureType::Texture1D;
        target.mipSlice = view.Texture1D.MipSlice;
    } else if (dimension == Texture1DArray) {
        target.textureType = TextureType::Texture1DArray;
        SetSlices(target, view.Texture1DArray.MipSlice, view.Texture1DArray.FirstArraySlice,
                  view.Texture1DArray.ArraySize);
    } else if (dimension == Texture2D) {
        target.textureType = TextureType::Texture2D;
        target.mipSlice = view.Texture2D.MipSlice;
    } else if (dimension == Texture2DArray) {
        target.textureType = TextureType::Texture2DArray;
        SetSlices(target, view.Texture2DArray.MipSlice, view.Texture2DArray.FirstArraySlice,
                  view.Texture2DArray.ArraySize);
    } else {
        return false;
    }
    return true;
}

// Only the first resource type the variant holds, by run-time name, in the
// order given.
template <class... Kinds>
std::shared_ptr<D3D12Resource> HeldResource(const Tolk::CVariant& variant) {
    // The fold stops at the first matching kind: the comma makes its operand true even when the
    // pointer taken from the variant is null. With no match the result stays null.
    std::shared_ptr<D3D12Resource> held;
    ((variant.CompareType<std::shared_ptr<Kinds>>() && (held = variant.Get<std::shared_ptr<Kinds>>(), true)) || ...);
    return held;
}

void InsertHandle(RenderTargetHandleSet& handles, const D3DDescriptor& descriptor) {
    const std::uint64_t address = descriptor.CPUHandleAddress();
    const std::uint64_t resource = descriptor.GetResourceId();
    // An address or id of 0 names no target and is left out. A view bound in two slots yields one
    // entry, since the set drops equal pairs.
    if (address != 0 && resource != 0) handles.emplace(address, resource);
}

}  // namespace

bool IsFloatOrNormFormat(std::uint32_t dxgiFormat) {
    return std::binary_search(std::begin(kFloatOrNormFormats), std::end(kFloatOrNormFormats), dxgiFormat);
}

TextureType ResourceDescToTextureType(const D3D12_RESOURCE_DESC& desc) {
    // Direct3D keeps the depth of a 3D texture in this same field, so the 3D case ignores the
    // flag. A 2D resource with 6 slices and 4 samples becomes Texture2DMSArray.
    const bool array = desc.DepthOrArraySize > 1;
    switch (desc.Dimension) {
        case D3D12_RESOURCE_DIMENSION_TEXTURE1D:
            return array ? TextureType::Texture1DArray : TextureType::Texture1D;
        case D3D12_RESOURCE_DIMENSION_TEXTURE2D:
            if (desc.SampleDesc.Count < 2) return array ? TextureType::Texture2DArray : TextureType::Texture2D;
            return array ? TextureType::Texture2DMSArray : TextureType::Texture2DMS;
        case D3D12_RESOURCE_DIMENSION_TEXTURE3D:
            return TextureType::Texture3D;
        default:
            return TextureType::None;
    }
}

void FillTextureDescription(RenderTargetDescriptor& target, const D3D12_RESOURCE_DESC& desc) {
    target.isFloatOrNorm = IsFloatOrNormFormat(desc.Format);
    switch (desc.Dimension) {
        case D3D12_RESOURCE_DIMENSION_TEXTURE1D:
            target.textureType = TextureType::Texture1D;
            target.mipSlice = 0;
            break;
        case D3D12_RESOURCE_DIMENSION_TEXTURE2D:
            target.textureType = TextureType::Texture2D;
            target.mipSlice = 0;
            break;
        case D3D12_RESOURCE_DIMENSION_TEXTURE3D:
            target.textureType = TextureType::Texture3D;
            SetSlices(target, 0, desc.DepthOrArraySize > 1 ? 1 : 0, desc.DepthOrArraySize);
            break;
        default:
            break;
    }
}

void FillViewDescription(RenderTargetDescriptor& target, const D3D12_RENDER_TARGET_VIEW_DESC& view,
                         const D3D12_RESOURCE_DESC& desc) {
    target.isFloatOrNorm = IsFloatOrNormFormat(view.Format);
    if (FillPlainViewWindow<D3D12_RTV_DIMENSION_TEXTURE1D, D3D12_RTV_DIMENSION_TEXTURE1DARRAY,
                            D3D12_RTV_DIMENSION_TEXTURE2D, D3D12_RTV_DIMENSION_TEXTURE2DARRAY>(target, view) ||
        view.ViewDimension != D3D12_RTV_DIMENSION_TEXTURE3D) {
        return;
    }
    target.textureType = TextureType::Texture3D;
    // Depth 8 with WSize 0xFFFFFFFF gives a count of 8 and the marker as firstSlice; WSize 1 with
    // FirstWSlice 5 gives firstSlice 5 and a count of 1.
    const std::uint32_t count = view.Texture3D.WSize == kAllSlices ? desc.DepthOrArraySize : view.Texture3D.WSize;
    SetSlices(target, view.Texture3D.MipSlice, count <= 1 ? view.Texture3D.FirstWSlice : kAllSlices, count);
}

void FillViewDescription(RenderTargetDescriptor& target, const D3D12_DEPTH_STENCIL_VIEW_DESC& view,
                         const D3D12_RESOURCE_DESC&) {
    // The unnamed resource description keeps both overloads callable with the same arguments. The
    // template's result is dropped, so a multisampled view leaves the target's type as it was.
    target.isFloatOrNorm = IsFloatOrNormFormat(view.Format);
    FillPlainViewWindow<D3D12_DSV_DIMENSION_TEXTURE1D, D3D12_DSV_DIMENSION_TEXTURE1DARRAY,
                        D3D12_DSV_DIMENSION_TEXTURE2D, D3D12_DSV_DIMENSION_TEXTURE2DARRAY>(target, view);
}

RenderTargetHandleSet StateManager::CollectRenderTargetDescriptors(const D3D12GraphicsCommandList& commandList) {
    // The result has no slot order, so two command lists binding the same handles in different
    // slots compare equal.
    RenderTargetHandleSet handles;
    for (const std::shared_ptr<D3DDescriptorRTV>& view : commandList.GetRenderTargetViews()) {
        if (view) InsertHandle(handles, *view);
    }
    if (const std::shared_ptr<D3DDescriptorDSV>& view = commandList.GetDepthStencilView()) InsertHandle(handles, *view);
    return handles;
}

std::shared_ptr<D3D12Resource> StateManager::GetResourceOfVariant(std::shared_ptr<IDXApiRange> erg,
                                                                  std::uint64_t resourceId) {
    if (!erg) return nullptr;
    return HeldResource<D3D12CommittedResource, D3D12ReservedResource, D3D12PlacedResource, D3D12SwapChainResource>(
        erg->GetObject(resourceId));
}

void StateManager::GetRenderTargetsForRange(RenderTargetSetResult* renderTargets, const ApiRange& range) {
    if (!renderTargets) return;
    *renderTargets = RenderTargetSetResult{};
    if (const RenderTargetSet* set = m_renderTargetSets.Find(range)) {
        // The assignment covers just the base part, so found has to be set separately; the reset
        // above keeps a failed lookup from returning an earlier answer.
        static_cast<RenderTargetSet&>(*renderTargets) = *set;
        renderTargets->found = true;
    }
}

}  // namespace ostrum::qel
