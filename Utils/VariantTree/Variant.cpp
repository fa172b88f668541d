/*
 * Gives the variant its shared empty value, its read errors, C-string access and comparison. These
 * work through the holder pointer, which is null for an empty variant, and check the held type
 * before reading the value.
 */
#include "Utils/VariantTree/Variant.h"

#include <stdexcept>

namespace Tolk {

namespace {

// Holders of every scalar this module makes fit the variant's 16 bytes; a
// string holder (40 bytes) goes to the heap.
template <class... Scalars>
constexpr bool kHeldInline = ((sizeof(CVariantSimpleFlavor::Holder<Scalars>) == 16 &&
                               CVariantSimpleFlavor::Holder<Scalars>::kInline) &&
                              ...);
static_assert(kHeldInline<std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t, std::uint32_t,
                          std::int64_t, std::uint64_t, float, double, bool>);
static_assert(sizeof(CVariantSimpleFlavor::Holder<std::string>) == 40 &&
              !CVariantSimpleFlavor::Holder<std::string>::kInline);

// Initialised at compile time, so Empty() can be used by static initialisers elsewhere, whatever
// their order.
constinit const CVariantSimpleFlavor g_emptyVariant;

}  // namespace

const CVariantSimpleFlavor& CVariantSimpleFlavor::Empty() noexcept { return g_emptyVariant; }

void CVariantSimpleFlavor::ThrowGetFailure(const std::type_info& requested, const IHolder* holder) {
    if (!holder) throw std::runtime_error("Empty value is queried");
    throw std::runtime_error(std::string("Type mismatch: '") + requested.name() + "' and '" +
                             holder->GetType().name() + "'");
}

const char* CVariantSimpleFlavor::GetCString() const {
    const IHolder* holder = GetHolder();
    // The holder returns the address of the stored pointer, hence the extra dereference.
    if (holder && holder->IsType(typeid(const char*))) return *static_cast<const char* const*>(holder->GetConstValue());
    if (holder && holder->IsType(typeid(char*))) return *static_cast<char* const*>(holder->GetConstValue());
    ThrowGetFailure<const char*>(holder);
}

bool operator==(const CVariantSimpleFlavor& a, const CVariantSimpleFlavor& b) {
    const CVariantSimpleFlavor::IHolder* left = a.GetHolder();
    const CVariantSimpleFlavor::IHolder* right = b.GetHolder();
    // Two empty variants are equal; an empty one never equals a filled one.
    if (!left || !right) return !left && !right;
    // The type test must come first, since Equals casts the other value unchecked. An int 1 and a
    // 64-bit 1 therefore differ.
    return left->IsType(right->GetType()) && left->Equals(*right);
}

}  // namespace Tolk
