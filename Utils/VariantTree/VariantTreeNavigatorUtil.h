#pragma once

#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class IDXApiCall;

namespace Tolk {

// One row of a binding table: the attribute of the node at a path of ids
// that shows the field at an offset of a captured record.
struct PathValue {
    std::string path;
    TName attribute;
    std::uint64_t offset = 0;
    CVariant::ValueGetter valueGetter = nullptr;
    CVariant::ValueSetter valueSetter = nullptr;
    // Bytes the getter reads at the offset; 0 takes the width of the field
    // converter (CVariant::Make) that the getter is.
    std::uint64_t width = 0;

    // A row bound to a field of that type through the field converters.
    template <class Field>
    static PathValue Of(std::string path, TName attribute, std::uint64_t offset) {
        return {std::move(path),
                std::move(attribute),
                offset,
                static_cast<CVariant::ValueGetter>(&CVariant::Make<Field>),
                &CVariant::Store<Field>,
                sizeof(Field)};
    }
};

// How the schema documents and captured data become trees: expansion passes
// after loading, path shortcuts and field binding, searches and copies. Every
// operation works through the navigator interfaces, so a plain tree and a
// state tree's modified view serve alike (edits through a modified view
// become edits of that state tree, and values it refuses are not set).
// Searches and the type and enumeration passes meet each node once, however
// many paths of links show it. A walk, search, copy or expansion that would
// visit or make more nodes than its budget throws std::length_error and stops
// (WalkBudget.h), whatever the tree's links share or its counts ask for.
class VariantTreeNavigatorUtil {
public:
    using INode = IVariantTreeNavigator::INode;
    using IAttr = IVariantTreeNavigator::IAttr;

    // One handle per row, in row order: the row's attribute on the one node at
    // the row's path. A path that names no node, or a node without the
    // attribute, gives null with the alert "targetAttr: "; a path that names
    // several nodes gives the first one's, with an alert.
    static std::vector<IAttr*> GetPathShortcuts(const IVariantTreeNavigator& navigator,
                                                const std::vector<PathValue>& pathValues);

    // Sets each row's attribute to its getter's value of the field at data +
    // offset. Nothing is set, with an alert, for null data or tables of
    // different lengths; nothing for a size of 0 (an empty list). A row is
    // skipped when its field does not lie inside the size (silently when it
    // starts at or beyond the end), and with an alert for a null shortcut, a
    // null getter or a getter of unknown width.
    static void SetNodeAttributesByDataFields(IVariantTreeNavigator& navigator,
                                              const std::vector<PathValue>& pathValues,
                                              const std::vector<IAttr*>& pathShortcuts, const void* pInputData,
                                              std::uint64_t dataSize);

    // Appends the call's arguments under the root: a "states" node "Arguments"
    // (visible, editable), a "group" named after the call, and a "state" per
    // argument (other than "self", "return_value", "Return" and
    // "ResourceId2Address"), editable when its name is in the set. Members of
    // one name and value kind, one to four of them, become a "value" list of
    // "item" nodes; other members a "group" "<name> (<type>)" of their own states.
    static void BuildArgumentsTree(IVariantTree& tree, const IDXApiCall& call, const std::set<std::string>& editable);

    // Replaces each typeIdName attribute of a stateName node by the typeName
    // node of the types tree whose idName matches it: a link when the types
    // are in the tree itself, else a copy of the type's subtree. A type that
    // would be copied into its own copy is not attached again (alert).
    static void ExpandTypeReferences(IVariantTree& tree, const IVariantTreeNavigator& types, const TName& typeName,
                                     const TName& idName, const TName& stateName, const TName& typeIdName);

    // Sets a stateName node's valueName to the itemValueName of the first
    // itemName node of its subtree whose idName matches that value; a
    // resolved state is not descended into.
    static void ResolveEnumValues(IVariantTreeNavigator& tree, const TName& stateName, const TName& valueName,
                                  const TName& itemName, const TName& idName, const TName& itemValueName);

    // Replaces each nodeName node that has a countName (an unsigned 32-bit
    // count, else the Get failure) by that many copies, each without the count,
    // with indexName = its index and the first placeholder of its idName
    // replaced by the index in decimal.
    static void ExpandRepeatedNodes(IVariantTree& tree, const TName& nodeName, const TName& countName,
                                    const TName& indexName, const TName& idName, char placeholder);

    // The first node below the root, in pre-order, named nodeName whose
    // attributeName value the search value matches (any node when the
    // attribute name's text is empty); null when none.
    static INode* FindNodeByAttributeValue(const IVariantTreeNavigator& navigator, const TName& nodeName,
                                           const TName& attributeName, const CVariant& value);

    // Copies the source node with its attributes and subtree into the
    // destination at the position relative to the reference node (as
    // IVariantTree::CreateNode); the whole source subtree is taken before the
    // copy is placed, so a copy anywhere inside its own source ends. Null when
    // the node cannot be placed.
    static INode* CopySubtree(std::uint32_t position, IVariantTree& destination, INode* reference,
                              const IVariantTreeNavigator& source, INode* sourceNode);

    // An empty search value matches anything; else an empty value matches
    // nothing; else C-string pointers by text, other values by type and value.
    static bool ValueMatches(const CVariant& search, const CVariant& value);

    // The bytes the row's getter reads: its width, else that of the field
    // converter it is; 0 for a getter of unknown width.
    static std::uint64_t FieldWidth(const PathValue& row);
};

}  // namespace Tolk
