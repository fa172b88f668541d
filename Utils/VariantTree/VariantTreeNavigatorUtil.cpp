#include "Utils/VariantTree/VariantTreeNavigatorUtil.h"

#include "Utils/Log/Alert.h"
#include "Utils/VariantTree/PathIndex.h"

#include <brevane/DXApiCall.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>

namespace Tolk {

namespace {

using INode = IVariantTreeNavigator::INode;
using IAttr = IVariantTreeNavigator::IAttr;

template <class... Fields>
std::uint64_t WidthOfConverter(CVariant::ValueGetter getter) {
    std::uint64_t width = 0;
    ((getter == static_cast<CVariant::ValueGetter>(&CVariant::Make<Fields>) ? (width = sizeof(Fields), true) : false) ||
     ...);
    return width;
}

std::uint64_t FieldWidth(const PathValue& row) {
    if (row.width) return row.width;
    return WidthOfConverter<bool, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t, std::uint32_t,
                            std::int64_t, std::uint64_t, float, double>(row.valueGetter);
}

// The handles of a source subtree, all taken before the copy makes anything, so
// that a copy placed anywhere inside its own source copies the source as it was.
struct SubtreeHandles {
    INode* node;
    std::vector<IAttr*> attributes;
    std::vector<SubtreeHandles> children;
};

SubtreeHandles HandlesOf(const IVariantTreeNavigator& source, INode* node) {
    SubtreeHandles handles{node, {}, {}};
    for (IAttr* attribute = source.GetFirstAttribute(node); attribute; attribute = source.GetNext(attribute))
        handles.attributes.push_back(attribute);
    for (INode* child = source.GetFirstChild(node); child; child = source.GetNext(child))
        handles.children.push_back(HandlesOf(source, child));
    return handles;
}

INode* CopyHandles(std::uint32_t position, IVariantTree& destination, INode* reference,
                   const IVariantTreeNavigator& source, const SubtreeHandles& handles) {
    INode* copy = destination.CreateNode(position, reference, source.GetName(handles.node));
    if (!copy) return nullptr;
    for (IAttr* attribute : handles.attributes)
        destination.AddAttribute(copy, source.GetAttributeName(attribute), source.GetAttributeValue(attribute));
    for (const SubtreeHandles& child : handles.children)
        CopyHandles(IVariantTree::LastChild, destination, copy, source, child);
    return copy;
}

bool IsMatch(const IVariantTreeNavigator& navigator, INode* node, const TName& nodeName, const TName& attributeName,
             const CVariant& value) {
    if (navigator.GetName(node) != nodeName) return false;
    return attributeName.GetText().empty() ||
           VariantTreeNavigatorUtil::ValueMatches(value, navigator.GetAttributeValue(node, attributeName));
}

// Pre-order below the node, children before siblings, through links.
INode* FindBelow(const IVariantTreeNavigator& navigator, INode* node, const TName& nodeName, const TName& attributeName,
                 const CVariant& value) {
    for (INode* child = navigator.GetFirstChild(node); child; child = navigator.GetNext(child)) {
        if (IsMatch(navigator, child, nodeName, attributeName, value)) return child;
        if (INode* found = FindBelow(navigator, child, nodeName, attributeName, value)) return found;
    }
    return nullptr;
}

class TypeExpansion {
public:
    TypeExpansion(IVariantTree& tree, const IVariantTreeNavigator& types, const TName& typeName, const TName& idName,
                  const TName& stateName, const TName& typeIdName)
        : m_tree(tree),
          m_types(types),
          m_typeName(typeName),
          m_idName(idName),
          m_stateName(stateName),
          m_typeIdName(typeIdName) {}

