#pragma once

#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace Tolk {

// The variant tree: nodes and attributes live in lists owned by their parents,
// so handles stay valid until their node or attribute (or an ancestor) is
// removed. Wrong arguments never throw: they alert and give null, false, the
// empty name or the empty variant.
class CVariantTree : public IVariantTree {
public:
    class CNode;

    class CAttribute : public IAttr {
    public:
        CAttribute(CNode* owner, const TName& name, CVariant value) : m_owner(owner), m_name(name), m_value(std::move(value)) {}

        CNode* m_owner;
        TName m_name;
        CVariant m_value;
        std::list<CAttribute>::iterator m_position;
    };

    class CNode : public INode {
    public:
        CNode(CNode* parent, CNode* link, const TName& name) : m_parent(parent), m_link(link), m_name(name) {}
        CNode(const CNode&) = delete;
        CNode& operator=(const CNode&) = delete;
        // Takes the subtree apart level by level, so that even a very deep
        // tree is destroyed without deep recursion.
        ~CNode() override;

        CNode* m_parent;
        // The node whose content this one shows; null for an ordinary node. Not owned.
        CNode* m_link;
        std::list<CNode>::iterator m_position;
        std::list<CNode> m_children;
        std::list<CAttribute> m_attributes;
        TName m_name;
        // The first of m_attributes named "_is-visible", or null.
        CAttribute* m_visibilityFlag = nullptr;
    };

    CVariantTree();
    // The source is left without a root and may then only be destroyed.
    CVariantTree(CVariantTree&& other) noexcept;
    CVariantTree(const CVariantTree&) = delete;
    CVariantTree& operator=(const CVariantTree&) = delete;
    CVariantTree& operator=(CVariantTree&&) = delete;

    using IVariantTreeNavigator::GetAttributeValue;

    const TName& GetName(INode* node) const override;
    INode* GetFirstChild(INode* node) const override;
    IAttr* GetNext(IAttr* attribute) const override;
    INode* GetNext(INode* node) const override;
    INode* GetParent(IAttr* attribute) const override;
    INode* GetParent(INode* node) const override;
    bool SetAttributeValue(IAttr* attribute, const CVariant& value) override;
    IAttr* GetFirstAttribute(INode* node) const override;
    const TName& GetAttributeName(IAttr* attribute) const override;
    const CVariant& GetAttributeValue(IAttr* attribute) override;
    const CVariant& GetAttributeValue(IAttr* attribute) const override;
    // Searches the node's own attributes only: a link node's target is not searched.
    IAttr* GetAttributeByName(INode* node, const TName& name) const override;
    ~CVariantTree() override;

    INode* CreateNode(std::uint32_t position, INode* relative, const TName& name) override;
    // Refuses (alert, null) a target from whose content the new node could be
    // reached again, such as its parent or an ancestor, so that no walk through
    // links loops.
    INode* CreateLinkNode(std::uint32_t position, INode* relative, INode* target) override;
    // Links from elsewhere into the removed subtree are detached (with an
    // alert): each becomes an ordinary node that shows only what it owns, so
    // no walk through it reaches a removed node.
    void RemoveNode(INode* node) override;
    IAttr* AddAttribute(INode* node, const TName& name, CVariant&& value) override;
    IAttr* AddAttribute(INode* node, const TName& name, const CVariant& value) override;
    void RemoveAttribute(IAttr* attribute) override;

    // The node's first "_is-visible" attribute without a search: its own, as
    // GetAttributeByName finds it, or with shown the first one a walk of its
    // attributes meets (a link's target's).
    IAttr* FindVisibilityFlag(INode* node, bool shown) const;

private:
    CNode* ToNode(INode* node) const;
    // The node whose children receive a new node at that position; null when
    // the position is not possible (siblings of the root).
    CNode* PlacementParent(std::uint32_t position, CNode* relative) const;
    CNode* Place(std::uint32_t position, CNode* relative, CNode* parent, CNode* link, const TName& name);
    // True when a walk through the target's content, following links, meets the node.
    bool ContentReaches(CNode* target, CNode* node) const;
    // Forgets the links inside the subtree and detaches those from outside
    // into it; answers how many were detached.
    std::size_t ReleaseLinks(CNode* subtree);

    std::unique_ptr<CNode> m_root;
    // The link nodes that show each linked node; empty while the tree has no
    // links, so that removal costs nothing extra then.
    std::unordered_map<CNode*, std::unordered_set<CNode*>> m_linksTo;
};

}  // namespace Tolk
