/*
 * Stores a tree of named nodes and attributes in nested std::lists, whose elements never move, so
 * a handle is the element's address, and each listed element keeps its own iterator for stepping
 * and erasing without a search. Child and first-attribute queries pass through ContentOf to the
 * end of a link chain, while names, siblings, parents and GetAttributeByName use the node itself.
 * m_linksTo is the reverse of m_link, from a direct target to its links, and both must change
 * together. Removal therefore releases links before it destroys nodes.
 */
#include "Utils/VariantTree/VariantTree.h"

#include "Utils/Log/Alert.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace Tolk {

namespace {

using CNode = CVariantTree::CNode;
using CAttribute = CVariantTree::CAttribute;

// The node whose content a node shows: the end of its link chain.
CNode* ContentOf(CNode* node) {
    while (node->m_link) node = node->m_link;
    // The chain always ends: m_link is set only when a node is made, to a node that already
    // exists, and afterwards is only cleared.
    return node;
}

CAttribute* ToAttribute(CVariantTree::IAttr* attribute) { return static_cast<CAttribute*>(attribute); }

}  // namespace

CVariantTree::CNode::~CNode() {
    m_attributes.clear();
    std::list<CNode> pending;
    pending.splice(pending.end(), m_children);
    while (!pending.empty()) {
        // The front node's children move to the end of the queue before it is destroyed, so its
        // own destructor finds no children and does not recurse.
        pending.splice(pending.end(), pending.front().m_children);
        pending.pop_front();
    }
}

// The root has no parent and its m_position is never set, so sibling steps, placement and removal
// must test for it first.
CVariantTree::CVariantTree() : m_root(std::make_unique<CNode>(nullptr, nullptr, Names().empty)) {}

// Only the pointer to the root moves; the nodes stay where they are, so existing handles and the
// pointers in m_linksTo stay valid in the new tree.
CVariantTree::CVariantTree(CVariantTree&& other) noexcept
    : m_root(std::move(other.m_root)), m_linksTo(std::move(other.m_linksTo)) {}

CVariantTree::~CVariantTree() = default;

CVariantTree::CNode* CVariantTree::ToNode(INode* node) const {
    return node ? static_cast<CNode*>(node) : m_root.get();
}

const TName& CVariantTree::GetName(INode* node) const { return ToNode(node)->m_name; }

IVariantTreeNavigator::INode* CVariantTree::GetFirstChild(INode* node) const {
    // Below a link this gives the content node's own child, so GetNext and GetParent go on from
    // there in the content, not around the link.
    CNode* content = ContentOf(ToNode(node));
    return content->m_children.empty() ? nullptr : &content->m_children.front();
}

IVariantTreeNavigator::IAttr* CVariantTree::GetNext(IAttr* attribute) const {
    if (!TOLK_VERIFY(attribute, "")) return nullptr;
    CAttribute* current = ToAttribute(attribute);
    auto next = std::next(current->m_position);
    return next == current->m_owner->m_attributes.end() ? nullptr : &*next;
}

IVariantTreeNavigator::INode* CVariantTree::GetNext(INode* node) const {
    CNode* current = ToNode(node);
    if (current == m_root.get()) return nullptr;
    auto next = std::next(current->m_position);
    return next == current->m_parent->m_children.end() ? nullptr : &*next;
}

IVariantTreeNavigator::INode* CVariantTree::GetParent(IAttr* attribute) const {
    if (!TOLK_VERIFY(attribute, "")) return nullptr;
    CNode* owner = ToAttribute(attribute)->m_owner;
    return owner == m_root.get() ? nullptr : owner;
}

IVariantTreeNavigator::INode* CVariantTree::GetParent(INode* node) const {
    if (!node) return nullptr;
    CNode* parent = ToNode(node)->m_parent;
    return parent == m_root.get() ? nullptr : parent;
}

bool CVariantTree::SetAttributeValue(IAttr* attribute, const CVariant& value) {
    if (!TOLK_VERIFY(attribute, "")) return false;
    // The name stays the same, so m_visibilityFlag needs no update here.
    ToAttribute(attribute)->m_value = value;
    return true;
}

