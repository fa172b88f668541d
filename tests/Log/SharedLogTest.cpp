/*
 * Runs a real CLog on temporary folders and judges it by the files it leaves and by its counters.
 * Records go in through Emit or AllocateRecord on the test thread, while the log's own writer
 * thread drains them, formats them and writes them. A test therefore either destroys the log,
 * which writes what is left, or polls with WaitUntil before it looks. The idle period passed to
 * StartLog decides how soon the writer acts on its own. The later fixtures add the filter file,
 * which is rewritten under the folder lock and takes effect when the folder is set again.
 */
#include "Utils/Log/SharedLog.h"

#include "StandIns/TestHost/TestHost.h"
#include "Utils/Log/FileLock.h"
#include "Utils/Log/LogRecordBuffer.h"
#include "Utils/Log/LogText.h"
#include "Utils/Log/ThreadObject.h"
#include "tests/Log/LogTestSupport.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <memory>
#include <regex>
#include <set>

namespace {

using namespace logtest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// With an hour between idle rounds, the writer acts in a test only when a reservation wakes it or
// the log is destroyed.
constexpr std::chrono::hours kNeverIdle{1};

class SharedLogTest : public testing::Test {
protected:
    // The folder is set after construction, and lines written before that would be dropped. The
    // fixture has no log until a test calls this or makes its own.
    void StartLog(std::chrono::milliseconds idle = CLog::kIdlePeriod) {
        m_log = std::make_unique<CLog>(idle);
        m_log->SetFolder(m_folder.path());
    }
    // Destroying the log writes what is left and closes the file.
    void StopLog() { m_log.reset(); }
    // An empty argument stands for the fixture's own folder. Header lines are left out, so the
    // result counts records even when they are spread over several files.
    std::vector<std::string> RecordLines(const std::string& folder = {}) const {
        std::vector<std::string> lines;
        for (const std::string& line : AllLogLines(folder.empty() ? m_folder.path() : folder))
            if (line != std::string(kLogHeader, sizeof(kLogHeader) - 2)) lines.push_back(line);
        return lines;
    }
    // The message is the last column and its tabs are escaped in the file, so the last piece of
    // the split is the whole message.
    std::vector<std::string> Messages(const std::string& folder = {}) const {
        std::vector<std::string> messages;
        for (const std::string& line : RecordLines(folder)) messages.push_back(SplitColumns(line).back());
        return messages;
    }

    // Members are destroyed in reverse order, so a log still running at the end of a test closes
    // its file before the folder is removed.
    TempFolder m_folder;
    std::unique_ptr<CLog> m_log;
};

const std::string kHeaderLine(kLogHeader, sizeof(kLogHeader) - 2);

// Closing a file does two things that are checked here: the name loses its ".last" part and the
// mode becomes read-only for everyone.
TEST_F(SharedLogTest, WritesHeaderThenOneTabSeparatedLinePerRecordInClosedReadOnlyFile) {
    StartLog();
    ASSERT_TRUE(Emit(*m_log, "first", nullptr, "src/one.cpp", 12, "ns::One::Run", "Tolk", "ERROR"));
    ASSERT_TRUE(Emit(*m_log, "second", nullptr, "src/two.cpp", 34, "ns::Two::Go", "Variant", "Error"));
    StopLog();

    const auto names = ListFiles(m_folder.path(), ".tsv");
    ASSERT_EQ(names.size(), 1u);
    // The milliseconds have no leading zeros, hence one to three digits, and a fresh folder needs
    // no number after them.
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(\d{4}-\d\d-\d\d_\d\d\.\d\d\.\d\d_\d{1,3}\.tsv)")))
        << names[0];
    const std::string path = m_folder.path() + names[0];
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0444u);

    const auto lines = SplitLines(ReadFile(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], kHeaderLine);
    char thread[16];
    // Emit fills the record on the calling thread, so the column must show the id of this thread
    // and not that of the writer.
    std::snprintf(thread, sizeof(thread), "0x%X", CurrentThreadId());
    const auto first = SplitColumns(lines[1]);
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(first[0], "src/one.cpp(12):");
    EXPECT_EQ(first[1], "ns::One::Run");
    EXPECT_EQ(first[2], "Tolk");
    EXPECT_EQ(first[3], "ERROR");
    EXPECT_EQ(first[4], thread);
    EXPECT_TRUE(std::regex_match(first[5], std::regex(R"(\d+\.\d{6})"))) << first[5];
    EXPECT_EQ(first[6], "first");
    EXPECT_THAT(SplitColumns(lines[2]), ElementsAre("src/two.cpp(34):", "ns::Two::Go", "Variant", "Error", thread,
                                                    testing::_, "second"));
    // The suffix ".tsv" matches open and closed files alike, so a file left open needs this
    // separate check.
    EXPECT_TRUE(ListFiles(m_folder.path(), ".last.tsv").empty());
}

// Linux lists every thread of the process under this directory, and each "comm" file holds the
// thread's name followed by a line break.
TEST_F(SharedLogTest, WriterThreadIsNamedLogger) {
    auto count_loggers = [] {
        int loggers = 0;
        for (const auto& task : boost::filesystem::directory_iterator("/proc/self/task"))
            if (ReadFile(task.path().string() + "/comm") == "Logger\n") ++loggers;
        return loggers;
    };
    // Counting from a base value keeps the test right when other threads of that name already run
    // in the process.
    const int before = count_loggers();
    StartLog();
    // The new thread may get its name a little after StartLog returns, so the count is polled.
    EXPECT_TRUE(WaitUntil([&] { return count_loggers() == before + 1; }));
    StopLog();
    EXPECT_EQ(count_loggers(), before) << "the writer is joined";
}

