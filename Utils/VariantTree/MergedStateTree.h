#pragma once

#include <set>

#include "Utils/VariantTree/StateTree.h"

namespace Tolk {

// Merges diffs over one bottom tree into a receiving diff, one after another.
//
// The rule, for every attribute that either diff edited, with visibility taken
// as it was before the merge ("_is-visible" false on the node or an ancestor,
// read through each diff, hides):
// - the node is hidden in the other diff: the receiving diff keeps what it has;
// - it is hidden in the receiving diff: the attribute takes the other diff's value;
// - otherwise both values (an edit, or else the value below the diff) are
//   compared: equal values stay, different ones become the conflict value
//   (DiffTree::GetConflictValue).
// Edits are never dropped; an edit of the other diff is added unless its node
// is hidden there. Records and counts follow the count invariant throughout.
//
// A merged value equal to the conflict value on a visible node can never change
// again while the node stays visible, so later merges revisit only the other
// entries, and the whole receiving diff only after a visibility change.
class MergeSession {
public:
    using DiffTree = StateTree::DiffTree;
    using IAttr = IVariantTreeNavigator::IAttr;
    using INode = IVariantTreeNavigator::INode;

    explicit MergeSession(DiffTree& target) : m_target(target) {}

    // A visibility check that meets an "_is-visible" attribute that is not a
    // bool throws the variant's Get failure before anything is changed.
    void Append(const DiffTree& other);
    // True when the last Append changed an "_is-visible" edit of the receiving diff.
    bool ChangedVisibility() const noexcept { return m_changedVisibility; }
    // Makes the next Append revisit every entry: for a receiving diff whose
    // base changed what is visible.
    void Invalidate() noexcept { m_complete = false; }

private:
    struct Candidate {
        IAttr* attribute;
        INode* owner;
    };

    std::vector<Candidate> CollectCandidates(const DiffTree& other) const;

    DiffTree& m_target;
    std::set<IAttr*, HandleOrder> m_unsettled;
    bool m_complete = false;
    bool m_changedVisibility = false;
};

}  // namespace Tolk
