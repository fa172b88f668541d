#pragma once

#include "brevane/DXFactory.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace ostrum::qel {

// The playback engine library and the factory it hands out. The library is
// loaded on first need and never unloaded; a failure is reported and not
// remembered, so the next call tries again. Concurrent first calls load once.
class EngineLibrary {
public:
    // Suffix appended; the host executable's directory is searched during the load.
    static constexpr std::uint32_t kLoadFlags = 0xA;

    // The engine of that name (a path is allowed), without its suffix.
    explicit EngineLibrary(std::string name = brevane::kLibraryName);
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // The process's engine.
    static EngineLibrary& Process();

    // The engine factory; null after a failure, which is alerted and raised
    // into the calling thread's errors (the library did not load, has no
    // factory export, or the export made no factory).
    IDXFactory* GetFactory();

private:
    IDXFactory* Load();

    const std::string m_name;
    std::mutex m_lock;
    IDXFactory* m_factory = nullptr;
};

// The process engine's factory, or null (see EngineLibrary::GetFactory).
IDXFactory* GetEngineFactory();

}  // namespace ostrum::qel
