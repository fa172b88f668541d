// A loadable object with its own copy of the log code, as a second module of
// the host process would have.
#include "Utils/Log/Log.h"

extern "C" __attribute__((visibility("default"))) CLogInterface* LogModuleProbeInstance() {
    return &CLogInterface::GetInstance();
}
