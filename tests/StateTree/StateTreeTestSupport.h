#pragma once

#include "StandIns/TestHost/TestHost.h"
#include "Utils/VariantTree/StateTree.h"
#include "Utils/VariantTree/VariantTree.h"

#include <string>
#include <vector>

namespace StateTreeTest {

using Tolk::CVariant;
using Tolk::CVariantTree;
using DiffTree = Tolk::StateTree::DiffTree;
using Tolk::IVariantTree;
using Tolk::IVariantTreeNavigator;
using Tolk::StateTree;
using INode = IVariantTreeNavigator::INode;
using IAttr = IVariantTreeNavigator::IAttr;

inline CVariant Str(const char* text) { return CVariant(std::string(text)); }
inline CVariant Int(int value) { return CVariant(value); }
inline CVariant Bool(bool value) { return CVariant(value); }
inline CVariant Undefined() { return CVariant(StateTree::Undefined{}); }

// A node with an "id" string attribute, appended under the parent.
INode* AddNode(IVariantTree& tree, INode* parent, const char* name, const char* id);
IAttr* Attr(const IVariantTreeNavigator& tree, INode* node, const char* name);

// Types "T0" to "T<levels>" under a "types" node: T0 holds the item "X" (value
// 1); every later type holds two states that each link to the type before, so
// walks through links see 2^levels paths into T0 among a few nodes. Answers
// the last type.
INode* AddSharingChain(IVariantTree& tree, int levels);

// The first violation of a diff's record invariants, or an empty text: every
// record counts its entries plus its children with records, no count is 0,
// every entry belongs to its record's node and every record's parent has one.
std::string CheckInvariant(const DiffTree& diff);

// Every call a state tree makes on its listener.
class RecordingListener : public StateTree::Listener {
public:
    struct Event {
        std::string kind;
        const void* handle;
        CVariant value;
    };

    void OnAttributeChanged(IAttr* attribute, const CVariant& value) override;
    void OnNodeReset(INode* node) override;
    void OnAttributeReset(IAttr* attribute) override;

    std::vector<Event> events;
};

using AlertCapture = TestHost::AlertCapture;

}  // namespace StateTreeTest
