#pragma once

#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include <cstdint>
#include <functional>
#include <map>

namespace Tolk {

// Orders handles by their value as unsigned addresses, so the null handle (the
// root) comes first.
struct HandleOrder {
    template <class Handle>
    bool operator()(const Handle* a, const Handle* b) const noexcept {
        return std::less<const Handle*>()(a, b);
    }
};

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
    // attribute, by the merge rule (MergeRule.h).
    void Append(const DiffTree& other);
    // The node's record, inserted empty when missing.
    NodeRecord& GetRecord(INode* node);

    // Sets an edit, creating or keeping records by the count invariant; false
    // when the attribute held that value already.
    bool StoreValue(IAttr* attribute, const CVariant& value);

private:
    friend class StateTree;
    friend class MergeSession;

    IAttr* NextEdited(IAttr* attribute, const NodeRecord& record) const;
    INode* NextRecorded(INode* node) const;

    IVariantTreeNavigator* m_base;
    Records m_nodes;
};

}  // namespace Tolk