IVariantTreeNavigator::IAttr* CVariantTree::GetFirstAttribute(INode* node) const {
    // Attributes added to a link itself are not met by this walk, though GetAttributeByName finds
    // them.
    CNode* content = ContentOf(ToNode(node));
    return content->m_attributes.empty() ? nullptr : &content->m_attributes.front();
}

const TName& CVariantTree::GetAttributeName(IAttr* attribute) const {
    if (!TOLK_VERIFY(attribute, "")) return Names().empty;
    return ToAttribute(attribute)->m_name;
}

const CVariant& CVariantTree::GetAttributeValue(IAttr* attribute) {
    if (!TOLK_VERIFY(attribute, "")) return CVariant::Empty();
    return ToAttribute(attribute)->m_value;
}

const CVariant& CVariantTree::GetAttributeValue(IAttr* attribute) const {
    if (!TOLK_VERIFY(attribute, "")) return CVariant::Empty();
    return ToAttribute(attribute)->m_value;
}

IVariantTreeNavigator::IAttr* CVariantTree::GetAttributeByName(INode* node, const TName& name) const {
    if (!TOLK_VERIFY(name != TName(), "")) return nullptr;
    for (CAttribute& attribute : ToNode(node)->m_attributes)
        if (attribute.m_name == name) return &attribute;
    return nullptr;
}

CVariantTree::CNode* CVariantTree::PlacementParent(std::uint32_t position, CNode* relative) const {
    if (position == LastChild) return relative;
    // Siblings share the relative node's parent; the root has none, and the null makes the callers
    // give up before anything is placed.
    return relative == m_root.get() ? nullptr : relative->m_parent;
}

CVariantTree::CNode* CVariantTree::Place(std::uint32_t position, CNode* relative, CNode* parent, CNode* link,
                                         const TName& name) {
    std::list<CNode>& siblings = parent->m_children;
    // emplace inserts before this position. With children A, B and relative A, position 1 gives
    // new, A, B, while 2 or 7 gives A, new, B.
    auto where = position == LastChild         ? siblings.end()
                 : position == PreviousSibling ? relative->m_position
                                               : std::next(relative->m_position);
    auto placed = siblings.emplace(where, parent, link, name);
    placed->m_position = placed;
    return &*placed;
}

IVariantTreeNavigator::INode* CVariantTree::CreateNode(std::uint32_t position, INode* relative, const TName& name) {
    if (!TOLK_VERIFY(name != TName(), "")) return nullptr;
    CNode* relativeNode = ToNode(relative);
    CNode* parent = PlacementParent(position, relativeNode);
    return parent ? Place(position, relativeNode, parent, nullptr, name) : nullptr;
}

// A link shows its content's children, and links among them show theirs, so a
// new link would be met again by walks through it exactly when its parent is
// reachable that way.
bool CVariantTree::ContentReaches(CNode* target, CNode* node) const {
    std::vector<CNode*> pending{ContentOf(target)};
    std::unordered_set<CNode*> seen{pending.front()};
    while (!pending.empty()) {
        CNode* content = pending.back();
        pending.pop_back();
        if (content == node) return true;
        for (CNode& child : content->m_children) {
            CNode* next = ContentOf(&child);
            // Content shown by several links is expanded once, so the search costs one visit per
            // node, not one per path.
            if (seen.insert(next).second) pending.push_back(next);
        }
    }
    return false;
}

IVariantTreeNavigator::INode* CVariantTree::CreateLinkNode(std::uint32_t position, INode* relative, INode* target) {
    CNode* relativeNode = ToNode(relative);
    CNode* parent = PlacementParent(position, relativeNode);
    if (!parent) return nullptr;
    CNode* targetNode = ToNode(target);
    // Checked before Place, so a refusal leaves the tree unchanged. Linking to A from directly
    // under A is refused at once, as A is both content and parent.
    const bool acyclic = !ContentReaches(targetNode, parent);
    if (!TOLK_VERIFY(acyclic, "")) return nullptr;
    CNode* link = Place(position, relativeNode, parent, targetNode, targetNode->m_name);
    // Keyed by the direct target, even when that is itself a link, because ReleaseLinks looks
    // entries up by m_link.
    m_linksTo[targetNode].insert(link);
    return link;
}

