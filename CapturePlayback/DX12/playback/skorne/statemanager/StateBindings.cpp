/*
 * Pairs description tables with the bytes of one erg's state record and finds the rows that differ
 * between two such pairings. ComputeVisibility derives flags from the record and the feature bits;
 * the constructor uses them to choose the tables and stores raw pointers into the record and into
 * its own members, so the record must outlive the bindings. ListChangedRows walks two bindings in
 * step and returns false when the state has to be bound whole.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateBindings.h"

#include "Utils/VariantTree/VariantTreeNavigatorUtil.h"

#include <algorithm>
#include <cstring>

namespace ostrum::qel {
namespace {

namespace v = visibility;

// Fills flags first .. first + shown - 1 with the value, within a family of count.
void MarkFamily(VisibilityBlock& block, std::size_t first, std::size_t count, std::size_t shown, bool value) {
    // shown may exceed the family: 6 shown in a family of 4 sets 4 flags, so the write does not
    // run into the next family. Flags beyond shown keep their value.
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
    // A signed comparison: a kind of 0xFFFFFFFF counts as -1 and passes.
    block[v::kDisableEvents] = static_cast<std::int32_t>(record.ergKind) < 9;
    MarkFamily(block, v::kRenderTargetBlending, v::kRenderTargetCount, v::kRenderTargetCount, graphics);
    MarkFamily(block, v::kScissorRect, v::kScissorRectCount, record.scissorRects.size(), graphics);
    MarkFamily(block, v::kViewport, v::kViewportCount, record.viewports.size(), graphics);
    MarkFamily(block, v::kViewInstanceLocation, v::kViewInstanceLocationCount, record.viewInstanceLocations.size(),
               record.extendedStateValid);
    if (featureFlags & feature::kSamplePositions) {
        // Four flags per sample, for at most 4 samples: a Count of 2 asks for 8 flags, a Count of
        // 8 for 16.
        const std::size_t samples = std::min<std::size_t>(record.graphicsDesc.SampleDesc.Count, 4);
        MarkFamily(block, v::kSamplePosition, v::kSamplePositionCount, samples * 4, true);
    }
    block[v::kExtendedState] = record.extendedStateValid;
    block[v::kShadingRate] = (featureFlags & (feature::kBaseShadingRates | feature::kAdditionalShadingRates)) != 0;
    // The base flag gives way when both feature bits are set, so the two rate flags are never true
    // together.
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

StateBindings::StateBindings(const DescriptionTables& t, const ErgStateRecord& record, std::uint32_t features)
    : m_visibility(ComputeVisibility(record, features)),
      m_depthBounds{record.depthBoundsMin, record.depthBoundsMax, record.depthBoundsEnable},
      m_editable{record.dsvHasDepth, record.dsvHasStencil, record.dsvHasStencil,
                 (features & feature::kConservativeRasterEditable) != 0} {
    // Table rows address their field by byte offset, so the layout of this block must stay fixed.
    static_assert(offsetof(DepthBounds, enable) == 8);
    // The order of the Add calls matters to ListChangedRows, which pairs the tables of two
    // bindings by position.
    Add(t.m_visibilityTable, m_visibility.data(), m_visibility.size());
    if (m_visibility[v::kGraphics]) {
        Add(t.m_graphicsTable, &record.graphicsDesc, sizeof record.graphicsDesc);
        Add(t.m_blendFactorTable, record.blendFactor, sizeof record.blendFactor);
        Add(t.m_stencilRefTable, &record.stencilRef, sizeof record.stencilRef);
        Add(t.m_scissorTable, record.scissorRects.data(), ByteSize(record.scissorRects));
        Add(t.m_viewportTable, record.viewports.data(), ByteSize(record.viewports));
        if (!record.samplePositions.empty()) {
            std::fill_n(m_samplePositionsPresent.begin(),
                        std::min(record.samplePositions.size(), m_samplePositionsPresent.size()), 1);
            Add(t.m_samplePositionEnableTable, m_samplePositionsPresent.data(), m_samplePositionsPresent.size());
            Add(t.m_samplePositionTable, record.samplePositions.data(), ByteSize(record.samplePositions));
        }
    }
    if (m_visibility[v::kGraphicsHash]) Add(t.m_graphicsHashTable, &record.graphicsHash, sizeof(std::uint64_t));
    if (m_visibility[v::kCompute]) Add(t.m_computeMiscTable, &record.computeDesc, sizeof record.computeDesc);
    if (m_visibility[v::kComputeHash]) Add(t.m_computeHashTable, &record.computeHash, sizeof(std::uint64_t));
    if (m_visibility[v::kExtendedState]) {
        Add(t.m_depthBoundsTable, &m_depthBounds, sizeof m_depthBounds);
        Add(t.m_viewInstanceMaskTable, &record.viewInstanceMask, sizeof record.viewInstanceMask);
        Add(t.m_viewInstanceLocationTable, record.viewInstanceLocations.data(),
            ByteSize(record.viewInstanceLocations));
    }
    if (m_visibility[v::kShadingRate]) {
        Add(t.m_shadingRateTable, &record.shadingRate, sizeof record.shadingRate);
        Add(t.m_shadingRateCombinerTable, record.shadingRateCombiners, sizeof record.shadingRateCombiners);
        Add(t.m_experimentShadingRateTable, &record.shadingRate, sizeof record.shadingRate);
    }
}

void StateBindings::Add(const DescriptionTable& table, const void* data, std::uint64_t size) {
    // Stores the pointer, not the bytes; m_tables must have room for the longest sequence of Add
    // calls one record can cause.
    m_tables[m_tableCount++] = {&table, data, size};
}

// True with an empty list means nothing changed; false means the difference cannot be given row by
// row, and the list is then empty too. The data behind both objects must still be alive.
bool StateBindings::ListChangedRows(const StateBindings& earlier, std::vector<ChangedRow>* changed) const {
    changed->clear();
    const auto other = [changed] {
        changed->clear();
        return false;
    };
    if (m_visibility != earlier.m_visibility || m_editable != earlier.m_editable ||
        m_tableCount != earlier.m_tableCount)
        return false;
    for (std::size_t t = 0; t < m_tableCount; ++t) {
        const Table& now = m_tables[t];
        const Table& before = earlier.m_tables[t];
        // Sizes differ when a list has changed length, such as one viewport becoming two.
        if (now.table != before.table || now.size != before.size) return other();
        // A table that would alert is bound whole, so that it alerts as always.
        if (now.table->pathShortcuts.size() != now.table->pathValues.size()) return other();
        const auto* nowBytes = static_cast<const unsigned char*>(now.data);
        const auto* beforeBytes = static_cast<const unsigned char*>(before.data);
        // An equal block changes no row, whole fields or not.
        if (now.size == 0 || std::memcmp(nowBytes, beforeBytes, now.size) == 0) continue;
        const std::vector<Tolk::PathValue>& rows = now.table->pathValues;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::uint64_t offset = rows[r].offset;
            // A row past the data, such as offset 16 in a block of 16 bytes, has no stored value
            // to compare and is skipped.
            if (offset >= now.size) continue;
            const std::uint64_t width = Tolk::VariantTreeNavigatorUtil::FieldWidth(rows[r]);
            // offset is below size here, so the subtraction cannot wrap. Size 16, offset 12 and
            // width 8 leave 4 bytes for the field, which forces a full bind.
            if (!now.table->pathShortcuts[r] || !rows[r].valueGetter || width == 0 || width > now.size - offset)
                return other();
            if (std::memcmp(nowBytes + offset, beforeBytes + offset, width) == 0) continue;
            // The pointers lead into the tables and this object's data, so the entry is valid no
            // longer than they are.
            changed->push_back({now.table->pathShortcuts[r], &rows[r], nowBytes + offset});
        }
    }
    return true;
}

}  // namespace ostrum::qel
