// A module of the host process made by another vendor: it knows the shared
// log only from the contract (the class names, the interface's slot order,
// the record's nine fields, completion by the line stored last) and from the
// host's singleton export. As the creator of the shared log its writer
// collects records in memory; as a filler it writes records into whichever
// log the host holds. Its classes are its own, hidden in this module.
#include "tests/Log/LogPeer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <unordered_map>

// The contract's names, outside any unnamed namespace: objects of these
// classes come from other modules, so the compiler must not take this file's
// classes for all there are.

// The shared log's record slot, as the contract lays it out.
struct CLogRecord {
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

static_assert(sizeof(CLogRecord) == 192);
static_assert(offsetof(CLogRecord, line) == 32 && offsetof(CLogRecord, function) == 40 &&
              offsetof(CLogRecord, kind) == 72 && offsetof(CLogRecord, component) == 104 &&
              offsetof(CLogRecord, thread_id) == 136 && offsetof(CLogRecord, timestamp) == 144 &&
              offsetof(CLogRecord, message) == 152 && offsetof(CLogRecord, mute_token) == 184);

// The shared log's interface, in the contract's slot order.
class CLogInterface {
public:
    virtual ~CLogInterface() = default;
    virtual CLogInterface& SetFolder(const std::string& folder) = 0;
    virtual CLogInterface& SetMaxSize(std::uint64_t megabytes) = 0;
    virtual CLogRecord* AllocateRecord(int* mute_token) = 0;
    virtual bool IsEnabled(const char* component, const char* kind, const char* function, const char* file) = 0;

protected:
    std::unordered_map<std::string, int> m_kinds;
    std::unordered_map<std::string, int> m_files;
    std::unordered_map<std::string, int> m_functions;
    std::unordered_map<std::string, int> m_components;
};

namespace {

// The contract's fill: the file text first, the line last.
void FillRecord(CLogRecord* record, const char* component, const char* kind, const char* function, const char* file,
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

}  // namespace

// The peer's own shared log: slots are handed out once, and a writer thread
// copies each out as soon as its line says it is complete.
class CLog final : public CLogInterface {
public:
    CLog() : m_writer([this] { Collect(); }) {}
    ~CLog() override {
        m_stop.store(true, std::memory_order_release);
        m_writer.join();
    }

    CLogInterface& SetFolder(const std::string& folder) override {
        Call("SetFolder:" + folder);
        return *this;
    }
    CLogInterface& SetMaxSize(std::uint64_t megabytes) override {
        Call("SetMaxSize:" + std::to_string(megabytes));
        return *this;
    }
    CLogRecord* AllocateRecord(int*) override {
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
            const CLogRecord& record = m_slots[next++];
            std::lock_guard guard(m_mutex);
            m_collected.push_back({record.file, record.line, record.function, record.kind, record.component,
                                   record.thread_id, record.timestamp, record.message, record.mute_token});
        }
    }

    std::array<CLogRecord, 4096> m_slots{};
    std::atomic<std::size_t> m_handedOut{0};
    std::mutex m_mutex;
    std::vector<logpeer::Collected> m_collected;
    std::vector<std::string> m_calls;
    std::atomic<bool> m_stop{false};
    std::thread m_writer;
};

namespace {

using StaticSingletonFactory = void* (*)(const char*, void* (*)(), void (*)(void*));

StaticSingletonFactory HostFactory() {
    return reinterpret_cast<StaticSingletonFactory>(dlsym(RTLD_DEFAULT, "StaticSingletonFactory"));
}

// The host registers the shared log under the runtime type name of CLog.
const char* SharedLogName() { return typeid(CLog).name(); }

std::atomic<CLog*> g_created{nullptr};

void* CreatePeerLog() {
    auto* log = new CLog();
    g_created.store(log, std::memory_order_release);
    return static_cast<CLogInterface*>(log);
}

void DestroyPeerLog(void* log) {
    g_created.store(nullptr, std::memory_order_release);
    delete static_cast<CLogInterface*>(log);
}

CLog* Installed() { return g_created.load(std::memory_order_acquire); }

}  // namespace

#define LOG_PEER_EXPORT extern "C" __attribute__((visibility("default")))

LOG_PEER_EXPORT void LogPeerInstallSharedLog() {
    if (const auto factory = HostFactory()) factory(SharedLogName(), &CreatePeerLog, &DestroyPeerLog);
}

LOG_PEER_EXPORT void LogPeerTakeCollected(std::vector<logpeer::Collected>* out) {
    if (CLog* log = Installed()) log->TakeCollected(*out);
}

LOG_PEER_EXPORT void LogPeerTakeCalls(std::vector<std::string>* out) {
    if (CLog* log = Installed()) log->TakeCalls(*out);
}

LOG_PEER_EXPORT void* LogPeerFindSharedLog() {
    const auto factory = HostFactory();
    return factory ? factory(SharedLogName(), nullptr, nullptr) : nullptr;
}

LOG_PEER_EXPORT bool LogPeerFill(void* log, const char* file, std::uint32_t line, const char* message, int* token) {
    CLogRecord* record = static_cast<CLogInterface*>(log)->AllocateRecord(token);
    if (!record) return false;
    FillRecord(record, "Peer", "WARNING", "peer::Module::Report", file, line, message, token);
    return true;
}

LOG_PEER_EXPORT bool LogPeerReserveOnly(void* log) { return static_cast<CLogInterface*>(log)->AllocateRecord(nullptr); }
