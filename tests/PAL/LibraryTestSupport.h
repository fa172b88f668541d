#pragma once

#include "Utils/PAL/Paths.h"

#include <dlfcn.h>
#include <gnu/libc-version.h>

#include <string>

namespace pal_test {

// Where the test libraries were built: beside the test programs.
inline std::string LibraryPath(const std::string& relative) { return OS_UTILS::GetExecutableDirectory() + relative; }

// Whether the object at that path is loaded, without loading it.
inline bool IsLoadedNow(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// The directory of the C library, which loads with flags 0 search first.
inline std::string SystemLibraryDirectory() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&gnu_get_libc_version), &info) || !info.dli_fname) return {};
    const std::string path = info.dli_fname;
    return path.substr(0, path.rfind('/') + 1);
}

template <class Function>
Function SymbolAs(void* address) {
    return reinterpret_cast<Function>(address);
}

}  // namespace pal_test
