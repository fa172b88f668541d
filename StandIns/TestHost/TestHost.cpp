/*
 * Keeps a process-wide table of named objects, each made on first request, and a linked chain of
 * console listeners whose head pointer is itself an entry of that table. Modules reach the table
 * through the exported C function and the test program through FindSingleton, so both get the same
 * objects. A lock guards the table, while the chain's head is loaded and stored atomically.
 */
#include "StandIns/TestHost/TestHost.h"

#include <atomic>
#include <string>
#include <typeinfo>
#include <unordered_map>

namespace TestHost {
namespace {

// Named process-wide objects, destroyed at exit in reverse order of creation,
// the shared log last so that every other object can still log while it goes.
IConsoleLogger* g_listenerHead = nullptr;

class Registry {
public:
    // The listener chain is there from the first lookup on.
    Registry() { Add(typeid(IConsoleLogger*).name(), &g_listenerHead, nullptr); }
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    ~Registry() {
        const std::string log_name = kSharedLogName;
        Entry* log = nullptr;
        for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
            if (entry->name == log_name)
                log = &*entry;
            else
                entry->Destroy();
        }
        if (log) log->Destroy();
    }

    // A name already registered gives back its first object, and the create and destroy passed
    // this time go unused. Without create this is a plain lookup that returns null for an unknown
    // name.
    void* Get(const char* name, void* (*create)(), void (*destroy)(void*)) {
        std::lock_guard guard(m_mutex);
        if (const auto found = m_index.find(name); found != m_index.end()) return m_entries[found->second].object;
        if (!create) return nullptr;
        // create() runs before Add takes a position, so objects it asks for are registered first:
        // if A's creation asks for B, B gets position 1 and A gets 2, and the reverse walk at exit
        // destroys A before B.
        return Add(name, create(), destroy);
    }

private:
    struct Entry {
        std::string name;
        void* object;
        void (*destroy)(void*);

        void Destroy() const {
            if (destroy) destroy(object);
        }
    };

    void* Add(const char* name, void* object, void (*destroy)(void*)) {
        // The size before the push is the new entry's position. Positions stay right when the
        // vector reallocates, where pointers to entries would not.
        m_index.emplace(name, m_entries.size());
        m_entries.push_back({name, object, destroy});
        return object;
    }

    // Creation may ask for further objects.
    std::recursive_mutex m_mutex;
    std::unordered_map<std::string, std::size_t> m_index;
    std::vector<Entry> m_entries;
};

Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

std::atomic_ref<IConsoleLogger*> ListenerHead() { return std::atomic_ref<IConsoleLogger*>(g_listenerHead); }

}  // namespace

void RecordingConsoleLogger::Log(const char* component, const char* kind, const char* function, const char* file,
                                 std::uint32_t line, const std::string& message) {
    std::lock_guard guard(m_mutex);
    m_entries.push_back({component ? component : "", kind ? kind : "", function ? function : "", file ? file : "",
                         line, message});
}

std::vector<RecordingConsoleLogger::Entry> RecordingConsoleLogger::Entries() const {
    std::lock_guard guard(m_mutex);
    return m_entries;
}

void InstallConsoleLogger(IConsoleLogger& listener) {
    // The link is filled in before the release store publishes the listener, so a thread that
    // loads the head with acquire finds the rest of the chain behind it.
    listener.next = ListenerHead().load(std::memory_order_acquire);
    ListenerHead().store(&listener, std::memory_order_release);
}

void RemoveConsoleLoggers() { ListenerHead().store(nullptr, std::memory_order_release); }

void* FindSingleton(const char* name) { return GetRegistry().Get(name, nullptr, nullptr); }

std::vector<std::string> AlertCapture::Messages() const {
    std::vector<std::string> messages;
    for (const auto& entry : m_logger.Entries()) messages.push_back(entry.message);
    return messages;
}

}  // namespace TestHost

extern "C" __attribute__((visibility("default"))) void* StaticSingletonFactory(const char* name, void* (*create)(),
                                                                                void (*destroy)(void*)) {
    return TestHost::GetRegistry().Get(name, create, destroy);
}
