// The module's entry: its one export and its start-up object.

#include "CapturePlayback/DX12/playback/skorne/playback/Factory.h"
#include "Utils/PAL/DebugHelpLoader.h"

namespace {

// Loads the debugging libraries when the module is loaded, and unloads them with it.
const OS_UTILS::DebugHelpLoader g_debugHelpLoader;

}  // namespace

extern "C" __attribute__((visibility("default"))) IFactory* GetAPIFactory() {
    return &ostrum::qel::Factory::Instance();
}
