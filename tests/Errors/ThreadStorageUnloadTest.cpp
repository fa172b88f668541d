// The module's exit clean-up while a thread that used the per-thread storage
// still runs. The clean-up ends the storage for the whole process, so it has
// a program of its own.
#include "Utils/Errors/ThreadStorage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

std::atomic<int> g_live{0};

struct Counted {
    Counted() { ++g_live; }
    Counted(const Counted&) { ++g_live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --g_live; }
};

void StoreCounted() { Tolk::TLS::SetValue(Tolk::TLS::GetThreadStorage(true), "counted", Counted{}); }

TEST(ThreadStorageUnloadTest, ExitFreesTheCallersStorageAndLeavesLaterThreadExitsOutOfTheModule) {
    std::mutex mutex;
    std::condition_variable changed;
    bool stored = false;
    bool exited = false;
    std::thread other([&] {
        {
#if defined(__SANITIZE_ADDRESS__)
            // Once the module is gone nothing can free this thread's storage.
            __lsan::ScopedDisabler unfreeable;
#endif
            StoreCounted();
        }
        std::unique_lock lock(mutex);
        stored = true;
        changed.notify_all();
        changed.wait(lock, [&] { return exited; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stored; });
    }
    StoreCounted();
    ASSERT_EQ(g_live, 2);

    Tolk::TLS::OnModuleExit();
    EXPECT_EQ(g_live, 1) << "the calling thread's storage is freed at once";
    {
        std::lock_guard lock(mutex);
        exited = true;
    }
    changed.notify_all();
    other.join();
    EXPECT_EQ(g_live, 1) << "a thread that ends after the module's exit ran the module's clean-up";

    try {
        Tolk::TLS::GetThreadStorage(false);
        ADD_FAILURE() << "the storage is still usable after the module's exit";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "TLS_OUT_OF_INDEXES");
    }
}

}  // namespace
