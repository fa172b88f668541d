// A module of the host process made by another vendor: it knows the shared
// log only from the contract (the interface's slot order, the record's nine
// fields, completion by the line stored last) and from the host's singleton
// export. As the creator of the shared log its writer collects records in
// memory; as a filler it writes records into whichever log the host holds.
#include "tests/Log/LogPeer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <thread>
#include <unordered_map>

// Not in an unnamed namespace: objects of these types come from other modules,
// so the compiler must not take this file's classes for all there are.
namespace logpeer::contract {

// The shared log's record slot, as the contract lays it out.
struct Record {
    std::string file;
    std::uint32_t line;
    std::string function;
    std::string kind;
    std::string component;
    std::uint32_t thread_id;
    std::int64_t timestamp;
    std::string message;
    int* mute_token;
};

static_assert(sizeof(Record) == 192);
static_assert(offsetof(Record, line) == 32 && offsetof(Record, function) == 40 && offsetof(Record, kind) == 72 &&
              offsetof(Record, component) == 104 && offsetof(Record, thread_id) == 136 &&
              offsetof(Record, timestamp) == 144 && offsetof(Record, message) == 152 &&
              offsetof(Record, mute_token) == 184);

// The shared log's interface, in the contract's slot order.
class Interface {
public:
    virtual ~Interface() = default;
    virtual Interface& SetFolder(const std::string& folder) = 0;
    virtual Interface& SetMaxSize(std::uint64_t megabytes) = 0;
    virtual Record* AllocateRecord(int* mute_token) = 0;
    virtual bool IsEnabled(const char* component, const char* kind, const char* function, const char* file) = 0;

protected:
    std::unordered_map<std::string, int> m_kinds;
    std::unordered_map<std::string, int> m_files;
    std::unordered_map<std::string, int> m_functions;
    std::unordered_map<std::string, int> m_components;
};

}  // namespace logpeer::contract

namespace {

using logpeer::contract::Interface;
using logpeer::contract::Record;

// The contract's fill: the file text first, the line last.
void FillRecord(Record* record, const char* component, const char* kind, const char* function, const char* file,
                std::uint32_t line, const std::string& message, int* token) {
    record->file = file ? file : "";
    record->timestamp = std::chrono::steady_clock::now().time_since_epoch().count();
    record->thread_id = static_cast<std::uint32_t>(gettid());
    record->kind = kind ? kind : "";
    record->function = function ? function : "";
    record->component = component ? component : "";
    record->message = message;
    record->mute_token = token;
    __atomic_store_n(&record->line, line, __ATOMIC_RELEASE);
}

std::string Text(const char* text) { return text ? text : "(null)"; }

// The peer's own shared log: slots are handed out once, and a writer thread
// copies each out as soon as its line says it is complete.
class PeerLog final : public Interface {
public:
    PeerLog() : m_writer([this] { Collect(); }) {}
    ~PeerLog() override {
        m_stop.store(true, std::memory_order_release);
        m_writer.join();
    }

    Interface& SetFolder(const std::string& folder) override {
        Call("SetFolder:" + folder);
        return *this;
    }
    Interface& SetMaxSize(std::uint64_t megabytes) override {
        Call("SetMaxSize:" + std::to_string(megabytes));
        return *this;
    }
    Record* AllocateRecord(int*) override {
        const std::size_t index = m_handedOut.fetch_add(1, std::memory_order_acq_rel);
        return index < m_slots.size() ? &m_slots[index] : nullptr;
    }
    bool IsEnabled(const char* component, const char* kind, const char* function, const char* file) override {
        Call("IsEnabled:" + Text(component) + "," + Text(kind) + "," + Text(function) + "," + Text(file));
        return true;
    }

    void TakeCollected(std::vector<logpeer::Collected>& out) {
        std::lock_guard guard(m_mutex);
        out = m_collected;
    }
    void TakeCalls(std::vector<std::string>& out) {
        std::lock_guard guard(m_mutex);
        out = m_calls;
    }

private:
    void Call(std::string call) {
        std::lock_guard guard(m_mutex);
        m_calls.push_back(std::move(call));
    }

    void Collect() {
        std::size_t next = 0;
        while (!m_stop.load(std::memory_order_acquire)) {
            const std::size_t handed_out = std::min(m_handedOut.load(std::memory_order_acquire), m_slots.size());
            if (next == handed_out || __atomic_load_n(&m_slots[next].line, __ATOMIC_ACQUIRE) == 0) {
                std::this_thread::yield();
                continue;
            }
            const Record& record = m_slots[next++];
            std::lock_guard guard(m_mutex);
            m_collected.push_back({record.file, record.line, record.function, record.kind, record.component,
                                   record.thread_id, record.timestamp, record.message, record.mute_token});
        }
    }

    std::array<Record, 4096> m_slots{};
    std::atomic<std::size_t> m_handedOut{0};
    std::mutex m_mutex;
    std::vector<logpeer::Collected> m_collected;
    std::vector<std::string> m_calls;
    std::atomic<bool> m_stop{false};
    std::thread m_writer;
};

// The name the host registers the shared log under: the runtime type name of
// the creator's class CLog.
constexpr const char kSharedLogName[] = "4CLog";

using StaticSingletonFactory = void* (*)(const char*, void* (*)(), void (*)(void*));

StaticSingletonFactory HostFactory() {
    return reinterpret_cast<StaticSingletonFactory>(dlsym(RTLD_DEFAULT, "StaticSingletonFactory"));
}

std::atomic<PeerLog*> g_created{nullptr};

void* CreatePeerLog() {
    auto* log = new PeerLog();
    g_created.store(log, std::memory_order_release);
    return static_cast<Interface*>(log);
}

void DestroyPeerLog(void* log) {
    g_created.store(nullptr, std::memory_order_release);
    delete static_cast<Interface*>(log);
}

PeerLog* Installed() { return g_created.load(std::memory_order_acquire); }

}  // namespace

#define LOG_PEER_EXPORT extern "C" __attribute__((visibility("default")))

LOG_PEER_EXPORT void LogPeerInstallSharedLog() {
    if (const auto factory = HostFactory()) factory(kSharedLogName, &CreatePeerLog, &DestroyPeerLog);
}

LOG_PEER_EXPORT void LogPeerTakeCollected(std::vector<logpeer::Collected>* out) {
    if (PeerLog* log = Installed()) log->TakeCollected(*out);
}

LOG_PEER_EXPORT void LogPeerTakeCalls(std::vector<std::string>* out) {
    if (PeerLog* log = Installed()) log->TakeCalls(*out);
}

LOG_PEER_EXPORT void* LogPeerFindSharedLog() {
    const auto factory = HostFactory();
    return factory ? factory(kSharedLogName, nullptr, nullptr) : nullptr;
}

LOG_PEER_EXPORT bool LogPeerFill(void* log, const char* file, std::uint32_t line, const char* message, int* token) {
    Record* record = static_cast<Interface*>(log)->AllocateRecord(token);
    if (!record) return false;
    FillRecord(record, "Peer", "WARNING", "peer::Module::Report", file, line, message, token);
    return true;
}

LOG_PEER_EXPORT bool LogPeerReserveOnly(void* log) { return static_cast<Interface*>(log)->AllocateRecord(nullptr); }