// The text holds a single backslash, which is taken as a separator: "a\b" becomes the nested
// folder "a/b/", and the missing last slash is added.
TEST_F(SharedLogTest, FolderWithBackSlashesAndNoTrailingSlashIsCreatedAndUsed) {
    m_log = std::make_unique<CLog>();
    std::string folder = m_folder.path() + "a\\b";
    m_log->SetFolder(folder);
    ASSERT_TRUE(Emit(*m_log, "nested"));
    StopLog();
    EXPECT_EQ(ListFiles(m_folder.path() + "a/b/", ".tsv").size(), 1u);
}

TEST_F(SharedLogTest, WithoutFolderLinesAreDroppedAndNoFileIsMade) {
    m_log = std::make_unique<CLog>();
    // 600 records pass the 501st reservation, so the writer also runs without a folder during the
    // loop. They still fit into one buffer of 1000 slots, so no reservation may be refused.
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(Emit(*m_log, "dropped"));
    StopLog();
    EXPECT_TRUE(ListFiles(m_folder.path(), "").empty());
}

struct SpecialRecordCase {
    const char* name;
    const char* file;
    std::uint32_t line;
    bool written;
};

class SpecialRecordTest : public SharedLogTest, public testing::WithParamInterface<SpecialRecordCase> {};

// The reservation succeeds for these records too; they are dropped later, on the way to the file.
TEST_P(SpecialRecordTest, NeitherHoldsTheWriterNorLosesTheNextRecord) {
    StartLog(std::chrono::milliseconds(5));
    ASSERT_TRUE(Emit(*m_log, "special", nullptr, GetParam().file, GetParam().line));
    ASSERT_TRUE(Emit(*m_log, "after"));
    ASSERT_TRUE(WaitUntil([&] { return !Messages().empty() && Messages().back() == "after"; }));
    // A fill that returned early without marking the slot complete would make the writer wait for
    // it and then set it aside, which this counter would show.
    EXPECT_EQ(m_log->AbandonedSlots(), 0u) << "the special record completed its slot";
    StopLog();
    const auto messages = Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "special"), GetParam().written ? 1 : 0);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "after"), 1);
}