std::size_t CVariantTree::ReleaseLinks(CNode* subtree) {
    std::vector<CNode*> nodes{subtree};
    // Indexed because push_back may reallocate the vector during the loop.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (CNode& child : nodes[i]->m_children) nodes.push_back(&child);
    // The subtree's own links go first, so that only links from outside remain.
    for (CNode* node : nodes) {
        if (!node->m_link) continue;
        auto links = m_linksTo.find(node->m_link);
        links->second.erase(node);
        // Emptied sets are dropped so that an empty map means no links, which RemoveNode relies on
        // to skip this work.
        if (links->second.empty()) m_linksTo.erase(links);
    }
    // If the subtree holds B, an inner link to B went in the first pass; an outer link to B is
    // cleared here and counted, giving 1.
    std::size_t detached = 0;
    for (CNode* node : nodes) {
        auto links = m_linksTo.find(node);
        if (links == m_linksTo.end()) continue;
        for (CNode* link : links->second) link->m_link = nullptr;
        detached += links->second.size();
        m_linksTo.erase(links);
    }
    return detached;
}

void CVariantTree::RemoveNode(INode* node) {
    CNode* removed = ToNode(node);
    if (removed == m_root.get()) {
        m_linksTo.clear();
        m_root = std::make_unique<CNode>(nullptr, nullptr, Names().empty);
        return;
    }
    // Must come before the erase, while the pointers in m_linksTo and in outside links still lead
    // to live nodes.
    const std::size_t detachedLinks = m_linksTo.empty() ? 0 : ReleaseLinks(removed);
    TOLK_VERIFY(detachedLinks == 0, std::to_string(detachedLinks) + " link(s) into the removed node detached");
    removed->m_parent->m_children.erase(removed->m_position);
}

IVariantTreeNavigator::IAttr* CVariantTree::AddAttribute(INode* node, const TName& name, CVariant&& value) {
    if (!TOLK_VERIFY(name != TName(), "")) return nullptr;
    CNode* owner = ToNode(node);
    CAttribute& added = owner->m_attributes.emplace_back(owner, name, std::move(value));
    added.m_position = std::prev(owner->m_attributes.end());
    // New attributes go to the end, so a flag already recorded remains the first one.
    if (!owner->m_visibilityFlag && name == Names().isVisible) owner->m_visibilityFlag = &added;
    return &added;
}

IVariantTreeNavigator::IAttr* CVariantTree::AddAttribute(INode* node, const TName& name, const CVariant& value) {
    return AddAttribute(node, name, CVariant(value));
}

void CVariantTree::RemoveAttribute(IAttr* attribute) {
    if (!attribute) return;
    CAttribute* removed = ToAttribute(attribute);
    // Read before the erase destroys the attribute; after that, removed serves only for the
    // pointer comparison.
    CNode* owner = removed->m_owner;
    auto next = owner->m_attributes.erase(removed->m_position);
    if (owner->m_visibilityFlag != removed) return;
    // The next flag, if any, follows the removed one.
    owner->m_visibilityFlag = nullptr;
    for (; next != owner->m_attributes.end(); ++next) {
        if (next->m_name == Names().isVisible) {
            owner->m_visibilityFlag = &*next;
            break;
        }
    }
}

IVariantTreeNavigator::IAttr* CVariantTree::FindVisibilityFlag(INode* node, bool shown) const {
    CNode* owner = ToNode(node);
    // For a link with a flag of its own whose content has none, shown gives null and otherwise the
    // link's flag is returned.
    return (shown ? ContentOf(owner) : owner)->m_visibilityFlag;
}

}  // namespace Tolk
