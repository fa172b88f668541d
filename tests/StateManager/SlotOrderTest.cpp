/*
 * Pins the vtable position of the operations that the host reaches by slot number. A test hands
 * ExpectSlots rows of a name, the entry taken from a member pointer and the expected slot. The
 * host's two interfaces are checked slot by slot, and the module's own StateManager is checked at
 * a few positions to show that deriving from the interface shifts nothing. Adding, removing or
 * reordering a virtual method changes these numbers, so a failure here means a broken binary
 * contract rather than a broken behaviour.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "tests/Support/VtableEntry.h"

#include <IStateBlock.h>
#include <IStateManager.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using testsupport::VtableEntry;

using testsupport::ExpectSlots;

// The host calls the state manager by position: slots 0 to 29, the destructor
// at slot 30, then the plural range queries.
TEST(SlotOrder, StateManagerOperations) {
    using M = np::IStateManager;
    using ConstFrameFile = IFrameFile* (M::*)() const;
    using FrameFile = IFrameFile* (M::*)();
    // GetFrameFile is overloaded on const, so the casts are needed to choose the member whose slot
    // is read: the const one sits at 5 and the other at 6. The numbers jump from 29 to 32 because
    // the destructor lies between them; two entries for it match the Itanium C++ ABI, which gives
    // a virtual destructor a complete and a deleting form.
    ExpectSlots({
        {"GetApiInfo", VtableEntry(&M::GetApiInfo), 0},
        {"GetApiCalls", VtableEntry(&M::GetApiCalls), 1},
        {"GetApiRanges", VtableEntry(&M::GetApiRanges), 2},
        {"GetEmptyRecordList", VtableEntry(&M::GetEmptyRecordList), 3},
        {"FindApiRange", VtableEntry(&M::FindApiRange), 4},
        {"GetFrameFile const", VtableEntry(static_cast<ConstFrameFile>(&M::GetFrameFile)), 5},
        {"GetFrameFile", VtableEntry(static_cast<FrameFile>(&M::GetFrameFile)), 6},
        {"GetErgState", VtableEntry(&M::GetErgState), 7},
        {"ResetStateTrees", VtableEntry(&M::ResetStateTrees), 8},
        {"ResetResources", VtableEntry(&M::ResetResources), 9},
        {"ResetAllResources", VtableEntry(&M::ResetAllResources), 10},
        {"SetCurrentStateTreeFromRanges", VtableEntry(&M::SetCurrentStateTreeFromRanges), 11},
        {"CollectStateTrees", VtableEntry(&M::CollectStateTrees), 12},
        {"GetCurrentStateTree", VtableEntry(&M::GetCurrentStateTree), 13},
        {"GetArgumentsTree", VtableEntry(&M::GetArgumentsTree), 14},
        {"GetDefaultStateTree", VtableEntry(&M::GetDefaultStateTree), 15},
        {"GetCurrentResourceTrees", VtableEntry(&M::GetCurrentResourceTrees), 16},
        {"SetProgramOverride", VtableEntry(&M::SetProgramOverride), 17},
        {"ReturnsFalse", VtableEntry(&M::ReturnsFalse), 18},
        {"NoOperation19", VtableEntry(&M::NoOperation19), 19},
        {"NoOperation20", VtableEntry(&M::NoOperation20), 20},
        {"BuildStateInstance", VtableEntry(&M::BuildStateInstance), 21},
        {"NoOperation22", VtableEntry(&M::NoOperation22), 22},
        {"GetTexturesForRange", VtableEntry(&M::GetTexturesForRange), 23},
        {"GetProgramForRange", VtableEntry(&M::GetProgramForRange), 24},
        {"GetGeometryForRange", VtableEntry(&M::GetGeometryForRange), 25},
        {"GetRenderTargetsForRange", VtableEntry(&M::GetRenderTargetsForRange), 26},
        {"GetBuffersForRange", VtableEntry(&M::GetBuffersForRange), 27},
        {"GetRangeObjects", VtableEntry(&M::GetRangeObjects), 28},
        {"ReturnsNull", VtableEntry(&M::ReturnsNull), 29},
        {"GetTexturesForRanges", VtableEntry(&M::GetTexturesForRanges), 32},
        {"GetProgramsForRanges", VtableEntry(&M::GetProgramsForRanges), 33},
        {"GetGeometryForRanges", VtableEntry(&M::GetGeometryForRanges), 34},
        {"GetRenderTargetsForRanges", VtableEntry(&M::GetRenderTargetsForRanges), 35},
        {"GetBuffersForRanges", VtableEntry(&M::GetBuffersForRanges), 36},
    });
}

// The module's classes add no slot in front of the host's.
TEST(SlotOrder, TheStateManagerKeepsTheInterfaceSlots) {
    using S = ostrum::qel::StateManager;
    using FrameFile = IFrameFile* (S::*)();
    // Five positions are enough to notice a shift: a virtual method placed ahead of the interface
    // would move them together. Slot 33 lies behind the destructor entries, so that part of the
    // table is covered as well.
    ExpectSlots({
        {"GetApiRanges", VtableEntry(&S::GetApiRanges), 2},
        {"GetFrameFile", VtableEntry(static_cast<FrameFile>(&S::GetFrameFile)), 6},
        {"GetProgramForRange", VtableEntry(&S::GetProgramForRange), 24},
        {"ReturnsNull", VtableEntry(&S::ReturnsNull), 29},
        {"GetProgramsForRanges", VtableEntry(&S::GetProgramsForRanges), 33},
    });
}

// These six slots run from 0 without a gap, so a virtual destructor declared ahead of them would
// push the numbers up.
TEST(SlotOrder, StateBlockOperations) {
    using B = np::IStateBlock;
    ExpectSlots({
        {"Unsupported0", VtableEntry(&B::Unsupported0), 0},
        {"Unsupported1", VtableEntry(&B::Unsupported1), 1},
        {"Unsupported2", VtableEntry(&B::Unsupported2), 2},
        {"Unsupported3", VtableEntry(&B::Unsupported3), 3},
        {"ReturnsNull4", VtableEntry(&B::ReturnsNull4), 4},
        {"ReturnsNull5", VtableEntry(&B::ReturnsNull5), 5},
    });
}

}  // namespace
