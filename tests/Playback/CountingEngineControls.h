#pragma once

#include <dlfcn.h>

#include <string>

namespace PlaybackTest {

// The counting engine's path without its suffix, as an engine library is given it.
inline const std::string kCountingEngine = std::string(COUNTING_ENGINE_DIRECTORY) + "/counting_engine";

// The counting engine's own controls, found in the loaded library.
class CountingEngine {
public:
    CountingEngine() : m_handle(dlopen((kCountingEngine + ".so").c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~CountingEngine() {
        Refuse(false);
        if (m_handle) dlclose(m_handle);
    }
    CountingEngine(const CountingEngine&) = delete;
    CountingEngine& operator=(const CountingEngine&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    // CreateDXFactory calls so far.
    int Calls() const { return Function<int (*)()>("CountingEngineCalls")(); }
    void Refuse(bool refuse) const {
        if (m_handle) Function<void (*)(bool)>("CountingEngineRefuse")(refuse);
    }

private:
    template <class Pointer>
    Pointer Function(const char* name) const {
        return reinterpret_cast<Pointer>(dlsym(m_handle, name));
    }

    void* m_handle;
};

}  // namespace PlaybackTest