// A record counts as written only with a file name and a line number, so none of these cases
// reaches the file.
INSTANTIATE_TEST_SUITE_P(Cases, SpecialRecordTest,
                         testing::Values(SpecialRecordCase{"NullFile", nullptr, 5, false},
                                         SpecialRecordCase{"EmptyFile", "", 5, false},
                                         SpecialRecordCase{"LineZero", "zero.cpp", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two limits differ: the function name belongs to the bounded part of the line and is cut,
// while the message has no such bound and is written with its full million characters.
TEST_F(SharedLogTest, OverLongTextsAreBoundedOrWrittenWholeAndLaterRecordsSurvive) {
    StartLog();
    const std::string function(100'000, 'f');
    const std::string message(1'000'000, 'm');
    ASSERT_TRUE(Emit(*m_log, "long function", nullptr, "a.cpp", 1, function.c_str()));
    ASSERT_TRUE(Emit(*m_log, message));
    ASSERT_TRUE(Emit(*m_log, "after"));
    StopLog();
    const auto lines = RecordLines();
    ASSERT_EQ(lines.size(), 3u);
    const auto cut = SplitColumns(lines[0]);
    ASSERT_EQ(cut.size(), 7u);
    EXPECT_LT(cut[1].size(), kMaxFormattedPart);
    EXPECT_EQ(cut[6], "long function");
    EXPECT_EQ(SplitColumns(lines[1])[6], message);
    EXPECT_EQ(SplitColumns(lines[2])[6], "after");
}

// Files of this process stop growing at the limit while it is in force.
class FileSizeLimit {
public:
    // The signal must be ignored before the limit is set, because its default action ends the
    // process. Once it is ignored, a write past the limit simply fails. Only the soft limit is
    // lowered; the hard one stays, so the destructor can raise the soft limit again.
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // A copy would restore the old limit and handler a second time, possibly while the other
    // object is still meant to hold the limit.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // Undone in reverse order, so that the signal stays ignored until the limit is lifted.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(SharedLogTest, FailedWriteKeepsWholeLinesAndTheNextLineStartsAFreshFile) {
    StartLog();
    ASSERT_TRUE(Emit(*m_log, "before"));
    // The first record must be on disk before the limit applies, so that the failing write hits a
    // file that already has a good line.
    ASSERT_TRUE(WaitUntil([&] { return RecordLines().size() == 1; }));
    {
        FileSizeLimit limit(64 * 1024);
        // The line of 200 KiB cannot fit below the limit of 64 KiB, so its write stops part way.
        ASSERT_TRUE(Emit(*m_log, std::string(200 * 1024, 'x')));
        // The torn file is closed, which drops ".last." from its name.
        ASSERT_TRUE(WaitUntil([&] { return ListFiles(m_folder.path(), ".last.tsv").empty(); }));
    }
    ASSERT_TRUE(Emit(*m_log, "after"));
    StopLog();
    const auto names = LogFilesInOrder(m_folder.path());
    ASSERT_EQ(names.size(), 2u);
    // The long record appears in neither file: its torn part is removed and it is not written
    // again.
    const std::vector<std::vector<std::string>> expected{{"before"}, {"after"}};
    for (std::size_t file = 0; file < names.size(); ++file) {
        const std::string text = ReadFile(m_folder.path() + names[file]);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << "no torn last line in " << names[file];
        const auto lines = SplitLines(text);
        ASSERT_EQ(lines.size(), 2u) << names[file];
        EXPECT_EQ(lines[0], kHeaderLine);
        EXPECT_EQ(SplitColumns(lines[1]).back(), expected[file][0]);
    }
}

// Unlike the single long line above, many short lines go out in one batch here, and the limit
// falls somewhere among them.
TEST_F(SharedLogTest, BatchCutShortKeepsItsWholeLinesInTheFileAndCountsTheRestLost) {
    StartLog(kNeverIdle);
    constexpr int kRecords = CLogRecordBuffer::kWakeCount + 1;  // one batch, written when the last wakes the writer
    {
        // Each line takes more than 100 bytes, so 501 lines need over 50,000 and only the first
        // few dozen fit.
        FileSizeLimit limit(4096);
        for (int i = 0; i < kRecords; ++i) ASSERT_TRUE(Emit(*m_log, "record " + std::to_string(i) + std::string(60, '.')));
        ASSERT_TRUE(WaitUntil([&] { return m_log->LostLines() > 0; }));
        // The counter may rise before the file is closed, so the closing is waited for separately.
        ASSERT_TRUE(WaitUntil([&] { return ListFiles(m_folder.path(), ".last.tsv").empty(); })) << "closed";
    }
    const auto names = ListFiles(m_folder.path(), ".tsv");
    ASSERT_EQ(names.size(), 1u) << "the file its first batch reached stays";
    const std::string text = ReadFile(m_folder.path() + names[0]);
    EXPECT_LE(text.size(), 4096u);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "no torn line";
    const auto lines = SplitLines(text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], kHeaderLine);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(SplitColumns(lines[i]).back(), "record " + std::to_string(i - 1) + std::string(60, '.'));
    // The header is not a record, hence the minus one: a file of 31 lines keeps 30 records, and
    // 501 - 30 = 471 count as lost.
    EXPECT_EQ(m_log->LostLines(), static_cast<std::uint64_t>(kRecords) - (lines.size() - 1));

    ASSERT_TRUE(Emit(*m_log, "after"));
    StopLog();
    EXPECT_EQ(ListFiles(m_folder.path(), ".tsv").size(), 2u);
    EXPECT_EQ(Messages().back(), "after");
}

// Every text field carries raw breaks here. Without escaping, the first record alone would spread
// over several lines and the count of two below would fail.
TEST_F(SharedLogTest, TabsAndLineBreaksInAnyTextKeepOneLineOfSevenColumnsPerRecord) {
    StartLog();
    ASSERT_TRUE(Emit(*m_log, "one\ntwo\tthree\r\nfour", nullptr, "dir\tname\n.cpp", 3, "ns::F\n\tG", "To\rlk",
                     "ERR\tOR"));
    ASSERT_TRUE(Emit(*m_log, "next"));
    StopLog();
    const auto lines = RecordLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(SplitColumns(lines[0]), ElementsAre("dir\\tname\\n.cpp(3):", "ns::F\\n\\tG", "To\\rlk",
                                                    "ERR\\tOR", testing::_, testing::_, "one\\ntwo\\tthree\\r\\nfour"));
    EXPECT_EQ(SplitColumns(lines[1]).back(), "next");
}

TEST_F(SharedLogTest, EmptyFolderIsRefusedAsUncreatableAndTheLogKeepsItsFolder) {
    StartLog();
    ASSERT_TRUE(Emit(*m_log, "before"));
    ASSERT_TRUE(WaitUntil([&] { return !RecordLines().empty(); }));
    // An empty name with a slash added would be the root folder, so the files there are noted now
    // and compared at the end.
    const auto root_files = ListFiles("/", "");
    {
        // The capture covers just the call that must fail, so other alerts cannot mix with the
        // expected one.
        TestHost::AlertCapture alerts;
        m_log->SetFolder("");
        EXPECT_THAT(alerts.Messages(),
                    ElementsAre(testing::StartsWith("::internal::unconditional_alert(): Failed to create directory: ")));
    }
    ASSERT_TRUE(Emit(*m_log, "after"));
    // Saving makes the log write its filter file, which must go to the old folder and not to the
    // root.
    m_log->SaveDisabledSources();
    StopLog();
    EXPECT_THAT(Messages(), ElementsAre("before", "after"));
    EXPECT_EQ(ListFiles("/", ""), root_files) << "nothing written or deleted in the root";
}

// The order is checked as well as the count: records from the buffer that was swapped out must
// come before those of the other one.
TEST_F(SharedLogTest, DestroyingWritesEveryCompleteRecordOfBothBuffers) {
    StartLog(kNeverIdle);
    // The 501st reservation wakes the writer, which swaps buffers; the rest
    // waits in whichever buffer is active until destruction.
    constexpr int kRecords = 800;
    for (int i = 0; i < kRecords; ++i) ASSERT_TRUE(Emit(*m_log, std::to_string(i)));
    StopLog();
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(kRecords));
    for (int i = 0; i < kRecords; ++i) EXPECT_EQ(messages[static_cast<std::size_t>(i)], std::to_string(i));
}

TEST_F(SharedLogTest, The501stReservationWakesTheWriterAtOnce) {
    StartLog(kNeverIdle);
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(Emit(*m_log, "quiet"));
    // Gives a writer that was woken too early the time to make a file, which the next check would
    // find.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(ListFiles(m_folder.path(), ".tsv").empty()) << "500 records do not wake the writer";
    ASSERT_TRUE(Emit(*m_log, "wake"));
    // The wake comes with the reservation, before the slot is filled. The writer must wait for
    // that slot, or the last of the 501 lines would be missing here.
    EXPECT_TRUE(WaitUntil([&] { return RecordLines().size() == 501; }));
}

TEST_F(SharedLogTest, AReservedButUnfilledSlotIsSetAsideNeverHandedOutAgainAndWrittenOnceFilled) {
    StartLog(std::chrono::milliseconds(5));
    // The test keeps this slot unfilled, as a producer would that stalls between reserving and
    // filling.
    CLogRecord* held = m_log->AllocateRecord(nullptr);
    ASSERT_NE(held, nullptr);
    int accepted = 0;
    // A refused reservation is skipped and not repeated, so the accepted count, and not the
    // requested one, is what the files must match.
    auto burst = [&](int count) {
        for (int i = 0; i < count; ++i) {
            CLogRecord* record = m_log->AllocateRecord(nullptr);
            if (!record) continue;
            EXPECT_NE(record, held) << "the held slot was handed out again";
            CLogRecord::Fill(record, "Tolk", "ERROR", "f", "burst.cpp", 1, "burst", nullptr);
            ++accepted;
        }
    };
    burst(100);
    ASSERT_TRUE(WaitUntil([&] { return m_log->AbandonedSlots() == 1; })) << "the writer still waits";
    // The 100 records behind the held slot must be written while it is still empty: one stalled
    // producer holds up the writer for a limited time only.
    ASSERT_TRUE(WaitUntil([&] { return RecordLines().size() == static_cast<std::size_t>(accepted); }));
    // Many rounds of both buffers pass while the slot stays held.
    for (int round = 0; round < 20; ++round) {
        // Each burst of 900 passes the wake count and nearly fills a buffer, so a slot put back
        // into use too early would soon be handed out.
        burst(900);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The slot must be filled before the log is destroyed, so that the last drain finds it
    // complete.
    CLogRecord::Fill(held, "Tolk", "ERROR", "f", "held.cpp", 1, "held", nullptr);
    StopLog();
    const auto messages = Messages();
    // The held record is the one added to those of the bursts; a second write of it would break
    // this sum.
    EXPECT_EQ(messages.size(), static_cast<std::size_t>(accepted + 1));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "held"), 1);
}

// With a budget of zero each line takes its file past the limit. The file is closed after it, and
// the clean-up deletes the older files, which leaves the last of the five.
TEST_F(SharedLogTest, ZeroBudgetPutsEveryLineInAFileOfItsOwnAndDeletesTheOlderOnes) {
    StartLog();
    m_log->SetMaxSize(0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Emit(*m_log, "line " + std::to_string(i)));
    StopLog();
    const auto names = ListFiles(m_folder.path(), ".tsv");
    ASSERT_EQ(names.size(), 1u);
    const auto lines = SplitLines(ReadFile(m_folder.path() + names[0]));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kHeaderLine);
    EXPECT_EQ(SplitColumns(lines[1]).back(), "line 4");
}

