/*
 * Builds, resets and snapshots a layer of edits. The diff holds the edits and the modified view
 * reads that diff, so the constructors here bind the view to their own tree's diff. Resets act on
 * the diff directly: they empty a running batch's visibility memo first and tell the listener only
 * if something was dropped. A snapshot takes the diff's records in frozen form, sharing storage
 * with a similar tree's.
 */
#include "Utils/VariantTree/StateTree.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Tolk {

namespace {

// Called while m_diff is initialised, so a null parent throws before it is dereferenced.
IVariantTreeNavigator* ModifiedViewOf(const std::shared_ptr<StateTree>& parent) {
    if (!parent) throw std::invalid_argument("A layered state tree needs a parent tree");
    return parent->GetModifiedTree();
}

}  // namespace

void StateTree::Listener::OnAttributeChanged(IAttr*, const CVariant&) {}
void StateTree::Listener::OnNodeReset(INode*) {}
void StateTree::Listener::OnAttributeReset(IAttr*) {}

StateTree::StateTree(IVariantTreeNavigator* base) : m_diff(base), m_modified(&m_diff, this) {}

// Members are initialised in declaration order: m_diff takes the raw pointer before m_baseOwner,
// declared last, moves the argument away.
StateTree::StateTree(std::shared_ptr<IVariantTreeNavigator> base)
    : m_diff(base.get()), m_modified(&m_diff, this), m_baseOwner(std::move(base)) {}

// The copied modified view must read this tree's diff, not the source's.
StateTree::StateTree(const StateTree& other)
    : m_diff(other.m_diff), m_modified(&m_diff, this), m_parent(other.m_parent), m_baseOwner(other.m_baseOwner) {}

StateTree::StateTree(std::shared_ptr<StateTree> parent)
    : m_diff(ModifiedViewOf(parent)), m_modified(&m_diff, this), m_parent(std::move(parent)) {}

// Climbs the parents until a layer without one, whose base is the bottom.
IVariantTreeNavigator* StateTree::GetRootTree() { return m_parent ? m_parent->GetRootTree() : m_diff.GetBase(); }

bool StateTree::IsAttributeModified(IAttr* attribute) const { return m_diff.FindValue(attribute) != nullptr; }

bool StateTree::IsNodeModified(INode* node) const { return m_diff.HasRecord(node); }

StateTree::EditBatch::EditBatch(StateTree& tree) : m_tree(tree) {
    // An outer batch's memo stays in place, so a nested batch adds nothing.
    if (!tree.m_listener && !tree.m_diff.m_visibility) tree.m_diff.m_visibility = &m_visibility;
}

StateTree::EditBatch::~EditBatch() {
    // Only the batch that installed its memo removes it.
    if (m_tree.m_diff.m_visibility == &m_visibility) m_tree.m_diff.m_visibility = nullptr;
}

void StateTree::ResetAttribute(IAttr* attribute) {
    // The dropped edit may be a visibility flag, which would make remembered answers stale.
    if (m_diff.m_visibility) m_diff.m_visibility->size = 0;
    if (m_diff.RemoveValue(attribute) && m_listener) m_listener->OnAttributeReset(attribute);
}

std::vector<IVariantTreeNavigator::INode*> StateTree::ChangedNodes(const DiffTree& similar,
                                                                   const std::vector<IAttr*>& attributes) const {
    std::vector<INode*> nodes;
    for (IAttr* attribute : attributes) {
        INode* owner = m_diff.GetParent(attribute);
        nodes.push_back(owner);
        // Only an edit that came or went changes the counts above its owner.
        if (!similar.FindValue(attribute) == !m_diff.FindValue(attribute)) continue;
        // Null, the root's handle, is pushed before the loop ends: for C below B below the root,
        // it adds B, then null.
        for (INode* node = owner; node;) {
            node = m_diff.GetParent(node);
            nodes.push_back(node);
        }
    }
    // Sorting puts duplicates side by side, as std::unique needs.
    std::sort(nodes.begin(), nodes.end(), HandleOrder());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return nodes;
}

std::shared_ptr<StateTree> StateTree::Snapshot(const StateTree* similar, const std::vector<IAttr*>* changed) const {
    auto snapshot = std::make_shared<StateTree>(m_diff.m_base);
    // The raw-pointer constructor keeps nothing alive, so the owners are copied as well.
    snapshot->m_parent = m_parent;
    snapshot->m_baseOwner = m_baseOwner;
    const FrozenRecords* shared = similar ? similar->m_diff.m_frozen.get() : nullptr;
    // Without frozen records in similar there is nothing to share, and changed is ignored.
    const std::vector<INode*> changedNodes =
        changed && shared ? ChangedNodes(similar->m_diff, *changed) : std::vector<INode*>();
    snapshot->m_diff.m_frozen =
        FrozenRecords::Freeze(m_diff.GetRecords(), shared, changed && shared ? &changedNodes : nullptr);
    return snapshot;
}

void StateTree::ResetNode(INode* node) {
    if (m_diff.m_visibility) m_diff.m_visibility->size = 0;
    if (!m_diff.EraseSubtree(node)) return;
    // By the count invariant the parent of a recorded node has a record, whose count must now drop
    // by one. A null node has no parent to correct.
    if (node) m_diff.CleanupPath(m_diff.Nodes().find(m_diff.GetParent(node)));
    if (m_listener) m_listener->OnNodeReset(node);
}

}  // namespace Tolk
