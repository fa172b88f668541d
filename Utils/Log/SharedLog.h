#pragma once

#include "Utils/Log/Log.h"
#include "Utils/Log/LogRecordBuffer.h"
#include "Utils/Log/SyncObject.h"
#include "Utils/Log/ThreadObject.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// The buffered shared log. Producers reserve and fill slots of the active
// buffer; one writer thread swaps the buffers, writes the complete records as
// lines of the log files and drops those of disabled sources.
//
// Lock order: m_fileLock, then m_lock. m_lock guards the source tables and is
// held only for table work, never across file input or output, so an alert
// does not wait for the writer's disk.
class CLog final : public CLogInterface, private CThreadObject {
public:
    static constexpr std::chrono::milliseconds kIdlePeriod{500};
    static constexpr std::uint64_t kDefaultMaxSize = 10;  // megabytes
    static constexpr std::uint64_t kMaxFileBytes = 104'857'600;
    // Gathered lines are written once they reach this size.
    static constexpr std::size_t kPendingBytes = 256 * 1024;
    static constexpr const char kFilterFileName[] = "disabled.lgs";
    static constexpr const char kLogFilePattern[] = "*.tsv";

    // Starts the writer, which wakes every idle period or when a buffer is
    // half full.
    explicit CLog(std::chrono::milliseconds idle_period = kIdlePeriod);
    // Stops the writer after it wrote every record of both buffers, then closes
    // the current file. A slot reserved but not yet filled is waited for.
    ~CLog() override;

    // Stores the folder with '/' separators and one trailing '/', creates it,
    // and reloads the filter file from it. A different folder closes the open
    // file first, so each file is renamed in its own folder.
    CLogInterface& SetFolder(const std::string& folder) override;
    CLogInterface& SetMaxSize(std::uint64_t megabytes) override;
    CLogRecord* AllocateRecord(int* mute_token) override;
    bool IsEnabled(const char* component, const char* kind, const char* function, const char* file) override;

    // Rewrites the filter file with every source seen, after merging what the
    // file holds now; nothing without a folder or when the folder cannot be locked.
    void SaveDisabledSources();

    // Deletes files of the folder matching the pattern, oldest first, while
    // they add up to at least the budget. A file that another writer holds
    // locked, or that cannot be opened to check, is kept.
    static void CleanupFolder(const std::string& folder, std::uint64_t budget_bytes, const char* pattern);

private:
    void Run() override;
    void Flush();
    // 1 when the record's line was written or dropped for lack of a folder.
    std::uint32_t Consume(const CLogRecord& record);
    // Looks the record's sources up; a disabled one mutes the record's token.
    bool IsRecordEnabled(const CLogRecord& record);
    void BumpGeneration();

    // Writes the lines gathered so far; takes m_fileLock.
    void WritePendingLines();

    // File side; the caller holds m_fileLock.
    // 1 when the line was taken for the file or dropped for lack of a folder;
    // 0 when it could not be written.
    std::uint32_t WriteLine(const std::string& line);
    // False when not every gathered byte reached the file.
    bool WritePending();
    bool StartFile();
    bool OpenNewFile();
    void CloseFile();
    void LoadDisabledSources();
    void ReloadDisabledSources();
    std::uint64_t FileByteLimit() const;

    CLogRecordBuffer m_buffers[2];
    std::atomic<std::size_t> m_active{0};
    CAutoResetEvent m_wake;
    int m_file = -1;
    std::string m_folder;
    std::atomic<std::uint64_t> m_maxSize{kDefaultMaxSize};
    std::uint64_t m_bytesWritten = 0;
    std::string m_fileName;
    std::string m_pending;
    CCriticalSection m_lock;
    CCriticalSection m_fileLock;
    std::atomic<std::uint32_t> m_generation{1};
    std::atomic<bool> m_stop{false};
    const std::int64_t m_start;
    const std::chrono::milliseconds m_idlePeriod;
};