TEST_F(SharedLogTest, DefaultBudgetRotatesAfterHalfTheFolderBudgetWithAHeaderInEveryFile) {
    StartLog();
    // The rotation limit of 5,242,880 bytes equals exactly 80 payloads. The other columns push the
    // sum over it, so the first file closes with record 79 and the other 20 records go to the
    // second.
    const std::string payload(64 * 1024, 'p');
    constexpr int kRecords = 100;  // about 6.5 MB
    // A refused record is tried again until a slot is free. The numbers in the files then have no
    // gaps, and a gap would mean a record lost by the writer.
    for (int i = 0; i < kRecords; ++i) {
        while (!Emit(*m_log, std::to_string(i) + ":" + payload)) std::this_thread::yield();
    }
    StopLog();
    const auto names = LogFilesInOrder(m_folder.path());
    ASSERT_EQ(names.size(), 2u);
    // This counter runs on across the files, so it also proves that nothing is lost or reordered
    // at the change of files.
    int next = 0;
    for (const std::string& name : names) {
        const std::string text = ReadFile(m_folder.path() + name);
        const auto lines = SplitLines(text);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], kHeaderLine) << name;
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_EQ(SplitColumns(lines[i]).back(), std::to_string(next++) + ":" + payload);
        // Only the first file was closed for its size; the second was closed when the log stopped
        // and is smaller.
        if (&name == &names.front()) {
            EXPECT_GT(text.size(), 5'242'880u);
            // Without its last line and that line's break the file is still within the limit, so
            // it was not closed a line too late.
            EXPECT_LE(text.size() - lines.back().size() - 1, 5'242'880u) << "closed at the first line past the limit";
        }
    }
    EXPECT_EQ(next, kRecords);
}

TEST_F(SharedLogTest, LargeBudgetStillClosesFilesPast100Megabytes) {
    StartLog();
    // Half of this budget would be 150 MB, but a file is closed past 104,857,600 bytes in any
    // case. The run writes 1700 * 65,536 = 111,411,200 bytes of payload, enough to pass that limit
    // once and not twice.
    m_log->SetMaxSize(300);
    const std::string payload(64 * 1024, 'b');
    constexpr int kRecords = 1700;  // about 111 MB
    for (int i = 0; i < kRecords; ++i) {
        while (!Emit(*m_log, payload)) std::this_thread::yield();
    }
    StopLog();
    const auto names = LogFilesInOrder(m_folder.path());
    ASSERT_EQ(names.size(), 2u);
    const auto first_size = boost::filesystem::file_size(m_folder.path() + names[0]);
    // All records carry the same payload, so a line of the small second file gives the line size
    // without reading the first file of 100 MB. One is added for the line break.
    const auto line_size = SplitLines(ReadFile(m_folder.path() + names[1])).back().size() + 1;
    EXPECT_GT(first_size, 104'857'600u);
    EXPECT_LE(first_size - line_size, 104'857'600u);
}

