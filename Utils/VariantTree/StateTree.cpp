#include "Utils/VariantTree/StateTree.h"

#include <stdexcept>
#include <utility>

namespace Tolk {

namespace {

IVariantTreeNavigator* ModifiedViewOf(const std::shared_ptr<StateTree>& parent) {
    if (!parent) throw std::invalid_argument("A layered state tree needs a parent tree");
    return parent->GetModifiedTree();
}

}  // namespace

void StateTree::Listener::OnAttributeChanged(IAttr*, const CVariant&) {}
void StateTree::Listener::OnNodeReset(INode*) {}
void StateTree::Listener::OnAttributeReset(IAttr*) {}

StateTree::StateTree(IVariantTreeNavigator* base) : m_diff(base), m_modified(&m_diff, this) {}

StateTree::StateTree(std::shared_ptr<IVariantTreeNavigator> base)
    : m_diff(base.get()), m_modified(&m_diff, this), m_baseOwner(std::move(base)) {}

// The copied modified view must read this tree's diff, not the source's.
StateTree::StateTree(const StateTree& other)
    : m_diff(other.m_diff), m_modified(&m_diff, this), m_parent(other.m_parent), m_baseOwner(other.m_baseOwner) {}

StateTree::StateTree(std::shared_ptr<StateTree> parent)
    : m_diff(ModifiedViewOf(parent)), m_modified(&m_diff, this), m_parent(std::move(parent)) {}

IVariantTreeNavigator* StateTree::GetRootTree() { return m_parent ? m_parent->GetRootTree() : m_diff.GetBase(); }

bool StateTree::IsAttributeModified(IAttr* attribute) const { return m_diff.FindValue(attribute) != nullptr; }

bool StateTree::IsNodeModified(INode* node) const { return m_diff.GetRecords().contains(node); }

void StateTree::ResetAttribute(IAttr* attribute) {
    if (m_diff.RemoveValue(attribute) && m_listener) m_listener->OnAttributeReset(attribute);
}

void StateTree::ResetNode(INode* node) {
    if (!m_diff.EraseSubtree(node)) return;
    if (node) m_diff.CleanupPath(m_diff.m_nodes.find(m_diff.GetParent(node)));
    if (m_listener) m_listener->OnNodeReset(node);
}

}  // namespace Tolk
