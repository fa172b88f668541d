/*
 * Builds the rows that tie byte offsets in captured state to paths in the variant trees, resolves
 * them to attribute handles, and sets those attributes from raw blocks. The row builders only
 * combine paths, attribute names and offsets; no record is read until Bind gets a block. Each Init
 * method fills the rows first and then resolves them, and Bind relies on both steps. A table's
 * rows and handles are matched by index, so rows changed later need resolving again.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateDescriptions.h"

#include "D3D12Types.h"
#include "Utils/VariantTree/StateTree.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

namespace ostrum::qel {
namespace {

using Tolk::PathValue;
using Graphics = D3D12_GRAPHICS_PIPELINE_STATE_DESC;
using Compute = D3D12_COMPUTE_PIPELINE_STATE_DESC;
using RenderTargetBlend = D3D12_RENDER_TARGET_BLEND_DESC;

// Rows made through ValueRow set the node's value; the visibility rows and the program index row
// name another attribute themselves.
const TName& Value() { return Tolk::Names().value; }

// Field decides how the bytes are read, and the offset counts from the start of the block given to
// Bind, not from the start of the record.
template <class Field>
PathValue ValueRow(std::string path, std::uint64_t offset) {
    // Nothing here compares Field with the type of the struct member at the offset; MemberRow adds
    // a width check for rows taken from a struct.
    return PathValue::Of<Field>(std::move(path), Value(), offset);
}

// The rows of one family member, all of one kind and consecutive in their
// block: member i of each entry sits at entry * stride + i * width.
template <class Field>
void AppendEntries(std::vector<PathValue>& rows, const std::string& prefix, std::size_t count, std::size_t stride,
                   std::initializer_list<const char*> members) {
    for (std::size_t entry = 0; entry < count; ++entry) {
        std::size_t member = 0;
        for (const char* name : members) {
            // The name's position in the list gives the offset, so names must follow the struct's
            // member order. For "State/Viewport 2/Height", entry 2 with a stride of 24 and member
            // 3 of four bytes give 2 * 24 + 3 * 4 = 60.
            rows.push_back(ValueRow<Field>(prefix + std::to_string(entry) + name,
                                           entry * stride + member * sizeof(Field)));
            ++member;
        }
    }
}

// The visibility rows: a path and the flag that shows it.
std::vector<PathValue> VisibilityRows() {
    namespace v = visibility;
    std::vector<PathValue> rows;
    // The flag index is used unscaled as the byte offset, which holds only while VisibilityBlock
    // keeps one byte per flag.
    const auto add = [&rows](std::string path, std::size_t flag) {
        rows.push_back(PathValue::Of<bool>(std::move(path), Tolk::Names().isVisible, flag));
    };
    add("State", v::kGraphics);
    add("State/PSO Hash", v::kGraphicsHash);
    // One flag drives this node and the view instancing node, so the two show and hide together.
    // Rows may share a field, but not an attribute.
    add("State/Depth bound test", v::kExtendedState);
    add("State/View instancing", v::kExtendedState);
    add("State/Shading rate", v::kShadingRate);
    add("State/Shading rate/Rates", v::kBaseRates);
    add("State/Shading rate/Additional rates", v::kAdditionalRates);
    add("Compute State", v::kCompute);
    add("Compute State/PSO Hash", v::kComputeHash);
    add("DX Experiments/Texture 2x2", v::kTexture2x2);
    add("DX Experiments/Simple PS", v::kSimplePs);
    add("DX Experiments/Scissor 1x1", v::kScissor1x1);
    add("DX Experiments/Disable Event(s)", v::kDisableEvents);
    // These three rows read the same flags as the ones under "State/Shading rate", so both places
    // show the same choice of rates.
    add("DX Experiments/Shading rate", v::kShadingRate);
    add("DX Experiments/Shading rate/Rates", v::kBaseRates);
    add("DX Experiments/Shading rate/Additional rates", v::kAdditionalRates);
    // Entry i reads flag first + i: "State/Viewport 5" reads 32 + 5 = 37. The families lie back to
    // back in the block, so a larger count without moving the later first indexes would make two
    // families read the same flags.
    const auto numbered = [&add](const char* before, const char* after, std::size_t count, std::size_t first) {
        for (std::size_t i = 0; i < count; ++i) add(before + std::to_string(i) + after, first + i);
    };
    // Only this family has text after the number, as in "State/RT3 Blending", which reads flag 8 +
    // 3 = 11.
    numbered("State/RT", " Blending", v::kRenderTargetCount, v::kRenderTargetBlending);
    numbered("State/Scissor Rect ", "", v::kScissorRectCount, v::kScissorRect);
    numbered("State/Viewport ", "", v::kViewportCount, v::kViewport);
    numbered("State/View instance location ", "", v::kViewInstanceLocationCount, v::kViewInstanceLocation);
    numbered("State/Sample position ", "", v::kSamplePositionCount, v::kSamplePosition);
    return rows;
}

// A row reads exactly the width of its member: a BOOL member is a Bool32.
template <class Field, std::size_t MemberSize>
PathValue MemberRow(std::string path, std::uint64_t offset) {
    // Only the size is compared. A float row over a four-byte integer would still compile, so the
    // kind of Field has to be matched to the member by hand.
    static_assert(sizeof(Field) == MemberSize, "a row reads the whole member");
    return ValueRow<Field>(std::move(path), offset);
}

// The row of a member of Struct that lies at base in the row's block.
#define SKORNE_MEMBER_ROW(Struct, Field, path, member, base) \
    MemberRow<Field, sizeof(std::declval<const Struct&>().member)>(path, (base) + offsetof(Struct, member))
// A base of 0 makes the offsets count from the start of the whole graphics pipeline description,
// so the graphics table must be bound over that struct and not over one of its parts.
#define SKORNE_GRAPHICS_ROW(Field, path, member) SKORNE_MEMBER_ROW(Graphics, Field, path, member, 0)

// Lists the single members first and then ten rows for each render target, all of them offsets
// into one D3D12_GRAPHICS_PIPELINE_STATE_DESC. Enum members are read as 32-bit unsigned values,
// and the stencil masks as single bytes.
std::vector<PathValue> GraphicsRows() {
    std::vector<PathValue> rows = {
        SKORNE_GRAPHICS_ROW(Tolk::Bool32, "State/Blending/Alpha to coverage", BlendState.AlphaToCoverageEnable),
        SKORNE_GRAPHICS_ROW(Tolk::Bool32, "State/Blending/Independent blend enable",
                            BlendState.IndependentBlendEnable),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Sampling/Sample Mask", SampleMask),
        SKORNE_GRAPHICS_ROW(std::int32_t, "State/Sampling/Samples Count", SampleDesc.Count),
        SKORNE_GRAPHICS_ROW(std::int32_t, "State/Sampling/Quality", SampleDesc.Quality),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Rasterizer/Fill Mode", RasterizerState.FillMode),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Rasterizer/Cull Mode", RasterizerState.CullMode),
        SKORNE_GRAPHICS_ROW(Tolk::Bool32, "State/Rasterizer/Front Counter Clockwise",
                            RasterizerState.FrontCounterClockwise),
        SKORNE_GRAPHICS_ROW(std::int32_t, "State/Rasterizer/Depth Bias", RasterizerState.DepthBias),
        SKORNE_GRAPHICS_ROW(float, "State/Rasterizer/Depth Bias Clamp", RasterizerState.DepthBiasClamp),
        SKORNE_GRAPHICS_ROW(float, "State/Rasterizer/Slope Scaled Depth Bias", RasterizerState.SlopeScaledDepthBias),
        SKORNE_GRAPHICS_ROW(Tolk::Bool32, "State/Rasterizer/Depth Clip Enable", RasterizerState.DepthClipEnable),
        SKORNE_GRAPHICS_ROW(Tolk::Bool32, "State/Rasterizer/Multisample Enable", RasterizerState.MultisampleEnable),
        SKORNE_GRAPHICS_ROW(Tolk::Bool32, "State/Rasterizer/Antialiased Line Enable",
                            RasterizerState.AntialiasedLineEnable),
        SKORNE_GRAPHICS_ROW(std::int32_t, "State/Rasterizer/Forced Sample Count", RasterizerState.ForcedSampleCount),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Rasterizer/Conservative Raster", RasterizerState.ConservativeRaster),
        SKORNE_GRAPHICS_ROW(Tolk::Bool32, "State/Depth/Enable", DepthStencilState.DepthEnable),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Depth/Write Mask", DepthStencilState.DepthWriteMask),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Depth/Func", DepthStencilState.DepthFunc),
        SKORNE_GRAPHICS_ROW(Tolk::Bool32, "State/Stencil/Enable", DepthStencilState.StencilEnable),
        SKORNE_GRAPHICS_ROW(std::uint8_t, "State/Stencil/Read Mask", DepthStencilState.StencilReadMask),
        SKORNE_GRAPHICS_ROW(std::uint8_t, "State/Stencil/Write Mask", DepthStencilState.StencilWriteMask),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Depth-Stencil Operations/Front Face Stencil Fail Op",
                            DepthStencilState.FrontFace.StencilFailOp),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Depth-Stencil Operations/Front Face Stencil-Depth Fail Op",
                            DepthStencilState.FrontFace.StencilDepthFailOp),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Depth-Stencil Operations/Front Face Stencil Pass Op",
                            DepthStencilState.FrontFace.StencilPassOp),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Depth-Stencil Operations/Front Face Stencil Func",
                            DepthStencilState.FrontFace.StencilFunc),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Depth-Stencil Operations/Back Face Stencil Fail Op",
                            DepthStencilState.BackFace.StencilFailOp),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Depth-Stencil Operations/Back Face Stencil-Depth Fail Op",
                            DepthStencilState.BackFace.StencilDepthFailOp),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Depth-Stencil Operations/Back Face Stencil Pass Op",
                            DepthStencilState.BackFace.StencilPassOp),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Depth-Stencil Operations/Back Face Stencil Func",
                            DepthStencilState.BackFace.StencilFunc),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Misc/Node Mask", NodeMask),
        SKORNE_GRAPHICS_ROW(std::uint32_t, "State/Misc/Pipeline State Flags", Flags),
    };
    for (std::size_t i = 0; i < visibility::kRenderTargetCount; ++i) {
        const std::string prefix = "State/RT" + std::to_string(i) + " Blending";
        // Start of this target's blend description inside the pipeline description. One
        // description takes 40 bytes, so target 2 starts 80 bytes into the RenderTarget array and
        // its SrcBlend, at offset 8, lies 88 bytes in.
        const std::uint64_t base =
            offsetof(Graphics, BlendState.RenderTarget) + i * sizeof(RenderTargetBlend);
// Uses prefix and base from the loop body, so it works only inside this loop and is undefined
// straight after the rows.
#define SKORNE_BLEND_ROW(Field, ending, member) \
    SKORNE_MEMBER_ROW(RenderTargetBlend, Field, prefix + (ending), member, base)
        // The member order here is free, because each offset comes from offsetof and not from the
        // position in the list as in AppendEntries.
        rows.insert(rows.end(), {
                                    SKORNE_BLEND_ROW(Tolk::Bool32, "/Enable", BlendEnable),
                                    SKORNE_BLEND_ROW(Tolk::Bool32, "/Logic Op Enable", LogicOpEnable),
                                    SKORNE_BLEND_ROW(std::uint32_t, "/Logic Op", LogicOp),
                                    SKORNE_BLEND_ROW(std::uint32_t, "/Src Blend", SrcBlend),
                                    SKORNE_BLEND_ROW(std::uint32_t, "/Src Blend Alpha", SrcBlendAlpha),
                                    SKORNE_BLEND_ROW(std::uint32_t, "/Dest Blend", DestBlend),
                                    SKORNE_BLEND_ROW(std::uint32_t, "/Dest Blend Alpha", DestBlendAlpha),
                                    SKORNE_BLEND_ROW(std::uint32_t, "/Blend Op", BlendOp),
                                    SKORNE_BLEND_ROW(std::uint32_t, "/Blend Op Alpha", BlendOpAlpha),
                                    SKORNE_BLEND_ROW(std::uint8_t, "/RT Write Mask", RenderTargetWriteMask),
                                });
#undef SKORNE_BLEND_ROW
    }
    return rows;
}

#undef SKORNE_GRAPHICS_ROW
#undef SKORNE_MEMBER_ROW

// D3D12_RECT holds four 32-bit signed values in the order of these names, 16 bytes in all, so
// "State/Scissor Rect 1/Right" reads offset 16 + 8 = 24.
std::vector<PathValue> ScissorRows() {
    std::vector<PathValue> rows;
    AppendEntries<std::int32_t>(rows, "State/Scissor Rect ", visibility::kScissorRectCount, sizeof(D3D12_RECT),
                                {"/Left", "/Top", "/Right", "/Bottom"});
    return rows;
}

// The names follow the six floats of D3D12_VIEWPORT; swapping two of them would put one member's
// value on the other's node without any error.
std::vector<PathValue> ViewportRows() {
    std::vector<PathValue> rows;
    AppendEntries<float>(rows, "State/Viewport ", visibility::kViewportCount, sizeof(D3D12_VIEWPORT),
                         {"/Top Left X", "/Top Left Y", "/Width", "/Height", "/Min Depth", "/Max Depth"});
    return rows;
}

// A sample position is two signed bytes, X then Y, so the Y of position 5 is read at offset 5 * 2
// + 1 = 11.
std::vector<PathValue> SamplePositionRows() {
    std::vector<PathValue> rows;
    AppendEntries<std::int8_t>(rows, "State/Sample position ", visibility::kSamplePositionCount,
                               sizeof(D3D12_SAMPLE_POSITION), {"/X", "/Y"});
    return rows;
}

// The enable flags sit on the same nodes as X and Y but come from another block with one byte per
// position, and a table is bound over a single block. The flag of position 5 is byte 5.
std::vector<PathValue> SamplePositionEnableRows() {
    std::vector<PathValue> rows;
    AppendEntries<bool>(rows, "State/Sample position ", visibility::kSamplePositionCount, 1, {"/Enable"});
    return rows;
}

// Each location is two 32-bit indexes, the viewport's first, so the render target index of
// location 3 is read at 3 * 8 + 4 = 28.
std::vector<PathValue> ViewInstanceLocationRows() {
    std::vector<PathValue> rows;
    AppendEntries<std::uint32_t>(rows, "State/View instance location ", visibility::kViewInstanceLocationCount,
                                 sizeof(D3D12_VIEW_INSTANCE_LOCATION), {"/Viewport index", "/Rendertarget index"});
    return rows;
}

// The erg's shader ids by stage: the block is the twelve-entry id array.
std::vector<PathValue> ShaderRows() {
    // The numbers are positions in the id array, not a running count. At eight bytes per id, Pixel
    // reads offset 64 and Library offset 88, the last entry; positions not listed here get no row.
    const std::pair<const char*, std::size_t> shaders[] = {
        {"Vertex", 1}, {"Pixel", 8}, {"Hull", 3}, {"Domain", 4}, {"Geometry", 5}, {"Compute", 10}, {"Library", 11},
    };
    std::vector<PathValue> rows;
    for (const auto& [name, stage] : shaders)
        rows.push_back(ValueRow<std::uint64_t>(std::string("Programs/Shaders/") + name, 8 * stage));
    return rows;
}

}  // namespace

// Replaces the whole handle list, one handle per row in row order, so pathValues must be complete
// before the call.
void DescriptionTable::Resolve(const Tolk::IVariantTreeNavigator& tree) {
    pathShortcuts = Tolk::VariantTreeNavigatorUtil::GetPathShortcuts(tree, pathValues);
}

// An empty list returns before the rows are walked, which spares an alert for each row that would
// not fit the block; data is not looked at in that case.
void DescriptionTable::Bind(Tolk::IVariantTreeNavigator& navigator, const void* data, std::uint64_t size) const {
    if (size == 0) return;
    Tolk::VariantTreeNavigatorUtil::SetNodeAttributesByDataFields(navigator, pathValues, pathShortcuts, data, size);
}

// The size test comes first because a table that was filled but never resolved has no handles, and
// the loop indexes both lists together. A table without rows and handles passes.
bool DescriptionTable::IsResolved() const {
    if (pathShortcuts.size() != pathValues.size()) return false;
    for (std::size_t i = 0; i < pathValues.size(); ++i) {
        if (!pathShortcuts[i] || !pathValues[i].valueGetter) return false;
        // A width of 0 means the size of the row's field is not known, so whether it fits inside a
        // block could not be judged.
        if (Tolk::VariantTreeNavigatorUtil::FieldWidth(pathValues[i]) == 0) return false;
    }
    return true;
}

// Gathers all handles in one list and looks for equal neighbours after sorting. The extra handles
// are in the list too, so a handle given twice in extra also yields false.
bool DescriptionTables::StateRowsHaveAttributesOfTheirOwn(
    std::span<Tolk::IVariantTreeNavigator::IAttr* const> extra) {
    std::vector<Tolk::IVariantTreeNavigator::IAttr*> attributes(extra.begin(), extra.end());
    for (const DescriptionTable* table : StateTables()) {
        // Leaving here keeps null handles of the tables out of the list, where two of them would
        // count as a shared attribute.
        if (!table->IsResolved()) return false;
        attributes.insert(attributes.end(), table->pathShortcuts.begin(), table->pathShortcuts.end());
    }
    // Sorting puts equal handles side by side, which is all adjacent_find can see: A, B, A becomes
    // A, A, B and is found.
    std::sort(attributes.begin(), attributes.end(), Tolk::HandleOrder());
    return std::adjacent_find(attributes.begin(), attributes.end()) == attributes.end();
}

// Rows are assigned and not appended, so a second call with another tree starts afresh instead of
// doubling the rows.
void DescriptionTables::InitStateDescriptions(const Tolk::IVariantTreeNavigator& tree) {
    BuildStateRows();
    for (DescriptionTable* table : StateTables()) table->Resolve(tree);
}

void DescriptionTables::InitProgramDescriptions(const Tolk::IVariantTreeNavigator& tree) {
    BuildProgramRows();
    for (DescriptionTable* table : ProgramTables()) table->Resolve(tree);
}

// Offsets start again at 0 for each table, because each is bound over a block of its own.
void DescriptionTables::BuildStateRows() {
    m_visibilityTable.pathValues = VisibilityRows();
    // The offsets count from the start of the whole compute pipeline description. These rows
    // bypass the width check of MemberRow; both members are four bytes wide.
    m_computeMiscTable.pathValues = {ValueRow<std::uint32_t>("Compute State/Misc/Node Mask", offsetof(Compute, NodeMask)),
                                     ValueRow<std::uint32_t>("Compute State/Misc/Pipeline State Flags",
                                                             offsetof(Compute, Flags))};
    m_computeHashTable.pathValues = {ValueRow<std::uint64_t>("Compute State/PSO Hash/Value", 0)};
    m_graphicsTable.pathValues = GraphicsRows();
    m_graphicsHashTable.pathValues = {ValueRow<std::uint64_t>("State/PSO Hash/Value", 0)};
    // The block is four consecutive floats, so item 3 starts at byte 12 and the block must hold 16
    // bytes.
    m_blendFactorTable.pathValues = {
        ValueRow<float>("State/Blending/Factors/Items/0", 0), ValueRow<float>("State/Blending/Factors/Items/1", 4),
        ValueRow<float>("State/Blending/Factors/Items/2", 8), ValueRow<float>("State/Blending/Factors/Items/3", 12)};
    m_stencilRefTable.pathValues = {ValueRow<std::uint32_t>("State/Stencil/Reference Value", 0)};
    m_scissorTable.pathValues = ScissorRows();
    m_viewportTable.pathValues = ViewportRows();
    m_samplePositionTable.pathValues = SamplePositionRows();
    m_samplePositionEnableTable.pathValues = SamplePositionEnableRows();
    // These offsets repeat the layout of StateBindings::DepthBounds, two floats and then a
    // one-byte flag at 8; a change to that struct must be made here as well.
    m_depthBoundsTable.pathValues = {ValueRow<float>("State/Depth bound test/Min", 0),
                                     ValueRow<float>("State/Depth bound test/Max", 4),
                                     ValueRow<bool>("State/Depth bound test/Enable", 8)};
    m_viewInstanceMaskTable.pathValues = {ValueRow<std::uint32_t>("State/View instancing/Mask", 0)};
    m_viewInstanceLocationTable.pathValues = ViewInstanceLocationRows();
    // Both rows read the same word, since the rate is offered under two nodes; the flags
    // kBaseRates and kAdditionalRates decide which of them is visible.
    m_shadingRateTable.pathValues = {ValueRow<std::uint32_t>("State/Shading rate/Additional rates", 0),
                                     ValueRow<std::uint32_t>("State/Shading rate/Rates", 0)};
    // The two combiners are adjacent 32-bit words, A at 0 and B at 4.
    m_shadingRateCombinerTable.pathValues = {ValueRow<std::uint32_t>("State/Shading rate/Combiner A", 0),
                                             ValueRow<std::uint32_t>("State/Shading rate/Combiner B", 4)};
    // Laid out like the shading rate table, but on nodes of the experiments group, so that the two
    // tables never set the same attribute.
    m_experimentShadingRateTable.pathValues = {
        ValueRow<std::uint32_t>("DX Experiments/Shading rate/Additional rates", 0),
        ValueRow<std::uint32_t>("DX Experiments/Shading rate/Rates", 0)};
}

void DescriptionTables::BuildProgramRows() {
    // Sets the index attribute of the "Programs" node itself, not the value of a node below it.
    m_programTable.pathValues = {PathValue::Of<std::uint64_t>("Programs", Tolk::Names().index, 0)};
    m_shaderTable.pathValues = ShaderRows();
}

// Resolving and the check for shared attributes both go through this list, so a new state table
// must be added here or its rows never get handles. The pointers lead into this object and are
// valid only while it stays in place.
std::vector<DescriptionTable*> DescriptionTables::StateTables() {
    return {&m_visibilityTable,       &m_computeMiscTable,          &m_computeHashTable,
            &m_graphicsTable,         &m_graphicsHashTable,         &m_blendFactorTable,
            &m_stencilRefTable,       &m_scissorTable,              &m_viewportTable,
            &m_samplePositionTable,   &m_samplePositionEnableTable, &m_depthBoundsTable,
            &m_viewInstanceMaskTable, &m_viewInstanceLocationTable, &m_shadingRateTable,
            &m_shadingRateCombinerTable, &m_experimentShadingRateTable};
}

// Kept apart from the state tables because these rows are resolved against a different tree.
std::vector<DescriptionTable*> DescriptionTables::ProgramTables() { return {&m_programTable, &m_shaderTable}; }

}  // namespace ostrum::qel
