/*
 * Checks when two ergs may share one state tree, and that the lookup table follows the same rule.
 * SharesStateWith decides equality, SharedStateHash must agree with it, and StateRecordTable::Find
 * returns the slot belonging to a record. Which fields count depends on the erg kind and, for
 * draws, on whether extended state is valid. Most tests start from a base record, change one thing
 * and compare; the last two drive the table itself, including records that are not even equal to
 * themselves.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateRecordTable.h"
#include "Utils/VariantTree/VariantTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using ostrum::qel::ErgStateRecord;
using ostrum::qel::SharedStateHash;
using ostrum::qel::SharesStateWith;
using ostrum::qel::StateRecordTable;

// The base draw holds one viewport, one scissor rectangle and one view instance location, so a
// case can change element 0 without checking the size. Extended state is left invalid, which makes
// the location irrelevant until a test turns the flag on.
ErgStateRecord Draw() {
    ErgStateRecord record;
    record.ergKind = 1;
    record.programKey = 7;
    record.graphicsHash = 99;
    record.viewports = {{0, 0, 640, 480, 0, 1}};
    record.scissorRects = {{0, 0, 640, 480}};
    record.viewInstanceLocations = {{1, 2}};
    return record;
}

// One change to a copy of the base record, and whether the two must still count as equal
// afterwards.
struct FieldCase {
    const char* field;
    std::function<void(ErgStateRecord&)> change;
    bool stillEqual;
};

TEST(StateRecordTable, DrawsCompareExactlyTheirComparedFields) {
    // Pipeline descriptions and shader ids may differ because a draw is compared by its program
    // key and graphics hash instead. A viewport origin of -0 equals 0 as a float though its bits
    // differ, so the hash may not be taken from the raw bytes. Depth bounds and locations are
    // ignored while extended state is invalid.
    const FieldCase cases[] = {
        {"programKey", [](ErgStateRecord& r) { r.programKey = 8; }, false},
        {"graphicsHash", [](ErgStateRecord& r) { r.graphicsHash = 98; }, false},
        {"viewport count", [](ErgStateRecord& r) { r.viewports.push_back(r.viewports[0]); }, false},
        {"scissor count", [](ErgStateRecord& r) { r.scissorRects.clear(); }, false},
        {"stencilRef", [](ErgStateRecord& r) { r.stencilRef = 1; }, false},
        {"extendedStateValid", [](ErgStateRecord& r) { r.extendedStateValid = true; }, false},
        {"dsvHasDepth", [](ErgStateRecord& r) { r.dsvHasDepth = true; }, false},
        {"dsvHasStencil", [](ErgStateRecord& r) { r.dsvHasStencil = true; }, false},
        {"shadingRate", [](ErgStateRecord& r) { r.shadingRate = 1; }, false},
        {"combiner 0", [](ErgStateRecord& r) { r.shadingRateCombiners[0] = 1; }, false},
        {"combiner 1", [](ErgStateRecord& r) { r.shadingRateCombiners[1] = 1; }, false},
        {"viewport value", [](ErgStateRecord& r) { r.viewports[0].MaxDepth = 0.5f; }, false},
        {"scissor value", [](ErgStateRecord& r) { r.scissorRects[0].bottom = 1; }, false},
        {"blend factor", [](ErgStateRecord& r) { r.blendFactor[3] = 0.0f; }, false},
        {"viewport -0", [](ErgStateRecord& r) { r.viewports[0].TopLeftX = -0.0f; }, true},
        {"computeDesc", [](ErgStateRecord& r) { r.computeDesc.NodeMask = 1; }, true},
        {"graphicsDesc", [](ErgStateRecord& r) { r.graphicsDesc.SampleMask = 1; }, true},
        {"shaderIds", [](ErgStateRecord& r) { r.shaderIds[1] = 5; }, true},
        {"shaderHashes", [](ErgStateRecord& r) { r.shaderHashes[8] = 5; }, true},
        {"samplePositions", [](ErgStateRecord& r) { r.samplePositions = {{1, 1}}; }, true},
        {"computeHash", [](ErgStateRecord& r) { r.computeHash = 3; }, true},
        {"depth bounds without extended state", [](ErgStateRecord& r) { r.depthBoundsMax = 0.5f; }, true},
        {"locations without extended state", [](ErgStateRecord& r) { r.viewInstanceLocations.clear(); }, true},
    };
    for (const FieldCase& entry : cases) {
        SCOPED_TRACE(entry.field);
        const ErgStateRecord base = Draw();
        ErgStateRecord changed = Draw();
        entry.change(changed);
        EXPECT_EQ(SharesStateWith(base, changed), entry.stillEqual);
        // Equality is tested in both directions, since a lookup may have either record on either
        // side.
        EXPECT_EQ(SharesStateWith(changed, base), entry.stillEqual);
        // Hashes are compared just for equal records. Unequal ones are allowed to collide, so a
        // check there would demand too much.
        if (entry.stillEqual) {
            EXPECT_EQ(SharedStateHash(base), SharedStateHash(changed));
        }
    }
}

// The same depth bounds and locations that were ignored above now make records differ, because the
// flag is set in both records. The -0 bound still equals 0 and must hash alike.
TEST(StateRecordTable, ExtendedStateComparesDepthBoundsAndViewInstancing) {
    const FieldCase cases[] = {
        {"depthBoundsEnable", [](ErgStateRecord& r) { r.depthBoundsEnable = 1; }, false},
        {"depthBoundsMin", [](ErgStateRecord& r) { r.depthBoundsMin = 0.5f; }, false},
        {"depthBoundsMax", [](ErgStateRecord& r) { r.depthBoundsMax = 0.5f; }, false},
        {"viewInstancingFlags", [](ErgStateRecord& r) { r.viewInstancingFlags = 1; }, false},
        {"viewInstanceMask", [](ErgStateRecord& r) { r.viewInstanceMask = 1; }, false},
        {"location count", [](ErgStateRecord& r) { r.viewInstanceLocations.push_back({1, 2}); }, false},
        {"location viewport", [](ErgStateRecord& r) { r.viewInstanceLocations[0].ViewportArrayIndex = 3; }, false},
        {"location target", [](ErgStateRecord& r) { r.viewInstanceLocations[0].RenderTargetArrayIndex = 3; }, false},
        {"-0 depth bound", [](ErgStateRecord& r) { r.depthBoundsMin = -0.0f; }, true},
    };
    for (const FieldCase& entry : cases) {
        SCOPED_TRACE(entry.field);
        ErgStateRecord base = Draw();
        // The flag is set before the copy is made, so the change under test is the sole difference
        // between the two records.
        base.extendedStateValid = true;
        ErgStateRecord changed = base;
        entry.change(changed);
        EXPECT_EQ(SharesStateWith(base, changed), entry.stillEqual);
        if (entry.stillEqual) {
            EXPECT_EQ(SharedStateHash(base), SharedStateHash(changed));
        }
    }
}

// For kind 2 the viewports, stencil reference and blend factor do not count, so even a NaN in the
// blend factor leaves the records equal. Changing the compute hash from 11 to 12 separates them.
TEST(StateRecordTable, DispatchesCompareProgramAndComputeHashOnly) {
    ErgStateRecord a;
    a.ergKind = 2;
    a.programKey = 4;
    a.computeHash = 11;
    ErgStateRecord b = a;
    b.viewports = {{0, 0, 1, 1, 0, 1}};
    b.stencilRef = 3;
    b.blendFactor[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(SharesStateWith(a, b));
    EXPECT_EQ(SharedStateHash(a), SharedStateHash(b));
    b.computeHash = 12;
    EXPECT_FALSE(SharesStateWith(a, b));
    // Program key and compute hash now match the dispatch, so the erg kind is what must keep the
    // two apart.
    ErgStateRecord draw = Draw();
    draw.programKey = 4;
    draw.computeHash = 11;
    EXPECT_FALSE(SharesStateWith(a, draw));
}

// NaN is unequal to itself, so a draw with NaN in a compared field matches nothing, not even its
// own copy. Kinds 3 and 4 never match either, though their records hold no NaN.
TEST(StateRecordTable, RecordsUnequalToThemselvesGetSlotsOfTheirOwn) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ErgStateRecord viewportNan = Draw();
    viewportNan.viewports[0].Width = nan;
    ErgStateRecord blendNan = Draw();
    blendNan.blendFactor[1] = nan;
    ErgStateRecord boundsNan = Draw();
    boundsNan.extendedStateValid = true;
    boundsNan.depthBoundsMax = nan;
    ErgStateRecord stateObject;
    stateObject.ergKind = 3;
    ErgStateRecord kind4;
    kind4.ergKind = 4;
    Tolk::CVariantTree base;
    for (const ErgStateRecord* record : {&viewportNan, &blendNan, &boundsNan, &stateObject, &kind4}) {
        EXPECT_FALSE(SharesStateWith(*record, *record));
        StateRecordTable table;
        const ErgStateRecord copy = *record;
        // Find returns a reference to the slot, and the caller fills it. The two later lookups
        // must come back empty instead of finding this tree, so three lookups leave three distinct
        // records.
        std::shared_ptr<Tolk::StateTree>& first = table.Find(*record);
        first = std::make_shared<Tolk::StateTree>(&base);
        EXPECT_FALSE(table.Find(*record));
        EXPECT_FALSE(table.Find(copy));
        EXPECT_EQ(table.DistinctRecords(), 3u);
    }
}

TEST(StateRecordTable, EqualRecordsFindOneSlotAmongManyOfOnePipeline) {
    std::vector<ErgStateRecord> records(1000, Draw());
    // All records share one program key and graphics hash, and only the stencil reference tells
    // them apart. It repeats every 250 records, so records 0, 250, 500 and 750 are equal.
    for (std::size_t i = 0; i < records.size(); ++i) records[i].stencilRef = static_cast<std::uint32_t>(i % 250);
    StateRecordTable table;
    std::vector<std::shared_ptr<Tolk::StateTree>*> slots;
    // Slot addresses are kept while the table grows, so Find must not move slots it has already
    // handed out. Otherwise the comparison below fails: slots[999] has to equal slots[249].
    for (const ErgStateRecord& record : records) slots.push_back(&table.Find(record));
    EXPECT_EQ(table.DistinctRecords(), 250u);
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(slots[i], slots[i % 250]) << i;
}

}  // namespace
