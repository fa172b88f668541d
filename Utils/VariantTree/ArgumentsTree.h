#pragma once

#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class IDXApiCall;

namespace Tolk {

// The arguments tree of one API call (VariantTreeNavigatorUtil::
// BuildArgumentsTree: the same nodes, attributes and values in the same
// order) stored compactly for the many calls of a frame: each kind of node
// implies its element name and its list of attributes, a node keeps only its
// id, its editability and, for a state or an item, its value, and the ids are
// texts shared through a pool with the other trees of the frame. The shape is
// fixed once built; setting an attribute keeps the value in the tree, as a
// variant tree does.
class ArgumentsTree final : public IVariantTreeNavigator {
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Id texts, each held once as a variant for every tree built with the pool.
    class IdPool {
    public:
        const CVariant& Intern(std::string_view text);

    private:
        struct Hash {
            using is_transparent = void;
            std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
        };
        std::unordered_map<std::string, CVariant, Hash, std::equal_to<>> m_ids;
    };

    // Handles point at these records; INode and IAttr are never made.
    struct NodeRecord {
        const CVariant* id;
        std::uint32_t parent;
        std::uint32_t firstChild;
        std::uint32_t next;
        std::uint32_t firstAttribute;
        std::uint32_t value;
        std::uint8_t kind;
        bool editable;
    };
    // Aligned as a handle must be.
    struct alignas(8) AttributeRecord {
        std::uint32_t node;
        std::uint8_t slot;
    };

public:
    // Builds the trees of one frame's calls with one pool of ids, each tree
    // first in room kept from tree to tree, then copied to storage of its size.
    class Builder {
    public:
        // Arguments named in the set are editable; the set must outlive the builder.
        explicit Builder(const std::set<std::string>& editable);

        std::shared_ptr<ArgumentsTree> Build(const IDXApiCall& call);

    private:
        friend class ArgumentsTree;
        class Sink;

        const std::set<std::string>& m_editable;
        std::shared_ptr<IdPool> m_ids;
        std::vector<NodeRecord> m_nodes;
        std::vector<AttributeRecord> m_attributes;
        std::vector<CVariant> m_values;
        // By node: its last child so far.
        std::vector<std::uint32_t> m_lastChild;
    };

    // The tree the builder has just built (Builder::Build).
    explicit ArgumentsTree(const Builder& built);
    ArgumentsTree(const ArgumentsTree&) = delete;
    ArgumentsTree& operator=(const ArgumentsTree&) = delete;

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
    IAttr* GetAttributeByName(INode* node, const TName& name) const override;
    ~ArgumentsTree() override;

private:
    const NodeRecord& Node(INode* node) const;
    const AttributeRecord* Attribute(IAttr* attribute) const;
    INode* Handle(std::uint32_t node) const;
    IAttr* Handle(const AttributeRecord& attribute) const;

    std::vector<NodeRecord> m_nodes;
    std::vector<AttributeRecord> m_attributes;
    std::vector<CVariant> m_values;
    std::shared_ptr<IdPool> m_ids;
    // Values set on the tree itself, by attribute; made on the first one.
    std::unique_ptr<std::unordered_map<const AttributeRecord*, CVariant>> m_setValues;
};

}  // namespace Tolk
