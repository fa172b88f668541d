#include "Utils/Log/Alert.h"
#include "Utils/VariantTree/MergedStateTree.h"
#include "Utils/VariantTree/StateTree.h"

#include <stdexcept>
#include <vector>

namespace Tolk {

const TName& StateTree::DiffTree::GetName(INode* node) const { return m_base->GetName(node); }

IVariantTreeNavigator::INode* StateTree::DiffTree::NextRecorded(INode* node) const {
    while (node && !m_nodes.contains(node)) node = m_base->GetNext(node);
    return node;
}

IVariantTreeNavigator::INode* StateTree::DiffTree::GetFirstChild(INode* node) const {
    return NextRecorded(m_base->GetFirstChild(node));
}

IVariantTreeNavigator::INode* StateTree::DiffTree::GetNext(INode* node) const {
    return NextRecorded(m_base->GetNext(node));
}

IVariantTreeNavigator::IAttr* StateTree::DiffTree::NextEdited(IAttr* attribute, const NodeRecord& record) const {
    while (attribute && !record.attributes.contains(attribute)) attribute = m_base->GetNext(attribute);
    return attribute;
}

IVariantTreeNavigator::IAttr* StateTree::DiffTree::GetNext(IAttr* attribute) const {
    auto record = m_nodes.find(m_base->GetParent(attribute));
    return record == m_nodes.end() ? nullptr : NextEdited(m_base->GetNext(attribute), record->second);
}

IVariantTreeNavigator::IAttr* StateTree::DiffTree::GetFirstAttribute(INode* node) const {
    auto record = m_nodes.find(node);
    return record == m_nodes.end() ? nullptr : NextEdited(m_base->GetFirstAttribute(node), record->second);
}

IVariantTreeNavigator::INode* StateTree::DiffTree::GetParent(IAttr* attribute) const {
    return m_base->GetParent(attribute);
}

IVariantTreeNavigator::INode* StateTree::DiffTree::GetParent(INode* node) const { return m_base->GetParent(node); }

bool StateTree::DiffTree::SetAttributeValue(IAttr*, const CVariant&) {
    throw std::runtime_error("Changing attributes is not supported, use IStateTree to do that!");
}

const TName& StateTree::DiffTree::GetAttributeName(IAttr* attribute) const {
    return m_base->GetAttributeName(attribute);
}

const CVariant& StateTree::DiffTree::GetAttributeValue(IAttr* attribute) {
    return static_cast<const DiffTree&>(*this).GetAttributeValue(attribute);
}

const CVariant& StateTree::DiffTree::GetAttributeValue(IAttr* attribute) const {
    const CVariant* edited = FindValue(attribute);
    return edited ? *edited : static_cast<const IVariantTreeNavigator&>(*m_base).GetAttributeValue(attribute);
}

const CVariant* StateTree::DiffTree::FindValue(IAttr* attribute) const {
    if (!attribute) return nullptr;
    auto record = m_nodes.find(m_base->GetParent(attribute));
    if (record == m_nodes.end()) return nullptr;
    auto entry = record->second.attributes.find(attribute);
    return entry == record->second.attributes.end() ? nullptr : &entry->second;
}

StateTree::DiffTree::NodeRecord& StateTree::DiffTree::GetRecord(INode* node) { return m_nodes[node]; }

void StateTree::DiffTree::MarkPath(INode* node) {
    bool becameModified = ++GetRecord(node).modified_children == 1;
    while (becameModified && node) {
        node = GetParent(node);
        becameModified = ++GetRecord(node).modified_children == 1;
    }
}

void StateTree::DiffTree::CleanupPath(Records::iterator child_it) {
    if (!TOLK_VERIFY(child_it == m_nodes.end() || child_it->second.modified_children, "")) {
        child_it->second.modified_children = 1;
    }
    while (child_it != m_nodes.end()) {
        if (child_it->second.modified_children-- != 1) return;
        INode* node = child_it->first;
        m_nodes.erase(child_it);
        if (!node) return;
        child_it = m_nodes.find(GetParent(node));
    }
}

bool StateTree::DiffTree::RemoveValue(IAttr* attribute) {
    if (!attribute) return false;
    auto record = m_nodes.find(m_base->GetParent(attribute));
    if (record == m_nodes.end()) return false;
    auto entry = record->second.attributes.find(attribute);
    if (entry == record->second.attributes.end()) return false;
    record->second.attributes.erase(entry);
    CleanupPath(record);
    return true;
}

bool StateTree::DiffTree::StoreValue(IAttr* attribute, const CVariant& value) {
    INode* owner = m_base->GetParent(attribute);
    auto [entry, inserted] = GetRecord(owner).attributes.try_emplace(attribute, value);
    if (inserted) {
        MarkPath(owner);
        return true;
    }
    if (entry->second == value) return false;
    entry->second = value;
    return true;
}

bool StateTree::DiffTree::EraseSubtree(INode* node) {
    const bool hadRecord = m_nodes.contains(node);
    // Every record lies below the root.
    if (!node) {
        m_nodes.clear();
        return hadRecord;
    }
    std::vector<INode*> pending{node};
    while (!pending.empty()) {
        INode* erased = pending.back();
        pending.pop_back();
        for (INode* child = GetFirstChild(erased); child; child = GetNext(child)) {
            // A link shows its target's children; their records count towards
            // the target's path, not this one, so they stay.
            if (GetParent(child) == erased) pending.push_back(child);
        }
        m_nodes.erase(erased);
    }
    return hadRecord;
}

bool StateTree::DiffTree::IsVisible(INode* node, const TName& flag, bool recursive, bool defaultValue) const {
    for (; node; node = GetParent(node)) {
        if (IAttr* attribute = m_base->GetAttributeByName(node, flag)) {
            if (!GetAttributeValue(attribute).Get<bool>()) return false;
        }
        if (!recursive) break;
    }
    return defaultValue;
}

CVariant StateTree::DiffTree::GetConflictValue(IAttr* attribute) const {
    const TName& name = GetAttributeName(attribute);
    if (name == Names().isVisible) return CVariant(true);
    if (name == Names().isEditable) return CVariant(false);
    return CVariant(StateTree::Undefined{});
}

void StateTree::DiffTree::Append(const DiffTree& other) { MergeSession(*this).Append(other); }

}  // namespace Tolk
