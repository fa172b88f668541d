/*
 * Runs library loads and symbol lookups on eight threads at once to show that they don't disturb
 * each other. The search directory is one value for the whole process, so each loader thread notes
 * the directory it expects in a thread-local, and the probe libraries' initialisers call back
 * during the load to compare the two. Meanwhile a watcher thread reads the directory from outside.
 * The threads only count mismatches in atomics, and the main thread checks the counts after
 * joining them.
 */
#include "Utils/PAL/DynamicLibrary.h"

#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using OS_UTILS::CDynamicLibrary;

namespace {

// The search directory the calling thread's load is meant to set.
thread_local std::optional<std::string> t_expectedDirectory;
// Counts initialiser runs, not loads: a library that another thread still holds is not initialised
// again.
std::atomic<int> g_observedLoads{0};
std::atomic<int> g_foreignDirectories{0};

}  // namespace

// Called by the probe libraries' initialisers, on the loading thread.
extern "C" __attribute__((visibility("default"))) void TolkTestObserveLoad(const char*) {
    g_observedLoads.fetch_add(1);
    if (OS_UTILS::GetLibrarySearchDirectory() != t_expectedDirectory) g_foreignDirectories.fetch_add(1);
}

namespace {

TEST(DynamicLibraryConcurrency, LoadsNeitherSeeNorRestoreEachOthersDirectory) {
    const std::string executable = OS_UTILS::GetExecutableDirectory();
    const struct {
        std::string name;
        std::uint32_t flags;
        std::string directory;
        bool loads;
    } cases[] = {
        {"dynlib_probe", 0xA, executable, true},
        {executable + "dynlib_probe.so", 0x0, pal_test::SystemLibraryDirectory(), true},
        {"plugins/dynlib_nested.so", 0x200002, executable + "/plugins/", true},
        {"dynlib_probe", 0x9, executable, true},
        {"dynlib_missing", 0xA, executable, false},
    };
    // No case uses this directory, so the watcher can tell a load's directory from the resting
    // one.
    const std::optional<std::string> initial = "/initial/";
    OS_UTILS::SetLibrarySearchDirectory(initial);

    std::atomic<bool> stop{false};
    std::atomic<int> strayReads{0};
    std::atomic<int> wrongResults{0};
    // Outside a load the directory never changes: loads hold it for their whole length.
    std::thread watcher([&] {
        while (!stop.load())
            if (OS_UTILS::GetLibrarySearchDirectory() != initial) strayReads.fetch_add(1);
    });
    std::vector<std::thread> loaders;
    for (std::size_t thread = 0; thread < 8; ++thread)
        loaders.emplace_back([&, thread] {
            for (std::size_t round = 0; round < 200; ++round) {
                // Threads start at different cases and so compete with different directories:
                // thread 3 in round 4 takes (3 + 4) % 5 = 2, the nested library.
                const auto& c = cases[(thread + round) % std::size(cases)];
                // Has to be set before Load, because the initialiser reads it while Load is still
                // running.
                t_expectedDirectory = c.directory;
                CDynamicLibrary library;
                if (library.Load(c.name, c.flags) != c.loads) wrongResults.fetch_add(1);
                // Dropping the reference lets a later round run the initialiser again. After the
                // failing case there is nothing to unload, so the result is ignored.
                library.Unload();
            }
        });
    for (auto& loader : loaders) loader.join();
    // Stopped only after all loaders are joined, so the watcher covers every load.
    stop.store(true);
    watcher.join();

    EXPECT_EQ(wrongResults.load(), 0);
    EXPECT_EQ(strayReads.load(), 0);
    EXPECT_EQ(g_foreignDirectories.load(), 0);
    // Without an observed load, the zero count of foreign directories would prove nothing.
    EXPECT_GT(g_observedLoads.load(), 0);
    EXPECT_EQ(OS_UTILS::GetLibrarySearchDirectory(), initial);
}

int StandInAnswer() { return 99; }

TEST(DynamicLibraryConcurrency, ThreadsAskingAtOnceShareOneResolver) {
    // The test loads this library itself, since the resolver only looks for one that is already
    // there.
    void* loader = dlopen(pal_test::LibraryPath(OS_UTILS::ExternalResolver::kLoaderName).c_str(), RTLD_NOW);
    ASSERT_NE(loader, nullptr) << dlerror();
    const auto setAnswer =
        pal_test::SymbolAs<void (*)(const char*, const char*, void*)>(dlsym(loader, "QuillaneTestSetAnswer"));
    ASSERT_NE(setAnswer, nullptr);
    void* const standIn = reinterpret_cast<void*>(&StandInAnswer);
    setAnswer("a.so", "f", standIn);

    OS_UTILS::ExternalResolver resolver;
    // Holds the askers back until all eight exist, so that their first Find calls are likely to
    // overlap.
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> askers;
    for (int thread = 0; thread < 8; ++thread)
        askers.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int round = 0; round < 100; ++round)
                if (resolver.Find("a.so", "f") != standIn || resolver.Find("a.so", "g") != nullptr) wrong.fetch_add(1);
        });
    go.store(true);
    for (auto& asker : askers) asker.join();
    EXPECT_EQ(wrong.load(), 0);
    // The loader library keeps its answers beyond this test, so this one is withdrawn.
    setAnswer("a.so", "f", nullptr);
}

}  // namespace
