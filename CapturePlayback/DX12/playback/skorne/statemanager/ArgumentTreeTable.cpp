#include "CapturePlayback/DX12/playback/skorne/statemanager/ArgumentTreeTable.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace ostrum::qel {
namespace {

// FNV-1a over the bytes of words and of texts, each text after its length.
class Hasher {
public:
    void Add(std::uint64_t word) {
        for (int i = 0; i < 8; ++i) AddByte(static_cast<unsigned char>(word >> (8 * i)));
    }
    void Add(std::string_view text) {
        Add(std::uint64_t{text.size()});
        for (const char c : text) AddByte(static_cast<unsigned char>(c));
    }
    void Add(const std::vector<ApiCallArgument>& arguments) {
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
    void AddByte(unsigned char byte) {
        m_hash ^= byte;
        m_hash *= 0x100000001b3ull;
    }

    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

bool ArgumentsEqual(const std::vector<ApiCallArgument>& a, const std::vector<ApiCallArgument>& b);

bool ArgumentEqual(const ApiCallArgument& a, const ApiCallArgument& b) {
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

std::shared_ptr<Tolk::CVariantTree>& ArgumentTreeTable::Find(const IDXApiCall& call) {
    Hasher hash;
    hash.Add(NameOf(call));
    hash.Add(call.GetArguments());
    const std::uint64_t key = hash.Get();
    for (auto [entry, last] = m_entries.equal_range(key); entry != last; ++entry) {
        if (BuildsTheSameTree(*entry->second.call, call)) return entry->second.tree;
    }
    return m_entries.emplace(key, Entry{&call, nullptr})->second.tree;
}

}  // namespace ostrum::qel
