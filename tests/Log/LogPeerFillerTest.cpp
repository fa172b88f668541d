// Another module filling records into this module's log by the contract.
#include "StandIns/TestHost/TestHost.h"
#include "Utils/Log/LogText.h"
#include "Utils/Log/SharedLog.h"
#include "Utils/PAL/Paths.h"
#include "tests/Log/LogPeer.h"
#include "tests/Log/LogTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

namespace {

using namespace logtest;

// Loaded on the first call and kept for the rest of the process. If Load throws, the static stays
// unset and the next call tries again.
logpeer::Module& Peer() {
    static logpeer::Module peer = logpeer::Module::Load(OS_UTILS::GetExecutableDirectory() + "log_peer/log_peer.so");
    return peer;
}

// Leaves out the terminating zero and the character before it, so that the header compares equal
// to a line already split from the file.
const std::string kHeaderLine(kLogHeader, sizeof(kLogHeader) - 2);

class LogPeerFillerTest : public testing::Test {
protected:
    LogPeerFillerTest() { m_log->SetFolder(m_folder.path()); }
    // The log as the peer sees it: an object of the shared interface.
    void* SharedView() { return static_cast<CLogInterface*>(m_log.get()); }
    std::vector<std::string> RecordLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : AllLogLines(m_folder.path()))
            if (line != kHeaderLine) lines.push_back(line);
        return lines;
    }

    TempFolder m_folder;
    // Declared after the folder, so it is destroyed first and the log closes while its folder
    // still exists.
    std::unique_ptr<CLog> m_log = std::make_unique<CLog>(std::chrono::milliseconds(10));
};

TEST_F(LogPeerFillerTest, RecordsThePeerFillsFromManyThreadsAreWrittenFieldByField) {
    constexpr int kThreads = 4;
    constexpr int kRecords = 300;
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed; the totals are read after the
    // joins.
    std::vector<int> accepted(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            int token = 0;
            for (int i = 0; i < kRecords; ++i) {
                const std::string message = "t" + std::to_string(t) + " r" + std::to_string(i);
                if (Peer().fill(SharedView(), "peer.cpp", static_cast<std::uint32_t>(i + 1), message.c_str(), &token))
                    ++accepted[static_cast<std::size_t>(t)];
                // Pauses six times per thread, after records 50, 100 and so on to 300, so the
                // writer can catch up.
                if (i % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(m_log->AbandonedSlots(), 0u);
    // The files are read only after the log is gone, when what it accepted has to be on disk.
    m_log.reset();

    std::map<std::string, int> seen;
    for (const std::string& line : RecordLines()) {
        const auto columns = SplitColumns(line);
        ASSERT_EQ(columns.size(), 7u) << line;
        int thread = -1, record = -1;
        ASSERT_EQ(std::sscanf(columns[6].c_str(), "t%d r%d", &thread, &record), 2) << line;
        EXPECT_EQ(columns[0], "peer.cpp(" + std::to_string(record + 1) + "):");
        EXPECT_EQ(columns[1], "peer::Module::Report");
        EXPECT_EQ(columns[2], "Peer");
        EXPECT_EQ(columns[3], "WARNING");
        ++seen[columns[6]];
    }
    int total = 0;
    for (const int count : accepted) total += count;
    // Messages are unique, so as many distinct ones as accepted fills means none was lost; the
    // loop below rules out duplicates.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(total));
    for (const auto& [message, count] : seen) EXPECT_EQ(count, 1) << message;
}

// One way to take a slot and leave it incomplete; leave returns whether the slot was obtained.
struct NeverCompletes {
    const char* name;
    bool (*leave)(void* log);
};

class LogPeerSlotTest : public LogPeerFillerTest, public testing::WithParamInterface<NeverCompletes> {};

TEST_P(LogPeerSlotTest, SlotThatNeverCompletesIsGivenUpWithACountAndTheLogStillCloses) {
    ASSERT_TRUE(GetParam().leave(SharedView()));
    // Queued behind the stuck slot, this record can show that the writer moves past it.
    ASSERT_TRUE(Peer().fill(SharedView(), "peer.cpp", 2, "after", nullptr));
    ASSERT_TRUE(WaitUntil([&] { return m_log->AbandonedSlots() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return RecordLines().size() == 1; }));
    EXPECT_EQ(SplitColumns(RecordLines()[0]).back(), "after");
    // The slot stays out of service: later records go elsewhere and are written.
    for (int i = 0; i < 1500; ++i) Peer().fill(SharedView(), "peer.cpp", 3, "later", nullptr);
    const auto started = std::chrono::steady_clock::now();
    m_log.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "the log waited for the slot";
    // Only a lower bound, because the results of the later fills are ignored and some may have
    // been refused.
    EXPECT_GT(RecordLines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogPeerSlotTest,
    testing::Values(NeverCompletes{"FilledWithLineZero",
                                   [](void* log) { return Peer().fill(log, "zero.cpp", 0, "never complete", nullptr); }},
                    NeverCompletes{"ReservedOnly", [](void* log) { return Peer().reserve_only(log); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogPeerSharedTest, ThePeerFindsThisModulesSharedLogThroughTheHostAndFillsIt) {
    TempFolder folder;
    // Has to run before the peer's lookup, which hands the host no function to create a log with.
    CLogInterface& log = CLogInterface::GetInstance();
    log.SetFolder(folder.path());
    ASSERT_EQ(Peer().find_shared_log(), static_cast<void*>(&log));
    ASSERT_TRUE(Peer().fill(Peer().find_shared_log(), "shared.cpp", 9, "through the host", nullptr));
    // The shared log stays open after this test, so the line is polled for instead of being read
    // after a close.
    EXPECT_TRUE(WaitUntil([&] {
        const auto lines = AllLogLines(folder.path());
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.ends_with("\tthrough the host"); });
    }));
}

}  // namespace
