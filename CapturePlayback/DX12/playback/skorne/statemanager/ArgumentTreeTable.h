#pragma once

#include "Utils/VariantTree/ArgumentsTree.h"
#include "brevane/DXApiCall.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ostrum::qel {

// The argument trees of a frame's calls: calls of the same name and
// arguments share one tree. The calls and the set of editable names must
// outlive the table.
class ArgumentTreeTable {
public:
    ArgumentTreeTable(std::size_t calls, const std::set<std::string>& editable);

    // The tree built for an equal call seen before, or a new one.
    std::shared_ptr<Tolk::ArgumentsTree> TreeOf(const IDXApiCall& call);

private:
    struct Entry {
        const IDXApiCall* call;
        std::uint64_t hash;
        std::shared_ptr<Tolk::ArgumentsTree> tree;
    };

    std::vector<Entry> m_entries;
    // Open addressing over the entries by hash: an entry's position + 1, 0
    // for a free slot; a power of two in size, never more than half full.
    std::vector<std::uint32_t> m_slots;
    Tolk::ArgumentsTree::Builder m_builder;
};

}  // namespace ostrum::qel
