/*
 * Looks attributes up by name through the virtual walk calls, so it works over whatever storage a
 * navigator has, and overriding GetAttributeByName changes the value lookup too.
 */
#include "Utils/VariantTree/VariantTreeInterfaces.h"

namespace Tolk {

const CVariant& IVariantTreeNavigator::GetAttributeValue(INode* node, const TName& name) const {
    IAttr* attribute = GetAttributeByName(node, name);
    return attribute ? GetAttributeValue(attribute) : CVariant::Empty();
}

IVariantTreeNavigator::IAttr* IVariantTreeNavigator::GetAttributeByName(INode* node, const TName& name) const {
    for (IAttr* attribute = GetFirstAttribute(node); attribute; attribute = GetNext(attribute))
        if (GetAttributeName(attribute) == name) return attribute;
    return nullptr;
}

}  // namespace Tolk
