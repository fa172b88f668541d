/*
 * Checks how a name and a set of flags become a load plan, and how CDynamicLibrary carries such
 * loads out. The LoadPlan tests are pure table checks on made-up directories and load nothing. The
 * fixture tests load real probe libraries, whose initialisers report the search directory in force
 * at that moment into a shared list that the tests then take. Library references and the search
 * directory belong to the process, so tests have to drop every reference they take, and the
 * fixture puts the directory back. A library left loaded would not run its initialiser for a later
 * test.
 */
#include "Utils/PAL/DebugHelpLoader.h"
#include "Utils/PAL/DynamicLibrary.h"

#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

using OS_UTILS::CDynamicLibrary;
using OS_UTILS::LoadPlan;

namespace {

struct Observation {
    // A std::string copy, so the record does not depend on text inside a library that may be
    // unloaded.
    std::string library;
    std::optional<std::string> searchDirectory;
};

std::mutex g_observationsLock;
std::vector<Observation> g_observations;

// Takes the list and leaves an empty one under a single lock, so an observation is neither lost
// nor handed out twice.
std::vector<Observation> TakeObservations() {
    const std::lock_guard guard(g_observationsLock);
    return std::exchange(g_observations, {});
}

}  // namespace

// Called by the probe libraries' initialisers, during their load.
extern "C" __attribute__((visibility("default"))) void TolkTestObserveLoad(const char* library) {
    const std::lock_guard guard(g_observationsLock);
    g_observations.push_back({library, OS_UTILS::GetLibrarySearchDirectory()});
}

