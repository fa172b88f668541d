#pragma once

// The exports of log_peer.so: a second module of the host process that logs
// through the host's shared log, built from its own definitions of the log's
// record and interface rather than from this project's headers.

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace logpeer {

// A record as the peer's own log saw it complete.
struct Collected {
    std::string file;
    std::uint32_t line = 0;
    std::string function;
    std::string kind;
    std::string component;
    std::uint32_t thread_id = 0;
    std::int64_t timestamp = 0;
    std::string message;
    int* mute_token = nullptr;
};

extern "C" {
// Registers the peer's log with the host as the process's shared log.
using InstallSharedLog = void (*)();
// The records the peer's log has seen complete so far, in slot order.
using TakeCollected = void (*)(std::vector<Collected>* out);
// The calls the host made on the peer's log, as "Operation:arguments".
using TakeCalls = void (*)(std::vector<std::string>* out);
// The shared log the host holds, looked up without creating one.
using FindSharedLog = void* (*)();
// Reserves a record of the given log and fills it by the contract's order of
// stores; false when the log refused the record. A line of 0 never completes.
using Fill = bool (*)(void* log, const char* file, std::uint32_t line, const char* message, int* token);
// Reserves a record and never fills it.
using ReserveOnly = bool (*)(void* log);
}

struct Module {
    InstallSharedLog install_shared_log = nullptr;
    TakeCollected take_collected = nullptr;
    TakeCalls take_calls = nullptr;
    FindSharedLog find_shared_log = nullptr;
    Fill fill = nullptr;
    ReserveOnly reserve_only = nullptr;

    // Loads the module from its path and resolves its exports; throws when it cannot.
    static Module Load(const std::string& path) {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw std::runtime_error(dlerror());
        Module module;
        Resolve(handle, "LogPeerInstallSharedLog", module.install_shared_log);
        Resolve(handle, "LogPeerTakeCollected", module.take_collected);
        Resolve(handle, "LogPeerTakeCalls", module.take_calls);
        Resolve(handle, "LogPeerFindSharedLog", module.find_shared_log);
        Resolve(handle, "LogPeerFill", module.fill);
        Resolve(handle, "LogPeerReserveOnly", module.reserve_only);
        return module;
    }

private:
    template <class Function>
    static void Resolve(void* handle, const char* name, Function& function) {
        function = reinterpret_cast<Function>(dlsym(handle, name));
        if (!function) throw std::runtime_error(std::string("missing export ") + name);
    }
};

}  // namespace logpeer
