/*
 * Forwards hash requests to an export that is looked up once, after the first successful load, and
 * kept for later calls. The lock covers loading and the read of the kept pointer; the export
 * itself runs outside it, so threads can hash at the same time.
 */
#include "CapturePlayback/DX12/playback/skorne/framefile/HashingLibrary.h"

#include "Utils/PAL/DynamicLibrary.h"

namespace ostrum::qel {

HashingLibrary& HashingLibrary::Process() {
    static HashingLibrary library;
    return library;
}

std::uint64_t HashingLibrary::LoadGetHash(std::uint64_t data, std::uint64_t second, std::uint32_t kind,
                                          std::uint32_t a, std::uint32_t b) {
    HashFunction hash = nullptr;
    {
        const std::lock_guard guard(m_loadLock);
        if (!m_loaded) {
            // Dropped without unloading: the library stays for the process.
            OS_UTILS::CDynamicLibrary library;
            if (!library.Load(m_name, OS_UTILS::CDynamicLibrary::kExecutableSearchDirectory)) return kFailure;
            m_loaded = true;
            m_export = reinterpret_cast<HashFunction>(library.GetSymbol(kExport));
        }
        hash = m_export;
    }
    return hash ? hash(data, second, kind, a, b) : kFailure;
}

}  // namespace ostrum::qel
