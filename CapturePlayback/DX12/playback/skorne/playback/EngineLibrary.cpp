#include "CapturePlayback/DX12/playback/skorne/playback/EngineLibrary.h"

#include "Utils/Log/Alert.h"
#include "Utils/PAL/DynamicLibrary.h"

#include <utility>

namespace ostrum::qel {

namespace {

// The load runs on behalf of the factory, so its reports name the factory's
// operation; they start without the leading "::".
constexpr const char* kReportingFunction = "IDXFactory* ostrum::qel::Factory::GetInternalDX()";

}  // namespace

#define ENGINE_LOAD_FAILURE(code)                                                                     \
    TOLK_ALERT_SITE::alert_and_raise(kReportingFunction, __FILE__, __LINE__, "internal::unconditional_alert()", \
                                     #code, code)

EngineLibrary::EngineLibrary(std::string name) : m_name(std::move(name)) {}

EngineLibrary& EngineLibrary::Process() {
    static EngineLibrary engine;
    return engine;
}

IDXFactory* EngineLibrary::GetFactory() {
    const std::lock_guard guard(m_lock);
    if (!m_factory) m_factory = Load();
    return m_factory;
}

IDXFactory* EngineLibrary::Load() {
    // The library object is dropped without unloading: the engine stays loaded.
    OS_UTILS::CDynamicLibrary library;
    if (!library.Load(m_name, kLoadFlags)) {
        ENGINE_LOAD_FAILURE(error::FailedTo.Load.The.Library("brevane"));
        return nullptr;
    }
    const auto create = reinterpret_cast<CreateDXFactoryFunction>(library.GetSymbol(brevane::kCreateFactoryExport));
    if (!create) {
        ENGINE_LOAD_FAILURE(error::FailedTo.Find.The.Function("CreateDXFactory"));
        return nullptr;
    }
    IDXFactory* factory = nullptr;
    if (!create(&factory) || !factory) {
        ENGINE_LOAD_FAILURE(error::FailedTo.Create.The.Factory);
        return nullptr;
    }
    return factory;
}

IDXFactory* GetEngineFactory() { return EngineLibrary::Process().GetFactory(); }

}  // namespace ostrum::qel