    void Walk(INode* parent) {
        for (INode* node = m_tree.GetFirstChild(parent); node; node = m_tree.GetNext(node)) {
            auto copied = m_copies.find(node);
            if (copied != m_copies.end()) m_expanding.push_back(copied->second);
            if (m_tree.GetName(node) == m_stateName) Expand(node);
            Walk(node);
            if (copied != m_copies.end()) m_expanding.pop_back();
        }
    }

private:
    void Expand(INode* state) {
        IAttr* reference = m_tree.GetAttributeByName(state, m_typeIdName);
        if (!reference || m_tree.GetAttributeValue(reference).IsEmpty()) return;
        const CVariant typeId = m_tree.GetAttributeValue(reference);
        m_tree.RemoveAttribute(reference);
        INode* type = VariantTreeNavigatorUtil::FindNodeByAttributeValue(m_types, m_typeName, m_idName, typeId);
        if (!type) return;
        if (&m_types == static_cast<const IVariantTreeNavigator*>(&m_tree)) {
            m_tree.CreateLinkNode(IVariantTree::LastChild, state, type);
            return;
        }
        // Inside a copy of this type, a reference to it again would copy it without end.
        const bool selfReference = std::find(m_expanding.begin(), m_expanding.end(), type) != m_expanding.end();
        if (!TOLK_VERIFY(!selfReference, typeId.CompareType<std::string>() ? typeId.Get<std::string>() : "")) return;
        if (INode* copy = VariantTreeNavigatorUtil::CopySubtree(IVariantTree::LastChild, m_tree, state, m_types, type))
            m_copies.emplace(copy, type);
    }

    IVariantTree& m_tree;
    const IVariantTreeNavigator& m_types;
    const TName& m_typeName;
    const TName& m_idName;
    const TName& m_stateName;
    const TName& m_typeIdName;
    // Each copy made, with the type node it copies.
    std::unordered_map<INode*, INode*> m_copies;
    // The types whose copies the walk is inside.
    std::vector<INode*> m_expanding;
};

struct EnumResolution {
    IVariantTreeNavigator& tree;
    const TName& stateName;
    const TName& valueName;
    const TName& itemName;
    const TName& idName;
    const TName& itemValueName;

    void Walk(INode* parent) {
        for (INode* node = tree.GetFirstChild(parent); node; node = tree.GetNext(node)) {
            if (tree.GetName(node) == stateName && Resolve(node)) continue;
            Walk(node);
        }
    }

    bool Resolve(INode* state) {
        IAttr* valueAttribute = tree.GetAttributeByName(state, valueName);
        if (!valueAttribute || tree.GetAttributeValue(valueAttribute).IsEmpty()) return false;
        const CVariant token = tree.GetAttributeValue(valueAttribute);
        INode* item =
            IsMatch(tree, state, itemName, idName, token) ? state : FindBelow(tree, state, itemName, idName, token);
        if (!item) return false;
        const CVariant resolved = tree.GetAttributeValue(item, itemValueName);
        if (resolved.IsEmpty()) return false;
        tree.SetAttributeValue(valueAttribute, resolved);
        return true;
    }
};

struct Repetition {
    IVariantTree& tree;
    const TName& nodeName;
    const TName& countName;
    const TName& indexName;
    const TName& idName;
    char placeholder;

    void Walk(INode* parent) {
        std::vector<INode*> repeated;
        for (INode* node = tree.GetFirstChild(parent); node; node = tree.GetNext(node)) {
            const CVariant& count = tree.GetAttributeValue(node, countName);
            if (tree.GetName(node) != nodeName || count.IsEmpty()) {
                Walk(node);
                continue;
            }
            Repeat(node, count.Get<std::uint32_t>());
            repeated.push_back(node);
        }
        for (INode* node : repeated) tree.RemoveNode(node);
    }

    void Repeat(INode* node, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            INode* copy = VariantTreeNavigatorUtil::CopySubtree(IVariantTree::PreviousSibling, tree, node, tree, node);
            tree.RemoveAttribute(tree.GetAttributeByName(copy, countName));
            tree.AddAttribute(copy, indexName, CVariant(i));
            IAttr* id = tree.GetAttributeByName(copy, idName);
            if (!id || tree.GetAttributeValue(id).IsEmpty()) continue;
            std::string text = tree.GetAttributeValue(id).Get<std::string>();
            const std::size_t at = text.find(placeholder);
            if (at == std::string::npos) continue;
            text.replace(at, 1, std::to_string(i));
            tree.SetAttributeValue(id, CVariant(std::move(text)));
        }
    }
};

// The argument nodes of one call, in argument order.
class ArgumentsBuilder {
public:
    ArgumentsBuilder(IVariantTree& tree, const std::set<std::string>& editable) : m_tree(tree), m_editable(editable) {}

