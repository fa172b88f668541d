#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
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

// One record slot of the shared log. The log may belong to another module, so
// the slot is exactly these nine fields, and a slot is complete once its line
// is stored (last, with release; read with acquire). Slots are built once and
// reused, so their texts keep their storage. A reserved slot belongs to its
// producer until it is complete; the writer alone then reads and empties it.
class CLogRecord {
public:
    // Fills a reserved slot and publishes it. A null text is stored as empty.
    // A record that cannot be written, being without a file text or a line
    // (line 0 could never mark it complete), is published empty: it completes
    // and is dropped unwritten. So is one whose texts could not be copied,
    // before the failure passes on.
    static void Fill(CLogRecord* record, const char* component, const char* kind, const char* function,
                     const char* file, std::uint32_t line, const std::string& message, int* mute_token);

    bool IsComplete() const;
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
};

static_assert(std::is_standard_layout_v<CLogRecord>);
static_assert(sizeof(CLogRecord) == 192);
static_assert(offsetof(CLogRecord, file) == 0);
static_assert(offsetof(CLogRecord, line) == 32);
static_assert(offsetof(CLogRecord, function) == 40);
static_assert(offsetof(CLogRecord, kind) == 72);
static_assert(offsetof(CLogRecord, component) == 104);
static_assert(offsetof(CLogRecord, thread_id) == 136);
static_assert(offsetof(CLogRecord, timestamp) == 144);
static_assert(offsetof(CLogRecord, message) == 152);
static_assert(offsetof(CLogRecord, mute_token) == 184);

// Nanoseconds of the monotonic clock.
std::int64_t MonotonicNanoseconds();
