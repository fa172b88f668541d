#include "Utils/Errors/ThreadStorage.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace Tolk::TLS {

namespace {

// The process-wide slot. `usable` turns false for good when the slot could
// not be had or after the module's exit released it.
struct Slot {
    pthread_key_t key{};
    std::atomic<bool> usable{false};
    std::once_flag once;
};

constinit Slot g_slot;

void OnThreadExit(void* registry) { delete static_cast<CThreadStorage*>(registry); }

pthread_key_t Key() {
    Slot& s = g_slot;
    std::call_once(s.once, [] {
        if (pthread_key_create(&g_slot.key, &OnThreadExit) == 0) g_slot.usable.store(true, std::memory_order_release);
    });
    if (!s.usable.load(std::memory_order_acquire)) throw std::runtime_error("TLS_OUT_OF_INDEXES");
    return s.key;
}

// Runs the module-exit clean-up when the module's static objects are destroyed.
struct ModuleExit {
    ~ModuleExit() {
        try {
            OnModuleExit();
        } catch (const std::runtime_error&) {
        }
    }
} module_exit;

}  // namespace

CThreadStorage::~CThreadStorage() = default;

CThreadStorage* GetThreadStorage(bool create) {
    const pthread_key_t key = Key();
    auto* storage = static_cast<CThreadStorage*>(pthread_getspecific(key));
    if (storage || !create) return storage;
    auto fresh = std::make_unique<CThreadStorage>();
    if (pthread_setspecific(key, fresh.get()) != 0) throw std::runtime_error("TLS_OUT_OF_INDEXES");
    return fresh.release();
}

void OnModuleExit() {
    const pthread_key_t key = Key();
    delete static_cast<CThreadStorage*>(pthread_getspecific(key));
    pthread_setspecific(key, nullptr);
    g_slot.usable.store(false, std::memory_order_release);
    pthread_key_delete(key);
}

}  // namespace Tolk::TLS