    void AddArguments(INode* parent, const std::vector<ApiCallArgument>& arguments) {
        for (const ApiCallArgument& argument : arguments) {
            if (IsHidden(argument.name)) continue;
            const bool editable = m_editable.contains(argument.name);
            INode* state = Node(parent, Names().state, argument.name);
            m_tree.AddAttribute(state, Names().isEditable, CVariant(editable));
            m_tree.AddAttribute(state, Names().value, ValueOf(argument));
            if (argument.members.empty()) continue;
            const std::vector<CVariant> values = ValueList(argument.members);
            if (values.empty() || values.size() > 4) {
                INode* group = Node(state, Names().group, argument.name + " (" + argument.typeName + ")");
                m_tree.AddAttribute(group, Names().isEditable, CVariant(editable));
                AddArguments(group, argument.members);
                continue;
            }
            INode* list = Node(state, Names().value, "Items");
            m_tree.AddAttribute(list, Names().isEditable, CVariant(editable));
            for (std::size_t i = 0; i < values.size(); ++i)
                m_tree.AddAttribute(Node(list, Names().item, std::to_string(i)), Names().value, values[i]);
        }
    }

    INode* Node(INode* parent, const TName& name, std::string id) {
        INode* node = m_tree.CreateNode(IVariantTree::LastChild, parent, name);
        m_tree.AddAttribute(node, Names().id, CVariant(std::move(id)));
        return node;
    }

private:
    static bool IsHidden(const std::string& name) {
        return name == "self" || name == "return_value" || name == "Return" || name == "ResourceId2Address";
    }

    static bool HasValue(const ApiCallArgument& argument) {
        return argument.kind >= ApiCallArgument::Signed && argument.kind <= ApiCallArgument::Text;
    }

    static CVariant ValueOf(const ApiCallArgument& argument) {
        switch (argument.kind) {
            case ApiCallArgument::Signed:
                return CVariant(static_cast<std::int64_t>(argument.value));
            case ApiCallArgument::Unsigned:
                return CVariant(argument.value);
            case ApiCallArgument::Double:
                return CVariant(std::bit_cast<double>(argument.value));
            case ApiCallArgument::Text:
                return CVariant(argument.text);
            default:
                return CVariant();
        }
    }

    // The members' values when all have a value of the first one's kind and
    // carry its name; else none.
    static std::vector<CVariant> ValueList(const std::vector<ApiCallArgument>& members) {
        std::vector<CVariant> values;
        for (const ApiCallArgument& member : members) {
            if (!HasValue(member) || member.kind != members.front().kind || member.name != members.front().name)
                return {};
            values.push_back(ValueOf(member));
        }
        return values;
    }

    IVariantTree& m_tree;
    const std::set<std::string>& m_editable;
};

}  // namespace

bool VariantTreeNavigatorUtil::ValueMatches(const CVariant& search, const CVariant& value) {
    if (search.IsEmpty()) return true;
    if (value.IsEmpty()) return false;
    if (search.CompareType<const char*>() && value.CompareType<const char*>())
        return std::strcmp(search.GetCString(), value.GetCString()) == 0;
    return value == search;
}

std::vector<IVariantTreeNavigator::IAttr*> VariantTreeNavigatorUtil::GetPathShortcuts(
    const IVariantTreeNavigator& navigator, const std::vector<PathValue>& pathValues) {
    PathIndex index(&navigator, Names().id);
    std::vector<IAttr*> shortcuts;
    shortcuts.reserve(pathValues.size());
    std::vector<INode*> nodes;
    for (const PathValue& pathValue : pathValues) {
        index.FindNodes(&nodes, nullptr, PathSearcher(pathValue.path));
        // One entry per row whatever the path finds, so that later rows keep their attributes.
        TOLK_VERIFY(nodes.size() <= 1, pathValue.path);
        IAttr* targetAttr = nodes.empty() ? nullptr : navigator.GetAttributeByName(nodes.front(), pathValue.attribute);
        TOLK_VERIFY(targetAttr, "");
        shortcuts.push_back(targetAttr);
    }
    return shortcuts;
}

