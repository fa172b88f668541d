#pragma once

#include "Utils/VariantTree/StateTree.h"

#include <vector>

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
// Merging never hides a node: an "_is-visible" edit that reads false hides its
// own node in the other diff, so it is never taken over, and flags that
// disagree merge to true. So a merged value equal to the conflict value on a
// visible node never changes again, in this diff or in one over it, and later
// merges of a session revisit only the other entries.
class MergeSession {
public:
    using DiffTree = StateTree::DiffTree;
    using IAttr = IVariantTreeNavigator::IAttr;
    using INode = IVariantTreeNavigator::INode;

    explicit MergeSession(DiffTree& target) : m_target(target) {}

    // A visibility check that meets an "_is-visible" attribute that is not a
    // bool throws the variant's Get failure before anything is changed.
    void Append(const DiffTree& other);

private:
    struct Candidate {
        IAttr* attribute;
        INode* owner;
    };

    std::vector<Candidate> CollectCandidates(const DiffTree& other) const;

    DiffTree& m_target;
    // In handle order.
    std::vector<IAttr*> m_unsettled;
    // Whether m_unsettled holds every entry that can still change.
    bool m_complete = false;
};

}  // namespace Tolk
