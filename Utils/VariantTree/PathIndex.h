#pragma once

#include "Utils/VariantTree/PathSearcher.h"
#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Tolk {

// Every node of a tree under its full path of ids and its depth, built on the
// first lookup. It shows the tree as it was at that moment.
//
// A node's key joins the ids from the top level down with "/", leaving out the
// "/" while the key so far is empty; ids are strings, an absent id is empty.
// Keys are kept as running hashes with each node's own id and a link to its
// parent's entry, so the index costs time and memory in proportion to the
// tree and its ids whatever its depth; a lookup checks the key it finds.
class PathIndex {
public:
    using INode = IVariantTreeNavigator::INode;

    // The navigator is not owned and must outlive the index.
    PathIndex(const IVariantTreeNavigator* navigator, const TName& idName);

    // The nodes under the start node (null: the root) along the searcher's
    // path, in tree order; the empty path from the root finds the root. An id
    // that is not a string throws the variant's Get failure.
    void FindNodes(std::vector<INode*>* result, INode* start, const PathSearcher& searcher);
    // Builds the index once. When it throws, the index stays empty; a tree
    // whose links show more nodes than a walk budget throws std::length_error
    // (WalkBudget.h).
    void Build();

private:
    // One node as the walk met it (a node shown through a link is met again).
    struct Entry {
        INode* node;
        // The entry of the node it was met under; kRoot for a top-level node.
        std::uint32_t parent;
        std::uint32_t idLength;
        std::uint64_t idOffset;
        std::uint64_t keyLength;
        // FNV-1a over the key, continued by the keys below it.
        std::uint64_t keyHash;
    };
    static constexpr std::uint32_t kRoot = 0xFFFFFFFFu;

    std::string IdOf(INode* node) const;
    static std::uint64_t Slot(std::uint64_t depth, std::uint64_t keyHash);
    // Whether the entry's key is the text.
    bool HasKey(const Entry& entry, std::string_view key) const;

    TName m_idName;
    const IVariantTreeNavigator* m_navigator;
    bool m_built = false;
    std::vector<Entry> m_entries;
    // The ids of the entries, one after another.
    std::string m_ids;
    // The entries of each depth and key hash, in the order the walk met them.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> m_slots;
};

}  // namespace Tolk
