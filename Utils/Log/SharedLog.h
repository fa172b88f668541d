#pragma once

#include "Utils/Log/Log.h"
#include "Utils/Log/LogRecordBuffer.h"
#include "Utils/Log/SourceFilter.h"
#include "Utils/Log/SyncObject.h"
#include "Utils/Log/ThreadObject.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

// The buffered shared log. Producers reserve and fill slots of the active
// buffer; one writer thread swaps the buffers, writes the complete records as
// lines of the log files and drops those of disabled sources.
//
// Lock order: m_fileLock, then m_lock. m_lock guards the source tables and is
// held only for a bounded amount of table work at a time, never across file
// input or output, so an alert never waits for the writer's disk, the folder
// lock or the size of the tables.
class CLog final : public CLogInterface, private CThreadObject {
public:
    static constexpr std::chrono::milliseconds kIdlePeriod{500};
    // How long the writer waits for a reserved slot to be filled before it
    // sets the slot aside and goes on.
    static constexpr std::chrono::milliseconds kSlotPatience{100};
    static constexpr std::uint64_t kDefaultMaxSize = 10;  // megabytes
    static constexpr std::uint64_t kMaxFileBytes = 104'857'600;
    // Gathered lines are written once they reach this size.
    static constexpr std::size_t kPendingBytes = 256 * 1024;
    static constexpr const char kFilterFileName[] = "disabled.lgs";
    // A larger filter file is not one this log wrote or a user edits: it is
    // neither read nor replaced.
    static constexpr std::uint64_t kMaxFilterBytes = 64 * 1024 * 1024;
    static constexpr const char kLogFilePattern[] = "*.tsv";

    // Starts the writer, which wakes every idle period or when a buffer is
    // half full.
    explicit CLog(std::chrono::milliseconds idle_period = kIdlePeriod);
    // Stops the writer after it wrote every record of both buffers, then closes
    // the current file. A slot reserved but not yet filled is waited for, up
    // to kSlotPatience.
    ~CLog() override;

    // Stores the folder with '/' separators and one trailing '/', creates it,
    // and reloads the filter file from it. A different folder closes the open
    // file first, so each file is renamed in its own folder. An empty folder is
    // refused like one that cannot be created: it is reported and nothing changes.
    CLogInterface& SetFolder(const std::string& folder) override;
    CLogInterface& SetMaxSize(std::uint64_t megabytes) override;
    CLogRecord* AllocateRecord(int* mute_token) override;
    bool IsEnabled(const char* component, const char* kind, const char* function, const char* file) override;

    // Rewrites the filter file with every source seen, after applying what the
    // file holds now. Nothing without a folder, when the folder cannot be
    // locked, or when the filter file's name is taken by anything but a
    // regular file. The old file is replaced only once the new text is whole.
    void SaveDisabledSources();

    // Deletes files of the folder matching the pattern, oldest first, while
    // they add up to at least the budget. A file that another writer holds
    // locked, or that cannot be opened to check, is kept.
    static void CleanupFolder(const std::string& folder, std::uint64_t budget_bytes, const char* pattern);

    // Reserved slots that were not filled within kSlotPatience. Each is set
    // aside, and written should it be filled later.
    std::uint64_t AbandonedSlots() const { return m_abandonedSlots.load(std::memory_order_relaxed); }
    // Lines taken for a file that a failed write kept from it.
    std::uint64_t LostLines() const { return m_lostLines.load(std::memory_order_relaxed); }

private:
    void Run() override;
    void Flush();
    // 1 when the record's line was taken for the file or dropped for lack of a folder.
    std::uint32_t Consume(const CLogRecord& record);
    // Looks the record's sources up; a disabled one mutes the record's token.
    bool IsRecordEnabled(const CLogRecord& record);
    void BumpGeneration();

    // Table side, under m_lock.
    SourceTableRefs Tables();
    // The name's state, entered with state 0 when new; new names are noted
    // for m_seen.
    int& EnterSource(std::size_t section, const std::string& name);
    // Takes m_lock for a producer, which the writer lets in between its chunks.
    void LockTablesForProducer();
    // Gives waiting producers the tables before the writer takes them again.
    void LetWaitingProducersIn() const;
    // Applies the changes a few at a time, so that no producer waits for more
    // than a few, and releases the mute tokens when any state changed.
    void ApplySourceChanges(const std::vector<SourceChange>& changes);

    // Writes the lines gathered so far; takes m_fileLock.
    void WritePendingLines();

    // File side; the caller holds m_fileLock.
    // 1 when the line was taken for the file or dropped for lack of a folder;
    // 0 when no file could be opened for it.
    std::uint32_t WriteLine(const std::string& line);
    // Writes the gathered lines. After a short write the file keeps the whole
    // lines that reached it and is closed; the others are counted as lost.
    void WritePending();
    bool StartFile();
    bool OpenNewFile();
    void CloseFile();
    // Reads the filter file and applies what it lists; false when no regular
    // filter file could be read.
    bool LoadDisabledSources();
    void ReloadDisabledSources();
    // Moves the names producers entered since the last call to m_seen; true
    // when there were any.
    bool TakeEnteredNames();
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
    // The filter file's text as last read or written, the names it lists,
    // every name of the tables in the order first seen, and whether the file
    // may lack any of them.
    std::string m_filterText;
    SourceTables m_listed;
    SourceNames m_seen;
    bool m_filterStale = true;
    CCriticalSection m_lock;
    // Names new to the tables, for the writer to take into m_seen.
    std::array<std::deque<std::string>, 4> m_entered;
    std::atomic<int> m_waitingProducers{0};
    CCriticalSection m_fileLock;
    std::atomic<std::uint32_t> m_generation{1};
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_abandonedSlots{0};
    std::atomic<std::uint64_t> m_lostLines{0};
    const std::int64_t m_start;
    const std::chrono::milliseconds m_idlePeriod;
};
