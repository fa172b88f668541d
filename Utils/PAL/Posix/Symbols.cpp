/*
 * Looks up exports by name and keeps an address only when the object that maps it has the same
 * link map as the handle. An export found in a dependency therefore counts as absent.
 */
#include "Utils/PAL/Symbols.h"

#include <dlfcn.h>
#include <link.h>

namespace Tolk::PAL {

void* FindOwnSymbol(void* handle, const char* name) {
    if (!handle || !name) return nullptr;
    void* address = dlsym(handle, name);
    if (!address) return nullptr;
    // dlsym also searches the object's dependencies: keep only what the object defines.
    link_map* object = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &object) != 0 || !object) return nullptr;
    Dl_info info{};
    link_map* owner = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != object) return nullptr;
    return address;
}

void* FindMainProgramSymbol(const char* name) {
    void* main_program = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
    void* address = FindOwnSymbol(main_program, name);
    // This drops only the reference taken above; the main program stays mapped, so the address
    // remains valid.
    if (main_program) dlclose(main_program);
    return address;
}

}  // namespace Tolk::PAL
