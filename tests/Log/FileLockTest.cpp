/*
 * Checks that CFileLock keeps a second holder out until the first lets go, and can be taken again
 * after an unlock. The suite's parameter picks a folder or a plain file as the target, so these
 * tests run once for each. The error cases differ: a missing path must throw from the constructor,
 * while a folder that vanishes before Lock just leaves the lock not taken.
 */
#include "Utils/Log/FileLock.h"

#include "tests/Log/LogTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

using logtest::TempFolder;

class FileLockTest : public testing::TestWithParam<bool> {
protected:
    // The folder itself, or a file in it.
    std::string Target() {
        if (!GetParam()) return m_folder.path();
        const std::string file = m_folder.path() + "lockfile";
        logtest::WriteFile(file, "x");
        return file;
    }
    TempFolder m_folder;
};

TEST_P(FileLockTest, SecondHolderWaitsUntilTheFirstUnlocks) {
    const std::string target = Target();
    CFileLock first(target, true);
    ASSERT_TRUE(first.IsLocked());
    std::atomic<bool> second_locked{false};
    std::thread other([&] {
        CFileLock second(target, true);
        second_locked = second.IsLocked();
    });
    // Gives the other thread time to reach its constructor; a lock that did not exclude would be
    // taken by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(second_locked.load()) << "the second lock was taken while the first was held";
    // Must come before the join, since the other thread cannot finish while this lock is held.
    first.Unlock();
    other.join();
    EXPECT_TRUE(second_locked.load());
}

TEST_P(FileLockTest, LocksLaterAndAgainAfterUnlock) {
    CFileLock lock(Target(), false);
    EXPECT_FALSE(lock.IsLocked());
    lock.Lock();
    EXPECT_TRUE(lock.IsLocked());
    lock.Unlock();
    EXPECT_FALSE(lock.IsLocked());
    lock.Lock();
    EXPECT_TRUE(lock.IsLocked());
}

INSTANTIATE_TEST_SUITE_P(FolderOrFile, FileLockTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "Folder"; });

TEST(FileLockErrorsTest, MissingPathThrowsInvalidArgument) {
    TempFolder folder;
    for (const std::string& path : {folder.path() + "missing/", folder.path() + "missing", std::string()}) {
        try {
            CFileLock lock(path, true);
            ADD_FAILURE() << "no exception for " << path;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Invalid argument");
        }
    }
}

TEST(FileLockErrorsTest, FolderRemovedBeforeLockingIsNotLocked) {
    auto folder = std::make_unique<TempFolder>();
    CFileLock lock(folder->path(), false);
    folder.reset();
    lock.Lock();
    EXPECT_FALSE(lock.IsLocked());
}

}  // namespace
