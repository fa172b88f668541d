#include "StandIns/VariantModule/VariantModule.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<std::int64_t> g_liveBlocks{0};

}  // namespace

// The module's own allocator, bound inside the module only (its export map
// keeps it local): a block freed here that was not allocated here shows up in
// the count.
// These are the allocator replacements themselves: free() pairs with their malloc().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++g_liveBlocks;
    return block;
}
void operator delete(void* block) noexcept {
    if (!block) return;
    --g_liveBlocks;
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
#pragma GCC diagnostic pop

extern "C" {

void VariantModuleMakeColour(Tolk::CVariant* out, float r, float g, float b, float a) {
    *out = Tolk::CVariant(VariantModule::Colour{r, g, b, a});
}

void VariantModuleMakeHandle(Tolk::CVariant* out, std::uint32_t value) {
    *out = Tolk::CVariant(VariantModule::Handle{value});
}

void VariantModuleMakeObject(Tolk::CVariant* out, int id) {
    *out = Tolk::CVariant(std::make_shared<VariantModule::Object>(VariantModule::Object{id}));
}

void VariantModuleMakeString(Tolk::CVariant* out, const char* text) { *out = Tolk::CVariant(std::string(text)); }

void VariantModuleMakeInt(Tolk::CVariant* out, int value) { *out = Tolk::CVariant(value); }

void VariantModuleCopy(Tolk::CVariant* out, const Tolk::CVariant* source) { *out = *source; }

bool VariantModuleEquals(const Tolk::CVariant* a, const Tolk::CVariant* b) { return *a == *b; }

void VariantModuleReset(Tolk::CVariant* variant) { variant->Reset(); }

float VariantModuleReadRed(const Tolk::CVariant* variant) {
    try {
        return variant->Get<VariantModule::Colour>().r;
    } catch (const std::exception&) {
        return -1.0f;
    }
}

std::int64_t VariantModuleLiveBlocks() { return g_liveBlocks.load(); }
}
