/*
 * Flattens one API call into arrays of nodes, attributes and values and serves them through the
 * navigator interface. The builder runs the call through a sink, which appends records and links
 * them by index; the finished tree then copies the arrays. A handle is the address of a record in
 * the tree's own arrays, and null stands for the root at index 0, so those arrays must not change
 * size after construction. Id texts live in a pool that the builder shares with its trees.
 */
#include "Utils/VariantTree/ArgumentsTree.h"

#include "Utils/Log/Alert.h"
#include "Utils/VariantTree/ArgumentNodes.h"

#include <utility>

namespace Tolk {
namespace {

using arguments::Kind;
using arguments::Slot;

// Returns references to statics because GetAttributeValue hands out references and the flags are
// not stored as variants.
const CVariant& Constant(bool value) {
    static const CVariant yes(true);
    static const CVariant no(false);
    return value ? yes : no;
}

}  // namespace

// A hit builds no string, since the map can be searched by view. Node records keep the address of
// the result, which holds because unordered_map does not move its elements when it rehashes.
const CVariant& ArgumentsTree::IdPool::Intern(std::string_view text) {
    if (auto found = m_ids.find(text); found != m_ids.end()) return found->second;
    std::string key(text);
    CVariant id(key);
    return m_ids.emplace(std::move(key), std::move(id)).first->second;
}

// Appends the nodes in the order the builder makes them, each with its attributes.
class ArgumentsTree::Builder::Sink {
public:
    using Handle = std::uint32_t;

    explicit Sink(Builder& built) : m_built(built) {}