void VariantTreeNavigatorUtil::SetNodeAttributesByDataFields(IVariantTreeNavigator& navigator,
                                                             const std::vector<PathValue>& pathValues,
                                                             const std::vector<IAttr*>& pathShortcuts,
                                                             const void* pInputData, std::uint64_t dataSize) {
    if (!TOLK_VERIFY(pInputData, "")) return;
    if (!TOLK_VERIFY(pathValues.size() == pathShortcuts.size(), "")) return;
    const auto* data = static_cast<const unsigned char*>(pInputData);
    for (std::size_t i = 0; i < pathValues.size(); ++i) {
        const PathValue& pathValue = pathValues[i];
        IAttr* pathShortcut = pathShortcuts[i];
        if (!TOLK_VERIFY(pathShortcut, "")) continue;
        if (pathValue.offset >= dataSize) continue;
        if (!TOLK_VERIFY(pathValue.valueGetter, "")) continue;
        const std::uint64_t fieldWidth = FieldWidth(pathValue);
        if (!TOLK_VERIFY(fieldWidth != 0, pathValue.path)) continue;
        if (!TOLK_VERIFY(fieldWidth <= dataSize - pathValue.offset, pathValue.path)) continue;
        navigator.SetAttributeValue(pathShortcut, pathValue.valueGetter(data + pathValue.offset));
    }
}

void VariantTreeNavigatorUtil::BuildArgumentsTree(IVariantTree& tree, const IDXApiCall& call,
                                                  const std::set<std::string>& editable) {
    ArgumentsBuilder builder(tree, editable);
    INode* states = builder.Node(nullptr, Names().states, "Arguments");
    tree.AddAttribute(states, Names().isVisible, CVariant(true));
    tree.AddAttribute(states, Names().isEditable, CVariant(true));
    const char* name = call.GetName();
    builder.AddArguments(builder.Node(states, Names().group, name ? name : ""), call.GetArguments());
}

void VariantTreeNavigatorUtil::ExpandTypeReferences(IVariantTree& tree, const IVariantTreeNavigator& types,
                                                    const TName& typeName, const TName& idName, const TName& stateName,
                                                    const TName& typeIdName) {
    TypeExpansion(tree, types, typeName, idName, stateName, typeIdName).Walk(nullptr);
}

void VariantTreeNavigatorUtil::ResolveEnumValues(IVariantTreeNavigator& tree, const TName& stateName,
                                                 const TName& valueName, const TName& itemName, const TName& idName,
                                                 const TName& itemValueName) {
    EnumResolution{tree, stateName, valueName, itemName, idName, itemValueName}.Walk(nullptr);
}

void VariantTreeNavigatorUtil::ExpandRepeatedNodes(IVariantTree& tree, const TName& nodeName, const TName& countName,
                                                   const TName& indexName, const TName& idName, char placeholder) {
    Repetition{tree, nodeName, countName, indexName, idName, placeholder}.Walk(nullptr);
}

IVariantTreeNavigator::INode* VariantTreeNavigatorUtil::FindNodeByAttributeValue(const IVariantTreeNavigator& navigator,
                                                                                 const TName& nodeName,
                                                                                 const TName& attributeName,
                                                                                 const CVariant& value) {
    return FindBelow(navigator, nullptr, nodeName, attributeName, value);
}

IVariantTreeNavigator::INode* VariantTreeNavigatorUtil::CopySubtree(std::uint32_t position, IVariantTree& destination,
                                                                    INode* reference,
                                                                    const IVariantTreeNavigator& source,
                                                                    INode* sourceNode) {
    return CopyHandles(position, destination, reference, source, HandlesOf(source, sourceNode));
}

}  // namespace Tolk
