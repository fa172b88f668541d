#pragma once

#include "CapturePlayback/DX12/playback/skorne/framefile/ErgStateRecord.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateDescriptions.h"
#include "Utils/VariantTree/StateTree.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ostrum::qel {

// What the state of one captured record is bound from, in binding order: the
// visibility table over the record's visibility block first (a hidden node
// refuses the values below it), then each value table the block shows, each
// over the record's field or list it reads, and last the editability of four
// nodes. The blocks computed from the record live in this object, which is
// therefore neither copied nor moved.
class StateBindings {
public:
    struct Table {
        const DescriptionTable* table;
        const void* data;
        // 0 for an empty list: nothing of the table is bound.
        std::uint64_t size;
    };
    // A row whose field differs between two records; the field lies in the
    // record or in the bindings' blocks and is valid while both live.
    struct ChangedRow {
        Tolk::IVariantTreeNavigator::IAttr* attribute;
        const Tolk::PathValue* row;
        const void* field;
    };

    StateBindings(const DescriptionTables& tables, const ErgStateRecord& record, std::uint32_t featureFlags);
    StateBindings(const StateBindings&) = delete;
    StateBindings& operator=(const StateBindings&) = delete;

    std::span<const Table> Tables() const { return {m_tables.data(), m_tableCount}; }
    // The "_is-editable" values of the groups "Depth", "Stencil" and
    // "Depth-Stencil Operations" and of the state "Conservative Raster".
    const std::array<bool, 4>& Editable() const { return m_editable; }

    // The rows whose fields differ from those the earlier bindings read, when
    // both bind the same rows: the same visibility and editability, the same
    // tables over blocks of the same sizes, and every row of a block that
    // differs reading a whole field inside it. False, with nothing listed,
    // otherwise.
    bool ListChangedRows(const StateBindings& earlier, std::vector<ChangedRow>* changed) const;

private:
    void Add(const DescriptionTable& table, const void* data, std::uint64_t size);

    VisibilityBlock m_visibility{};
    std::array<std::uint8_t, visibility::kSamplePositionCount> m_samplePositionsPresent{};
    struct DepthBounds {
        float min;
        float max;
        std::uint8_t enable;
    } m_depthBounds{};
    std::array<bool, 4> m_editable{};
    std::array<Table, 17> m_tables{};
    std::size_t m_tableCount = 0;
};

// The state trees of distinct records as one initialisation binds them: a
// working tree that holds the state of the last record bound, and that
// state's snapshot.
struct BoundStates {
    std::shared_ptr<Tolk::StateTree> working;
    const ErgStateRecord* last = nullptr;
    std::shared_ptr<Tolk::StateTree> snapshot;
    // Kept from record to record for their storage.
    std::vector<StateBindings::ChangedRow> rows;
    std::vector<Tolk::IVariantTreeNavigator::IAttr*> changed;
};

}  // namespace ostrum::qel
