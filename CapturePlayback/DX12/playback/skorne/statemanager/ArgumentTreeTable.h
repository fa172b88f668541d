#pragma once

#include "Utils/VariantTree/VariantTree.h"
#include "brevane/DXApiCall.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace ostrum::qel {

// The argument tree already built for a call of the same name and arguments,
// so that calls which repeat their arguments share one tree. The calls must
// outlive the table.
class ArgumentTreeTable {
public:
    explicit ArgumentTreeTable(std::size_t calls) { m_entries.reserve(calls); }

    // The tree slot of the call: the one of an equal call seen before, or a
    // new empty slot to be filled before the next Find.
    std::shared_ptr<Tolk::CVariantTree>& Find(const IDXApiCall& call);

private:
    struct Entry {
        const IDXApiCall* call;
        std::shared_ptr<Tolk::CVariantTree> tree;
    };

    std::unordered_multimap<std::uint64_t, Entry> m_entries;
};

}  // namespace ostrum::qel
