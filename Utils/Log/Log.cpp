#include "Utils/Log/Log.h"

#include "Utils/Log/SharedLog.h"
#include "Utils/Log/ThreadObject.h"
#include "Utils/PAL/Symbols.h"

#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <typeinfo>

namespace {

using StaticSingletonFactory = void* (*)(const char*, void* (*)(), void (*)(void*));

// The writer thread runs this object's code for as long as the log lives, so
// the object that created the log is never unloaded. The main program returns
// no handle here and needs none.
void KeepThisObjectLoaded() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&KeepThisObjectLoaded), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void* CreateSharedLog() {
    KeepThisObjectLoaded();
    return static_cast<CLogInterface*>(new CLog());
}

void DestroySharedLog(void* log) { delete static_cast<CLogInterface*>(log); }

CLogInterface& ResolveInstance() {
    if (const auto factory =
            reinterpret_cast<StaticSingletonFactory>(Tolk::PAL::FindMainProgramSymbol("StaticSingletonFactory")))
        if (void* log = factory(typeid(CLog).name(), &CreateSharedLog, &DestroySharedLog))
            return *static_cast<CLogInterface*>(log);
    // Lives for the whole process, so that alerts from late destructors still find it.
    return *new CDummyLog;
}

}  // namespace

CLogInterface& CLogInterface::GetInstance() {
    static CLogInterface& instance = ResolveInstance();
    return instance;
}

std::int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

namespace {

// The line is the slot's completion mark, shared with the writer of whichever
// module made the log.
void PublishLine(CLogRecord& record, std::uint32_t line) {
    std::atomic_ref<std::uint32_t>(record.line).store(line, std::memory_order_release);
}

// Any line but 0 completes a slot; an empty file text keeps it from being written.
constexpr std::uint32_t kDroppedRecordLine = 1;

void PublishDropped(CLogRecord& record) {
    record.file.clear();
    PublishLine(record, kDroppedRecordLine);
}

}  // namespace

void CLogRecord::Fill(CLogRecord* record, const char* component, const char* kind, const char* function,
                      const char* file, std::uint32_t line, const std::string& message, int* mute_token) {
    if (!file || !*file || line == 0) {
        PublishDropped(*record);
        return;
    }
    try {
        record->file = file;
        record->timestamp = MonotonicNanoseconds();
        record->thread_id = CurrentThreadId();
        record->kind = kind ? kind : "";
        record->function = function ? function : "";
        record->component = component ? component : "";
        record->message = message;
    } catch (...) {
        // The writer waits for every reserved slot: one that can take no copy
        // is handed back as a record without a file, which is never written.
        PublishDropped(*record);
        throw;
    }
    record->mute_token = mute_token;
    PublishLine(*record, line);
}

bool CLogRecord::IsComplete() const {
    // std::atomic_ref takes no const object; the load writes nothing.
    return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(line)).load(std::memory_order_acquire) != 0;
}

void CLogRecord::Clear() {
    // Slots keep their storage for reuse, but not that of a huge message.
    constexpr std::size_t kKeptMessageCapacity = 4096;
    if (message.capacity() > kKeptMessageCapacity) std::string().swap(message);
    file.clear();
    std::atomic_ref<std::uint32_t>(line).store(0, std::memory_order_relaxed);
}
