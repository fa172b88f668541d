/*
 * Checks variant trees through the navigator interface and reports each broken rule with
 * FUZZ_CHECK. Both walks keep an explicit list of nodes instead of recursing, so a deep tree costs
 * heap and not stack, and a budget bounds them on large trees or links that form cycles. A null
 * node stands for the root. The state-tree check compares values through SameVariant, while the
 * navigation check reads names and values just to exercise the calls.
 */
#include "fuzz/TreeChecks.h"

#include "fuzz/FuzzCheck.h"

#include <cstring>
#include <vector>

namespace Fuzz {

namespace {

using Tolk::CVariant;
using Tolk::IVariantTreeNavigator;
using INode = IVariantTreeNavigator::INode;
using IAttr = IVariantTreeNavigator::IAttr;

// Comparing representations makes a NaN equal to itself and 0.0 different from -0.0, the reverse
// of what == gives.
template <class T>
bool SameBits(const CVariant& a, const CVariant& b) {
    const T x = a.Get<T>(), y = b.Get<T>();
    return std::memcmp(&x, &y, sizeof x) == 0;
}

}  // namespace

bool SameVariant(const CVariant& a, const CVariant& b) {
    if (a.CompareType<float>() && b.CompareType<float>()) return SameBits<float>(a, b);
    if (a.CompareType<double>() && b.CompareType<double>()) return SameBits<double>(a, b);
    return a == b;
}

void CheckNavigation(const IVariantTreeNavigator& tree, std::size_t budget) {
    std::vector<INode*> pending{nullptr};
    while (!pending.empty() && budget > 0) {
        INode* node = pending.back();
        pending.pop_back();
        --budget;
        tree.GetName(node);
        IAttr* first = tree.GetFirstAttribute(node);
        // Not compared with node itself, since attributes reached through a link name another node
        // as their parent.
        INode* owner = first ? tree.GetParent(first) : nullptr;
        for (IAttr* a = first; a; a = tree.GetNext(a)) {
            FUZZ_CHECK(tree.GetParent(a) == owner);
            tree.GetAttributeName(a);
            tree.GetAttributeValue(a);
        }
        INode* child = tree.GetFirstChild(node);
        INode* parent = child ? tree.GetParent(child) : nullptr;
        // Stops queueing once the remaining budget could not visit more nodes, which also bounds
        // memory.
        for (; child && pending.size() < budget; child = tree.GetNext(child)) {
            FUZZ_CHECK(tree.GetParent(child) == parent);
            pending.push_back(child);
        }
    }
}

void CheckStateTree(Tolk::StateTree& tree, std::size_t budget) {
    IVariantTreeNavigator& view = *tree.GetModifiedTree();
    const IVariantTreeNavigator& base = *tree.GetOriginalTree();
    const Tolk::StateTree::DiffTree& diff = tree.GetDiffTree();

    // The owned nodes in pre-order; each is checked after its children.
    std::vector<INode*> order{nullptr};
    for (std::size_t i = 0; i < order.size() && order.size() < budget; ++i)
        for (INode* child = base.GetFirstChild(order[i]); child; child = base.GetNext(child))
            if (base.GetParent(child) == order[i]) order.push_back(child);
    // The loop tests the budget between parents, so one long child list may overshoot it; a tree
    // that reaches it goes unchecked.
    if (order.size() >= budget) return;

    // Backwards means children first, so IsNodeModified(child) has been verified before its
    // parent's check relies on it.
    for (auto node = order.rbegin(); node != order.rend(); ++node) {
        bool modified = false;
        for (IAttr* a = base.GetFirstAttribute(*node); a; a = base.GetNext(a)) {
            if (base.GetParent(a) != *node) continue;
            const bool edited = tree.IsAttributeModified(a);
            modified |= edited;
            const CVariant& shown = view.GetAttributeValue(a);
            FUZZ_CHECK(SameVariant(shown, edited ? diff.GetAttributeValue(a) : base.GetAttributeValue(a)));
        }
        for (INode* child = base.GetFirstChild(*node); child && !modified; child = base.GetNext(child))
            modified = base.GetParent(child) == *node && tree.IsNodeModified(child);
        FUZZ_CHECK(tree.IsNodeModified(*node) == modified);
        for (IAttr* a = diff.GetFirstAttribute(*node); a; a = diff.GetNext(a)) FUZZ_CHECK(tree.IsAttributeModified(a));
        for (INode* child = diff.GetFirstChild(*node); child; child = diff.GetNext(child))
            FUZZ_CHECK(tree.IsNodeModified(child));
    }
}

}  // namespace Fuzz
