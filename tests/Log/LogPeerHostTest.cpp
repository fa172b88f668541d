// The shared log created by another module: this module's alerts, fills and
// host calls reach that module's log through the contract alone.
#include "StandIns/TestHost/TestHost.h"
#include "Utils/Log/Alert.h"
#include "Utils/Log/Log.h"
#include "Utils/Log/ThreadObject.h"
#include "Utils/PAL/Paths.h"
#include "tests/Log/LogPeer.h"
#include "tests/Log/LogTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

using logpeer::Collected;
using logtest::WaitUntil;
using testing::ElementsAre;

logpeer::Module& Peer() {
    static logpeer::Module peer = logpeer::Module::Load(OS_UTILS::GetExecutableDirectory() + "log_peer/log_peer.so");
    return peer;
}

// The peer makes the shared log before this module first asks for it.
class PeerCreatesTheSharedLog : public testing::Environment {
public:
    void SetUp() override { Peer().install_shared_log(); }
};

// The initializer registers the environment before main runs, which is all the variable is for.
// GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new PeerCreatesTheSharedLog);

// Each poll replaces the whole list rather than adding to it. A timeout isn't reported here: the
// shorter list is returned, and the caller's check of the size fails.
std::vector<Collected> CollectedWhenAtLeast(std::size_t count) {
    std::vector<Collected> collected;
    WaitUntil([&] {
        Peer().take_collected(&collected);
        return collected.size() >= count;
    });
    return collected;
}

TEST(LogPeerHostTest, TheSharedLogIsThePeers) {
    EXPECT_EQ(static_cast<void*>(&CLogInterface::GetInstance()), Peer().find_shared_log());
}

TEST(LogPeerHostTest, HostCallsReachThePeersOperationsInSlotOrder) {
    std::vector<std::string> before;
    // The peer keeps its calls for the life of its log, so those made before this test are counted
    // here and cut off below.
    Peer().take_calls(&before);
    CLogInterface& log = CLogInterface::GetInstance();
    // The returned reference must be the same object, so that calls can be chained across the
    // module boundary.
    EXPECT_EQ(&log.SetFolder("/peer/folder"), &log);
    EXPECT_EQ(&log.SetMaxSize(7), &log);
    EXPECT_TRUE(log.IsEnabled("Tolk", "ERROR", "ns::F", "f.cpp"));
    std::vector<std::string> calls;
    Peer().take_calls(&calls);
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before.size()));
    EXPECT_THAT(calls, ElementsAre("SetFolder:/peer/folder", "SetMaxSize:7", "IsEnabled:Tolk,ERROR,ns::F,f.cpp"));
}

TEST(LogPeerHostTest, AlertsFromManyThreadsFillThePeersSlotsFieldByField) {
    // The peer hands out each of its 4096 slots once and never reuses one. These 8 * 200 = 1600
    // alerts must fit there together with the records of the other tests.
    constexpr int kThreads = 8;
    constexpr int kAlerts = 200;
    std::size_t first = 0;
    {
        std::vector<Collected> before;
        Peer().take_collected(&before);
        first = before.size();
    }
    std::vector<std::uint32_t> thread_ids(kThreads);
    // Static because the peer's collected records still hold this address after the test returns.
    static int token = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            thread_ids[static_cast<std::size_t>(t)] = CurrentThreadId();
            // The forty x make each message longer than the 15 characters libstdc++ keeps inside a
            // string, so the text put into the peer's slot lives on the heap.
            for (int i = 0; i < kAlerts; ++i)
                internal::alert("Tolk", "ERROR", "ns::Alerting::Run", "alerting.cpp", static_cast<std::uint32_t>(i + 1),
                                "t" + std::to_string(t) + " a" + std::to_string(i) + " " + std::string(40, 'x'), &token);
        });
    for (auto& thread : threads) thread.join();

    const auto collected = CollectedWhenAtLeast(first + kThreads * kAlerts);
    // Fatal on purpose: a missing record would make the comparisons below meaningless, and an
    // extra one would come from somewhere else.
    ASSERT_EQ(collected.size(), first + kThreads * kAlerts);
    std::map<std::string, int> seen;
    for (std::size_t i = first; i < collected.size(); ++i) {
        const Collected& record = collected[i];
        int thread = -1, alert = -1;
        ASSERT_EQ(std::sscanf(record.message.c_str(), "t%d a%d", &thread, &alert), 2) << record.message;
        ASSERT_TRUE(thread >= 0 && thread < kThreads);
        EXPECT_EQ(record.file, "alerting.cpp");
        EXPECT_EQ(record.line, static_cast<std::uint32_t>(alert + 1));
        EXPECT_EQ(record.function, "ns::Alerting::Run");
        EXPECT_EQ(record.kind, "ERROR");
        EXPECT_EQ(record.component, "Tolk");
        EXPECT_EQ(record.thread_id, thread_ids[static_cast<std::size_t>(thread)]);
        EXPECT_EQ(record.message, "t" + std::to_string(thread) + " a" + std::to_string(alert) + " " + std::string(40, 'x'));
        EXPECT_EQ(record.mute_token, &token);
        ++seen[record.message];
    }
    // With the total already equal to 1600, as many distinct messages means that no alert arrived
    // twice.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kAlerts));
}

TEST(LogPeerHostTest, RecordsThatCannotBeWrittenStillCompleteThePeersSlots) {
    std::vector<Collected> before;
    Peer().take_collected(&before);
    CLogInterface& log = CLogInterface::GetInstance();
    // A null file and a line of 0 are the two inputs that give no usable source position. Fill
    // must still store a nonzero line for both: the peer's writer stops at the first slot whose
    // line is 0 and would never reach the records behind it.
    for (const auto& [file, line] : std::vector<std::pair<const char*, std::uint32_t>>{{nullptr, 3}, {"zero.cpp", 0}}) {
        CLogRecord* record = log.AllocateRecord(nullptr);
        ASSERT_NE(record, nullptr);
        CLogRecord::Fill(record, "Tolk", "ERROR", "ns::F", file, line, "unwritable", nullptr);
    }
    const auto collected = CollectedWhenAtLeast(before.size() + 2);
    ASSERT_EQ(collected.size(), before.size() + 2) << "a slot was left incomplete";
    for (std::size_t i = before.size(); i < collected.size(); ++i) {
        EXPECT_TRUE(collected[i].file.empty()) << "an empty file text marks it unwritable";
        EXPECT_NE(collected[i].line, 0u);
    }
}

}  // namespace
