#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>

class CLogRecord;

// The process's shared log. One object serves every module of the process, so
// the order of its virtual operations and fields is shared by all of them.
class CLogInterface {
public:
    virtual ~CLogInterface() = default;
    // Sets the folder the log files go to and creates it. Called by the host.
    virtual CLogInterface& SetFolder(const std::string& folder) = 0;
    // Sets the folder's size budget in megabytes. Called by the host.
    virtual CLogInterface& SetMaxSize(std::uint64_t megabytes) = 0;
    // A reserved record slot for the caller to fill with CLogRecord::Fill, or
    // null when the token is muted, the active buffer is full or the log is the
    // dummy. Lock-free; never waits for the writer.
    virtual CLogRecord* AllocateRecord(int* mute_token) = 0;
    // Enters the four names into the source tables; true when none is disabled.
    virtual bool IsEnabled(const char* component, const char* kind, const char* function, const char* file) = 0;

    // The host's shared log, created through the host's singleton export on the
    // first call; a log that logs nothing when the host offers none. A failure
    // to create it throws, and the next call tries again.
    static CLogInterface& GetInstance();

    // State of a source name: 0 enabled, 1 listed, 2 disabled.
    using SourceTable = std::unordered_map<std::string, int>;

protected:
    SourceTable m_kinds;
    SourceTable m_files;
    SourceTable m_functions;
    SourceTable m_components;
};

// Logs nothing: the log of a process whose host offers no shared log.
class CDummyLog final : public CLogInterface {
public:
    CLogInterface& SetFolder(const std::string&) override { return *this; }
    CLogInterface& SetMaxSize(std::uint64_t) override { return *this; }
    CLogRecord* AllocateRecord(int*) override { return nullptr; }
    bool IsEnabled(const char*, const char*, const char*, const char*) override { return false; }
};

// One record slot of the shared log. Slots are built once and reused, so their
// texts keep their storage. A reserved slot belongs to its producer until Fill
// marks it complete; the writer alone then reads and frees it.
class CLogRecord {
public:
    // Fills a reserved slot and publishes it to the writer. A null text is
    // stored as empty; a record without a file text is dropped unwritten, and
    // so is one whose texts could not be copied, before the failure passes on.
    static void Fill(CLogRecord* record, const char* component, const char* kind, const char* function,
                     const char* file, std::uint32_t line, const std::string& message, int* mute_token);

    bool IsComplete() const { return m_complete.load(std::memory_order_acquire); }
    // Returns the slot to its empty state; the writer's call after reading it.
    void Clear();

    std::string file;
    std::uint32_t line = 0;
    std::string function;
    std::string kind;
    std::string component;
    std::uint32_t thread_id = 0;
    // Nanoseconds of the monotonic clock when the record was filled.
    std::int64_t timestamp = 0;
    std::string message;
    int* mute_token = nullptr;

private:
    std::atomic<bool> m_complete{false};
};

// Nanoseconds of the monotonic clock.
std::int64_t MonotonicNanoseconds();
