#include "Utils/VariantTree/MergedStateTree.h"

#include "Utils/VariantTree/StateTree.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace Tolk {

namespace {

using INode = IVariantTreeNavigator::INode;
using IAttr = IVariantTreeNavigator::IAttr;

// Whether nodes are visible in one diff, each node's answer kept for the
// rest of one merge.
class VisibilityMemo {
public:
    explicit VisibilityMemo(const StateTree::DiffTree& diff) : m_diff(diff) {}

    bool IsVisible(INode* node) {
        std::vector<INode*> path;
        bool visible = true;
        for (; node; node = m_diff.GetParent(node)) {
            if (auto known = m_known.find(node); known != m_known.end()) {
                visible = known->second;
                break;
            }
            path.push_back(node);
            if (!OwnFlag(node)) {
                visible = false;
                break;
            }
        }
        // Every node met shares the answer: either all their flags read true
        // and the rest of the path decides, or the last one met hides them all.
        for (INode* met : path) m_known.emplace(met, visible);
        return visible;
    }

private:
    bool OwnFlag(INode* node) const {
        IAttr* flag = m_diff.GetBase()->GetAttributeByName(node, Names().isVisible);
        return !flag || m_diff.GetAttributeValue(flag).Get<bool>();
    }

    const StateTree::DiffTree& m_diff;
    std::unordered_map<INode*, bool> m_known;
};

}  // namespace

std::vector<MergeSession::Candidate> MergeSession::CollectCandidates(const DiffTree& other) const {
    std::vector<Candidate> candidates;
    for (const auto& [owner, record] : other.GetRecords())
        for (const auto& entry : record.attributes) candidates.push_back({entry.first, owner});
    if (m_complete) {
        for (IAttr* attribute : m_unsettled) candidates.push_back({attribute, m_target.GetParent(attribute)});
    } else {
        for (const auto& [owner, record] : m_target.GetRecords())
            for (const auto& entry : record.attributes) candidates.push_back({entry.first, owner});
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

    if (!m_complete) m_unsettled.clear();
    for (const Outcome& outcome : outcomes) {
        if (outcome.store) m_target.StoreValue(outcome.attribute, outcome.value);
        if (outcome.unsettled) {
            m_unsettled.insert(outcome.attribute);
        } else {
            m_unsettled.erase(outcome.attribute);
        }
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
