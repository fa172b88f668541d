#include "Utils/VariantTree/VariantTreeNavigatorUtil.h"

#include "Utils/Log/Alert.h"
#include "Utils/VariantTree/ArgumentNodes.h"
#include "Utils/VariantTree/PathIndex.h"
#include "Utils/VariantTree/StateTree.h"
#include "Utils/VariantTree/WalkBudget.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <typeinfo>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Tolk {

namespace {

using INode = IVariantTreeNavigator::INode;
using IAttr = IVariantTreeNavigator::IAttr;

template <class... Fields>
std::uint64_t WidthOfConverter(CVariant::ValueGetter getter) {
    std::uint64_t width = 0;
    static_cast<void>(
        ((getter == static_cast<CVariant::ValueGetter>(&CVariant::Make<Fields>) ? (width = sizeof(Fields), true)
                                                                                : false) ||
         ...));
    return width;
}

// What a pre-order walk does after visiting a node.
enum class Step { Descend, Skip, Stop };

// Visits the nodes below the start node in pre-order (children before
// siblings, through links) on a stack of its own, so that a deep tree costs
// no call depth. leave(node) follows the subtree of every node visit()
// descended into. Only child and sibling steps are taken: a node shown
// through a link has the target as its parent, not the link. Every node
// visited is spent from the budget.
template <class Visit, class Leave>
void WalkPreOrder(const IVariantTreeNavigator& tree, INode* start, WalkBudget& budget, Visit&& visit, Leave&& leave) {
    struct Frame {
        INode* entered;
        INode* next;
    };
    std::vector<Frame> frames;
    INode* node = tree.GetFirstChild(start);
    for (;;) {
        while (!node) {
            if (frames.empty()) return;
            leave(frames.back().entered);
            node = frames.back().next;
            frames.pop_back();
        }
        budget.Spend();
        INode* next = tree.GetNext(node);
        const Step step = visit(node);
        if (step == Step::Stop) return;
        if (step == Step::Descend) {
            frames.push_back({node, next});
            next = tree.GetFirstChild(node);
        }
        node = next;
    }
}

template <class Visit>
void WalkPreOrder(const IVariantTreeNavigator& tree, INode* start, WalkBudget& budget, Visit&& visit) {
    WalkPreOrder(tree, start, budget, std::forward<Visit>(visit), [](INode*) {});
}

// A visit for searches and for passes that change no node's place: a node
// met again, where links show its content on another path, is passed over
// with its subtree, which the first meeting has walked. So a tree whose links
// share content costs such a walk one visit per node, not one per path.
template <class Visit>
auto OncePerNode(Visit&& visit) {
    return [visit = std::forward<Visit>(visit), met = std::unordered_set<INode*>()](INode* node) mutable {
        return met.insert(node).second ? visit(node) : Step::Skip;
    };
}

// A source subtree in pre-order, all handles taken before the copy makes
// anything, so that a copy placed anywhere inside its own source copies the
// source as it was.
struct SubtreeHandles {
    struct Entry {
        INode* node;
        // Position of the parent's entry; the first entry has none.
        std::size_t parent;
        std::size_t firstAttribute;
    };
    std::vector<Entry> nodes;
    std::vector<IAttr*> attributes;
};

SubtreeHandles HandlesOf(const IVariantTreeNavigator& source, INode* node, WalkBudget& budget) {
    SubtreeHandles handles;
    const auto add = [&](INode* added, std::size_t parent) {
        handles.nodes.push_back({added, parent, handles.attributes.size()});
        for (IAttr* attribute = source.GetFirstAttribute(added); attribute; attribute = source.GetNext(attribute))
            handles.attributes.push_back(attribute);
    };
    add(node, 0);
    std::vector<std::size_t> open{0};
    WalkPreOrder(
        source, node, budget,
        [&](INode* child) {
            add(child, open.back());
            open.push_back(handles.nodes.size() - 1);
            return Step::Descend;
        },
        [&](INode*) { open.pop_back(); });
    return handles;
}

INode* CopyHandles(std::uint32_t position, IVariantTree& destination, INode* reference,
                   const IVariantTreeNavigator& source, const SubtreeHandles& handles) {
    std::vector<INode*> copies;
    copies.reserve(handles.nodes.size());
    for (std::size_t i = 0; i < handles.nodes.size(); ++i) {
        const SubtreeHandles::Entry& entry = handles.nodes[i];
        const TName& name = source.GetName(entry.node);
        INode* copy = nullptr;
        if (i == 0) {
            copy = destination.CreateNode(position, reference, name);
            if (!copy) return nullptr;
        } else if (INode* parent = copies[entry.parent]) {
            copy = destination.CreateNode(IVariantTree::LastChild, parent, name);
        }
        // A node that could not be made takes its subtree with it.
        copies.push_back(copy);
        if (!copy) continue;
        const std::size_t end =
            i + 1 < handles.nodes.size() ? handles.nodes[i + 1].firstAttribute : handles.attributes.size();
        for (std::size_t a = entry.firstAttribute; a < end; ++a) {
            IAttr* attribute = handles.attributes[a];
            destination.AddAttribute(copy, source.GetAttributeName(attribute), source.GetAttributeValue(attribute));
        }
    }
    return copies.front();
}

bool IsMatch(const IVariantTreeNavigator& navigator, INode* node, const TName& nodeName, const TName& attributeName,
             const CVariant& value) {
    if (navigator.GetName(node) != nodeName) return false;
    return attributeName.GetText().empty() ||
           VariantTreeNavigatorUtil::ValueMatches(value, navigator.GetAttributeValue(node, attributeName));
}

// Pre-order below the node, children before siblings, through links.
INode* FindBelow(const IVariantTreeNavigator& navigator, INode* node, const TName& nodeName, const TName& attributeName,
                 const CVariant& value, WalkBudget& budget) {
    INode* found = nullptr;
    WalkPreOrder(navigator, node, budget, OncePerNode([&](INode* candidate) {
                     if (!IsMatch(navigator, candidate, nodeName, attributeName, value)) return Step::Descend;
                     found = candidate;
                     return Step::Stop;
                 }));
    return found;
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

    void Walk() {
        WalkPreOrder(
            m_tree, nullptr, m_budget,
            OncePerNode([this](INode* node) {
                if (auto copied = m_copies.find(node); copied != m_copies.end()) m_expanding.push_back(copied->second);
                if (m_tree.GetName(node) == m_stateName) Expand(node);
                return Step::Descend;
            }),
            [this](INode* node) {
                if (m_copies.contains(node)) m_expanding.pop_back();
            });
    }

private:
    void Expand(INode* state) {
        IAttr* reference = m_tree.GetAttributeByName(state, m_typeIdName);
        if (!reference || m_tree.GetAttributeValue(reference).IsEmpty()) return;
        const CVariant typeId = m_tree.GetAttributeValue(reference);
        m_tree.RemoveAttribute(reference);
        WalkBudget search = m_searchBudget;
        INode* type = FindBelow(m_types, nullptr, m_typeName, m_idName, typeId, search);
        if (!type) return;
        if (&m_types == static_cast<const IVariantTreeNavigator*>(&m_tree)) {
            m_tree.CreateLinkNode(IVariantTree::LastChild, state, type);
            return;
        }
        // Inside a copy of this type, a reference to it again would copy it without end.
        const bool selfReference = std::find(m_expanding.begin(), m_expanding.end(), type) != m_expanding.end();
        if (!TOLK_VERIFY(!selfReference, typeId.CompareType<std::string>() ? typeId.Get<std::string>() : "")) return;
        const SubtreeHandles handles = HandlesOf(m_types, type, m_budget);
        if (INode* copy = CopyHandles(IVariantTree::LastChild, m_tree, state, m_types, handles))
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
    // The walk and the copies it makes, and each search of the types.
    WalkBudget m_budget{m_tree};
    const WalkBudget m_searchBudget{m_types};
};

struct EnumResolution {
    IVariantTreeNavigator& tree;
    const TName& stateName;
    const TName& valueName;
    const TName& itemName;
    const TName& idName;
    const TName& itemValueName;
    WalkBudget& budget;

    void Walk() {
        WalkPreOrder(tree, nullptr, budget, OncePerNode([this](INode* node) {
                         return tree.GetName(node) == stateName && Resolve(node) ? Step::Skip : Step::Descend;
                     }));
    }

    bool Resolve(INode* state) {
        IAttr* valueAttribute = tree.GetAttributeByName(state, valueName);
        if (!valueAttribute || tree.GetAttributeValue(valueAttribute).IsEmpty()) return false;
        const CVariant token = tree.GetAttributeValue(valueAttribute);
        INode* item = IsMatch(tree, state, itemName, idName, token)
                          ? state
                          : FindBelow(tree, state, itemName, idName, token, budget);
        if (!item) return false;
        const CVariant resolved = tree.GetAttributeValue(item, itemValueName);
        if (resolved.IsEmpty()) return false;
        tree.SetAttributeValue(valueAttribute, resolved);
        return true;
    }
};

// Each sibling list is walked in order: a repeated node is copied in front
// of itself at once and removed when its list ends, any other node is
// descended into before its next sibling is taken, as a recursive walk would.
class Repetition {
public:
    Repetition(IVariantTree& tree, const TName& nodeName, const TName& countName, const TName& indexName,
               const TName& idName, char placeholder)
        : m_tree(tree),
          m_nodeName(nodeName),
          m_countName(countName),
          m_indexName(indexName),
          m_idName(idName),
          m_placeholder(placeholder) {}

    // A count or id of the wrong type throws with every list begun so far
    // finished: its repeated nodes are replaced by their copies, the rest of
    // the tree is as it was.
    void Walk() {
        try {
            WalkLists();
        } catch (...) {
            while (!m_lists.empty()) EndList();
            throw;
        }
    }

private:
    struct List {
        INode* next;
        std::vector<INode*> repeated;
    };

    void WalkLists() {
        m_lists.push_back({m_tree.GetFirstChild(nullptr), {}});
        while (!m_lists.empty()) {
            INode* node = m_lists.back().next;
            if (!node) {
                EndList();
                continue;
            }
            m_budget.Spend();
            const CVariant& count = m_tree.GetAttributeValue(node, m_countName);
            if (m_tree.GetName(node) != m_nodeName || count.IsEmpty()) {
                m_lists.push_back({m_tree.GetFirstChild(node), {}});
                continue;
            }
            Repeat(node, count.Get<std::uint32_t>());
            m_lists.back().repeated.push_back(node);
            m_lists.back().next = m_tree.GetNext(node);
        }
    }

    // Ends the innermost list; the list around it goes on after its node.
    void EndList() {
        for (INode* node : m_lists.back().repeated) m_tree.RemoveNode(node);
        m_lists.pop_back();
        if (!m_lists.empty()) m_lists.back().next = m_tree.GetNext(m_lists.back().next);
    }

    void Repeat(INode* node, std::uint32_t count) {
        if (count == 0) return;
        // Read before the first copy, so that a wrong type leaves no copy
        // behind; the walk of the attributes finds what the copies will carry
        // (a link's copy takes its target's attributes).
        IAttr* idAttribute = m_tree.IVariantTreeNavigator::GetAttributeByName(node, m_idName);
        const CVariant& idValue = m_tree.GetAttributeValue(idAttribute);
        const std::string id = idValue.IsEmpty() ? std::string() : idValue.Get<std::string>();
        const std::size_t at = id.find(m_placeholder);
        // The copies go beside the node, so its subtree, taken once, is the
        // source of every copy; all of them are paid for before the first.
        const SubtreeHandles handles = HandlesOf(m_tree, node, m_budget);
        m_budget.Spend(std::uint64_t{count} * handles.nodes.size());
        for (std::uint32_t i = 0; i < count; ++i) {
            INode* copy = CopyHandles(IVariantTree::PreviousSibling, m_tree, node, m_tree, handles);
            m_tree.RemoveAttribute(m_tree.GetAttributeByName(copy, m_countName));
            m_tree.AddAttribute(copy, m_indexName, CVariant(i));
            if (at == std::string::npos) continue;
            std::string numbered = id;
            numbered.replace(at, 1, std::to_string(i));
            m_tree.SetAttributeValue(m_tree.GetAttributeByName(copy, m_idName), CVariant(std::move(numbered)));
        }
    }

    IVariantTree& m_tree;
    const TName& m_nodeName;
    const TName& m_countName;
    const TName& m_indexName;
    const TName& m_idName;
    char m_placeholder;
    // The lists being walked, outermost first; the cursor of each but the
    // innermost rests on the node being descended into.
    std::vector<List> m_lists;
    WalkBudget m_budget{m_tree};
};

// Makes the nodes of an arguments tree in a variant tree.
class VariantTreeSink {
public:
    using Handle = INode*;

    explicit VariantTreeSink(IVariantTree& tree) : m_tree(tree) {}

    INode* Add(INode* parent, arguments::Node&& made) {
        INode* node = m_tree.CreateNode(IVariantTree::LastChild, parent, arguments::NameOf(made.kind));
        for (const arguments::Slot slot : arguments::SlotsOf(made.kind)) {
            m_tree.AddAttribute(node, arguments::NameOf(slot), ValueOf(slot, made));
        }
        return node;
    }

private:
    static CVariant ValueOf(arguments::Slot slot, arguments::Node& made) {
        switch (slot) {
            case arguments::Slot::Id: return CVariant(std::string(made.id));
            case arguments::Slot::Visible: return CVariant(true);
            case arguments::Slot::Editable: return CVariant(made.editable);
            case arguments::Slot::Value: return std::move(made.value);
        }
        return CVariant();
    }

    IVariantTree& m_tree;
};

}  // namespace

std::uint64_t VariantTreeNavigatorUtil::FieldWidth(const PathValue& row) {
    if (row.width) return row.width;
    return WidthOfConverter<bool, Bool32, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t,
                            std::uint32_t, std::int64_t, std::uint64_t, float, double>(row.valueGetter);
}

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
    // Into a state tree, the rows are one batch of edits.
    std::optional<StateTree::EditBatch> batch;
    if (typeid(navigator) == typeid(StateTree::ModifiedTree))
        batch.emplace(static_cast<StateTree::ModifiedTree&>(navigator).GetOwner());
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
    VariantTreeSink sink(tree);
    arguments::Builder<VariantTreeSink>(sink, editable).Build(nullptr, call);
}

