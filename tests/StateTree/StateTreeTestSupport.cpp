/*
 * Builds small variant trees and checks results for the state tree tests. The node builder also
 * serves the sharing chain, which reuses one type through link nodes instead of copying it. The
 * invariant check reads a diff's records without changing them, and the listener appends its calls
 * to one list, so tests see them in call order.
 */
#include "tests/StateTree/StateTreeTestSupport.h"

#include <sstream>

namespace StateTreeTest {

INode* AddNode(IVariantTree& tree, INode* parent, const char* name, const char* id) {
    INode* node = tree.CreateNode(IVariantTree::LastChild, parent, name);
    tree.AddAttribute(node, "id", Str(id));
    return node;
}

IAttr* Attr(const IVariantTreeNavigator& tree, INode* node, const char* name) {
    return tree.GetAttributeByName(node, name);
}

INode* AddSharingChain(IVariantTree& tree, int levels) {
    INode* types = AddNode(tree, nullptr, "types", "Types");
    INode* type = AddNode(tree, types, "type", "T0");
    tree.AddAttribute(AddNode(tree, type, "item", "X"), "value", CVariant(1u));
    for (int level = 1; level <= levels; ++level) {
        // Kept before `type` moves on, so both links of level 1 lead to T0 and both of level 2 to
        // T1: two levels give 2 * 2 = 4 paths to X.
        INode* previous = type;
        type = AddNode(tree, types, "type", ("T" + std::to_string(level)).c_str());
        for (const char* id : {"a", "b"})
            tree.CreateLinkNode(IVariantTree::LastChild, AddNode(tree, type, "state", id), previous);
    }
    return type;
}

std::string CheckInvariant(const DiffTree& diff) {
    const DiffTree::Records& records = diff.GetRecords();
    std::ostringstream fault;
    for (const auto& [node, record] : records) {
        std::uint64_t childRecords = 0;
        // The record under the null key is nobody's child, so it is left out before its parent is
        // asked for.
        for (const auto& other : records)
            if (other.first && diff.GetParent(other.first) == node) ++childRecords;
        if (record.modified_children == 0) fault << "a record with count 0; ";
        if (record.modified_children != record.attributes.size() + childRecords)
            fault << "count " << record.modified_children << " for " << record.attributes.size() << " entries and "
                  << childRecords << " child records; ";
        for (const auto& entry : record.attributes)
            if (diff.GetParent(entry.first) != node) fault << "an entry in the record of another node; ";
        if (node && !records.contains(diff.GetParent(node))) fault << "a record whose parent has none; ";
    }
    // Faults of all records are gathered in this one text; it stays empty when none was found.
    return fault.str();
}

void RecordingListener::OnAttributeChanged(IAttr* attribute, const CVariant& value) {
    events.push_back({"changed", attribute, value});
}

void RecordingListener::OnNodeReset(INode* node) { events.push_back({"node reset", node, CVariant()}); }

void RecordingListener::OnAttributeReset(IAttr* attribute) {
    events.push_back({"attribute reset", attribute, CVariant()});
}

}  // namespace StateTreeTest
