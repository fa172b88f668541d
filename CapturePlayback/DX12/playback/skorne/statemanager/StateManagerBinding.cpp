/*
 * Writes captured erg records into the attributes of variant trees. A state record is turned into
 * bindings, whose tables fill the tree and whose flags then set which nodes are editable; a
 * resource record fills only the program key and shader ids. For a run of distinct states, one
 * working tree is carried from record to record and a snapshot is handed out each time, so a small
 * change costs only a few writes.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"

#include "CapturePlayback/DX12/playback/skorne/statemanager/StateBindings.h"
#include "Utils/VariantTree/VariantTreeNavigatorUtil.h"

#include <utility>

namespace ostrum::qel {

void StateManager::BindStateRecord(Tolk::IVariantTreeNavigator& navigator, const ErgStateRecord& record,
                                   const DeviceWords& deviceWords) const {
    const StateBindings bindings(m_descriptions, record, deviceWords.featureFlags);
    for (const StateBindings::Table& table : bindings.Tables()) table.table->Bind(navigator, table.data, table.size);
    SetEditability(navigator, bindings);
}

void StateManager::SetEditability(Tolk::IVariantTreeNavigator& navigator, const StateBindings& bindings) const {
    // The attributes and the flags are paired by position, so both arrays must keep the same
    // order.
    for (std::size_t i = 0; i < m_editableAttributes.size(); ++i)
        SetNodeEditable(navigator, m_editableAttributes[i], bindings.Editable()[i]);
}

std::shared_ptr<Tolk::StateTree> StateManager::BindDistinctState(const ErgStateRecord& record,
                                                                 const DeviceWords& deviceWords,
                                                                 BoundStates& bound) const {
    // Forgotten first: a binding that throws leaves the working tree unknown.
    const ErgStateRecord* last = std::exchange(bound.last, nullptr);
    // The changed rows read their fields from these bindings' blocks.
    const StateBindings now(m_descriptions, record, deviceWords.featureFlags);
    bool rebound = false;
    // The first record, and the one after a binding that threw, has no last record and takes the
    // whole binding below. Otherwise the last record is read again here, which is why it must
    // still be alive.
    if (last && m_rowsBindAlone) {
        const StateBindings before(m_descriptions, *last, deviceWords.featureFlags);
        rebound = now.ListChangedRows(before, &bound.rows);
    }
    // Emptied for each record so that it names only this step's writes: if two rows differ from
    // the last record, two attributes are set and listed.
    bound.changed.clear();
    if (rebound) {
        // The rows bind independently, so rebinding those that changed over the
        // last record's state gives what a whole binding would.
        Tolk::IVariantTreeNavigator& view = *bound.working->GetModifiedTree();
        for (const StateBindings::ChangedRow& row : bound.rows) {
            view.SetAttributeValue(row.attribute, row.row->valueGetter(row.field));
            bound.changed.push_back(row.attribute);
        }
    } else {
        bound.working = LayerOverDefaults(m_defaultStateTree);
        BindStateRecord(*bound.working->GetModifiedTree(), record, deviceWords);
    }
    // After a whole binding the list is empty although the tree is new, so null is passed instead
    // of a list that would claim no changes.
    bound.snapshot = bound.working->Snapshot(bound.snapshot.get(), rebound ? &bound.changed : nullptr);
    // Set last, so a throw in any earlier step makes the next call bind from scratch.
    bound.last = &record;
    return bound.snapshot;
}

void StateManager::BindResourceRecord(Tolk::IVariantTreeNavigator& navigator, const ErgStateRecord& record) const {
    m_descriptions.m_programTable.Bind(navigator, &record.programKey, sizeof record.programKey);
    // The size is that of the member itself, so the ids must be stored inside the record, not
    // behind a pointer.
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
    // An attribute that was not found is null, and its node's editability is then left alone.
    if (editable) navigator.SetAttributeValue(editable, Tolk::CVariant(value));
}

}  // namespace ostrum::qel
