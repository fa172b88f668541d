#pragma once

// A second module that makes and reads variants holding its own types, the
// way the playback engine and the host do: its holders, their vtables and its
// allocator are its own (hidden visibility), so the variants it hands out
// cross a real module boundary.

#include "Utils/VariantTree/Variant.h"

#include <cstdint>
#include <memory>

#define VARIANT_MODULE_API __attribute__((visibility("default")))

namespace VariantModule {

// 16 bytes: held on the heap.
struct Colour {
    float r, g, b, a;
    bool operator==(const Colour&) const = default;
};

// 4 bytes: held inline, behind the module's own vtable.
struct Handle {
    std::uint32_t value;
    bool operator==(const Handle&) const = default;
};

struct Object {
    int id;
};

}  // namespace VariantModule

extern "C" {

VARIANT_MODULE_API void VariantModuleMakeColour(Tolk::CVariant* out, float r, float g, float b, float a);
VARIANT_MODULE_API void VariantModuleMakeHandle(Tolk::CVariant* out, std::uint32_t value);
VARIANT_MODULE_API void VariantModuleMakeObject(Tolk::CVariant* out, int id);
VARIANT_MODULE_API void VariantModuleMakeString(Tolk::CVariant* out, const char* text);
VARIANT_MODULE_API void VariantModuleMakeInt(Tolk::CVariant* out, int value);

// Operations run inside the module on variants made anywhere.
VARIANT_MODULE_API void VariantModuleCopy(Tolk::CVariant* out, const Tolk::CVariant* source);
VARIANT_MODULE_API bool VariantModuleEquals(const Tolk::CVariant* a, const Tolk::CVariant* b);
VARIANT_MODULE_API void VariantModuleReset(Tolk::CVariant* variant);
// The value of a Colour variant's red channel read inside the module; -1 when the read throws.
VARIANT_MODULE_API float VariantModuleReadRed(const Tolk::CVariant* variant);

// Blocks the module has allocated and not yet freed through its own allocator.
VARIANT_MODULE_API std::int64_t VariantModuleLiveBlocks();
}
