#pragma once

#include "Utils/VariantTree/FrozenRecords.h"
#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Tolk {

class CVariantTree;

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
    // During an edit batch, the visibility of the nodes on the paths last
    // asked about, lowest first: rows bound one after another mostly share
    // their paths.
    struct VisibilityMemo {
        struct Entry {
            INode* node;
            bool visible;
        };
        std::array<Entry, 16> path;
        std::size_t size = 0;
    };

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
    //
    // The records are kept either in the node map or, for a snapshot
    // (StateTree::Snapshot), frozen in storage shared with similar trees; the
    // first change or GetRecords() turns frozen records into the map.
    class DiffTree : public IVariantTreeNavigator {
    public:
        struct NodeRecord {
            std::map<IAttr*, CVariant, HandleOrder> attributes;
            std::uint64_t modified_children = 0;
        };
        using Records = std::map<INode*, NodeRecord, HandleOrder>;

        // The base is not owned and must outlive the diff.
        explicit DiffTree(IVariantTreeNavigator* base) : m_base(base) {}
        DiffTree(const DiffTree& other);
        DiffTree& operator=(const DiffTree&) = delete;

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
        const Records& GetRecords() const;

        // Whether the node has a record.
        bool HasRecord(INode* node) const;
        // visit(owner, attribute, value) for every edit, owners in handle order.
        template <class Visit>
        void ForEachEdit(Visit&& visit) const;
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
        // The node's "_is-visible" attribute in the base (GetAttributeByName),
        // found without a search over a variant tree or modified views of one.
        IAttr* FindVisibilityFlag(INode* node) const;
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

        // The record of a node, in whichever form it is kept.
        struct Found {
            const NodeRecord* record = nullptr;
            FrozenRecords::Found frozen{};

            explicit operator bool() const { return record || frozen; }
            const CVariant* Find(IAttr* attribute) const;
        };
        Found FindRecord(INode* node) const;
        IAttr* NextEdited(IAttr* attribute, const Found& record) const;
        INode* NextRecorded(INode* node) const;
        // Turns frozen records into the node map.
        void Thaw() const;
        // The node map, made on first use.
        Records& Nodes() const;
        // Where the base's "_is-visible" attributes are found without a
        // search: the bottom variant tree, and whether through a walk (a
        // modified view's) rather than the bottom's own lookup.
        struct FlagSource {
            const CVariantTree* tree;
            bool shown;
        };
        FlagSource FindFlagSource() const;
        IAttr* FindVisibilityFlag(INode* node, const FlagSource& source) const;
        // Visibility as IsVisible gives it for "_is-visible", recursive, by
        // default visible.
        bool IsVisibleNode(INode* node) const;

        IVariantTreeNavigator* m_base;
        // Null until the first record: most layers are never edited.
        mutable std::unique_ptr<Records> m_nodes;
        mutable std::shared_ptr<const FrozenRecords> m_frozen;
        // While a batch of edits runs (StateTree::EditBatch), the visibility of
        // the nodes met so far.
        VisibilityMemo* m_visibility = nullptr;
    };

    using NodeRecord = DiffTree::NodeRecord;

    // The whole tree below a state tree with the state tree's edits applied; the
    // one view through which edits are made.
    class ModifiedTree : public IVariantTreeNavigator {
    public:
        ModifiedTree(DiffTree* diff, StateTree* owner) : m_diff(diff), m_owner(owner) {}

        StateTree& GetOwner() const noexcept { return *m_owner; }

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
        friend class DiffTree;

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

    // While it lives, edits made through the modified view know the
    // visibility of each node once met, until an "_is-visible" edit; for
    // binding many attributes at once. Without effect when the tree has a
    // listener, which might change what lies below.
    class EditBatch {
    public:
        explicit EditBatch(StateTree& tree);
        EditBatch(const EditBatch&) = delete;
        EditBatch& operator=(const EditBatch&) = delete;
        ~EditBatch();

    private:
        StateTree& m_tree;
        VisibilityMemo m_visibility;
    };

    // A tree over the same base and parent with this tree's edits frozen, for a
    // tree that is made once and then mostly read. Its records share storage
    // with similar's (a snapshot over the same base) where they agree; changed,
    // when given, names every attribute whose edit may differ from similar's
    // (set or reset since similar was taken from this tree), so that the rest
    // is shared without comparing.
    std::shared_ptr<StateTree> Snapshot(const StateTree* similar, const std::vector<IAttr*>* changed) const;

    // The diff view: only the edited nodes and attributes.
    DiffTree& GetDiffTree() noexcept { return m_diff; }
    const DiffTree& GetDiffTree() const noexcept { return m_diff; }
    Listener* GetListener() const noexcept { return m_listener; }
    const std::shared_ptr<StateTree>& GetParent() const noexcept { return m_parent; }

private:
    friend class ModifiedTree;

    static const StateTree& CheckedFirst(const std::vector<std::shared_ptr<StateTree>>& trees);
    // The nodes whose records differ from similar's when only the attributes'
    // edits do: their owners, and the ancestors of an edit that came or went.
    std::vector<INode*> ChangedNodes(const DiffTree& similar, const std::vector<IAttr*>& attributes) const;

    DiffTree m_diff;
    ModifiedTree m_modified;
    Listener* m_listener = nullptr;
    std::shared_ptr<StateTree> m_parent;
    // The owner of a bottom layer's base; empty when the base is not owned.
    std::shared_ptr<IVariantTreeNavigator> m_baseOwner;
};

template <class Visit>
void StateTree::DiffTree::ForEachEdit(Visit&& visit) const {
    if (m_frozen) {
        m_frozen->ForEach([&](const FrozenRecords::Record& record, std::span<const FrozenRecords::Edit> edits) {
            for (const FrozenRecords::Edit& edit : edits) visit(record.node, edit.attribute, edit.value);
        });
        return;
    }
    if (!m_nodes) return;
    for (const auto& [owner, record] : *m_nodes)
        for (const auto& [attribute, value] : record.attributes) visit(owner, attribute, value);
}

}  // namespace Tolk
