#pragma once

#include "Utils/PAL/DynamicLibrary.h"

#include <array>
#include <cstddef>

namespace OS_UTILS {

// The module's start-up object: the module holds exactly one as a static, so
// that it loads the debugging and system libraries when the module is loaded
// and unloads them, in reverse order, when the module goes. A library that is
// absent is simply left unloaded; nothing reports it, and nothing else in the
// module uses what this finds.
class DebugHelpLoader {
public:
    struct LibraryEntry {
        const char* library;
        std::array<const char*, 3> symbols;  // null-padded
    };
    static constexpr std::size_t kLibraryCount = 3;
    // Loaded in this order, unloaded in the reverse one.
    static constexpr std::array<LibraryEntry, kLibraryCount> kLibraries{{
        {"dbghelp.so", {"SymInitialize", "SymFromAddr", "SymGetLineFromAddr64"}},
        {"kernel32.so", {"RtlCaptureStackBackTrace", nullptr, nullptr}},
        {"Ntdll.so", {"RtlNtStatusToDosError", nullptr, nullptr}},
    }};

    DebugHelpLoader();
    ~DebugHelpLoader();
    DebugHelpLoader(const DebugHelpLoader&) = delete;
    DebugHelpLoader& operator=(const DebugHelpLoader&) = delete;

    const CDynamicLibrary& GetLibrary(std::size_t index) const { return m_libraries[index]; }

private:
    std::array<CDynamicLibrary, kLibraryCount> m_libraries;
    std::array<std::array<void*, 3>, kLibraryCount> m_symbols{};
};

}  // namespace OS_UTILS
