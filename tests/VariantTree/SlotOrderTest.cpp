/*
 * Pins the position of the virtual functions in the tables of the variant's holder, the tree
 * navigator and the tree. Each row pairs a label and the entry taken from a member pointer with
 * the expected index, and ExpectSlots compares the two. No tree or variant is created, since the
 * member pointers are enough. Code in other modules calls by position, so inserting, removing or
 * reordering a virtual function would make such a call land in a different function without any
 * compile error.
 */
#include "Utils/VariantTree/Variant.h"
#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include <gtest/gtest.h>

#include "tests/Support/VtableEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Tolk::CVariant;
using Tolk::IVariantTree;
using Navigator = Tolk::IVariantTreeNavigator;
using INode = Navigator::INode;
using IAttr = Navigator::IAttr;
using IHolder = CVariant::IHolder;

using testsupport::VtableEntry;

using testsupport::ExpectSlots;

// Variants made in other modules are used through these slots.
TEST(SlotOrder, HolderOperations) {
    // The slots run from 0 to 8 without a gap, so a new operation placed anywhere before Delete
    // would shift those after it. One put before Equals, for example, would move Equals to 7,
    // CopyTo to 8 and Delete to 9.
    ExpectSlots({
        {"GetValue", VtableEntry(&IHolder::GetValue), 0},
        {"GetConstValue", VtableEntry(&IHolder::GetConstValue), 1},
        {"GetType", VtableEntry(&IHolder::GetType), 2},
        {"IsType", VtableEntry(&IHolder::IsType), 3},
        {"GetValueSize", VtableEntry(&IHolder::GetValueSize), 4},
        {"GetHolderSize", VtableEntry(&IHolder::GetHolderSize), 5},
        {"Equals", VtableEntry(&IHolder::Equals), 6},
        {"CopyTo", VtableEntry(&IHolder::CopyTo), 7},
        {"Delete", VtableEntry(&IHolder::Delete), 8},
    });
}

// The host and the state-tree views call the trees by position; slot 13 is the
// destructor, so the tree's own slots start one entry after 14.
TEST(SlotOrder, NavigatorAndTreeOperations) {
    using NodeOf = INode* (Navigator::*)(INode*) const;
    using AttrOf = IAttr* (Navigator::*)(IAttr*) const;
    using NodeOfAttr = INode* (Navigator::*)(IAttr*) const;
    using ValueOf = const CVariant& (Navigator::*)(IAttr*);
    using ConstValueOf = const CVariant& (Navigator::*)(IAttr*) const;
    using ValueByName = const CVariant& (Navigator::*)(INode*, const TName&) const;
    using AddMoved = Navigator::IAttr* (IVariantTree::*)(INode*, const TName&, CVariant&&);
    using AddCopied = Navigator::IAttr* (IVariantTree::*)(INode*, const TName&, const CVariant&);
    // An overloaded name stands for several functions, so the casts pick one by its exact
    // signature; slots 9 and 10 differ only in const. The jump from 12 to 15 is the virtual
    // destructor, which takes two entries in the Itanium C++ ABI, 13 and 14. The tree's slots
    // follow the navigator's, so one more virtual function in the navigator would move CreateNode
    // from 15 to 16 and the rest of the tree along with it.
    ExpectSlots({
        {"GetName", VtableEntry(&Navigator::GetName), 0},
        {"GetFirstChild", VtableEntry(&Navigator::GetFirstChild), 1},
        {"GetNext(attribute)", VtableEntry(static_cast<AttrOf>(&Navigator::GetNext)), 2},
        {"GetNext(node)", VtableEntry(static_cast<NodeOf>(&Navigator::GetNext)), 3},
        {"GetParent(attribute)", VtableEntry(static_cast<NodeOfAttr>(&Navigator::GetParent)), 4},
        {"GetParent(node)", VtableEntry(static_cast<NodeOf>(&Navigator::GetParent)), 5},
        {"SetAttributeValue", VtableEntry(&Navigator::SetAttributeValue), 6},
        {"GetFirstAttribute", VtableEntry(&Navigator::GetFirstAttribute), 7},
        {"GetAttributeName", VtableEntry(&Navigator::GetAttributeName), 8},
        {"GetAttributeValue(attribute)", VtableEntry(static_cast<ValueOf>(&Navigator::GetAttributeValue)), 9},
        {"GetAttributeValue(attribute) const", VtableEntry(static_cast<ConstValueOf>(&Navigator::GetAttributeValue)),
         10},
        {"GetAttributeValue(node, name)", VtableEntry(static_cast<ValueByName>(&Navigator::GetAttributeValue)), 11},
        {"GetAttributeByName", VtableEntry(&Navigator::GetAttributeByName), 12},
        {"CreateNode", VtableEntry(&IVariantTree::CreateNode), 15},
        {"CreateLinkNode", VtableEntry(&IVariantTree::CreateLinkNode), 16},
        {"RemoveNode", VtableEntry(&IVariantTree::RemoveNode), 17},
        {"AddAttribute(moved)", VtableEntry(static_cast<AddMoved>(&IVariantTree::AddAttribute)), 18},
        {"AddAttribute(copied)", VtableEntry(static_cast<AddCopied>(&IVariantTree::AddAttribute)), 19},
        {"RemoveAttribute", VtableEntry(&IVariantTree::RemoveAttribute), 20},
    });
}

}  // namespace
