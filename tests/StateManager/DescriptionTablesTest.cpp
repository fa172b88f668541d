/*
 * Checks the tables that tie fields of raw state records to attributes in the default state and
 * resource trees. The trees are prepared once from the built-in documents, the tables are
 * initialised against them, and all tests share that constant result. One test resolves each row's
 * path and compares the attribute found with the table's stored shortcut. The others compare
 * offsets, value kinds and row order with expected figures and run the converters on small byte
 * arrays.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateDescriptions.h"
#include "D3D12Types.h"
#include "StandIns/TestHost/TestHost.h"
#include "Utils/VariantTree/PathIndex.h"
#include "Utils/VariantTree/VariantTree.h"
#include "Utils/VariantTree/VariantTreeSerialization.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using ostrum::qel::DescriptionTable;
using ostrum::qel::DescriptionTables;
using Tolk::CVariant;
using Tolk::CVariantTree;
using Util = Tolk::VariantTreeNavigatorUtil;
using INode = Tolk::IVariantTreeNavigator::INode;

// The default trees as initialisation builds them from the built-in documents.
struct DefaultTrees {
    DefaultTrees() {
        // The logger goes in before any document is read and comes out at the end, so alerts holds
        // just what was written while the trees were being prepared.
        TestHost::InstallConsoleLogger(alerts);
        const auto& n = Tolk::Names();
        // The types document is loaded into the same tree as the state document, and before the
        // type references are expanded, since the expansion looks types up in that tree.
        Tolk::DeserializeFromXml(state, g_types_xml_content);
        Tolk::DeserializeFromXml(state, g_state_xml_content);
        Tolk::DeserializeFromXml(resources, g_resources_xml_content);
        for (CVariantTree* tree : {&state, &resources}) {
            // Both trees look their types up in state; the resource tree loads no types of its
            // own.
            Util::ExpandTypeReferences(*tree, state, n.type, n.id, n.state, n.typeId);
            Util::ResolveEnumValues(*tree, n.state, n.value, n.item, n.id, n.value);
            Util::ExpandRepeatedNodes(*tree, n.group, n.count, n.index, n.id, '#');
        }
        // Only the resource tree also has its state nodes repeated; the loop above repeats group
        // nodes in both trees.
        Util::ExpandRepeatedNodes(resources, n.state, n.count, n.index, n.id, '#');
        // The tables come last because they keep pointers to attributes, and their paths must name
        // nodes of the finished trees.
        tables.InitStateDescriptions(state);
        tables.InitProgramDescriptions(resources);
        TestHost::RemoveConsoleLoggers();
    }

    TestHost::RecordingConsoleLogger alerts;
    CVariantTree state;
    CVariantTree resources;
    // The shortcuts in here point into the two trees above, so the trees must live as long as the
    // tables. A copy of the whole struct would still point into the original trees.
    DescriptionTables tables;
};

const DefaultTrees& Trees() {
    // Built on the first call and shared from then on; tests get it as const, so none can disturb
    // another.
    static const DefaultTrees trees;
    return trees;
}

struct TableCase {
    const char* name;
    // A pointer to member lets the list below name a table without touching any instance, so the
    // trees are not built before a test asks for them.
    const DescriptionTable DescriptionTables::*table;
    std::size_t rows;
    bool resourceTree;
};

// The row counts are exact, so adding or removing a row means changing its number here. Repeated
// families multiply out: 16 scissor rectangles with 4 fields give 64 rows, 16 viewports with 6
// give 96, and 4 view instance locations with 2 give 8.
const TableCase kTables[] = {
    {"visibility", &DescriptionTables::m_visibilityTable, 76, false},
    {"computeMisc", &DescriptionTables::m_computeMiscTable, 2, false},
    {"computeHash", &DescriptionTables::m_computeHashTable, 1, false},
    {"graphics", &DescriptionTables::m_graphicsTable, 112, false},
    {"graphicsHash", &DescriptionTables::m_graphicsHashTable, 1, false},
    {"blendFactor", &DescriptionTables::m_blendFactorTable, 4, false},
    {"stencilRef", &DescriptionTables::m_stencilRefTable, 1, false},
    {"scissor", &DescriptionTables::m_scissorTable, 64, false},
    {"viewport", &DescriptionTables::m_viewportTable, 96, false},
    {"samplePosition", &DescriptionTables::m_samplePositionTable, 32, false},
    {"samplePositionEnable", &DescriptionTables::m_samplePositionEnableTable, 16, false},
    {"depthBounds", &DescriptionTables::m_depthBoundsTable, 3, false},
    {"viewInstanceMask", &DescriptionTables::m_viewInstanceMaskTable, 1, false},
    {"viewInstanceLocation", &DescriptionTables::m_viewInstanceLocationTable, 8, false},
    {"shadingRate", &DescriptionTables::m_shadingRateTable, 2, false},
    {"shadingRateCombiner", &DescriptionTables::m_shadingRateCombinerTable, 2, false},
    {"experimentShadingRate", &DescriptionTables::m_experimentShadingRateTable, 2, false},
    {"program", &DescriptionTables::m_programTable, 1, true},
    {"shader", &DescriptionTables::m_shaderTable, 7, true},
};

TEST(DescriptionTables, TheDocumentsResolveWithoutAnAlert) {
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Trees().alerts.Entries().empty()) << Trees().alerts.Entries().front().message;
}

// Every row's path names exactly one node of the real documents, that node
// carries the row's attribute, and the table's shortcut is that attribute.
TEST(DescriptionTables, EveryRowResolvesToTheAttributeOfExactlyOneNode) {
    for (const TableCase& entry : kTables) {
        SCOPED_TRACE(entry.name);
        const CVariantTree& tree = entry.resourceTree ? Trees().resources : Trees().state;
        const DescriptionTable& table = Trees().tables.*entry.table;
        Tolk::PathIndex index(&tree, Tolk::Names().id);
        // Both sizes are asserted before the loop, which uses one index for rows and shortcuts
        // alike.
        ASSERT_EQ(table.pathValues.size(), entry.rows);
        ASSERT_EQ(table.pathShortcuts.size(), entry.rows);
        for (std::size_t i = 0; i < entry.rows; ++i) {
            const Tolk::PathValue& row = table.pathValues[i];
            std::vector<INode*> found;
            index.FindNodes(&found, nullptr, Tolk::PathSearcher(row.path));
            // This has to stop the test on failure, because the next line takes the first node
            // found.
            ASSERT_EQ(found.size(), 1u) << row.path;
            Tolk::IVariantTreeNavigator::IAttr* attribute = tree.GetAttributeByName(found.front(), row.attribute);
            ASSERT_NE(attribute, nullptr) << row.path << " " << row.attribute.GetText();
            // Compares attribute pointers, not values: the shortcut must be the very attribute
            // that the path leads to in this tree.
            EXPECT_EQ(table.pathShortcuts[i], attribute) << row.path;
            EXPECT_NE(row.valueGetter, nullptr) << row.path;
            EXPECT_NE(row.valueSetter, nullptr) << row.path;
        }
    }
}

// The variant a row makes from a raw field, and the field's bytes.
struct RowCase {
    const DescriptionTable DescriptionTables::*table;
    const char* path;
    std::uint64_t offset;
    // Held by reference because std::type_info cannot be copied; typeid results live until the
    // program ends.
    const std::type_info& kind;
};

const DescriptionTable& Table(const DescriptionTable DescriptionTables::*table) { return Trees().tables.*table; }

// Returns a pointer into the table, or null when no row has exactly this path.
const Tolk::PathValue* FindRow(const DescriptionTable& table, const std::string& path) {
    for (const Tolk::PathValue& row : table.pathValues)
        if (row.path == path) return &row;
    return nullptr;
}

TEST(DescriptionTables, RowsReadTheFieldsOfThePublishedLayoutsWithTheirKinds) {
    using T = DescriptionTables;
    // Offsets of repeated entries are the entry's index times its size plus the field's place.
    // Render target 7 starts at 128 + 7 * 40 = 408, so its logic op is at 440 and its write mask
    // at 444; eight such entries end at 448, where the sample mask begins. Sample positions take
    // two bytes each, so Y of position 3 is at 3 * 2 + 1 = 7, though the value is given as a
    // 32-bit integer.
    const RowCase cases[] = {
        {&T::m_graphicsTable, "State/Blending/Alpha to coverage", 120, typeid(bool)},
        {&T::m_graphicsTable, "State/Sampling/Sample Mask", 448, typeid(std::uint32_t)},
        {&T::m_graphicsTable, "State/Sampling/Samples Count", 616, typeid(std::int32_t)},
        {&T::m_graphicsTable, "State/Rasterizer/Fill Mode", 452, typeid(std::uint32_t)},
        {&T::m_graphicsTable, "State/Rasterizer/Depth Bias Clamp", 468, typeid(float)},
        {&T::m_graphicsTable, "State/Stencil/Read Mask", 512, typeid(std::uint8_t)},
        {&T::m_graphicsTable, "State/Depth-Stencil Operations/Back Face Stencil Func", 544, typeid(std::uint32_t)},
        {&T::m_graphicsTable, "State/Misc/Pipeline State Flags", 648, typeid(std::uint32_t)},
        {&T::m_graphicsTable, "State/RT0 Blending/Enable", 128, typeid(bool)},
        {&T::m_graphicsTable, "State/RT7 Blending/Logic Op", 128 + 7 * 40 + 32, typeid(std::uint32_t)},
        {&T::m_graphicsTable, "State/RT7 Blending/RT Write Mask", 128 + 7 * 40 + 36, typeid(std::uint8_t)},
        {&T::m_computeMiscTable, "Compute State/Misc/Pipeline State Flags", 48, typeid(std::uint32_t)},
        {&T::m_computeHashTable, "Compute State/PSO Hash/Value", 0, typeid(std::uint64_t)},
        {&T::m_blendFactorTable, "State/Blending/Factors/Items/3", 12, typeid(float)},
        {&T::m_scissorTable, "State/Scissor Rect 15/Bottom", 15 * 16 + 12, typeid(std::int32_t)},
        {&T::m_viewportTable, "State/Viewport 2/Max Depth", 2 * 24 + 20, typeid(float)},
        {&T::m_samplePositionTable, "State/Sample position 3/Y", 7, typeid(std::int32_t)},
        {&T::m_samplePositionEnableTable, "State/Sample position 9/Enable", 9, typeid(bool)},
        {&T::m_depthBoundsTable, "State/Depth bound test/Enable", 8, typeid(bool)},
        {&T::m_viewInstanceLocationTable, "State/View instance location 3/Rendertarget index", 28,
         typeid(std::uint32_t)},
        {&T::m_shadingRateCombinerTable, "State/Shading rate/Combiner B", 4, typeid(std::uint32_t)},
        {&T::m_shaderTable, "Programs/Shaders/Pixel", 64, typeid(std::uint64_t)},
        {&T::m_shaderTable, "Programs/Shaders/Library", 88, typeid(std::uint64_t)},
        {&T::m_programTable, "Programs", 0, typeid(std::uint64_t)},
    };
    for (const RowCase& entry : cases) {
        const Tolk::PathValue* row = FindRow(Table(entry.table), entry.path);
        ASSERT_NE(row, nullptr) << entry.path;
        EXPECT_EQ(row->offset, entry.offset) << entry.path;
        // Eight bytes cover the widest kind in the list, a 64-bit integer. Zeros are enough
        // because only the type of the result is checked.
        const std::uint8_t zeros[8] = {};
        // The getter takes the address of the field itself and does not add the row's offset; a
        // caller with a whole record has to add it first.
        const CVariant value = row->valueGetter(zeros);
        ASSERT_FALSE(value.IsEmpty());
        EXPECT_EQ(value.GetHolder()->GetType(), entry.kind) << entry.path;
    }
}

TEST(DescriptionTables, ConvertersReadOnlyTheirWidthAndSignExtendSampleOffsets) {
    // BOOL members are read whole: 256 is true, and the setter writes all four bytes.
    std::uint32_t bool256 = 256;
    const Tolk::PathValue* depthEnable = FindRow(Table(&DescriptionTables::m_graphicsTable), "State/Depth/Enable");
    EXPECT_EQ(depthEnable->valueGetter(&bool256), CVariant(true));
    depthEnable->valueSetter(&bool256, CVariant(false));
    EXPECT_EQ(bool256, 0u);
    // The opposite case: this field is one byte wide, and reading four would pick up the ones
    // behind it and report true.
    const std::uint8_t oneByte[4] = {0, 1, 1, 1};
    EXPECT_EQ(FindRow(Table(&DescriptionTables::m_depthBoundsTable), "State/Depth bound test/Enable")
                  ->valueGetter(oneByte),
              CVariant(false));
    // The byte -8 must come out as the integer -8 and not as 248, which it would be without sign
    // extension. X is read at offset 0 and Y at offset 1, and the test adds those offsets itself.
    const std::int8_t minusEight[2] = {-8, 7};
    const Tolk::PathValue* y = FindRow(Table(&DescriptionTables::m_samplePositionTable), "State/Sample position 0/Y");
    const Tolk::PathValue* x = FindRow(Table(&DescriptionTables::m_samplePositionTable), "State/Sample position 0/X");
    EXPECT_EQ(x->valueGetter(minusEight + x->offset), CVariant(std::int32_t{-8}));
    EXPECT_EQ(y->valueGetter(minusEight + y->offset), CVariant(std::int32_t{7}));
    // Only the first byte belongs to the mask; the other three differ from it, so a read that is
    // too wide or misplaced would show.
    const std::uint8_t mask[4] = {0xF0, 0xAA, 0xBB, 0xCC};
    EXPECT_EQ(FindRow(Table(&DescriptionTables::m_graphicsTable), "State/Stencil/Write Mask")->valueGetter(mask),
              CVariant(std::uint8_t{0xF0}));
}

TEST(DescriptionTables, RepeatedFamiliesRunEntryByEntry) {
    // Rows run through all four fields of one rectangle before the next begins, so row 4 is the
    // left edge of rectangle 1, at byte 16.
    const auto& scissors = Table(&DescriptionTables::m_scissorTable).pathValues;
    EXPECT_EQ(scissors[0].path, "State/Scissor Rect 0/Left");
    EXPECT_EQ(scissors[3].path, "State/Scissor Rect 0/Bottom");
    EXPECT_EQ(scissors[4].path, "State/Scissor Rect 1/Left");
    EXPECT_EQ(scissors[4].offset, 16u);
    const auto& shading = Table(&DescriptionTables::m_shadingRateTable).pathValues;
    EXPECT_EQ(shading[0].path, "State/Shading rate/Additional rates");
    EXPECT_EQ(shading[1].path, "State/Shading rate/Rates");
    // Rows 16 and 75 lie 59 rows apart and their offsets 8 and 67 lie 59 bytes apart, which fits
    // one byte for each row between them. Row 75 is the last of the 76.
    const auto& visibility = Table(&DescriptionTables::m_visibilityTable).pathValues;
    EXPECT_EQ(visibility[16].path, "State/RT0 Blending");
    EXPECT_EQ(visibility[16].offset, 8u);
    EXPECT_EQ(visibility[75].path, "State/Sample position 15");
    EXPECT_EQ(visibility[75].offset, 67u);
}

}  // namespace
