#pragma once

// The description tables that bind the raw fields of a captured erg state to
// attributes of the default trees: one row per attribute, with the field's
// offset inside the data block the table is bound with and its converter.

#include "Utils/VariantTree/VariantTreeNavigatorUtil.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ostrum::qel {

// Rows and, once resolved against a default tree, one attribute handle per row.
struct DescriptionTable {
    std::vector<Tolk::PathValue> pathValues;
    std::vector<Tolk::IVariantTreeNavigator::IAttr*> pathShortcuts;

    // Resolves the rows against the tree; a row whose path finds no node
    // carrying its attribute leaves a null shortcut, and binding then skips it
    // with an alert.
    void Resolve(const Tolk::IVariantTreeNavigator& tree);
    // Sets the rows' attributes from the block through the navigator; a size
    // of 0 (an empty list) sets nothing.
    void Bind(Tolk::IVariantTreeNavigator& navigator, const void* data, std::uint64_t size) const;
    // Whether every row has its attribute and a getter of known width, so
    // that binding alerts only for blocks too short.
    bool IsResolved() const;
};

// The tables of the state manager, in the order the engine reads them when it
// builds a state instance, after a leading word that is always 0.
struct DescriptionTables {
    std::uint64_t reserved = 0;
    DescriptionTable m_visibilityTable;
    DescriptionTable m_computeMiscTable;
    DescriptionTable m_computeHashTable;
    DescriptionTable m_graphicsTable;
    DescriptionTable m_graphicsHashTable;
    DescriptionTable m_blendFactorTable;
    DescriptionTable m_stencilRefTable;
    DescriptionTable m_scissorTable;
    DescriptionTable m_viewportTable;
    DescriptionTable m_samplePositionTable;
    DescriptionTable m_samplePositionEnableTable;
    DescriptionTable m_depthBoundsTable;
    DescriptionTable m_viewInstanceMaskTable;
    DescriptionTable m_viewInstanceLocationTable;
    DescriptionTable m_shadingRateTable;
    DescriptionTable m_shadingRateCombinerTable;
    DescriptionTable m_experimentShadingRateTable;
    DescriptionTable m_programTable;
    DescriptionTable m_shaderTable;

    // Fills the seventeen state tables with their rows and resolves them
    // against the default state tree, once its documents are read and expanded.
    void InitStateDescriptions(const Tolk::IVariantTreeNavigator& tree);
    // The same for the program and shader tables over the default resource tree.
    void InitProgramDescriptions(const Tolk::IVariantTreeNavigator& tree);
    // Whether the state tables are resolved and no two of their rows, nor a
    // row and one of the extra attributes, set the same attribute.
    bool StateRowsHaveAttributesOfTheirOwn(std::span<Tolk::IVariantTreeNavigator::IAttr* const> extra);
    // The seventeen state tables, in member order.
    std::vector<DescriptionTable*> StateTables();
    // The two program tables, in member order.
    std::vector<DescriptionTable*> ProgramTables();

private:
    void BuildStateRows();
    void BuildProgramRows();
};
static_assert(offsetof(DescriptionTables, reserved) == 0);
static_assert(offsetof(DescriptionTables, m_visibilityTable) == 8);
static_assert(offsetof(DescriptionTables, m_shaderTable) == 8 + 18 * sizeof(DescriptionTable));

// Flags of the visibility block, one byte each, read by the visibility rows at
// the flag's index.
namespace visibility {
inline constexpr std::size_t kGraphics = 0;
inline constexpr std::size_t kGraphicsHash = 1;
inline constexpr std::size_t kCompute = 2;
inline constexpr std::size_t kComputeHash = 3;
inline constexpr std::size_t kTexture2x2 = 4;
inline constexpr std::size_t kSimplePs = 5;
inline constexpr std::size_t kScissor1x1 = 6;
inline constexpr std::size_t kDisableEvents = 7;
inline constexpr std::size_t kRenderTargetBlending = 8;
inline constexpr std::size_t kScissorRect = 16;
inline constexpr std::size_t kViewport = 32;
inline constexpr std::size_t kViewInstanceLocation = 48;
inline constexpr std::size_t kSamplePosition = 52;
inline constexpr std::size_t kExtendedState = 68;
inline constexpr std::size_t kShadingRate = 69;
inline constexpr std::size_t kBaseRates = 70;
inline constexpr std::size_t kAdditionalRates = 71;
inline constexpr std::size_t kFlagCount = 72;

inline constexpr std::size_t kRenderTargetCount = 8;
inline constexpr std::size_t kScissorRectCount = 16;
inline constexpr std::size_t kViewportCount = 16;
inline constexpr std::size_t kViewInstanceLocationCount = 4;
inline constexpr std::size_t kSamplePositionCount = 16;
}  // namespace visibility

using VisibilityBlock = std::array<std::uint8_t, visibility::kFlagCount>;

// Bits of the device's feature word that the state binding reads.
namespace feature {
inline constexpr std::uint32_t kSamplePositions = 1u << 4;
inline constexpr std::uint32_t kBaseShadingRates = 1u << 6;
inline constexpr std::uint32_t kAdditionalShadingRates = 1u << 7;
inline constexpr std::uint32_t kConservativeRasterEditable = 1u << 8;
}  // namespace feature

}  // namespace ostrum::qel
