#pragma once

#include "Utils/VariantTree/DiffTree.h"
#include "Utils/VariantTree/ModifiedTree.h"

#include <memory>
#include <vector>

namespace Tolk {

// A layer of edits over a navigable tree, as the host and the state manager see it.
class IStateTree {
public:
    using INode = IVariantTreeNavigator::INode;
    using IAttr = IVariantTreeNavigator::IAttr;

    // The tree with this layer's edits applied; edits are made through it.
    virtual IVariantTreeNavigator* GetModifiedTree() = 0;
    // The navigator this layer is built over.
    virtual IVariantTreeNavigator* GetOriginalTree() = 0;
    // The bottom navigator of the layer chain.
    virtual IVariantTreeNavigator* GetRootTree() = 0;
    virtual bool IsAttributeModified(IAttr* attribute) const = 0;
    // True when the node or something below it was edited; null asks about the whole layer.
    virtual bool IsNodeModified(INode* node) const = 0;
    virtual void ResetAttribute(IAttr* attribute) = 0;
    // Drops every edit of the node's subtree; null resets the whole layer.
    virtual void ResetNode(INode* node) = 0;
    virtual ~IStateTree() = default;
};

// A copy-on-write layer: edits are kept in the diff, never written into the
// tree below. Handles of the bottom tree address the same nodes and attributes
// in every layer and view over it. The attribute "_is-visible" false hides a
// node's subtree from editing.
class StateTree : public IStateTree {
public:
    // The value of an attribute whose merged value is not one value.
    struct Undefined {};

    using DiffTree = Tolk::DiffTree;
    using ModifiedTree = Tolk::ModifiedTree;
    using NodeRecord = DiffTree::NodeRecord;

    // Told about every change made through the modified view or a reset. Not owned.
    class Listener {
    public:
        virtual void OnAttributeChanged(IAttr* attribute, const CVariant& value);
        virtual void OnNodeReset(INode* node);
        virtual void OnAttributeReset(IAttr* attribute);
        virtual ~Listener() = default;
    };

    // A layer over a navigator that must outlive it.
    explicit StateTree(IVariantTreeNavigator* base);
    // The same base, parent and edits; no listener.
    StateTree(const StateTree& other);
    // A layer over the parent's modified view, keeping the parent alive.
    explicit StateTree(std::shared_ptr<StateTree> parent);
    // A merged tree over trees in priority order (MergedStateTree.cpp). Throws
    // std::runtime_error "Attempting to create merged state tree without
    // original" when a tree has no parent, and refuses an empty list and trees
    // over different bottom trees.
    explicit StateTree(const std::vector<std::shared_ptr<StateTree>>& trees);
    StateTree& operator=(const StateTree&) = delete;

    IVariantTreeNavigator* GetModifiedTree() override { return &m_modified; }
    IVariantTreeNavigator* GetOriginalTree() override { return m_diff.GetBase(); }
    IVariantTreeNavigator* GetRootTree() override;
    bool IsAttributeModified(IAttr* attribute) const override;
    bool IsNodeModified(INode* node) const override;
    void ResetAttribute(IAttr* attribute) override;
    void ResetNode(INode* node) override;
    ~StateTree() override = default;
    // Null removes the listener.
    virtual void SetListener(Listener* listener) { m_listener = listener; }

    // The diff view: only the edited nodes and attributes.
    DiffTree& GetDiffTree() noexcept { return m_diff; }
    const DiffTree& GetDiffTree() const noexcept { return m_diff; }
    Listener* GetListener() const noexcept { return m_listener; }
    const std::shared_ptr<StateTree>& GetParent() const noexcept { return m_parent; }

private:
    friend class ModifiedTree;

    static const StateTree& CheckedFirst(const std::vector<std::shared_ptr<StateTree>>& trees);

    DiffTree m_diff;
    ModifiedTree m_modified;
    Listener* m_listener = nullptr;
    std::shared_ptr<StateTree> m_parent;
};

}  // namespace Tolk
