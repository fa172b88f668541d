// A library that tells the program loading it when its initialiser runs, so
// that a test can see the state in force during the load.
#include <dlfcn.h>

extern "C" __attribute__((visibility("default"))) int ProbeAnswer() { return PROBE_ANSWER; }

namespace {

// The program exports this hook when it wants to watch loads.
__attribute__((constructor)) void AnnounceLoad() {
    using Observer = void (*)(const char* library);
    if (const auto observer = reinterpret_cast<Observer>(dlsym(RTLD_DEFAULT, "TolkTestObserveLoad")))
        observer(PROBE_FILE);
}

}  // namespace
