#include "Utils/Log/SharedLog.h"

#include "Utils/Log/LogText.h"

#include <pthread.h>

#include <exception>
#include <thread>

CLog::CLog(std::chrono::milliseconds idle_period) : m_start(MonotonicNanoseconds()), m_idlePeriod(idle_period) {
    Start();
}

CLog::~CLog() {
    m_stop.store(true, std::memory_order_release);
    m_wake.Signal();
    Join();
    CScopedLock guard(m_fileLock);
    CloseFile();
}

CLogInterface& CLog::SetMaxSize(std::uint64_t megabytes) {
    m_maxSize.store(megabytes, std::memory_order_relaxed);
    return *this;
}

CLogRecord* CLog::AllocateRecord(int* mute_token) {
    if (mute_token &&
        std::atomic_ref<int>(*mute_token).load(std::memory_order_relaxed) ==
            static_cast<int>(m_generation.load(std::memory_order_relaxed)))
        return nullptr;
    bool wake = false;
    CLogRecord* record = m_buffers[m_active.load(std::memory_order_acquire)].Reserve(wake);
    if (wake) m_wake.Signal();
    return record;
}

namespace {

int EnterSource(CLogInterface::SourceTable& table, const char* name) {
    return table.try_emplace(name ? name : "", 0).first->second;
}

// The writer's lookup: the record's own text, copied only for a new name.
int EnterSource(CLogInterface::SourceTable& table, const std::string& name) {
    if (const auto found = table.find(name); found != table.end()) return found->second;
    return table.emplace(name, 0).first->second;
}

}  // namespace

bool CLog::IsEnabled(const char* component, const char* kind, const char* function, const char* file) {
    CScopedLock guard(m_lock);
    const bool kind_on = EnterSource(m_kinds, kind) == 0;
    const bool file_on = EnterSource(m_files, file) == 0;
    const bool function_on = EnterSource(m_functions, function) == 0;
    const bool component_on = EnterSource(m_components, component) == 0;
    return kind_on && file_on && function_on && component_on;
}

bool CLog::IsRecordEnabled(const CLogRecord& record) {
    CScopedLock guard(m_lock);
    const int states[] = {EnterSource(m_kinds, record.kind), EnterSource(m_files, record.file),
                          EnterSource(m_functions, record.function), EnterSource(m_components, record.component)};
    for (const int state : states) {
        if (state != 2) continue;
        if (record.mute_token)
            std::atomic_ref<int>(*record.mute_token)
                .store(static_cast<int>(m_generation.load(std::memory_order_relaxed)), std::memory_order_relaxed);
        return false;
    }
    return true;
}

void CLog::BumpGeneration() {
    // Tokens start at 0, so 0 is never a generation: it would mute every fresh site.
    std::uint32_t next = m_generation.load(std::memory_order_relaxed) + 1;
    if (next == 0) next = 1;
    m_generation.store(next, std::memory_order_relaxed);
}

void CLog::Run() {
    pthread_setname_np(pthread_self(), "Logger");
    while (!m_stop.load(std::memory_order_acquire)) {
        if (!m_wake.WaitFor(m_idlePeriod)) SaveDisabledSources();
        Flush();
    }
    // Producers may still have been filling the other buffer at the last swap.
    Flush();
    Flush();
}

void CLog::Flush() {
    const std::size_t swapped_out = m_active.load(std::memory_order_relaxed);
    m_active.store(1 - swapped_out, std::memory_order_release);
    CLogRecordBuffer& buffer = m_buffers[swapped_out];
    std::uint32_t written = 0;
    std::size_t consumed = 0;
    // Producers that read the index before the swap may still reserve here;
    // the buffer is reset only once every slot handed out has been emptied.
    do {
        for (const std::size_t reserved = buffer.Reserved(); consumed < reserved; ++consumed) {
            CLogRecord& record = buffer[consumed];
            while (!record.IsComplete()) std::this_thread::yield();
            written += Consume(record);
            record.Clear();
        }
    } while (!buffer.TryReset(consumed));
    WritePendingLines();
    if (written == 0) ReloadDisabledSources();
}

std::uint32_t CLog::Consume(const CLogRecord& record) {
    if (record.file.empty()) return 0;
    try {
        if (!IsRecordEnabled(record)) return 0;
        const std::string line = FormatLogLine(record, m_start);
        CScopedLock guard(m_fileLock);
        return WriteLine(line);
    } catch (const std::exception&) {
        // Out of memory for this record: it is lost, the ones after it are not.
        return 0;
    }
}
