/*
 * Looks up and compares records kept in sorted chunks. A node is found by one binary search for
 * its chunk and another inside it, and an attribute's edit by a third, so chunks, records and
 * edits must all be in Less order. The range tests tell whether a chunk covers given bounds and
 * whether changed nodes fall within them.
 */
#include "Utils/VariantTree/FrozenRecords.h"

namespace Tolk {

const CVariant* FrozenRecords::Found::Find(IAttr* attribute) const {
    if (!record) return nullptr;
    const std::span<const Edit> edits = chunk->EditsOf(*record);
    const auto edit = std::lower_bound(edits.begin(), edits.end(), attribute,
                                       [](const Edit& a, IAttr* b) { return Less(a.attribute, b); });
    return edit != edits.end() && edit->attribute == attribute ? &edit->value : nullptr;
}

bool FrozenRecords::StartsChunk(INode* node) {
    // The top two bits of a multiplicative hash of the address.
    const auto address = reinterpret_cast<std::uintptr_t>(node);
    // Only the address decides, so adding or removing other records does not move a boundary.
    // Address 0x20 gives twice the constant, whose top bits are 00, and starts a chunk; 0x10 gives
    // top bits 10 and does not.
    return (static_cast<std::uint64_t>(address >> 4) * 0x9E3779B97F4A7C15ull) >> 62 == 0;
}

FrozenRecords::Found FrozenRecords::Find(INode* node) const {
    // The node can only be in the last chunk whose first node is not above it, which is the one
    // just before this position.
    const auto after = std::upper_bound(m_chunks.begin(), m_chunks.end(), node,
                                        [](INode* a, const ChunkAt& b) { return Less(a, b.first); });
    if (after == m_chunks.begin()) return {};
    const Chunk& chunk = *std::prev(after)->chunk;
    const auto record = std::lower_bound(chunk.records.begin(), chunk.records.end(), node,
                                         [](const Record& a, INode* b) { return Less(a.node, b); });
    if (record == chunk.records.end() || record->node != node) return {};
    return {&chunk, &*record};
}

const FrozenRecords::ChunkAt* FrozenRecords::SameRange(INode* first, INode* next) const {
    const auto at = std::lower_bound(m_chunks.begin(), m_chunks.end(), first,
                                     [](const ChunkAt& a, INode* b) { return Less(a.first, b); });
    if (at == m_chunks.end() || at->first != first) return nullptr;
    // Null stands for the end, so the last chunk matches only a null next.
    INode* ownNext = std::next(at) == m_chunks.end() ? nullptr : std::next(at)->first;
    return ownNext == next ? &*at : nullptr;
}

bool FrozenRecords::Equal(const Chunk& a, const Chunk& b) {
    const auto sameRecord = [](const Record& x, const Record& y) {
        return x.node == y.node && x.count == y.count && x.editCount == y.editCount;
    };
    const auto sameEdit = [](const Edit& x, const Edit& y) { return x.attribute == y.attribute && x.value == y.value; };
    return std::equal(a.records.begin(), a.records.end(), b.records.begin(), b.records.end(), sameRecord) &&
           std::equal(a.edits.begin(), a.edits.end(), b.edits.begin(), b.edits.end(), sameEdit);
}

bool FrozenRecords::Touches(const std::vector<INode*>& changed, INode* first, INode* next) {
    // The range includes first but not next, and changed must be sorted. With changes at 0x30 and
    // 0x80, the range from 0x40 to 0x80 is untouched, while a null next would take in 0x80.
    const auto touched = std::lower_bound(changed.begin(), changed.end(), first, Less);
    return touched != changed.end() && (!next || Less(*touched, next));
}

}  // namespace Tolk
