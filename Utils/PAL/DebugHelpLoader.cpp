/*
 * Fills a symbol table from a fixed list of libraries; entries of a library that fails to load
 * stay null.
 */
#include "Utils/PAL/DebugHelpLoader.h"

namespace OS_UTILS {

DebugHelpLoader::DebugHelpLoader() {
    for (std::size_t index = 0; index < kLibraryCount; ++index) {
        // Flags 0: the system's library directory is the search directory.
        if (!m_libraries[index].Load(kLibraries[index].library, 0)) continue;
        for (std::size_t slot = 0; slot < kLibraries[index].symbols.size(); ++slot)
            if (const char* symbol = kLibraries[index].symbols[slot])
                m_symbols[index][slot] = m_libraries[index].GetSymbol(symbol);
    }
}

DebugHelpLoader::~DebugHelpLoader() {
    // The test precedes the decrement, so the unsigned index runs 2, 1, 0 without wrapping inside
    // the loop.
    for (std::size_t index = kLibraryCount; index-- > 0;) m_libraries[index].Unload();
}

}  // namespace OS_UTILS
