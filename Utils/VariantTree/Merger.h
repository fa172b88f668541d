#pragma once

#include "Utils/VariantTree/StateTree.h"

#include <memory>
#include <vector>

namespace Tolk {

// Shows several state trees as one merged tree and repeats every edit and
// reset made on the merged tree on each component tree. It listens to the
// merged tree it made, so it must outlive the edits made through that tree.
class Merger : public StateTree::Listener {
public:
    using INode = IVariantTreeNavigator::INode;
    using IAttr = IVariantTreeNavigator::IAttr;

    Merger() = default;
    Merger(const Merger&) = delete;
    Merger& operator=(const Merger&) = delete;

    void OnAttributeChanged(IAttr* attribute, const CVariant& value) override;
    void OnNodeReset(INode* node) override;
    void OnAttributeReset(IAttr* attribute) override;
    // Stops listening to the merged tree, which someone else may still hold.
    ~Merger() override;

    // No trees: empty; one tree: that tree itself; more: a new merged tree
    // (StateTree's merged constructor, whose exceptions pass out) that this
    // merger listens to. The previous merged tree is no longer listened to.
    std::shared_ptr<StateTree> Merge(const std::vector<std::shared_ptr<StateTree>>& trees);
    // Merge over the trees of the last merge, in their current state.
    std::shared_ptr<StateTree> Remerge();

private:
    void Detach();

    std::vector<std::shared_ptr<StateTree>> m_trees;
    std::shared_ptr<StateTree> m_merged;
};

}  // namespace Tolk