void VariantTreeNavigatorUtil::ExpandTypeReferences(IVariantTree& tree, const IVariantTreeNavigator& types,
                                                    const TName& typeName, const TName& idName, const TName& stateName,
                                                    const TName& typeIdName) {
    TypeExpansion(tree, types, typeName, idName, stateName, typeIdName).Walk();
}

void VariantTreeNavigatorUtil::ResolveEnumValues(IVariantTreeNavigator& tree, const TName& stateName,
                                                 const TName& valueName, const TName& itemName, const TName& idName,
                                                 const TName& itemValueName) {
    WalkBudget budget(tree);
    EnumResolution{tree, stateName, valueName, itemName, idName, itemValueName, budget}.Walk();
}

void VariantTreeNavigatorUtil::ExpandRepeatedNodes(IVariantTree& tree, const TName& nodeName, const TName& countName,
                                                   const TName& indexName, const TName& idName, char placeholder) {
    Repetition(tree, nodeName, countName, indexName, idName, placeholder).Walk();
}

IVariantTreeNavigator::INode* VariantTreeNavigatorUtil::FindNodeByAttributeValue(const IVariantTreeNavigator& navigator,
                                                                                 const TName& nodeName,
                                                                                 const TName& attributeName,
                                                                                 const CVariant& value) {
    WalkBudget budget(navigator);
    return FindBelow(navigator, nullptr, nodeName, attributeName, value, budget);
}

IVariantTreeNavigator::INode* VariantTreeNavigatorUtil::CopySubtree(std::uint32_t position, IVariantTree& destination,
                                                                    INode* reference,
                                                                    const IVariantTreeNavigator& source,
                                                                    INode* sourceNode) {
    WalkBudget budget(source);
    return CopyHandles(position, destination, reference, source, HandlesOf(source, sourceNode, budget));
}

}  // namespace Tolk
