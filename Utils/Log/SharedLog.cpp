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

SourceTableRefs CLog::Tables() { return {&m_kinds, &m_files, &m_functions, &m_components}; }

int& CLog::EnterSource(std::size_t section, const std::string& name) {
    CLogInterface::SourceTable& table = *Tables()[section];
    if (const auto found = table.find(name); found != table.end()) return found->second;
    int& state = table.emplace(name, 0).first->second;
    m_entered[section].push_back(name);
    return state;
}

void CLog::LockTablesForProducer() {
    if (m_lock.TryLock()) return;
    m_waitingProducers.fetch_add(1, std::memory_order_relaxed);
    m_lock.Lock();
    m_waitingProducers.fetch_sub(1, std::memory_order_relaxed);
}

void CLog::LetWaitingProducersIn() const {
    // The lock is not fair: the writer would mostly take it straight back.
    constexpr auto kLongestHandOver = std::chrono::milliseconds(2);
    const auto until = std::chrono::steady_clock::now() + kLongestHandOver;
    while (m_waitingProducers.load(std::memory_order_relaxed) != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

void CLog::ApplySourceChanges(const std::vector<SourceChange>& changes) {
    std::array<std::size_t, 4> adding{};
    for (const SourceChange& change : changes) adding[change.section] += change.state != 0 ? 1 : 0;
    {
        // Room for every name the changes may add, made at once, so that no
        // later chunk rehashes a table grown large meanwhile. Asked for only
        // when the table must grow: a smaller reserve would rehash it too.
        CScopedLock guard(m_lock);
        for (std::size_t section = 0; section < adding.size(); ++section) {
            CLogInterface::SourceTable& table = *Tables()[section];
            const std::size_t wanted = table.size() + adding[section];
            if (static_cast<double>(wanted) > static_cast<double>(table.bucket_count()) * table.max_load_factor())
                table.reserve(wanted);
        }
    }
    // Small enough that a producer waits no longer than a few lookups.
    constexpr std::size_t kChangesPerLock = 256;
    for (std::size_t begin = 0; begin < changes.size(); begin += kChangesPerLock) {
        const std::size_t end = std::min(changes.size(), begin + kChangesPerLock);
        {
            CScopedLock guard(m_lock);
            for (std::size_t i = begin; i < end; ++i)
                EnterSource(changes[i].section, *changes[i].name) = changes[i].state;
        }
        LetWaitingProducersIn();
    }
    if (!changes.empty()) BumpGeneration();
}

bool CLog::IsEnabled(const char* component, const char* kind, const char* function, const char* file) {
    // In section order.
    const std::string names[] = {kind ? kind : "", file ? file : "", function ? function : "",
                                 component ? component : ""};
    LockTablesForProducer();
    CScopedLock guard(m_lock, std::adopt_lock);
    bool enabled = true;
    for (std::size_t section = 0; section < std::size(names); ++section)
        enabled &= EnterSource(section, names[section]) == 0;
    return enabled;
}

bool CLog::IsRecordEnabled(const CLogRecord& record) {
    CScopedLock guard(m_lock);
    const int states[] = {EnterSource(kKindSection, record.kind), EnterSource(kFileSection, record.file),
                          EnterSource(kFunctionSection, record.function),
                          EnterSource(kComponentSection, record.component)};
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
    const std::uint64_t lost_before = LostLines();
    std::uint64_t written = 0;
    const std::size_t abandoned = m_buffers[swapped_out].Drain(
        [&](const CLogRecord& record) { written += Consume(record); }, kSlotPatience);
    m_abandonedSlots.fetch_add(abandoned, std::memory_order_relaxed);
    WritePendingLines();
    // Lines a failed write lost were not written after all.
    if (written <= LostLines() - lost_before) ReloadDisabledSources();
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
