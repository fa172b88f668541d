// Several processes logging into one folder.
#include "Utils/Log/LogText.h"
#include "Utils/PAL/Paths.h"
#include "tests/Log/LogTestSupport.h"

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <map>

extern char** environ;

namespace {

using namespace logtest;

TEST(LogProcessesTest, WritersInOneFolderKeepTheirOwnFilesAndEveryLine) {
    constexpr int kWriters = 6;
    constexpr int kRecords = 3000;
    TempFolder folder;
    const std::string probe = OS_UTILS::GetExecutableDirectory() + "log_writer_probe";
    std::vector<pid_t> writers;
    for (int id = 0; id < kWriters; ++id) {
        std::string id_text = std::to_string(id), count_text = std::to_string(kRecords), folder_text = folder.path();
        char* arguments[] = {const_cast<char*>(probe.c_str()), folder_text.data(), id_text.data(), count_text.data(),
                             nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, probe.c_str(), nullptr, nullptr, arguments, environ), 0);
        writers.push_back(pid);
    }
    // Everyone starts at once, so that files are made in the same millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    WriteFile(folder.path() + "go", "");
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    const std::string header(kLogHeader, sizeof(kLogHeader) - 2);
    std::map<std::string, int> seen;
    const auto names = ListFiles(folder.path(), ".tsv");
    EXPECT_TRUE(ListFiles(folder.path(), ".last.tsv").empty());
    for (const std::string& name : names) {
        const auto lines = SplitLines(ReadFile(folder.path() + name));
        ASSERT_FALSE(lines.empty()) << name;
        EXPECT_EQ(lines[0], header) << name;
        std::string writer;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto columns = SplitColumns(lines[i]);
            ASSERT_EQ(columns.size(), 7u) << name << ": " << lines[i];
            ++seen[columns[6]];
            // A file belongs to one writer.
            const std::string owner = columns[6].substr(0, columns[6].find(' '));
            if (writer.empty()) writer = owner;
            EXPECT_EQ(owner, writer) << name;
        }
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kWriters));
    for (int id = 0; id < kWriters; ++id)
        for (int sequence = 0; sequence < kRecords; ++sequence) {
            const std::string message = "w" + std::to_string(id) + " s" + std::to_string(sequence);
            const auto found = seen.find(message);
            ASSERT_NE(found, seen.end()) << message << " lost";
            EXPECT_EQ(found->second, 1) << message;
        }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kRecords));
}

}  // namespace
