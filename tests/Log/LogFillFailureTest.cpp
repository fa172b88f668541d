// A record whose texts cannot be copied: the producer gets the allocation
// failure, and the writer goes on with the records after it.
#include "Utils/Log/SharedLog.h"

#include "tests/Log/LogTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

// Set on a thread, the next allocation of at least this many bytes on that thread fails.
thread_local std::size_t t_failAtLeast = 0;

void* Allocate(std::size_t size) {
    if (t_failAtLeast != 0 && size >= t_failAtLeast) {
        t_failAtLeast = 0;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using namespace logtest;

TEST(LogFillFailureTest, FailedCopyPassesToTheProducerAndFreesTheSlotForTheWriter) {
    TempFolder folder;
    CLog log(std::chrono::milliseconds(10));
    log.SetFolder(folder.path());
    const std::string message(4096, 'm');
    CLogRecord* record = log.AllocateRecord(nullptr);
    ASSERT_NE(record, nullptr);
    t_failAtLeast = message.size();
    EXPECT_THROW(CLogRecord::Fill(record, "Tolk", "ERROR", "ns::F", "lost.cpp", 1, message, nullptr), std::bad_alloc);
    t_failAtLeast = 0;
    ASSERT_TRUE(Emit(log, "after"));
    const auto written = [&] {
        const auto lines = AllLogLines(folder.path());
        return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.ends_with("\tafter"); });
    };
    const bool after_written = WaitUntil(written, std::chrono::seconds(5));
    // Completed by hand when the failed fill left the writer waiting, so that the log can go.
    if (!after_written) CLogRecord::Fill(record, "Tolk", "ERROR", "ns::F", "late.cpp", 1, "late", nullptr);
    EXPECT_TRUE(after_written) << "the writer still waits for the slot whose fill failed";
    for (const std::string& line : AllLogLines(folder.path())) EXPECT_EQ(line.find("lost.cpp"), std::string::npos);
}

}  // namespace
