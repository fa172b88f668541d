#pragma once

#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Tolk {

// Orders handles by their value as unsigned addresses, so the null handle (the
// root) comes first.
struct HandleOrder {
    template <class Handle>
    bool operator()(const Handle* a, const Handle* b) const noexcept {
        return std::less<const Handle*>()(a, b);
    }
};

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

    // The edits of one state tree over the navigator below it, shown as a
    // navigator of only the edited nodes and attributes. Handles are those of the
    // tree below, so the diffs of layers over one bottom tree compare key by key.
    //
    // Count invariant: a record's modified_children is the number of its edited
    // attributes plus the number of its direct children that have a record, and a
    // record exists exactly while that number is not zero.
    class DiffTree : public IVariantTreeNavigator {
    public:
        struct NodeRecord {
            std::map<IAttr*, CVariant, HandleOrder> attributes;
            std::uint64_t modified_children = 0;
        };
        using Records = std::map<INode*, NodeRecord, HandleOrder>;

        // The base is not owned and must outlive the diff.
        explicit DiffTree(IVariantTreeNavigator* base) : m_base(base) {}

        using IVariantTreeNavigator::GetAttributeValue;

        const TName& GetName(INode* node) const override;
        // The base's children and attributes that have a record or an edit.
        INode* GetFirstChild(INode* node) const override;
        IAttr* GetNext(IAttr* attribute) const override;
        INode* GetNext(INode* node) const override;
        INode* GetParent(IAttr* attribute) const override;
        INode* GetParent(INode* node) const override;
        // Throws std::runtime_error: edits go through the state tree's modified view.
        bool SetAttributeValue(IAttr* attribute, const CVariant& value) override;
        IAttr* GetFirstAttribute(INode* node) const override;
        const TName& GetAttributeName(IAttr* attribute) const override;
        // The edited value when there is one, else the base's.
        const CVariant& GetAttributeValue(IAttr* attribute) override;
        const CVariant& GetAttributeValue(IAttr* attribute) const override;

        IVariantTreeNavigator* GetBase() const noexcept { return m_base; }
        const Records& GetRecords() const noexcept { return m_nodes; }

        // The edited value of the attribute, or null.
        const CVariant* FindValue(IAttr* attribute) const;
        // Drops the attribute's edit and the records that become empty; false when
        // there was no edit.
        bool RemoveValue(IAttr* attribute);
        // Counts one more modified entry on the node and creates the ancestors' records as needed.
        void MarkPath(INode* node);
        // Counts one entry less on the record and erases the records that become empty upwards.
        void CleanupPath(Records::iterator record);
        // Erases the records of the node and its subtree; false when the node had none.
        bool EraseSubtree(INode* node);
        // Walks from the node towards the root (only the node itself unless
        // recursive): false at the first flag attribute that reads false through
        // this diff, else the default. A flag that is not a bool throws the
        // variant's Get failure.
        bool IsVisible(INode* node, const TName& flag, bool recursive, bool defaultValue) const;
        // True for "_is-visible", false for "_is-editable", the undefined marker otherwise.
        CVariant GetConflictValue(IAttr* attribute) const;
        // Merges another diff over the same bottom tree into this one, attribute by
        // attribute, by the merge rule (MergedStateTree.h).
        void Append(const DiffTree& other);
        // The node's record, inserted empty when missing.
        NodeRecord& GetRecord(INode* node);

        // Sets an edit, creating or keeping records by the count invariant; false
        // when the attribute held that value already.
        bool StoreValue(IAttr* attribute, const CVariant& value);

    private:
        friend class StateTree;

        IAttr* NextEdited(IAttr* attribute, const NodeRecord& record) const;
        INode* NextRecorded(INode* node) const;

        IVariantTreeNavigator* m_base;
        Records m_nodes;
    };

    using NodeRecord = DiffTree::NodeRecord;

    // The whole tree below a state tree with the state tree's edits applied; the
    // one view through which edits are made.
    class ModifiedTree : public IVariantTreeNavigator {
    public:
        ModifiedTree(DiffTree* diff, StateTree* owner) : m_diff(diff), m_owner(owner) {}

        using IVariantTreeNavigator::GetAttributeValue;

        const TName& GetName(INode* node) const override;
        INode* GetFirstChild(INode* node) const override;
        IAttr* GetNext(IAttr* attribute) const override;
        INode* GetNext(INode* node) const override;
        INode* GetParent(IAttr* attribute) const override;
        INode* GetParent(INode* node) const override;
        // Records an edit and tells the owner's listener. False, with nothing
        // recorded, for an attribute inside a hidden subtree (other than an
        // "_is-visible" attribute) and for a null attribute. A value equal to the
        // base's drops the edit.
        bool SetAttributeValue(IAttr* attribute, const CVariant& value) override;
        IAttr* GetFirstAttribute(INode* node) const override;
        const TName& GetAttributeName(IAttr* attribute) const override;
        const CVariant& GetAttributeValue(IAttr* attribute) override;
        const CVariant& GetAttributeValue(IAttr* attribute) const override;

    private:
        IVariantTreeNavigator& Base() const { return *m_diff->GetBase(); }

        DiffTree* m_diff;
        StateTree* m_owner;
    };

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
    // A layer over a navigator it keeps alive, as do its copies and every
    // layer and merged tree built over it.
    explicit StateTree(std::shared_ptr<IVariantTreeNavigator> base);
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
    // The owner of a bottom layer's base; empty when the base is not owned.
    std::shared_ptr<IVariantTreeNavigator> m_baseOwner;
};

}  // namespace Tolk
