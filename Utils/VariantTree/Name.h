#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// FNV-1a, 64-bit, over the bytes taken as unsigned values.
constexpr std::uint64_t Fnv1a64(std::string_view text) noexcept {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// A name with the hash of its text, computed once when the name is made, so
// that telling two different names apart nearly always costs one comparison.
// The null name (hash 0, empty text) stands for "no name"; the empty name
// (empty text, hash of the empty text) is an ordinary name.
class TName {
public:
    TName() = default;
    // A null pointer gives the null name.
    TName(const char* text) : TName(text ? TName(std::string_view(text)) : TName()) {}
    TName(const char* text, std::size_t length) : TName(std::string_view(text, length)) {}
    TName(const std::string& text) : TName(std::string_view(text)) {}
    explicit TName(std::string_view text) : m_hash(Fnv1a64(text)), m_text(text) {}

    std::uint64_t GetHash() const noexcept { return m_hash; }
    const std::string& GetText() const noexcept { return m_text; }
    bool IsNull() const noexcept { return m_hash == 0 && m_text.empty(); }

    // The same object, else hashes first, then lengths, then bytes.
    friend bool operator==(const TName& a, const TName& b) noexcept {
        return &a == &b ||
               (a.m_hash == b.m_hash && a.m_text.size() == b.m_text.size() && a.m_text == b.m_text);
    }

private:
    std::uint64_t m_hash = 0;
    std::string m_text;
};

static_assert(sizeof(TName) == sizeof(std::uint64_t) + sizeof(std::string));

template <>
struct std::hash<TName> {
    std::size_t operator()(const TName& name) const noexcept { return static_cast<std::size_t>(name.GetHash()); }
};

namespace Tolk {

// The vocabulary of the variant trees and their clients.
struct NameTokens {
    TName empty{""};
    TName id{"id"};
    TName item{"item"};
    TName value{"value"};
    TName valueType{"value-type"};
    TName index{"index"};
    TName count{"count"};
    TName group{"group"};
    TName state{"state"};
    TName states{"states"};
    TName type{"type"};
    TName typeId{"type-id"};
    TName isVisible{"_is-visible"};
    TName isEditable{"_is-editable"};
};

// The process-lifetime tokens. Made on first use (the library also touches
// them while the module loads), so static initialisers of any unit may read
// them whatever the order in which units are initialised.
const NameTokens& Names();

}  // namespace Tolk
