#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"

#include "Utils/VariantTree/VariantTreeNavigatorUtil.h"

#include <algorithm>
#include <array>

namespace ostrum::qel {
namespace {

namespace v = visibility;

// Fills flags first .. first + shown - 1 with the value, within a family of count.
void MarkFamily(VisibilityBlock& block, std::size_t first, std::size_t count, std::size_t shown, bool value) {
    for (std::size_t i = 0; i < std::min(shown, count); ++i) block[first + i] = value;
}

VisibilityBlock ComputeVisibility(const ErgStateRecord& record, std::uint32_t featureFlags) {
    VisibilityBlock block{};
    const bool graphics = record.ergKind == 1 || record.ergKind == 7;
    const bool compute = record.ergKind == 2;
    const bool draw = record.ergKind == 1;
    block[v::kGraphics] = graphics;
    block[v::kGraphicsHash] = graphics && record.graphicsHash != kNoHash;
    block[v::kCompute] = compute;
    block[v::kComputeHash] = compute && record.computeHash != kNoHash;
    block[v::kTexture2x2] = draw;
    block[v::kSimplePs] = draw;
    block[v::kScissor1x1] = draw;
    block[v::kDisableEvents] = static_cast<std::int32_t>(record.ergKind) < 9;
    MarkFamily(block, v::kRenderTargetBlending, v::kRenderTargetCount, v::kRenderTargetCount, graphics);
    MarkFamily(block, v::kScissorRect, v::kScissorRectCount, record.scissorRects.size(), graphics);
    MarkFamily(block, v::kViewport, v::kViewportCount, record.viewports.size(), graphics);
    MarkFamily(block, v::kViewInstanceLocation, v::kViewInstanceLocationCount, record.viewInstanceLocations.size(),
               record.extendedStateValid);
    if (featureFlags & feature::kSamplePositions) {
        const std::size_t samples = std::min<std::size_t>(record.graphicsDesc.SampleDesc.Count, 4);
        MarkFamily(block, v::kSamplePosition, v::kSamplePositionCount, samples * 4, true);
    }
    block[v::kExtendedState] = record.extendedStateValid;
    block[v::kShadingRate] = (featureFlags & (feature::kBaseShadingRates | feature::kAdditionalShadingRates)) != 0;
    block[v::kBaseRates] =
        (featureFlags & feature::kBaseShadingRates) && !(featureFlags & feature::kAdditionalShadingRates);
    block[v::kAdditionalRates] = (featureFlags & feature::kAdditionalShadingRates) != 0;
    return block;
}

// The bytes of a list's entries.
template <class T>
std::uint64_t ByteSize(const std::vector<T>& list) {
    return list.size() * sizeof(T);
}

}  // namespace

void StateManager::BindStateRecord(Tolk::IVariantTreeNavigator& navigator, const ErgStateRecord& record,
                                   const DeviceWords& deviceWords) const {
    const DescriptionTables& t = m_descriptions;
    const std::uint32_t features = deviceWords.featureFlags;
    const VisibilityBlock block = ComputeVisibility(record, features);
    // Visibility first: a hidden node refuses the values below it.
    t.m_visibilityTable.Bind(navigator, block.data(), block.size());
    if (block[v::kGraphics]) {
        t.m_graphicsTable.Bind(navigator, &record.graphicsDesc, sizeof record.graphicsDesc);
        t.m_blendFactorTable.Bind(navigator, record.blendFactor, sizeof record.blendFactor);
        t.m_stencilRefTable.Bind(navigator, &record.stencilRef, sizeof record.stencilRef);
        t.m_scissorTable.Bind(navigator, record.scissorRects.data(), ByteSize(record.scissorRects));
        t.m_viewportTable.Bind(navigator, record.viewports.data(), ByteSize(record.viewports));
        if (!record.samplePositions.empty()) {
            std::array<std::uint8_t, v::kSamplePositionCount> present{};
            std::fill_n(present.begin(), std::min(record.samplePositions.size(), present.size()), 1);
            t.m_samplePositionEnableTable.Bind(navigator, present.data(), present.size());
            t.m_samplePositionTable.Bind(navigator, record.samplePositions.data(), ByteSize(record.samplePositions));
        }
    }
    if (block[v::kGraphicsHash]) t.m_graphicsHashTable.Bind(navigator, &record.graphicsHash, sizeof(std::uint64_t));
    if (block[v::kCompute]) t.m_computeMiscTable.Bind(navigator, &record.computeDesc, sizeof record.computeDesc);
    if (block[v::kComputeHash]) t.m_computeHashTable.Bind(navigator, &record.computeHash, sizeof(std::uint64_t));
    if (block[v::kExtendedState]) {
        const struct {
            float min;
            float max;
            std::uint8_t enable;
        } depthBounds{record.depthBoundsMin, record.depthBoundsMax, record.depthBoundsEnable};
        static_assert(offsetof(decltype(depthBounds), enable) == 8);
        t.m_depthBoundsTable.Bind(navigator, &depthBounds, sizeof depthBounds);
        t.m_viewInstanceMaskTable.Bind(navigator, &record.viewInstanceMask, sizeof record.viewInstanceMask);
        t.m_viewInstanceLocationTable.Bind(navigator, record.viewInstanceLocations.data(),
                                           ByteSize(record.viewInstanceLocations));
    }
    if (block[v::kShadingRate]) {
        t.m_shadingRateTable.Bind(navigator, &record.shadingRate, sizeof record.shadingRate);
        t.m_shadingRateCombinerTable.Bind(navigator, record.shadingRateCombiners,
                                          sizeof record.shadingRateCombiners);
        t.m_experimentShadingRateTable.Bind(navigator, &record.shadingRate, sizeof record.shadingRate);
    }
    const auto& [depth, stencil, operations, conservative] = m_editableAttributes;
    SetNodeEditable(navigator, depth, record.dsvHasDepth);
    SetNodeEditable(navigator, stencil, record.dsvHasStencil);
    SetNodeEditable(navigator, operations, record.dsvHasStencil);
    SetNodeEditable(navigator, conservative, (features & feature::kConservativeRasterEditable) != 0);
}

void StateManager::BindResourceRecord(Tolk::IVariantTreeNavigator& navigator, const ErgStateRecord& record) const {
    m_descriptions.m_programTable.Bind(navigator, &record.programKey, sizeof record.programKey);
    m_descriptions.m_shaderTable.Bind(navigator, record.shaderIds.data(), sizeof record.shaderIds);
}

Tolk::IVariantTreeNavigator::IAttr* StateManager::FindEditableAttribute(const Tolk::IVariantTreeNavigator& tree,
                                                                       const TName& elementName,
                                                                       const std::string& id) {
    const auto& n = Tolk::Names();
    Tolk::IVariantTreeNavigator::INode* node =
        Tolk::VariantTreeNavigatorUtil::FindNodeByAttributeValue(tree, elementName, n.id, Tolk::CVariant(id));
    return node ? tree.GetAttributeByName(node, n.isEditable) : nullptr;
}

void StateManager::SetNodeEditable(Tolk::IVariantTreeNavigator& navigator,
                                   Tolk::IVariantTreeNavigator::IAttr* editable, bool value) {
    if (editable) navigator.SetAttributeValue(editable, Tolk::CVariant(value));
}

}  // namespace ostrum::qel
