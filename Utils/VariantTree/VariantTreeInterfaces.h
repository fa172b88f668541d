#pragma once

#include "Utils/VariantTree/Name.h"
#include "Utils/VariantTree/Variant.h"

#include <cstdint>

namespace Tolk {

// Reading a tree of named nodes with named, variant-valued attributes, and
// setting the values of existing attributes. The host and the state-tree views
// call these operations by position, so their order is fixed.
//
// Handles are opaque: the null node handle stands for the root, and every
// parent query answers null when the parent is the root.
class IVariantTreeNavigator {
public:
    class INode {
    public:
        virtual ~INode() = default;
    };
    class IAttr {
    public:
        virtual ~IAttr() = default;
    };

    virtual const TName& GetName(INode* node) const = 0;
    virtual INode* GetFirstChild(INode* node) const = 0;
    virtual IAttr* GetNext(IAttr* attribute) const = 0;
    virtual INode* GetNext(INode* node) const = 0;
    virtual INode* GetParent(IAttr* attribute) const = 0;
    virtual INode* GetParent(INode* node) const = 0;
    virtual bool SetAttributeValue(IAttr* attribute, const CVariant& value) = 0;
    virtual IAttr* GetFirstAttribute(INode* node) const = 0;
    virtual const TName& GetAttributeName(IAttr* attribute) const = 0;
    // The value of an attribute. Both overloads answer the process-lifetime
    // empty variant for a null attribute; the first is picked on a mutable
    // navigator, the second on a read-only one.
    virtual const CVariant& GetAttributeValue(IAttr* attribute) = 0;
    virtual const CVariant& GetAttributeValue(IAttr* attribute) const = 0;
    // The value of the node's attribute of that name (GetAttributeByName), or
    // the empty variant.
    virtual const CVariant& GetAttributeValue(INode* node, const TName& name) const;
    // The first attribute of that name, walking GetFirstAttribute and GetNext.
    virtual IAttr* GetAttributeByName(INode* node, const TName& name) const;
    virtual ~IVariantTreeNavigator() = default;
};

// A navigator that also creates and removes nodes and attributes.
class IVariantTree : public IVariantTreeNavigator {
public:
    // Where CreateNode and CreateLinkNode place the new node, relative to the given node.
    enum Position : std::uint32_t {
        LastChild = 0,
        PreviousSibling = 1,
        NextSibling = 2,  // any value other than 0 and 1
    };

    // A null relative node is the root, which has only a last-child position:
    // other positions give null. The null name is refused (alert, null).
    virtual INode* CreateNode(std::uint32_t position, INode* relative, const TName& name) = 0;
    // A node showing the target's children and attributes (null target: the root).
    virtual INode* CreateLinkNode(std::uint32_t position, INode* relative, INode* target) = 0;
    // Removes the node with its subtree; the root (null) empties the tree.
    virtual void RemoveNode(INode* node) = 0;
    // Appends an attribute to the node's own list; the null name is refused (alert, null).
    virtual IAttr* AddAttribute(INode* node, const TName& name, CVariant&& value) = 0;
    virtual IAttr* AddAttribute(INode* node, const TName& name, const CVariant& value) = 0;
    // A null attribute is ignored.
    virtual void RemoveAttribute(IAttr* attribute) = 0;
};

}  // namespace Tolk
