#pragma once

#include "Utils/VariantTree/DiffTree.h"

namespace Tolk {

class StateTree;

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
    friend class StateTree;

    IVariantTreeNavigator& Base() const { return *m_diff->GetBase(); }

    DiffTree* m_diff;
    StateTree* m_owner;
};

}  // namespace Tolk
