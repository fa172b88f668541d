// Several processes logging into one folder.
#include "Utils/Log/FileLock.h"
#include "Utils/Log/LogText.h"
#include "Utils/Log/SharedLog.h"
#include "Utils/PAL/Paths.h"
#include "tests/Log/LogTestSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>

// POSIX leaves this declaration to the program. It is passed on so that the children get this
// process's environment.
extern char** environ;

namespace {

using namespace logtest;

TEST(LogProcessesTest, WritersInOneFolderKeepTheirOwnFilesAndEveryLineWhileAnotherHoldsItForAWhile) {
    constexpr int kWriters = 6;
    constexpr int kRecords = 3000;
    TempFolder folder;
    const std::string probe = OS_UTILS::GetExecutableDirectory() + "log_writer_probe";
    std::vector<pid_t> writers;
    for (int id = 0; id < kWriters; ++id) {
        // posix_spawn wants writable char pointers, so the numbers and the folder are copied into
        // strings that outlive the call.
        std::string id_text = std::to_string(id), count_text = std::to_string(kRecords), folder_text = folder.path();
        char* arguments[] = {const_cast<char*>(probe.c_str()), folder_text.data(), id_text.data(), count_text.data(),
                             nullptr};
        pid_t pid = 0;
        // The error comes back as the return value, not through errno, so 0 is the only success.
        ASSERT_EQ(posix_spawn(&pid, probe.c_str(), nullptr, nullptr, arguments, environ), 0);
        writers.push_back(pid);
    }
    // Everyone starts at once, so that files are made in the same millisecond,
    // and finds the folder held by another process for a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        // Taken before "go" is written, so that the writers start while the folder is held. The
        // end of the block releases it, 200 ms later.
        CFileLock folder_lock(folder.path(), true);
        WriteFile(folder.path() + "go", "");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // All writers must have exited before the files are read, or lines could still be on their
    // way.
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
            // The first record fixes the owner: "w3 s17" gives "w3", and the other lines of the
            // file must give the same.
            if (writer.empty()) writer = owner;
            EXPECT_EQ(owner, writer) << name;
        }
    }
    // Together with the single owner per file and the search below for each writer's records, this
    // means exactly one file per writer.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kWriters));
    for (int id = 0; id < kWriters; ++id)
        for (int sequence = 0; sequence < kRecords; ++sequence) {
            const std::string message = "w" + std::to_string(id) + " s" + std::to_string(sequence);
            const auto found = seen.find(message);
            // Fatal, because the next line dereferences the iterator.
            ASSERT_NE(found, seen.end()) << message << " lost";
            EXPECT_EQ(found->second, 1) << message;
        }
    // All 6 * 3000 = 18000 expected messages were found, so an equal size leaves no room for
    // unexpected ones.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kRecords));
}

// A child process whose standard output the test reads.
struct Child {
    pid_t pid = 0;
    // The read end of the pipe. Finish closes it, so a child can be finished only once.
    int output = -1;
};

Child Spawn(const std::string& program, std::vector<std::string> arguments) {
    // Done before the pointers are taken, since an insertion moves the strings and would leave
    // argv dangling.
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child: its standard output becomes the pipe's write end, and it drops
    // the read end, which belongs to the parent.
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    Child child;
    const int spawned = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the write end, or the read loop in Finish would never
    // see the end of the output.
    close(pipe_ends[1]);
    if (spawned != 0) throw std::runtime_error("posix_spawn failed");
    child.output = pipe_ends[0];
    return child;
}

// Waits for the child; its output, or nothing when it did not exit with 0.
std::optional<std::string> Finish(const Child& child) {
    std::string output;
    char buffer[256];
    // Reads to the end before waiting, because a child blocked on a full pipe would never exit.
    for (ssize_t count; (count = read(child.output, buffer, sizeof(buffer))) > 0;)
        output.append(buffer, static_cast<std::size_t>(count));
    close(child.output);
    int status = 0;
    if (waitpid(child.pid, &status, 0) != child.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

TEST(LogProcessesTest, NoAlertWaitsWhileAnotherProcessHoldsTheFolderOrTheWritersWorkThroughItsFilter) {
    constexpr int kAlerters = 3;
    // Sources every process of the folder has seen: the filter file that
    // another process saved while holding the folder, read by every writer.
    constexpr int kListedSources = 600'000;
    // Far beyond a few table lookups, and far below the time the writers
    // spend on the filter file.
    constexpr auto kLongestAlert = std::chrono::milliseconds(250);
    TempFolder folder;
    const std::string probe = OS_UTILS::GetExecutableDirectory() + "log_alerter_probe";
    std::vector<Child> alerters;
    // Each alerter runs for 1500 ms, counted from the moment it sees "go".
    for (int id = 0; id < kAlerters; ++id) alerters.push_back(Spawn(probe, {folder.path(), std::to_string(id), "1500"}));
    // By the time its "ready" file exists an alerter has set its folder, so process start-up
    // doesn't eat into the time the folder is held.
    ASSERT_TRUE(WaitUntil([&] {
        for (int id = 0; id < kAlerters; ++id)
            if (!boost::filesystem::exists(folder.path() + "ready-" + std::to_string(id))) return false;
        return true;
    }));
    {
        CFileLock folder_lock(folder.path(), true);
        // The sections between the first three separators stay empty; the sources go between the
        // third and the fourth.
        std::string filter = "----------\n----------\n----------\n";
        for (int i = 0; i < kListedSources; ++i) filter.append("$listed::Source").append(std::to_string(i)).append(1, '\n');
        filter.append("----------\n");
        WriteFile(folder.path() + CLog::kFilterFileName, filter);
        // Written after the filter file is complete and while the folder is still locked, so the
        // alerts begin against a held folder.
        WriteFile(folder.path() + "go", "");
        // Longer than the 250 ms limit, so an alert that waited out the whole hold would fail the
        // test. The alerters then go on for about 1200 ms with the folder free.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    for (std::size_t id = 0; id < alerters.size(); ++id) {
        const auto output = Finish(alerters[id]);
        ASSERT_TRUE(output.has_value());
        // The probe prints microseconds and a line end, where atoll stops: "1800" passes, while
        // 250000 or more fails.
        const auto longest = std::chrono::microseconds(std::atoll(output->c_str()));
        RecordProperty("longest_alert_us_" + std::to_string(id), static_cast<int>(longest.count()));
        EXPECT_LT(longest, kLongestAlert) << "an alert took " << longest.count() << " us";
    }
}

}  // namespace
