/*
 * Gives equal calls one shared argument tree, so that a tree is built once for each distinct name
 * and argument list. A lookup hashes the call, grows the slot table if needed, then probes from
 * the hash's slot until it meets an equal call or a free slot, where the new entry goes. Slots
 * hold positions rather than pointers, so the entry vector may reallocate freely.
 */
#include "CapturePlayback/DX12/playback/skorne/statemanager/ArgumentTreeTable.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>
#include <vector>

namespace ostrum::qel {
namespace {

// Words and texts mixed into one word, each text by its own hash.
class Hasher {
public:
    void Add(std::uint64_t word) {
        m_hash = (m_hash ^ word) * 0x9E3779B97F4A7C15ull;
        // Multiplication carries bits only upwards, while the slot is taken from the low bits; the
        // shift brings high bits back down.
        m_hash ^= m_hash >> 29;
    }
    void Add(std::string_view text) { Add(std::uint64_t{std::hash<std::string_view>()(text)}); }
    void Add(const std::vector<ApiCallArgument>& arguments) {
        // The count goes in first so that nesting affects the hash: an argument with one member is
        // mixed differently from two arguments side by side.
        Add(std::uint64_t{arguments.size()});
        for (const ApiCallArgument& argument : arguments) {
            Add(argument.typeName);
            Add(argument.name);
            Add(argument.text);
            Add(std::uint64_t{argument.kind});
            Add(argument.value);
            Add(argument.members);
        }
    }
    std::uint64_t Get() const { return m_hash; }

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

bool ArgumentsEqual(const std::vector<ApiCallArgument>& a, const std::vector<ApiCallArgument>& b);

bool ArgumentEqual(const ApiCallArgument& a, const ApiCallArgument& b) {
    // The integers are compared first, which settles many mismatches before the strings and the
    // recursion into members.
    return a.kind == b.kind && a.value == b.value && a.typeName == b.typeName && a.name == b.name &&
           a.text == b.text && ArgumentsEqual(a.members, b.members);
}

bool ArgumentsEqual(const std::vector<ApiCallArgument>& a, const std::vector<ApiCallArgument>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), ArgumentEqual);
}

std::string_view NameOf(const IDXApiCall& call) {
    const char* name = call.GetName();
    return name ? std::string_view(name) : std::string_view();
}

// What the argument tree is built from: the call's name and its arguments.
bool BuildsTheSameTree(const IDXApiCall& a, const IDXApiCall& b) {
    return NameOf(a) == NameOf(b) && ArgumentsEqual(a.GetArguments(), b.GetArguments());
}

}  // namespace

// Sized so that the announced number of distinct calls needs no growth: 3 calls give bit_ceil(8) =
// 8 slots, and 0 calls still give 2.
ArgumentTreeTable::ArgumentTreeTable(std::size_t calls, const std::set<std::string>& editable)
    : m_slots(std::bit_ceil(2 * calls + 2)), m_builder(editable) {
    m_entries.reserve(calls);
}

std::shared_ptr<Tolk::ArgumentsTree> ArgumentTreeTable::TreeOf(const IDXApiCall& call) {
    Hasher hasher;
    hasher.Add(NameOf(call));
    hasher.Add(call.GetArguments());
    const std::uint64_t hash = hasher.Get();
    // Room for one more, so that a free slot always ends the probe.
    if (2 * (m_entries.size() + 1) > m_slots.size()) {
        std::vector<std::uint32_t> slots(2 * m_slots.size());
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            // The stored hash is enough to place an entry again; entries are already distinct, so
            // no calls are compared.
            std::size_t at = m_entries[i].hash & (slots.size() - 1);
            while (slots[at]) at = (at + 1) & (slots.size() - 1);
            slots[at] = static_cast<std::uint32_t>(i + 1);
        }
        m_slots = std::move(slots);
    }
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = hash & mask;
    for (; m_slots[at]; at = (at + 1) & mask) {
        const Entry& entry = m_entries[m_slots[at] - 1];
        // Different calls can have the same hash, so a match still needs the full comparison.
        if (entry.hash == hash && BuildsTheSameTree(*entry.call, call)) return entry.tree;
    }
    m_entries.push_back({&call, hash, m_builder.Build(call)});
    // The probe stopped at this free slot, and the size after the push is the new entry's position
    // + 1.
    m_slots[at] = static_cast<std::uint32_t>(m_entries.size());
    return m_entries.back().tree;
}

}  // namespace ostrum::qel
