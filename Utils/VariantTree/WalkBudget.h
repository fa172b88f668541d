#pragma once

#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tolk {

// Bounds the nodes that one pass over a tree may visit or make, in proportion
// to the nodes the tree owns. A walk through links meets a node's content once
// for every path of links to it, so a small tree whose links share content
// holds more paths than any walk can take, and a repetition count can ask for
// more copies than memory holds. A pass that would go past its budget throws
// std::length_error instead.
class WalkBudget {
public:
    static constexpr std::uint64_t kPerOwnedNode = 64;
    static constexpr std::uint64_t kSpare = 4096;

    // Counts the nodes the tree owns: children shown through a link belong to
    // the link's target and are counted there.
    explicit WalkBudget(const IVariantTreeNavigator& tree) {
        std::uint64_t owned = 0;
        std::vector<IVariantTreeNavigator::INode*> pending{nullptr};
        while (!pending.empty()) {
            IVariantTreeNavigator::INode* node = pending.back();
            pending.pop_back();
            for (IVariantTreeNavigator::INode* child = tree.GetFirstChild(node); child; child = tree.GetNext(child)) {
                if (tree.GetParent(child) != node) break;
                ++owned;
                pending.push_back(child);
            }
        }
        m_left = m_budget = owned * kPerOwnedNode + kSpare;
    }

    void Spend(std::uint64_t nodes = 1) {
        if (nodes > m_left)
            throw std::length_error("a pass over the tree would take more than " + std::to_string(m_budget) + " nodes");
        m_left -= nodes;
    }

private:
    std::uint64_t m_budget = 0;
    std::uint64_t m_left = 0;
};

}  // namespace Tolk