    // Links the new node under a parent that must already be in the array. If nodes 1 and 2 are
    // both added under root 0, node 1 becomes the root's firstChild, and node 2 becomes the next
    // of node 1, which m_lastChild[0] names without a walk along the siblings.
    std::uint32_t Add(std::uint32_t parent, arguments::Node&& made) {
        const auto index = static_cast<std::uint32_t>(m_built.m_nodes.size());
        const bool valued = made.kind == Kind::State || made.kind == Kind::Item;
        m_built.m_nodes.push_back({&m_built.m_ids->Intern(made.id), parent, kNone, kNone,
                                   static_cast<std::uint32_t>(m_built.m_attributes.size()),
                                   valued ? static_cast<std::uint32_t>(m_built.m_values.size()) : kNone,
                                   static_cast<std::uint8_t>(made.kind), made.editable});
        if (valued) m_built.m_values.push_back(std::move(made.value));
        for (const Slot slot : arguments::SlotsOf(made.kind))
            m_built.m_attributes.push_back({index, static_cast<std::uint8_t>(slot)});
        m_built.m_lastChild.push_back(kNone);
        // Taken only after the push_back above, which may move the records to new storage.
        NodeRecord& above = m_built.m_nodes[parent];
        if (above.firstChild == kNone) {
            above.firstChild = index;
        } else {
            m_built.m_nodes[m_built.m_lastChild[parent]].next = index;
        }
        m_built.m_lastChild[parent] = index;
        return index;
    }

private:
    Builder& m_built;
};

ArgumentsTree::Builder::Builder(const std::set<std::string>& editable)
    : m_editable(editable), m_ids(std::make_shared<IdPool>()) {}

std::shared_ptr<ArgumentsTree> ArgumentsTree::Builder::Build(const IDXApiCall& call) {
    // The root is put in by hand because Add links each node to an existing parent.
    m_nodes.assign(1, {&CVariant::Empty(), kNone, kNone, kNone, 0, kNone, static_cast<std::uint8_t>(Kind::Root),
                       false});
    m_attributes.clear();
    m_values.clear();
    m_lastChild.assign(1, kNone);
    Sink sink(*this);
    arguments::Builder<Sink>(sink, m_editable).Build(0, call);
    return std::make_shared<ArgumentsTree>(*this);
}

// Plain copies suffice because records refer to one another by index, while their id pointers lead
// into the pool, which the shared m_ids keeps alive after the builder is gone.
ArgumentsTree::ArgumentsTree(const Builder& built)
    : m_nodes(built.m_nodes), m_attributes(built.m_attributes), m_values(built.m_values), m_ids(built.m_ids) {}

ArgumentsTree::~ArgumentsTree() = default;

const ArgumentsTree::NodeRecord& ArgumentsTree::Node(INode* node) const {
    return node ? *reinterpret_cast<const NodeRecord*>(node) : m_nodes.front();
}

const ArgumentsTree::AttributeRecord* ArgumentsTree::Attribute(IAttr* attribute) const {
    return reinterpret_cast<const AttributeRecord*>(attribute);
}

// Index 0 also gives null, so a child of the root reports a null parent, and Node turns that null
// back into record 0.
IVariantTreeNavigator::INode* ArgumentsTree::Handle(std::uint32_t node) const {
    if (node == 0 || node == kNone) return nullptr;
    return reinterpret_cast<INode*>(const_cast<NodeRecord*>(&m_nodes[node]));
}

IVariantTreeNavigator::IAttr* ArgumentsTree::Handle(const AttributeRecord& attribute) const {
    return reinterpret_cast<IAttr*>(const_cast<AttributeRecord*>(&attribute));
}

const TName& ArgumentsTree::GetName(INode* node) const {
    return arguments::NameOf(static_cast<Kind>(Node(node).kind));
}

IVariantTreeNavigator::INode* ArgumentsTree::GetFirstChild(INode* node) const {
    return Handle(Node(node).firstChild);
}

IVariantTreeNavigator::INode* ArgumentsTree::GetNext(INode* node) const {
    return node ? Handle(Node(node).next) : nullptr;
}

IVariantTreeNavigator::INode* ArgumentsTree::GetParent(INode* node) const {
    return node ? Handle(Node(node).parent) : nullptr;
}

IVariantTreeNavigator::IAttr* ArgumentsTree::GetFirstAttribute(INode* node) const {
    const NodeRecord& record = Node(node);
    // Without this check firstAttribute would lead to a later node's attributes or past the end of
    // the array.
    if (arguments::SlotsOf(static_cast<Kind>(record.kind)).empty()) return nullptr;
    return Handle(m_attributes[record.firstAttribute]);
}

IVariantTreeNavigator::IAttr* ArgumentsTree::GetNext(IAttr* attribute) const {
    if (!TOLK_VERIFY(attribute, "")) return nullptr;
    const AttributeRecord* next = Attribute(attribute) + 1;
    // A node's attributes lie side by side, so its run ends where the owner changes. The end of
    // the array is tested first, as there is no record there to read.
    const bool sameNode = next != m_attributes.data() + m_attributes.size() && next->node == Attribute(attribute)->node;
    return sameNode ? Handle(*next) : nullptr;
}

IVariantTreeNavigator::INode* ArgumentsTree::GetParent(IAttr* attribute) const {
    if (!TOLK_VERIFY(attribute, "")) return nullptr;
    return Handle(Attribute(attribute)->node);
}

const TName& ArgumentsTree::GetAttributeName(IAttr* attribute) const {
    if (!TOLK_VERIFY(attribute, "")) return Names().empty;
    return arguments::NameOf(static_cast<Slot>(Attribute(attribute)->slot));
}

const CVariant& ArgumentsTree::GetAttributeValue(IAttr* attribute) {
    return static_cast<const ArgumentsTree&>(*this).GetAttributeValue(attribute);
}

const CVariant& ArgumentsTree::GetAttributeValue(IAttr* attribute) const {
    if (!TOLK_VERIFY(attribute, "")) return CVariant::Empty();
    const AttributeRecord* record = Attribute(attribute);
    // Values set later win over the built ones, which stay untouched, so an id shared with other
    // trees keeps its text.
    if (m_setValues) {
        if (auto set = m_setValues->find(record); set != m_setValues->end()) return set->second;
    }
    const NodeRecord& node = m_nodes[record->node];
    switch (static_cast<Slot>(record->slot)) {
        case Slot::Id: return *node.id;
        case Slot::Visible: return Constant(true);
        case Slot::Editable: return Constant(node.editable);
        // Relies on SlotsOf giving this slot only to states and items, as other nodes hold kNone
        // here.
        case Slot::Value: return m_values[node.value];
    }
    return CVariant::Empty();
}

bool ArgumentsTree::SetAttributeValue(IAttr* attribute, const CVariant& value) {
    if (!TOLK_VERIFY(attribute, "")) return false;
    if (!m_setValues) m_setValues = std::make_unique<std::unordered_map<const AttributeRecord*, CVariant>>();
    (*m_setValues)[Attribute(attribute)] = value;
    return true;
}

IVariantTreeNavigator::IAttr* ArgumentsTree::GetAttributeByName(INode* node, const TName& name) const {
    if (!TOLK_VERIFY(name != TName(), "")) return nullptr;
    for (IAttr* attribute = GetFirstAttribute(node); attribute; attribute = GetNext(attribute))
        if (GetAttributeName(attribute) == name) return attribute;
    return nullptr;
}

}  // namespace Tolk
