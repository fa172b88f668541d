#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class CLogRecord;

// The process's shared log. Its slot order and its fields are shared by every
// module that logs through the host.
class CLogInterface {
public:
    virtual ~CLogInterface() = default;
    virtual CLogInterface& SetFolder(const std::string& folder) = 0;
    virtual CLogInterface& SetMaxSize(std::uint64_t megabytes) = 0;
    // A reserved record slot, or null when the token is muted, the active
    // buffer is full or this is the dummy log. Lock-free.
    virtual CLogRecord* AllocateRecord(int* mute_token) = 0;
    // Enters the four names into the source tables; true when none is disabled.
    virtual bool IsEnabled(const char* component, const char* kind, const char* function, const char* file) = 0;

    static CLogInterface& GetInstance();

protected:
    using SourceTable = std::unordered_map<std::string, int>;
    SourceTable m_kinds;
    SourceTable m_files;
    SourceTable m_functions;
    SourceTable m_components;
};

// One record slot of the shared log.
class CLogRecord {
public:
    // Fills a reserved slot; the file text first, the line last.
    static void Fill(CLogRecord* record, const char* component, const char* kind, const char* function,
                     const char* file, std::uint32_t line, const std::string& message, int* mute_token);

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