// Checks the total size and also which records survive: the clean-up may remove whole files from
// the old end but leave no hole in the sequence.
TEST_F(SharedLogTest, CleanUpKeepsTheFolderWithinItsBudgetAndKeepsTheNewestLines) {
    // A quick writer, so that each file is made in its own burst.
    StartLog(std::chrono::milliseconds(5));
    m_log->SetMaxSize(1);  // files close past 512 KiB; older files go while the folder holds 1 MiB or more
    const std::string payload(32 * 1024, 'q');
    constexpr int kRecords = 160;  // about 5 MB
    for (int i = 0; i < kRecords; ++i) {
        while (!Emit(*m_log, std::to_string(i) + ":" + payload)) std::this_thread::yield();
        // Files made in one tick share a creation time; spread them out so their order is known.
        if (i % 16 == 15) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    StopLog();
    std::uint64_t total = 0;
    for (const std::string& name : ListFiles(m_folder.path(), ".tsv"))
        total += boost::filesystem::file_size(m_folder.path() + name);
    // The clean-up stops once the folder is below 1 MiB. The file written after that may add 512
    // KiB and the line that passes the limit; the last term leaves room for two lines with up to
    // 200 bytes of other columns each.
    EXPECT_LT(total, 1'048'576u + 524'288u + 2 * (payload.size() + 200));
    const auto messages = Messages();
    ASSERT_FALSE(messages.empty());
    // Fewer messages than were sent proves that the clean-up deleted something; otherwise the
    // checks below would say nothing about it.
    EXPECT_LT(messages.size(), static_cast<std::size_t>(kRecords));
    // The number of the oldest surviving record is not fixed, so it is read from the file and each
    // later one must follow it without a gap.
    const int first = std::stoi(messages.front());
    for (std::size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i], std::to_string(first + static_cast<int>(i)) + ":" + payload);
    EXPECT_EQ(messages.back(), std::to_string(kRecords - 1) + ":" + payload);
}

TEST_F(SharedLogTest, NewFileNeverOverwritesAFileOfTheSameMillisecond) {
    // Occupy every name of the next few seconds, open and closed.
    const std::time_t now = std::time(nullptr);
    // Four seconds of 1000 names each cover the time until the log makes its file, so whatever
    // millisecond it picks is already taken.
    for (std::time_t second = now; second < now + 4; ++second) {
        std::tm local{};
        localtime_r(&second, &local);
        for (unsigned ms = 0; ms < 1000; ++ms) {
            const std::string name = MakeLogFileName(local, ms, 0);
            // Odd milliseconds take the open form of the name and even ones the closed form. A new
            // file has to avoid both, as closing it would otherwise rename it onto an existing
            // file.
            WriteFile(m_folder.path() + (ms % 2 ? name : ClosedLogFileName(name)), "taken");
        }
    }
    StartLog();
    ASSERT_TRUE(Emit(*m_log, "suffixed"));
    StopLog();
    int suffixed = 0;
    for (const std::string& name : ListFiles(m_folder.path(), ".tsv")) {
        const std::string text = ReadFile(m_folder.path() + name);
        // The number after the milliseconds starts at 1, and the file has been closed by now, so
        // its name ends in "-1.tsv".
        if (name.find("-1.tsv") != std::string::npos) {
            ++suffixed;
            EXPECT_THAT(text, HasSubstr("suffixed"));
        } else {
            EXPECT_EQ(text, "taken") << name;
        }
    }
    EXPECT_EQ(suffixed, 1);
}

TEST_F(SharedLogTest, CleanUpByAnotherLogNeverDeletesTheFileBeingWritten) {
    StartLog();
    ASSERT_TRUE(Emit(*m_log, "kept while open"));
    // The file has to exist and be open before the second log starts, or its clean-up would have
    // nothing to spare.
    ASSERT_TRUE(WaitUntil([&] { return !ListFiles(m_folder.path(), ".last.tsv").empty(); }));
    {
        CLog other;
        other.SetFolder(m_folder.path());
        // A zero budget makes the second log delete everything it can, so only the lock on the
        // open file protects it.
        other.SetMaxSize(0);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(Emit(other, "other " + std::to_string(i)));
    }
    ASSERT_TRUE(Emit(*m_log, "still the same file"));
    StopLog();
    const auto messages = Messages();
    EXPECT_THAT(messages, testing::Contains("kept while open"));
    EXPECT_THAT(messages, testing::Contains("still the same file"));
    EXPECT_THAT(messages, testing::Contains("other 2"));
}

TEST(CleanupFolderTest, DeletesOldestFirstUntilUnderBudgetSkippingLockedAndOtherFiles) {
    TempFolder folder;
    const std::string locked = folder.path() + "0-locked.tsv";
    for (const char* name : {"0-locked.tsv", "1-old.tsv", "2-mid.tsv", "3-new.tsv"}) {
        WriteFile(folder.path() + name, std::string(100, 'x'));
        // The pause gives the files distinct times, on which the order of deletion depends.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    WriteFile(folder.path() + "notes.txt", std::string(1000, 'y'));
    // A write lock can be placed only through a handle that is open for writing.
    const int handle = open(locked.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(handle, 0);
    // The length stays 0, which means up to the end of the file however far it grows, so the whole
    // file is locked.
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    // A lock of this kind belongs to the open handle and not to the process. It therefore also
    // stops a clean-up that runs in this same process, which an ordinary record lock would not.
    ASSERT_EQ(fcntl(handle, F_OFD_SETLK, &range), 0);

    // The locked file still counts: the oldest two deletable ones go.
    CLog::CleanupFolder(folder.path(), 250, "*.tsv");
    // The four matching files hold 400 bytes. The locked one is passed over, then deleting two
    // files brings the sum to 300 and 200, which is below 250, so the newest stays. The text file
    // does not match the pattern and is neither counted nor deleted.
    EXPECT_THAT(ListFiles(folder.path(), ""), ElementsAre("0-locked.tsv", "3-new.tsv", "notes.txt"));
    CLog::CleanupFolder(folder.path(), 0, "*.tsv");
    EXPECT_THAT(ListFiles(folder.path(), ""), ElementsAre("0-locked.tsv", "notes.txt"));
    // Closing the handle releases the lock, so the next clean-up can delete the file.
    close(handle);
    CLog::CleanupFolder(folder.path(), 0, "*.tsv");
    EXPECT_THAT(ListFiles(folder.path(), ""), ElementsAre("notes.txt"));
}

TEST_F(SharedLogTest, UncreatableFolderLosesOnlyItsOwnLinesAndTheWriterGoesOn) {
    StartLog();
    // A regular file in the place of a parent folder makes it impossible to create the folder
    // below it.
    WriteFile(m_folder.path() + "plain", "a file, not a folder");
    m_log->SetFolder(m_folder.path() + "plain/sub");
    // A reservation does not depend on the folder, so it succeeds although the line has nowhere to
    // go.
    ASSERT_TRUE(Emit(*m_log, "lost"));
    m_log->SaveDisabledSources();
    // An idle round of the writer meets the unusable folder too.
    std::this_thread::sleep_for(CLog::kIdlePeriod + std::chrono::milliseconds(200));
    m_log->SetFolder(m_folder.path() + "good");
    ASSERT_TRUE(Emit(*m_log, "written"));
    StopLog();
    EXPECT_EQ(ListFiles(m_folder.path() + "good/", ".tsv").size(), 1u);
    EXPECT_THAT(ReadFile(m_folder.path() + "good/" + ListFiles(m_folder.path() + "good/", ".tsv")[0]),
                HasSubstr("written"));
}

TEST_F(SharedLogTest, FolderRemovedWhileRunningSkipsFileWorkUntilItIsBack) {
    StartLog();
    const std::string folder = m_folder.path() + "vanishing/";
    m_log->SetFolder(folder);
    ASSERT_TRUE(Emit(*m_log, "before"));
    ASSERT_TRUE(WaitUntil([&] { return !ListFiles(folder, ".last.tsv").empty(); }));
    m_log->SetMaxSize(0);  // the next line closes the file
    ASSERT_TRUE(Emit(*m_log, "closing"));
    // The file must be closed before the folder is removed; a file still open would go on taking
    // lines after its name is gone.
    ASSERT_TRUE(WaitUntil([&] { return ListFiles(folder, ".last.tsv").empty(); }));
    boost::filesystem::remove_all(folder);
    ASSERT_TRUE(Emit(*m_log, "lost while missing"));
    // An idle round passes with the folder missing.
    std::this_thread::sleep_for(CLog::kIdlePeriod + std::chrono::milliseconds(200));
    // The folder is made again without calling SetFolder, so the log has to notice on its own that
    // it is back.
    boost::filesystem::create_directories(folder);
    ASSERT_TRUE(Emit(*m_log, "after"));
    StopLog();
    EXPECT_THAT(Messages(folder), testing::Contains("after"));
}

// Adds access to the filter file. It has four sections, each behind a separator line: kinds,
// files, functions and components. A plain name is disabled, while one marked with "#" or "$"
// still logs.
class FilterFileTest : public SharedLogTest {
protected:
    std::string FilterPath() const { return m_folder.path() + CLog::kFilterFileName; }
    // Under the folder lock, as a user's edit would be, so that the writer's
    // own saves never see half a file.
    void WriteFilter(const std::string& text) {
        CFileLock lock(m_folder.path(), true);
        WriteFile(FilterPath(), text);
    }
    // Setting the folder again reloads the filter file.
    void Reload() { m_log->SetFolder(m_folder.path()); }
    // The writer thread sets the token while the test polls it, so the read has to be atomic.
    int TokenValue(int& token) { return std::atomic_ref<int>(token).load(); }
};

TEST_F(FilterFileTest, DisabledSourceDropsOneRecordThenMutesItsCodeUntilTheFilterChanges) {
    StartLog();
    int token = 0;
    ASSERT_TRUE(Emit(*m_log, "enabled", &token, "a.cpp", 1, "ns::Muted"));
    m_log->IsEnabled("Tolk", "ERROR", "ns::Muted", "a.cpp");

    // The filter is applied when the writer handles a record, so the first one must be on disk
    // before the filter changes or it could be dropped too.
    ASSERT_TRUE(WaitUntil([&] { return !RecordLines().empty(); }));
    // The name stands behind the third separator and has no mark in front, so it disables the
    // function of that name.
    WriteFilter("----------\n----------\n----------\nns::Muted\n----------\n");
    Reload();
    // The token is still 0, so the reservation succeeds. The writer then finds the source
    // disabled, drops the record and sets the token, which makes the next reservation fail at
    // once.
    ASSERT_TRUE(Emit(*m_log, "dropped", &token, "a.cpp", 1, "ns::Muted"));
    ASSERT_TRUE(WaitUntil([&] { return TokenValue(token) != 0; })) << "the writer mutes the token";
    EXPECT_EQ(m_log->AllocateRecord(&token), nullptr);
    EXPECT_FALSE(m_log->IsEnabled("Tolk", "ERROR", "ns::Muted", "a.cpp"));
    ASSERT_TRUE(Emit(*m_log, "other code", nullptr, "a.cpp", 1, "ns::Other"));

    // The new filter lists no name, so the source is enabled again. The same token, muted before,
    // has to be accepted after the reload.
    WriteFilter("----------\n");
    Reload();
    ASSERT_TRUE(Emit(*m_log, "enabled again", &token, "a.cpp", 1, "ns::Muted"));
    StopLog();
    EXPECT_THAT(Messages(), ElementsAre("enabled", "other code", "enabled again"));
}

TEST_F(FilterFileTest, ListedStateOneStillLogs) {
    StartLog();
    WriteFilter("----------\n$ERROR\n----------\n----------\n$ns::Listed\n");
    Reload();
    // Enabled means every state 0, yet only state 2 drops records.
    EXPECT_FALSE(m_log->IsEnabled("Tolk", "ERROR", "ns::Listed", "a.cpp"));
    ASSERT_TRUE(Emit(*m_log, "listed", nullptr, "a.cpp", 1, "ns::Listed"));
    StopLog();
    EXPECT_THAT(Messages(), ElementsAre("listed"));
    // The save made when the log stops must keep the "$" marks and not turn them into "#".
    EXPECT_THAT(ReadFile(FilterPath()), HasSubstr("----------\n$ERROR\n"));
    EXPECT_THAT(ReadFile(FilterPath()), HasSubstr("$ns::Listed\n"));
}

TEST_F(FilterFileTest, SavedFileListsEverySourceSeenAndKeepsEditsMadeMeanwhile) {
    StartLog();
    // Asking for a source is enough to make it known: its kind, file, function and component all
    // turn up in the saved file without a record being written.
    m_log->IsEnabled("Tolk", "ERROR", "ns::Seen", "seen.cpp");
    // This edit is not loaded by a reload. The save has to read the file first and merge it, or
    // the edited name would be lost.
    WriteFilter("----------\n----------\n$edited.cpp\n");
    m_log->SaveDisabledSources();
    const std::string text = ReadFile(FilterPath());
    // A search from the back that may start only at position 0 tests whether the text begins with
    // this piece.
    EXPECT_EQ(text.rfind("#By default every source is not disabled, to disable it you need to uncomment the entrance\n"
                         "#Please don't remove separators between sections\n----------\n#ERROR\n----------\n",
                         0),
              0u)
        << text;
    EXPECT_THAT(text, HasSubstr("#seen.cpp\n"));
    EXPECT_THAT(text, HasSubstr("$edited.cpp\n"));
    EXPECT_THAT(text, HasSubstr("----------\n#ns::Seen\n----------\n#Tolk\n"));
}

TEST_F(FilterFileTest, UnreadableFilterFileKeepsTheStates) {
    StartLog();
    WriteFilter("----------\n----------\n----------\nns::Off\n----------\n");
    Reload();
    ASSERT_FALSE(m_log->IsEnabled("Tolk", "ERROR", "ns::Off", "a.cpp"));
    {
        CFileLock lock(m_folder.path(), true);
        boost::filesystem::remove(FilterPath());
        // A folder in the place of the file cannot be read as text. That must count as a failed
        // read and not as an empty filter, which would enable the source again.
        boost::filesystem::create_directories(FilterPath());
    }
    Reload();
    EXPECT_FALSE(m_log->IsEnabled("Tolk", "ERROR", "ns::Off", "a.cpp")) << "a folder of the filter's name reset it";
}

struct BadFilterCase {
    const char* name;
    std::function<void(const std::string& path)> make;
};

class BadFilterTest : public FilterFileTest, public testing::WithParamInterface<BadFilterCase> {};

TEST_P(BadFilterTest, IsSurvivedAndRecordsAreStillWritten) {
    // The bad file is in place before the log starts, so it is met by the first load.
    GetParam().make(FilterPath());
    StartLog();
    ASSERT_TRUE(Emit(*m_log, "written"));
    m_log->SaveDisabledSources();
    StopLog();
    EXPECT_THAT(Messages(), ElementsAre("written"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFilterTest,
    testing::Values(
        BadFilterCase{"Garbage",
                      [](const std::string& path) {
                          const char garbage[] = "\0\xff-\n\x01\x02\n$\n-\n-\n-\n-\nz";
                          // The length is passed because the text starts with a null character and
                          // would otherwise end there; the minus one leaves out the terminating
                          // null.
                          WriteFile(path, std::string(garbage, sizeof(garbage) - 1));
                      }},
        BadFilterCase{"HugeLine", [](const std::string& path) { WriteFile(path, "-\n" + std::string(1 << 20, 'h')); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The filter file's name taken by something that is not a regular file.
struct TakenNameCase {
    const char* name;
    // Makes the entry at the path; `outside` is a file beyond the folder.
    std::function<void(const std::string& path, const std::string& outside)> make;
};

class FilterNameTakenTest : public FilterFileTest, public testing::WithParamInterface<TakenNameCase> {
protected:
    std::string Outside() const { return m_outside.path() + "target"; }
    // A second temporary folder, so that the link's target lies outside the one the log works in.
    TempFolder m_outside;
};

// Opening a named pipe the usual way waits for the other end, which would hang the log. A link
// followed on reading or saving would touch a file beyond the folder. The entry must also still be
// there afterwards, with its type unchanged.
TEST_P(FilterNameTakenTest, NeitherBlocksNorIsFollowedNorReplaced) {
    const std::string outside_text = "----------\nERROR\n";
    // This text disables the kind ERROR, so if it were read through the link, the source asked for
    // below would no longer be enabled.
    WriteFile(Outside(), outside_text);
    GetParam().make(FilterPath(), Outside());
    struct stat before {};
    // lstat looks at the entry itself, where stat would follow a link and fail on a dangling one.
    ASSERT_EQ(lstat(FilterPath().c_str(), &before), 0);

    StartLog(std::chrono::milliseconds(20));
    m_log->IsEnabled("Tolk", "ERROR", "ns::Seen", "seen.cpp");
    ASSERT_TRUE(Emit(*m_log, "written"));
    EXPECT_TRUE(m_log->IsEnabled("Tolk", "ERROR", "ns::Seen", "seen.cpp")) << "nothing was read through it";
    m_log->SaveDisabledSources();
    Reload();
    // At an idle period of 20 ms this leaves time for several rounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // idle saves of the writer
    StopLog();

    EXPECT_THAT(Messages(), ElementsAre("written"));
    struct stat after {};
    ASSERT_EQ(lstat(FilterPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the entry was replaced";
    EXPECT_EQ(ReadFile(Outside()), outside_text) << "the link's target was written";
    EXPECT_FALSE(boost::filesystem::exists(Outside() + ".missing")) << "a file was made through the link";
    EXPECT_THAT(ListFiles(m_folder.path(), ".tmp"), testing::IsEmpty()) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterNameTakenTest,
    testing::Values(
        TakenNameCase{"Fifo", [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        TakenNameCase{"LinkToAFile",
                      [](const std::string& path, const std::string& outside) {
                          ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
                      }},
        TakenNameCase{"DanglingLink",
                      [](const std::string& path, const std::string& outside) {
                          ASSERT_EQ(symlink((outside + ".missing").c_str(), path.c_str()), 0);
                      }},
        TakenNameCase{"Directory",
                      [](const std::string& path, const std::string&) { boost::filesystem::create_directories(path); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilterFileTest, SaveThatCannotWriteEveryByteLeavesTheUsersFileWhole) {
    const std::string user_file = "----------\n----------\n----------\nns::Off\n----------\n";
    WriteFilter(user_file);
    StartLog(kNeverIdle);
    ASSERT_FALSE(m_log->IsEnabled("Tolk", "ERROR", "ns::Off", "a.cpp"));
    // Kinds come first in the file, so a torn file would lose the disabled function.
    for (int i = 0; i < 2000; ++i) m_log->IsEnabled("Tolk", ("KIND_" + std::to_string(i)).c_str(), "ns::F", "a.cpp");
    {
        // The 2000 kinds alone need about 21,000 bytes in the file, so a save cannot be completed
        // within 4096.
        FileSizeLimit limit(4096);
        m_log->SaveDisabledSources();
    }
    // The comparison is for the whole text: a save that fails must leave the old file as it was,
    // neither shortened nor partly replaced.
    EXPECT_EQ(ReadFile(FilterPath()), user_file);
    // Reloading from the file shows that the disabled function survived on disk and not just in
    // memory.
    Reload();
    EXPECT_FALSE(m_log->IsEnabled("Tolk", "ERROR", "ns::Off", "a.cpp")) << "the disabled source came back";
    m_log->SaveDisabledSources();
    EXPECT_THAT(ReadFile(FilterPath()), HasSubstr("#KIND_1999\n")) << "saved in full once it fits";
    EXPECT_THAT(ReadFile(FilterPath()), HasSubstr("\nns::Off\n"));
}

TEST_F(FilterFileTest, SourceNamesWithLineBreaksChangeNoOtherSource) {
    StartLog(kNeverIdle);
    // Written as it is, this name would fill two lines, and the second, without a mark, would
    // disable ns::Other.
    m_log->IsEnabled("Tolk", "ERROR", "evil\nns::Other", "a.cpp");
    m_log->IsEnabled("Tolk", "ERROR", "ns::Other", "a.cpp");
    // Written as it is, the lines with a dash would pass for separators and move the rest of the
    // name into a later section, where it would disable the component Tolk.
    m_log->IsEnabled("Tolk", "ERROR", "shift\n-\n-\nTolk", "a.cpp");
    m_log->SaveDisabledSources();
    Reload();
    EXPECT_TRUE(m_log->IsEnabled("Tolk", "ERROR", "ns::Other", "a.cpp"));
    EXPECT_TRUE(m_log->IsEnabled("Tolk", "ERROR", "evil\nns::Other", "a.cpp"));
    const std::string text = ReadFile(FilterPath());
    // Four separators of ten dashes make 40. The two dashes in the name above would raise the
    // count, so that name must not be in the file in its raw form.
    EXPECT_EQ(std::count(text.begin(), text.end(), '-'), 4 * 10) << "one separator per section:\n" << text;
    EXPECT_THAT(text, HasSubstr("\n#ns::Other\n"));
}

}  // namespace
