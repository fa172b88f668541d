#pragma once

#include "Utils/VariantTree/VariantTreeInterfaces.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace Tolk {

// The records of a state tree's diff, frozen for a tree that is made once and
// then read: the same content as the diff's node map, stored flat in chunks
// that later snapshots share wherever their records agree, so that many trees
// that differ in a few records cost little more than one.
//
// Chunks break before nodes picked by their handle alone (about one in
// four), so that adding or removing a record changes only its own chunk and
// the snapshots of similar trees line up chunk by chunk.
class FrozenRecords {
public:
    using INode = IVariantTreeNavigator::INode;
    using IAttr = IVariantTreeNavigator::IAttr;

    struct Edit {
        IAttr* attribute;
        CVariant value;
    };
    struct Record {
        INode* node;
        std::uint64_t count;
        std::uint32_t firstEdit;
        std::uint32_t editCount;
    };
    struct Chunk {
        // In ascending handle order; each record's edits are in ascending
        // handle order too.
        std::vector<Record> records;
        std::vector<Edit> edits;

        std::span<const Edit> EditsOf(const Record& record) const {
            return {edits.data() + record.firstEdit, record.editCount};
        }
    };
    // A record and the chunk it lives in.
    struct Found {
        const Chunk* chunk = nullptr;
        const Record* record = nullptr;

        explicit operator bool() const { return record != nullptr; }
        // The record's edit of the attribute, or null.
        const CVariant* Find(IAttr* attribute) const;
    };

    // Freezes a diff's node map (ascending handle order, each record with
    // `attributes` and `modified_children`). Chunks equal to those of similar
    // are shared. When changed is given (ascending handle order), it holds
    // every node whose record may differ from similar's, and a chunk of similar
    // over a range without such nodes is taken as it is without comparing.
    template <class Records>
    static std::shared_ptr<const FrozenRecords> Freeze(const Records& records, const FrozenRecords* similar,
                                                       const std::vector<INode*>* changed);

    // Rebuilds the node map, in which every record is new.
    template <class Records>
    void Thaw(Records& records) const;

    Found Find(INode* node) const;

    // visit(record, its edits) for every record, in ascending handle order.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (const ChunkAt& at : m_chunks)
            for (const Record& record : at.chunk->records) visit(record, at.chunk->EditsOf(record));
    }

    // Whether a chunk starts at the node.
    static bool StartsChunk(INode* node);

private:
    static constexpr std::size_t kMaxChunkRecords = 16;

    struct ChunkAt {
        INode* first;
        std::shared_ptr<const Chunk> chunk;
    };

    // The chunk that starts at first and ends before next (null: at the
    // end), or null.
    const ChunkAt* SameRange(INode* first, INode* next) const;
    static bool Equal(const Chunk& a, const Chunk& b);
    // Whether a changed node lies in [first, next) (next null: to the end).
    static bool Touches(const std::vector<INode*>& changed, INode* first, INode* next);
    static bool Less(const void* a, const void* b) { return std::less<const void*>()(a, b); }

    // In ascending order of their first nodes.
    std::vector<ChunkAt> m_chunks;
};

template <class Records>
std::shared_ptr<const FrozenRecords> FrozenRecords::Freeze(const Records& records, const FrozenRecords* similar,
                                                           const std::vector<INode*>* changed) {
    auto frozen = std::make_shared<FrozenRecords>();
    frozen->m_chunks.reserve(similar ? similar->m_chunks.size() + 1 : records.size() / 4 + 1);
    for (auto begin = records.begin(); begin != records.end();) {
        auto end = std::next(begin);
        std::size_t recordCount = 1;
        std::size_t editCount = begin->second.attributes.size();
        for (; end != records.end() && recordCount < kMaxChunkRecords && !StartsChunk(end->first); ++end) {
            ++recordCount;
            editCount += end->second.attributes.size();
        }
        INode* first = begin->first;
        INode* next = end == records.end() ? nullptr : end->first;
        const ChunkAt* same = similar ? similar->SameRange(first, next) : nullptr;
        if (same && changed && Touches(*changed, first, next)) same = nullptr;
        if (same && changed) {
            frozen->m_chunks.push_back(*same);
            begin = end;
            continue;
        }
        auto chunk = std::make_shared<Chunk>();
        chunk->records.reserve(recordCount);
        chunk->edits.reserve(editCount);
        for (; begin != end; ++begin) {
            const auto& [node, record] = *begin;
            chunk->records.push_back({node, record.modified_children, static_cast<std::uint32_t>(chunk->edits.size()),
                                      static_cast<std::uint32_t>(record.attributes.size())});
            for (const auto& [attribute, value] : record.attributes) chunk->edits.push_back({attribute, value});
        }
        if (same && Equal(*chunk, *same->chunk)) {
            frozen->m_chunks.push_back(*same);
        } else {
            frozen->m_chunks.push_back({first, std::move(chunk)});
        }
    }
    return frozen;
}

template <class Records>
void FrozenRecords::Thaw(Records& records) const {
    ForEach([&](const Record& record, std::span<const Edit> edits) {
        auto& thawed = records.emplace_hint(records.end(), record.node, typename Records::mapped_type{})->second;
        thawed.modified_children = record.count;
        for (const Edit& edit : edits)
            thawed.attributes.emplace_hint(thawed.attributes.end(), edit.attribute, edit.value);
    });
}

}  // namespace Tolk
