#include "Utils/VariantTree/MergedStateTree.h"

#include "Utils/VariantTree/StateTree.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace Tolk {

namespace {

using INode = IVariantTreeNavigator::INode;
using IAttr = IVariantTreeNavigator::IAttr;

// Whether nodes are visible in one diff, each node's answer kept for the
// rest of one merge in a table of its own (a merge asks about many nodes).
class VisibilityMemo {
public:
    explicit VisibilityMemo(const StateTree::DiffTree& diff) : m_diff(diff) {}

    bool IsVisible(INode* node) {
        m_path.clear();
        bool visible = true;
        for (; node; node = m_diff.GetParent(node)) {
            if (const Slot& known = Find(node); known.answer != kUnknown) {
                visible = known.answer == kVisible;
                break;
            }
            m_path.push_back(node);
            if (!OwnFlag(node)) {
                visible = false;
                break;
            }
        }
        // Every node met shares the answer: either all their flags read true
        // and the rest of the path decides, or the last one met hides them all.
        for (INode* met : m_path) Remember(met, visible);
        return visible;
    }

private:
    enum Answer : std::uint8_t { kUnknown, kHidden, kVisible };
    struct Slot {
        INode* node = nullptr;
        Answer answer = kUnknown;
    };

    bool OwnFlag(INode* node) const {
        IAttr* flag = m_diff.FindVisibilityFlag(node);
        return !flag || m_diff.GetAttributeValue(flag).Get<bool>();
    }

    std::size_t Start(INode* node) const {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(node) >> 4) * 0x9E3779B97F4A7C15ull) &
               (m_slots.size() - 1);
    }

    // The node's slot, or the free slot where it would go.
    Slot& Find(INode* node) {
        if (m_slots.empty()) m_slots.resize(64);
        std::size_t at = Start(node);
        while (m_slots[at].answer != kUnknown && m_slots[at].node != node) at = (at + 1) & (m_slots.size() - 1);
        return m_slots[at];
    }

    void Remember(INode* node, bool visible) {
        if (2 * (m_count + 1) > m_slots.size()) {
            std::vector<Slot> slots(2 * std::max<std::size_t>(m_slots.size(), 32));
            std::swap(slots, m_slots);
            for (const Slot& slot : slots)
                if (slot.answer != kUnknown) Find(slot.node) = slot;
        }
        Slot& slot = Find(node);
        if (slot.answer == kUnknown) ++m_count;
        slot = {node, visible ? kVisible : kHidden};
    }

    const StateTree::DiffTree& m_diff;
    // Open addressing by node, never more than half full.
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    std::vector<INode*> m_path;
};

}  // namespace

std::vector<MergeSession::Candidate> MergeSession::CollectCandidates(const DiffTree& other) const {
    std::vector<Candidate> candidates;
    const auto add = [&candidates](INode* owner, IAttr* attribute, const CVariant&) {
        candidates.push_back({attribute, owner});
    };
    other.ForEachEdit(add);
    if (m_complete) {
        for (IAttr* attribute : m_unsettled) candidates.push_back({attribute, m_target.GetParent(attribute)});
    } else {
        m_target.ForEachEdit(add);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return HandleOrder()(a.attribute, b.attribute); });
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const Candidate& a, const Candidate& b) { return a.attribute == b.attribute; }),
                     candidates.end());
    return candidates;
}

void MergeSession::Append(const DiffTree& other) {
    struct Outcome {
        IAttr* attribute;
        CVariant value;
        bool store;
        bool unsettled;
    };
    // Everything is decided from the state before the merge, so a visibility
    // check that throws leaves the receiving diff as it was.
    VisibilityMemo visibleHere(m_target);
    VisibilityMemo visibleThere(other);
    std::vector<Outcome> outcomes;
    for (const Candidate& candidate : CollectCandidates(other)) {
        const CVariant* mine = m_target.FindValue(candidate.attribute);
        const bool hiddenHere = !visibleHere.IsVisible(candidate.owner);
        const CVariant conflict = m_target.GetConflictValue(candidate.attribute);
        if (!visibleThere.IsVisible(candidate.owner)) {
            if (mine) outcomes.push_back({candidate.attribute, CVariant(), false, hiddenHere || *mine != conflict});
            continue;
        }
        const CVariant& theirs = other.GetAttributeValue(candidate.attribute);
        const CVariant& ours = m_target.GetAttributeValue(candidate.attribute);
        CVariant merged = hiddenHere || ours == theirs ? theirs : conflict;
        const bool unsettled = hiddenHere || merged != conflict;
        outcomes.push_back({candidate.attribute, std::move(merged), true, unsettled});
    }

    // Every entry that was unsettled had a candidate and an outcome, so the
    // outcomes, in handle order, say all that stays unsettled.
    m_unsettled.clear();
    for (const Outcome& outcome : outcomes) {
        if (outcome.store) m_target.StoreValue(outcome.attribute, outcome.value);
        if (outcome.unsettled) m_unsettled.push_back(outcome.attribute);
    }
    m_complete = true;
}

const StateTree& StateTree::CheckedFirst(const std::vector<std::shared_ptr<StateTree>>& trees) {
    if (trees.empty()) throw std::invalid_argument("Attempting to create merged state tree from no trees");
    for (const auto& tree : trees) {
        if (!tree) throw std::invalid_argument("Attempting to create merged state tree from a null tree");
        if (!tree->m_parent) throw std::runtime_error("Attempting to create merged state tree without original");
        if (tree->GetRootTree() != trees.front()->GetRootTree())
            throw std::invalid_argument("Attempting to create merged state tree over different trees");
    }
    return *trees.front();
}

StateTree::StateTree(const std::vector<std::shared_ptr<StateTree>>& trees) : StateTree(CheckedFirst(trees)) {
    m_parent = std::make_shared<StateTree>(*trees.front()->m_parent);
    m_diff.m_base = m_parent->GetModifiedTree();
    MergeSession merged(m_diff);
    MergeSession parents(m_parent->m_diff);
    std::unordered_set<const StateTree*> mergedParents;
    for (auto tree = std::next(trees.begin()); tree != trees.end(); ++tree) {
        merged.Append((*tree)->m_diff);
        if (!mergedParents.insert((*tree)->m_parent.get()).second) continue;
        parents.Append((*tree)->m_parent->m_diff);
    }
}

}  // namespace Tolk