namespace {

// Each directory ends in a slash because paths are formed by appending: "/app/" and "sub/lib" give
// "/app/sub/lib".
const OS_UTILS::LoadDirectories kDirectories{"/app/", "/app/mod/", "/sys/"};

// How the flags act in the table below: 0x1 puts "/app/" before the path and wins over 0x4, which
// puts "/app/mod/" there. 0x1 or 0x2 makes "/app/" the search directory in place of "/sys/". 0x8
// appends ".so". 0x200000 moves the subdirectory into the search directory, but only together with
// 0x2 and without 0x1 and 0x4. So 0x20000A turns "sub/lib" into "lib.so" searched in "/app//sub/".
struct PlanCase {
    std::uint32_t flags;
    // Given in order: path to load, bare file name, search directory, and a bool that the table
    // has true exactly when 0x1, 0x4 or 0x100000 is set.
    LoadPlan expected;
};

// Every combination of the six flags for one relative name with a directory part.
const PlanCase kEveryFlagCombination[] = {
        {0x000000, {"sub/lib", "lib", "/sys/", false}},
        {0x000001, {"/app/sub/lib", "lib", "/app/", true}},
        {0x000002, {"sub/lib", "lib", "/app/", false}},
        {0x000003, {"/app/sub/lib", "lib", "/app/", true}},
        {0x000004, {"/app/mod/sub/lib", "lib", "/sys/", true}},
        {0x000005, {"/app/sub/lib", "lib", "/app/", true}},
        {0x000006, {"/app/mod/sub/lib", "lib", "/app/", true}},
        {0x000007, {"/app/sub/lib", "lib", "/app/", true}},
        {0x000008, {"sub/lib.so", "lib.so", "/sys/", false}},
        {0x000009, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x00000A, {"sub/lib.so", "lib.so", "/app/", false}},
        {0x00000B, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x00000C, {"/app/mod/sub/lib.so", "lib.so", "/sys/", true}},
        {0x00000D, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x00000E, {"/app/mod/sub/lib.so", "lib.so", "/app/", true}},
        {0x00000F, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x100000, {"sub/lib", "lib", "/sys/", true}},
        {0x100001, {"/app/sub/lib", "lib", "/app/", true}},
        {0x100002, {"sub/lib", "lib", "/app/", true}},
        {0x100003, {"/app/sub/lib", "lib", "/app/", true}},
        {0x100004, {"/app/mod/sub/lib", "lib", "/sys/", true}},
        {0x100005, {"/app/sub/lib", "lib", "/app/", true}},
        {0x100006, {"/app/mod/sub/lib", "lib", "/app/", true}},
        {0x100007, {"/app/sub/lib", "lib", "/app/", true}},
        {0x100008, {"sub/lib.so", "lib.so", "/sys/", true}},
        {0x100009, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x10000A, {"sub/lib.so", "lib.so", "/app/", true}},
        {0x10000B, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x10000C, {"/app/mod/sub/lib.so", "lib.so", "/sys/", true}},
        {0x10000D, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x10000E, {"/app/mod/sub/lib.so", "lib.so", "/app/", true}},
        {0x10000F, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x200000, {"sub/lib", "lib", "/sys/", false}},
        {0x200001, {"/app/sub/lib", "lib", "/app/", true}},
        {0x200002, {"lib", "lib", "/app//sub/", false}},
        {0x200003, {"/app/sub/lib", "lib", "/app/", true}},
        {0x200004, {"/app/mod/sub/lib", "lib", "/sys/", true}},
        {0x200005, {"/app/sub/lib", "lib", "/app/", true}},
        {0x200006, {"/app/mod/sub/lib", "lib", "/app/", true}},
        {0x200007, {"/app/sub/lib", "lib", "/app/", true}},
        {0x200008, {"sub/lib.so", "lib.so", "/sys/", false}},
        {0x200009, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x20000A, {"lib.so", "lib.so", "/app//sub/", false}},
        {0x20000B, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x20000C, {"/app/mod/sub/lib.so", "lib.so", "/sys/", true}},
        {0x20000D, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x20000E, {"/app/mod/sub/lib.so", "lib.so", "/app/", true}},
        {0x20000F, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x300000, {"sub/lib", "lib", "/sys/", true}},
        {0x300001, {"/app/sub/lib", "lib", "/app/", true}},
        {0x300002, {"lib", "lib", "/app//sub/", true}},
        {0x300003, {"/app/sub/lib", "lib", "/app/", true}},
        {0x300004, {"/app/mod/sub/lib", "lib", "/sys/", true}},
        {0x300005, {"/app/sub/lib", "lib", "/app/", true}},
        {0x300006, {"/app/mod/sub/lib", "lib", "/app/", true}},
        {0x300007, {"/app/sub/lib", "lib", "/app/", true}},
        {0x300008, {"sub/lib.so", "lib.so", "/sys/", true}},
        {0x300009, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x30000A, {"lib.so", "lib.so", "/app//sub/", true}},
        {0x30000B, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x30000C, {"/app/mod/sub/lib.so", "lib.so", "/sys/", true}},
        {0x30000D, {"/app/sub/lib.so", "lib.so", "/app/", true}},
        {0x30000E, {"/app/mod/sub/lib.so", "lib.so", "/app/", true}},
        {0x30000F, {"/app/sub/lib.so", "lib.so", "/app/", true}},
};

TEST(LoadPlan, EveryFlagCombination) {
    for (const auto& c : kEveryFlagCombination)
        EXPECT_EQ(OS_UTILS::MakeLoadPlan("sub/lib", c.flags, kDirectories), c.expected)
            << std::hex << "flags 0x" << c.flags;
}

TEST(LoadPlan, OtherBitsHaveNoEffect) {
    // Single bits from the gaps between the six flags, then 0xFFC7FFF0, which sets all the other
    // bits at once except 0x80000, which has an entry of its own.
    const std::uint32_t stray[] = {0x10, 0x80, 0x80000, 0x400000, 0x80000000, 0xFFC7FFF0};
    for (const auto& c : kEveryFlagCombination)
        for (const std::uint32_t bits : stray)
            EXPECT_EQ(OS_UTILS::MakeLoadPlan("sub/lib", c.flags | bits, kDirectories), c.expected)
                << std::hex << "flags 0x" << (c.flags | bits);
}

TEST(LoadPlan, NamesAsTheFactoryAndStartUpGiveThem) {
    // Backslashes become slashes before the path is split, so "plugins\\deeper/x.so" moves
    // "plugins/deeper/" as a whole. An absolute path keeps its directory even with 0x200002, and
    // an empty name gives an empty path without failing.
    const struct {
        const char* name;
        std::uint32_t flags;
        LoadPlan expected;
    } cases[] = {
        {"brevane", 0xA, {"brevane.so", "brevane.so", "/app/", false}},
        {"brevane.so", 0x2, {"brevane.so", "brevane.so", "/app/", false}},
        {"dbghelp.so", 0x0, {"dbghelp.so", "dbghelp.so", "/sys/", false}},
        {"plugins\\x", 0x1, {"/app/plugins/x", "x", "/app/", true}},
        {"plugins\\deeper/x.so", 0x200002, {"x.so", "x.so", "/app//plugins/deeper/", false}},
        {"/opt/x.so", 0x200002, {"/opt/x.so", "x.so", "/app/", false}},
        {"", 0x2, {"", "", "/app/", false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OS_UTILS::MakeLoadPlan(c.name, c.flags, kDirectories), c.expected) << c.name;
}

TEST(LoadPlan, MoveSubdirectoryToSearchDirectory) {
    // Called directly, the function leaves backslashes as they are. It puts one more separator, of
    // the kind found in the path, between the directory and the moved part: "/app/" + "/" + "a/b/"
    // gives "/app//a/b/", and "a\\b.so" gives "/app/\\a\\". Paths without a separator, or starting
    // with one, stay unchanged.
    const struct {
        const char* path;
        const char* expectedPath;
        const char* expectedDirectory;
    } cases[] = {
        {"plugins/x.so", "x.so", "/app//plugins/"},
        {"a/b/c.so", "c.so", "/app//a/b/"},
        {"a\\b.so", "b.so", "/app/\\a\\"},
        {"x.so", "x.so", "/app/"},
        {"/abs/x.so", "/abs/x.so", "/app/"},
        {"", "", "/app/"},
    };
    for (const auto& c : cases) {
        // Both arguments are changed in place, so each row needs fresh strings.
        std::string path = c.path;
        std::string directory = "/app/";
        OS_UTILS::MoveSubdirectoryToSearchDirectory(path, directory);
        EXPECT_EQ(path, c.expectedPath) << c.path;
        EXPECT_EQ(directory, c.expectedDirectory) << c.path;
    }
}

// Keeps the process-wide search directory as each test found it.
class DynamicLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = OS_UTILS::GetLibrarySearchDirectory();
        // Loads in earlier tests leave observations behind; dropping them lets a test count just
        // its own.
        TakeObservations();
    }
    void TearDown() override { OS_UTILS::SetLibrarySearchDirectory(m_saved); }

private:
    // An empty optional means that no directory is set, which is a state of its own to put back,
    // different from an empty text.
    std::optional<std::string> m_saved;
};

using ProbeFunction = int (*)();

TEST_F(DynamicLibraryTest, LoadsFromTheExecutableDirectoryAndASubdirectory) {
    // The answer tells which file was really loaded: 1 comes from dynlib_probe.so and 2 from
    // plugins/dynlib_nested.so. The nested library is reached by full path (0x9, 0x1), by a
    // relative path with its directory (0xA), and by a bare name with the directory moved into the
    // search directory (0x200002, 0x20000A). The name is the bare file name in every case.
    const struct {
        const char* name;
        std::uint32_t flags;
        const char* expectedName;
        int expectedAnswer;
    } cases[] = {
        {"dynlib_probe", 0x9, "dynlib_probe.so", 1},
        {"dynlib_probe", 0xA, "dynlib_probe.so", 1},
        {"dynlib_probe.so", 0x2, "dynlib_probe.so", 1},
        {"dynlib_probe", 0xC, "dynlib_probe.so", 1},
        {"plugins/dynlib_nested", 0x9, "dynlib_nested.so", 2},
        {"plugins\\dynlib_nested.so", 0x1, "dynlib_nested.so", 2},
        {"plugins/dynlib_nested", 0xA, "dynlib_nested.so", 2},
        {"plugins/dynlib_nested.so", 0x200002, "dynlib_nested.so", 2},
        {"plugins/dynlib_nested", 0x20000A, "dynlib_nested.so", 2},
    };
    for (const auto& c : cases) {
        CDynamicLibrary library;
        ASSERT_TRUE(library.Load(c.name, c.flags)) << c.name << " flags " << c.flags << ": " << dlerror();
        EXPECT_TRUE(library.IsLoaded());
        EXPECT_EQ(library.GetName(), c.expectedName) << c.name;
        const auto probe = pal_test::SymbolAs<ProbeFunction>(library.GetSymbol("ProbeAnswer"));
        ASSERT_NE(probe, nullptr) << c.name;
        // Has to come before Unload, after which the function's code may no longer be mapped.
        EXPECT_EQ(probe(), c.expectedAnswer) << c.name << " flags " << c.flags;
        EXPECT_TRUE(library.Unload());
    }
}

TEST_F(DynamicLibraryTest, SetsTheSearchDirectoryDuringTheLoadOnly) {
    const std::string executable = OS_UTILS::GetExecutableDirectory();
    // The third row is found through its full path, yet with flags 0x0 the system directory is set
    // meanwhile: the search directory follows the flags, not where the file lies. The executable
    // directory already ends in a slash, so "/plugins/" gives the same doubled slash as the load
    // plan.
    const struct {
        std::string name;
        std::uint32_t flags;
        std::string file;
        std::string directoryDuringLoad;
    } cases[] = {
        {"dynlib_probe", 0xA, "dynlib_probe.so", executable},
        {"dynlib_probe", 0x9, "dynlib_probe.so", executable},
        {executable + "dynlib_probe.so", 0x0, "dynlib_probe.so", pal_test::SystemLibraryDirectory()},
        {"plugins/dynlib_nested.so", 0x200002, "dynlib_nested.so", executable + "/plugins/"},
    };
    // Restoring an unset directory and restoring a set one are separate cases, so each load is
    // tried from both.
    const std::optional<std::string> before[] = {std::nullopt, std::string("/before/")};
    for (const auto& initial : before)
        for (const auto& c : cases) {
            ASSERT_FALSE(pal_test::IsLoadedNow(pal_test::LibraryPath(c.file))) << "its initialiser would not run";
            OS_UTILS::SetLibrarySearchDirectory(initial);
            CDynamicLibrary library;
            ASSERT_TRUE(library.Load(c.name, c.flags)) << c.name;
            const auto observations = TakeObservations();
            // Exactly one entry shows that the initialiser ran, and ran once, during this Load.
            ASSERT_EQ(observations.size(), 1u) << c.name;
            EXPECT_EQ(observations[0].library, c.file);
            EXPECT_EQ(observations[0].searchDirectory, c.directoryDuringLoad) << c.name;
            EXPECT_EQ(OS_UTILS::GetLibrarySearchDirectory(), initial) << c.name;
            // Needed for the next row too, which requires that its library is not loaded.
            EXPECT_TRUE(library.Unload());
        }
}

TEST_F(DynamicLibraryTest, FailedLoadLeavesTheSearchDirectoryAndReportsWhy) {
    // Two rows name a library that exists but can't be found that way: "plugins/dynlib_probe.so"
    // looks in the wrong directory, and "dynlib_probe" with 0x2 lacks the 0x8 that would add
    // ".so".
    const struct {
        const char* name;
        std::uint32_t flags;
    } cases[] = {
        {"dynlib_missing", 0xA},
        {"dynlib_missing", 0x9},
        {"plugins/dynlib_missing.so", 0x200002},
        {"plugins/dynlib_probe.so", 0x2},
        {"dynlib_missing.so", 0x0},
        {"dynlib_probe", 0x2},
        {"", 0x0},
    };
    const std::optional<std::string> before[] = {std::nullopt, std::string("/before/")};
    for (const auto& initial : before)
        for (const auto& c : cases) {
            OS_UTILS::SetLibrarySearchDirectory(initial);
            CDynamicLibrary library;
            // dlerror hands out the pending message and clears it, so a message found after the
            // load stems from this load.
            dlerror();
            EXPECT_FALSE(library.Load(c.name, c.flags)) << c.name;
            EXPECT_FALSE(library.IsLoaded());
            EXPECT_EQ(library.GetSymbol("ProbeAnswer"), nullptr);
            EXPECT_EQ(OS_UTILS::GetLibrarySearchDirectory(), initial) << c.name;
            // The empty name has to fail as well, but no message is required for it.
            if (c.name[0] != '\0') {
                EXPECT_NE(dlerror(), nullptr) << c.name;
            }
        }
}

TEST_F(DynamicLibraryTest, FailedLoadReplacesTheEarlierHandle) {
    CDynamicLibrary library;
    ASSERT_TRUE(library.Load("dynlib_probe", 0x9));
    // Load does not release what the object held before: the first handle is lost to the object
    // while its reference lives on.
    EXPECT_FALSE(library.Load("dynlib_missing", 0x9));
    EXPECT_FALSE(library.IsLoaded());
    // The name follows the latest attempt, even a failed one.
    EXPECT_EQ(library.GetName(), "dynlib_missing.so");
    EXPECT_FALSE(library.Unload());
    // The earlier load is still held, as the object does not unload on its own.
    void* held = dlopen(pal_test::LibraryPath("dynlib_probe.so").c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(held, nullptr);
    // RTLD_NOLOAD finds only a loaded library, but still adds a reference. One close undoes that
    // and the other the reference left by the first Load; with just one, the library would stay
    // loaded for later tests.
    dlclose(held);
    dlclose(held);
    EXPECT_FALSE(pal_test::IsLoadedNow(pal_test::LibraryPath("dynlib_probe.so")));
}

TEST_F(DynamicLibraryTest, FindsOnlyTheLibrarysOwnExports) {
    CDynamicLibrary library;
    ASSERT_TRUE(library.Load("dynlib_dependent", 0x9)) << dlerror();
    const auto own = pal_test::SymbolAs<ProbeFunction>(library.GetSymbol("DependentOwn"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own(), 8);
    // This name is exported by the library that dynlib_dependent.so depends on, so the object has
    // to turn it down although it can be reached through the handle.
    EXPECT_EQ(library.GetSymbol("DependencyOnly"), nullptr);
    EXPECT_EQ(library.GetSymbol("NoSuchSymbol"), nullptr);
    EXPECT_EQ(library.GetSymbol(""), nullptr);
    // dlsym alone would have answered through the dependency.
    void* handle = dlopen(pal_test::LibraryPath("dynlib_dependent.so").c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(dlsym(handle, "DependencyOnly"), nullptr);
    // Drops just the reference from the dlopen above; the object's own goes with Unload.
    dlclose(handle);
    EXPECT_TRUE(library.Unload());
}

TEST_F(DynamicLibraryTest, LooksUpWithoutEverLoadingTheLoader) {
    const std::string loader = pal_test::LibraryPath(OS_UTILS::ExternalResolver::kLoaderName);
    // If the file were missing, finding it not loaded further down would prove nothing.
    ASSERT_EQ(access(loader.c_str(), F_OK), 0) << "the loader stand-in is built beside the tests";
    CDynamicLibrary library;
    EXPECT_EQ(library.GetSymbol("ProbeAnswer"), nullptr);
    ASSERT_TRUE(library.Load("dynlib_probe", 0x9));
    EXPECT_NE(library.GetSymbol("ProbeAnswer"), nullptr);
    // Checked after a lookup on an empty object and one on a loaded object, as neither may bring
    // the loader in.
    EXPECT_FALSE(pal_test::IsLoadedNow(loader));
    EXPECT_TRUE(library.Unload());
}

TEST_F(DynamicLibraryTest, UnloadEmptiesTheObjectAndOnlyOnce) {
    CDynamicLibrary never;
    EXPECT_FALSE(never.Unload());

    CDynamicLibrary library;
    ASSERT_TRUE(library.Load("dynlib_probe", 0x9));
    EXPECT_TRUE(library.Unload());
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetSymbol("ProbeAnswer"), nullptr);
    // The first Unload cleared the handle, so a second one reports false instead of dropping a
    // reference it doesn't own.
    EXPECT_FALSE(library.Unload());
    EXPECT_FALSE(pal_test::IsLoadedNow(pal_test::LibraryPath("dynlib_probe.so")));
}

TEST_F(DynamicLibraryTest, DestroyingTheObjectKeepsTheLibraryLoaded) {
    const std::string path = pal_test::LibraryPath("dynlib_probe.so");
    {
        // The inner block ends the object's life without an Unload, leaving its reference to the
        // test.
        CDynamicLibrary library;
        ASSERT_TRUE(library.Load("dynlib_probe", 0x9));
    }
    void* held = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(held, nullptr);
    dlclose(held);
    // The second close drops the reference the destroyed object had taken, the first having undone
    // the dlopen above.
    dlclose(held);
    EXPECT_FALSE(pal_test::IsLoadedNow(path));
}

TEST_F(DynamicLibraryTest, StartUpObjectToleratesAbsentSystemLibraries) {
    OS_UTILS::SetLibrarySearchDirectory(std::string("/before/"));
    {
        // The constructor already makes the load attempts, so the results can be read at once. The
        // test needs an environment where none of the listed libraries can be loaded.
        const OS_UTILS::DebugHelpLoader loader;
        for (std::size_t index = 0; index < OS_UTILS::DebugHelpLoader::kLibraryCount; ++index) {
            EXPECT_FALSE(loader.GetLibrary(index).IsLoaded());
            // A failed load still records its name, which shows that each library was tried in its
            // table position.
            EXPECT_EQ(loader.GetLibrary(index).GetName(), OS_UTILS::DebugHelpLoader::kLibraries[index].library);
        }
        EXPECT_EQ(OS_UTILS::GetLibrarySearchDirectory(), "/before/");
    }
    // Checked again once the object is gone, so its destructor may not change the directory
    // either.
    EXPECT_EQ(OS_UTILS::GetLibrarySearchDirectory(), "/before/");
}

}  // namespace
