#pragma once

#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "Utils/PAL/DynamicLibrary.h"
#include "brevane/DXFactory.h"

namespace StateManagerTest {

// The stand-in engine's factory, loaded the way the state manager loads the
// engine; made once and kept for the program's life.
inline IDXFactory* Engine() {
    static IDXFactory* const factory = [] {
        OS_UTILS::CDynamicLibrary engine;
        IDXFactory* made = nullptr;
        using ostrum::qel::StateManager;
        if (!engine.Load(StateManager::kEngineLibrary, StateManager::kEngineLoadFlags)) return made;
        auto create = reinterpret_cast<CreateDXFactoryFunction>(engine.GetSymbol(brevane::kCreateFactoryExport));
        if (create) create(&made);
        return made;
    }();
    return factory;
}

}  // namespace StateManagerTest
