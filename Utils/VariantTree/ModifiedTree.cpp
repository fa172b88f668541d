/*
 * Presents the base tree's structure with the diff's values on top. Names, links and parents come
 * straight from the base, so an edit can change a value but not the shape of the tree. Writes go
 * through SetAttributeValue, which checks visibility, updates the diff and then tells the owner's
 * listener.
 */
#include "Utils/Log/Alert.h"
#include "Utils/VariantTree/StateTree.h"

namespace Tolk {

const TName& StateTree::ModifiedTree::GetName(INode* node) const { return Base().GetName(node); }

IVariantTreeNavigator::INode* StateTree::ModifiedTree::GetFirstChild(INode* node) const {
    return Base().GetFirstChild(node);
}

IVariantTreeNavigator::IAttr* StateTree::ModifiedTree::GetNext(IAttr* attribute) const {
    return Base().GetNext(attribute);
}

IVariantTreeNavigator::INode* StateTree::ModifiedTree::GetNext(INode* node) const { return Base().GetNext(node); }

IVariantTreeNavigator::INode* StateTree::ModifiedTree::GetParent(IAttr* attribute) const {
    return Base().GetParent(attribute);
}

IVariantTreeNavigator::INode* StateTree::ModifiedTree::GetParent(INode* node) const { return Base().GetParent(node); }

IVariantTreeNavigator::IAttr* StateTree::ModifiedTree::GetFirstAttribute(INode* node) const {
    return Base().GetFirstAttribute(node);
}

const TName& StateTree::ModifiedTree::GetAttributeName(IAttr* attribute) const {
    return Base().GetAttributeName(attribute);
}

const CVariant& StateTree::ModifiedTree::GetAttributeValue(IAttr* attribute) {
    // The cast picks the diff's const overload, so both versions here read through the same path.
    return static_cast<const DiffTree&>(*m_diff).GetAttributeValue(attribute);
}

const CVariant& StateTree::ModifiedTree::GetAttributeValue(IAttr* attribute) const {
    return static_cast<const DiffTree&>(*m_diff).GetAttributeValue(attribute);
}

bool StateTree::ModifiedTree::SetAttributeValue(IAttr* attribute, const CVariant& value) {
    // Null has to be turned away first, because the base is asked for the attribute's parent and
    // name next.
    if (!TOLK_VERIFY(attribute, "")) return false;
    INode* owner = Base().GetParent(attribute);
    // The "_is-visible" flags themselves stay editable, so a hidden subtree can be shown again.
    const bool flag = Base().GetAttributeName(attribute) == Names().isVisible;
    if (!flag && !m_diff->IsVisible(owner, Names().isVisible, true, true)) return false;
    // A batch's visibility no longer holds once a flag changes.
    if (flag && m_diff->m_visibility) m_diff->m_visibility->size = 0;
    StateTree::Listener* listener = m_owner->m_listener;
    // The comparison is with the base's value, not the current one. With 3 in the base and an edit
    // of 5, setting 3 takes the RemoveValue branch, and the listener hears of a change to 3 rather
    // than of a reset.
    if (value == static_cast<const IVariantTreeNavigator&>(Base()).GetAttributeValue(attribute)) {
        if (m_diff->RemoveValue(attribute) && listener) listener->OnAttributeChanged(attribute, value);
        return true;
    }
    // The listener is called only when the diff call returns true, while the caller gets true
    // either way: the result means the value was accepted, not that something changed.
    if (m_diff->StoreValue(attribute, value) && listener) listener->OnAttributeChanged(attribute, value);
    return true;
}

}  // namespace Tolk
