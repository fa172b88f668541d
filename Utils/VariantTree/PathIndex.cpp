/*
 * Flattens a tree into a table once and then answers path lookups by hash instead of walking down.
 * Build gives each node an entry and files it in a slot made from its depth and key hash.
 * FindNodes composes the key and depth of a request, goes to the one slot they give and lets
 * HasKey compare the text. A lookup succeeds only where both sides form the same key, so the
 * joining rule in Build, HasKey and FindNodes must change together.
 */
#include "Utils/VariantTree/PathIndex.h"

#include "Utils/VariantTree/WalkBudget.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Tolk {
namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;

// FNV-1a takes one byte at a time, so continuing from the hash of "a" with "/" and then "b" gives
// the hash of "a/b" without reading "a" again.
std::uint64_t ContinueFnv(std::uint64_t hash, std::string_view text) {
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

}  // namespace

PathIndex::PathIndex(const IVariantTreeNavigator* navigator, const TName& idName)
    : m_idName(idName), m_navigator(navigator) {}

std::string PathIndex::IdOf(INode* node) const {
    const CVariant& id = m_navigator->GetAttributeValue(node, m_idName);
    return id.IsEmpty() ? std::string() : id.Get<std::string>();
}

// Depth matters because empty ids add nothing to a key: "a" at the top and "a" below a node with
// an empty id share the key "a" at depths 0 and 1. Adding 1 lets depth 0 alter the hash too.
std::uint64_t PathIndex::Slot(std::uint64_t depth, std::uint64_t keyHash) {
    return keyHash ^ (depth + 1) * 0x9E3779B97F4A7C15ull;
}

void PathIndex::Build() {
    if (m_built) return;
    // Built aside, so that a failure leaves no half-built index behind.
    std::vector<Entry> entries;
    std::string ids;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> slots;
    // Breadth first: each depth in the order its parents were met, so that
    // nodes under one key keep the order of discovery.
    std::size_t levelBegin = 0;
    std::uint64_t depth = 0;
    WalkBudget budget(*m_navigator);
    const auto addChildren = [&](INode* parent, std::uint32_t parentEntry) {
        // Copied out before the loop, since push_back may move the entries.
        const std::uint64_t parentLength = parentEntry == kRoot ? 0 : entries[parentEntry].keyLength;
        const std::uint64_t parentHash = parentEntry == kRoot ? kFnvOffset : entries[parentEntry].keyHash;
        for (INode* child = m_navigator->GetFirstChild(parent); child; child = m_navigator->GetNext(child)) {
            // Entry numbers must stay below kRoot, which marks a missing parent.
            if (entries.size() >= kRoot) throw std::length_error("Tolk::PathIndex: too many nodes");
            budget.Spend();
            const std::string id = IdOf(child);
            std::uint64_t hash = parentLength ? ContinueFnv(parentHash, "/") : parentHash;
            hash = ContinueFnv(hash, id);
            // ids.size() is this id's offset only until the id is appended below. The key length
            // counts the separator: id "c" under key "ab" gives 2 + 1 + 1 = 4.
            entries.push_back({child, parentEntry, static_cast<std::uint32_t>(id.size()), ids.size(),
                               (parentLength ? parentLength + 1 : 0) + id.size(), hash});
            ids += id;
            slots[Slot(depth, hash)].push_back(static_cast<std::uint32_t>(entries.size() - 1));
        }
    };
    addChildren(nullptr, kRoot);
    while (levelBegin < entries.size()) {
        // Fixed before the loop, as entries grows while this level's children are added; a level
        // that adds none ends the walk.
        const std::size_t levelEnd = entries.size();
        ++depth;
        for (std::size_t i = levelBegin; i < levelEnd; ++i)
            addChildren(entries[i].node, static_cast<std::uint32_t>(i));
        levelBegin = levelEnd;
    }
    m_entries = std::move(entries);
    m_ids = std::move(ids);
    m_slots = std::move(slots);
    m_built = true;
}

bool PathIndex::HasKey(const Entry& entry, std::string_view key) const {
    // Equal lengths also keep the subtractions below from running past the start of the key.
    if (entry.keyLength != key.size()) return false;
    // From the node up: each id ends the rest of the key, after a "/" unless
    // the key above it is empty.
    std::size_t end = key.size();
    // For key "a/bc", "bc" moves end from 4 to 2, the "/" moves it to 1, and "a" brings it to 0, a
    // match.
    for (const Entry* at = &entry;;) {
        const std::string_view id(m_ids.data() + at->idOffset, at->idLength);
        if (key.substr(end - id.size(), id.size()) != id) return false;
        end -= id.size();
        if (at->parent == kRoot || m_entries[at->parent].keyLength == 0) return end == 0;
        if (key[--end] != '/') return false;
        at = &m_entries[at->parent];
    }
}

void PathIndex::FindNodes(std::vector<INode*>* result, INode* start, const PathSearcher& searcher) {
    Build();
    result->clear();
    // The null entry stands for the root and remains only if no indexed node matches below.
    if (!start && searcher.GetPath().empty()) result->push_back(nullptr);
    std::vector<std::string> startIds;
    // Collected from the start node upwards, hence joined in reverse. Starting at "b" under "a",
    // the path "c/d" gives key "a/b/c/d" and depth 1 + 2 = 3.
    for (INode* node = start; node; node = m_navigator->GetParent(node)) startIds.push_back(IdOf(node));
    std::string key;
    for (auto id = startIds.rbegin(); id != startIds.rend(); ++id) key += *id + "/";
    key += searcher.GetPath();
    const std::uint64_t depth = searcher.GetSeparatorCount() + startIds.size();
    const auto slot = m_slots.find(Slot(depth, ContinueFnv(kFnvOffset, key)));
    if (slot == m_slots.end()) return;
    std::vector<INode*> found;
    // Different keys can share a slot, so each entry's text is checked; slot order keeps the
    // results in the order Build met them.
    for (const std::uint32_t entry : slot->second)
        if (HasKey(m_entries[entry], key)) found.push_back(m_entries[entry].node);
    if (!found.empty()) *result = std::move(found);
}

}  // namespace Tolk
