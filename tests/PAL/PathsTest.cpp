/*
 * Checks the path helpers of OS_UTILS: slash conversion, the absolute path test, the directories
 * of the program and of a loaded object, and directory creation. The string functions run over
 * tables of cases. The module directory is also asked from inside paths_probe.so, loaded with
 * dlopen, so the probe must lie in paths_probe/ beside the test program. Those tests change the
 * working directory of the whole process and do not restore it; a test added here should use
 * absolute paths or set the directory first. Directory creation runs in a fresh folder under /tmp,
 * with a recording logger that collects the alerts.
 */
#include "Utils/PAL/Paths.h"

#include "StandIns/TestHost/TestHost.h"

#include <boost/filesystem.hpp>
#include <dlfcn.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using testing::HasSubstr;
using testing::StartsWith;

struct SlashCase {
    std::string path, expected;
};

class NormalizeSlashesTest : public testing::TestWithParam<SlashCase> {};

TEST_P(NormalizeSlashesTest, TurnsBackSlashesIntoSlashesOnly) {
    std::string path = GetParam().path;
    OS_UTILS::NormalizeSlashes(path);
    EXPECT_EQ(path, GetParam().expected);
}

// Two leading back slashes stay two slashes, so "\\server\x" becomes "//server/x": characters are
// replaced one for one and repeated slashes are not collapsed.
INSTANTIATE_TEST_SUITE_P(Cases, NormalizeSlashesTest,
                         testing::Values(SlashCase{"C:\\a\\b\\c.so", "C:/a/b/c.so"}, SlashCase{"", ""},
                                         SlashCase{"a/b/c", "a/b/c"}, SlashCase{"\\\\server\\x", "//server/x"},
                                         SlashCase{"mixed/a\\b", "mixed/a/b"}, SlashCase{"plain", "plain"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

struct AbsoluteCase {
    std::string path;
    bool absolute;
};

class IsAbsolutePathTest : public testing::TestWithParam<AbsoluteCase> {};

TEST_P(IsAbsolutePathTest, IsTrueOnlyForARootedPath) {
    EXPECT_EQ(OS_UTILS::IsAbsolutePath(GetParam().path), GetParam().absolute) << '"' << GetParam().path << '"';
}

// Only a slash as the very first character counts. A leading space makes " /x" relative, and the
// drive forms "C:\x" and "c:" are relative too.
INSTANTIATE_TEST_SUITE_P(Cases, IsAbsolutePathTest,
                         testing::Values(AbsoluteCase{"/x", true}, AbsoluteCase{"/", true},
                                         AbsoluteCase{"//server/x", true}, AbsoluteCase{"", false},
                                         AbsoluteCase{"x", false}, AbsoluteCase{"dir/file.so", false},
                                         AbsoluteCase{"./x", false}, AbsoluteCase{" /x", false},
                                         AbsoluteCase{"C:\\x", false}, AbsoluteCase{"c:", false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(DirectoryTest, ExecutableDirectoryHoldsThisProgram) {
    const std::string directory = OS_UTILS::GetExecutableDirectory();
    ASSERT_TRUE(OS_UTILS::IsAbsolutePath(directory));
    ASSERT_EQ(directory.back(), '/');
    EXPECT_TRUE(boost::filesystem::exists(directory + "paths_test"));
}

TEST(DirectoryTest, ModuleDirectoryOfCodeInTheProgramIsTheExecutableDirectory) {
    EXPECT_EQ(OS_UTILS::GetModuleDirectory(), OS_UTILS::GetExecutableDirectory());
}

class ProbeModuleTest : public testing::TestWithParam<bool> {};

// The parameter picks how the probe is loaded: true by a relative path, false by an absolute one.
// The expected answer is the same absolute directory, with its trailing slash, in both runs.
TEST_P(ProbeModuleTest, ModuleDirectoryIsTheLoadedObjectsAbsoluteDirectory) {
    const std::string executable_directory = OS_UTILS::GetExecutableDirectory();
    const std::string expected = executable_directory + "paths_probe/";
    std::string path = expected + "paths_probe.so";
    if (GetParam()) {
        // Loaded by a relative path, from the executable's directory.
        ASSERT_EQ(chdir(executable_directory.c_str()), 0);
        path = "./paths_probe/paths_probe.so";
    }
    void* probe = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    using Report = void (*)(char*, std::size_t);
    const auto report = reinterpret_cast<Report>(dlsym(probe, "PathsProbeModuleDirectory"));
    ASSERT_NE(report, nullptr);
    // The probe copies at most size - 1 characters and ends the text itself, so a directory longer
    // than 4095 characters would arrive cut and fail the comparison.
    char directory[4096];
    report(directory, sizeof(directory));
    EXPECT_EQ(std::string(directory), expected);
    dlclose(probe);
}

TEST(ProbeModuleDirectoryTest, StaysTheLoadedObjectsDirectoryAfterTheWorkingDirectoryChanges) {
    const std::string executable_directory = OS_UTILS::GetExecutableDirectory();
    ASSERT_EQ(chdir(executable_directory.c_str()), 0);
    void* probe = dlopen("./paths_probe/paths_probe.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    // The directory changes after the load but before the first question to the probe. An answer
    // that resolved "./paths_probe/" against the current directory at call time would now start
    // from "/" and be wrong.
    ASSERT_EQ(chdir("/"), 0);
    using Report = void (*)(char*, std::size_t);
    const auto report = reinterpret_cast<Report>(dlsym(probe, "PathsProbeModuleDirectory"));
    ASSERT_NE(report, nullptr);
    char directory[4096];
    report(directory, sizeof(directory));
    EXPECT_EQ(std::string(directory), executable_directory + "paths_probe/");
    dlclose(probe);
}

INSTANTIATE_TEST_SUITE_P(LoadedBy, ProbeModuleTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "RelativePath" : "AbsolutePath"; });

class MakeDirectoryTest : public testing::Test {
protected:
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards. m_root ends in a slash, which lets the tests append relative names directly. If
    // the constructor throws, the destructor does not run, and at that point no logger is
    // installed.
    MakeDirectoryTest() {
        std::string pattern = "/tmp/tolk-paths-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_root = pattern + "/";
        TestHost::InstallConsoleLogger(m_alerts);
    }
    // The loggers are removed in the body because m_alerts is destroyed right after it. Removal of
    // the folder takes an error code, since an exception leaving a destructor would end the
    // program.
    ~MakeDirectoryTest() override {
        TestHost::RemoveConsoleLoggers();
        boost::system::error_code ignored;
        boost::filesystem::remove_all(m_root, ignored);
    }
    // Writes 12 bytes, the size the failure test checks later. The temporary stream closes at the
    // end of the statement, so the file is complete on return.
    void MakeFile(const std::string& path) { std::ofstream(path) << "not a folder"; }

    std::string m_root;
    TestHost::RecordingConsoleLogger m_alerts;
};

TEST_F(MakeDirectoryTest, CreatesEveryMissingLevel) {
    for (const std::string& path : {m_root + "a/b/c", m_root + "d/e/f/"}) {
        EXPECT_TRUE(OS_UTILS::MakeDirectory(path)) << path;
        EXPECT_TRUE(boost::filesystem::is_directory(path)) << path;
    }
    EXPECT_TRUE(m_alerts.Entries().empty());
}

TEST_F(MakeDirectoryTest, ExistingDirectoryIsSuccessAndUnchanged) {
    MakeFile(m_root + "kept");
    EXPECT_TRUE(OS_UTILS::MakeDirectory(m_root));
    // The same folder without its trailing slash must count as existing too.
    EXPECT_TRUE(OS_UTILS::MakeDirectory(m_root.substr(0, m_root.size() - 1)));
    EXPECT_TRUE(boost::filesystem::exists(m_root + "kept"));
    EXPECT_TRUE(m_alerts.Entries().empty());
}

struct FailureCase {
    const char* name;
    std::string relative;  // under the test folder, which holds the regular file "file"
};

class MakeDirectoryFailureTest : public MakeDirectoryTest, public testing::WithParamInterface<FailureCase> {};

// A regular file stands where a directory is needed. The call must return false, create nothing,
// keep the file's 12 bytes and raise a single alert that names the path exactly as it was passed.
TEST_P(MakeDirectoryFailureTest, ReportsFalseWithExactlyOneAlert) {
    MakeFile(m_root + "file");
    const std::string path = m_root + GetParam().relative;
    EXPECT_FALSE(OS_UTILS::MakeDirectory(path));
    EXPECT_FALSE(boost::filesystem::is_directory(path));
    EXPECT_EQ(boost::filesystem::file_size(m_root + "file"), 12u) << "the file is left alone";
    const auto alerts = m_alerts.Entries();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_THAT(alerts[0].message,
                StartsWith("::internal::unconditional_alert(): Failed to create directory: " + path + " Error occurred: "));
    EXPECT_EQ(alerts[0].function, "OS_UTILS::MakeDirectory");
    EXPECT_EQ(alerts[0].component, "Tolk");
    EXPECT_EQ(alerts[0].kind, "ERROR");
}

// "file/sub/deeper" fails at its first level, yet must still give one alert, not one for each
// level that could not be made.
INSTANTIATE_TEST_SUITE_P(Cases, MakeDirectoryFailureTest,
                         testing::Values(FailureCase{"ExistingFile", "file"},
                                         FailureCase{"ExistingFileWithSlash", "file/"},
                                         FailureCase{"UnderAFile", "file/sub/deeper"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MakeDirectoryTest, EmptyPathFailsWithAnAlert) {
    EXPECT_FALSE(OS_UTILS::MakeDirectory(""));
    EXPECT_EQ(m_alerts.Entries().size(), 1u);
}

}  // namespace
