// Alerts through a host that exports the singleton registry.
#include "Utils/Log/Alert.h"

#include "StandIns/TestHost/TestHost.h"
#include "Utils/Log/SharedLog.h"
#include "Utils/PAL/Paths.h"
#include "tests/Log/LogTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>
#include <typeinfo>

namespace {

using namespace logtest;
using testing::HasSubstr;
using TestHost::RecordingConsoleLogger;

class AlertTest : public testing::Test {
protected:
    // Runs after each test, even one that an ASSERT left early, so a later test does not alert
    // into a listener from a finished test's stack.
    ~AlertTest() override { TestHost::RemoveConsoleLoggers(); }
    // The cast gives access to CLog's own members, such as SaveDisabledSources. On a reference it
    // throws std::bad_cast if the shared log is of another type.
    CLog& SharedLog() { return dynamic_cast<CLog&>(CLogInterface::GetInstance()); }
};

// One listener call, in the order listeners were called across the chain.
class OrderedListener final : public IConsoleLogger {
public:
    // Several listeners share one vector, which must outlive them because only a reference is
    // kept.
    OrderedListener(std::vector<int>& order, int id) : m_order(order), m_id(id) {}
    void Log(const char*, const char*, const char*, const char*, std::uint32_t, const std::string&) override {
        m_order.push_back(m_id);
    }

private:
    std::vector<int>& m_order;
    int m_id;
};

TEST_F(AlertTest, SharedLogIsTheHostsOneCLog) {
    CLogInterface& log = CLogInterface::GetInstance();
    EXPECT_EQ(&log, &CLogInterface::GetInstance());
    // The host's registry finds the log under its type name, and it has to be the very object that
    // GetInstance returns.
    EXPECT_EQ(&log, TestHost::FindSingleton(typeid(CLog).name()));
    EXPECT_NE(dynamic_cast<CLog*>(&log), nullptr);
}

TEST_F(AlertTest, EveryListenerGetsTheAlertOnceHeadFirst) {
    std::vector<int> order;
    OrderedListener third(order, 3), second(order, 2), first(order, 1);
    // Each install puts the listener at the head of the chain. Installing 3, 2, 1 therefore leaves
    // 1 in front, and the ids come out as 1, 2, 3.
    TestHost::InstallConsoleLogger(third);
    TestHost::InstallConsoleLogger(second);
    TestHost::InstallConsoleLogger(first);
    int token = 0;
    internal::alert("Tolk", "ERROR", "ns::F", "f.cpp", 3, "once", &token);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// The first alert goes out with no listener installed. It must neither stop later listeners from
// being found nor be replayed to them, hence the single entry "after".
TEST_F(AlertTest, ListenerInstalledAfterTheFirstAlertGetsLaterOnes) {
    int token = 0;
    internal::alert("Tolk", "ERROR", "ns::F", "f.cpp", 3, "before", &token);
    RecordingConsoleLogger listener;
    TestHost::InstallConsoleLogger(listener);
    internal::alert("Tolk", "ERROR", "ns::F", "f.cpp", 4, "after", &token);
    const auto entries = listener.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].component, "Tolk");
    EXPECT_EQ(entries[0].kind, "ERROR");
    EXPECT_EQ(entries[0].function, "ns::F");
    EXPECT_EQ(entries[0].file, "f.cpp");
    EXPECT_EQ(entries[0].line, 4u);
    EXPECT_EQ(entries[0].message, "after");
}

TEST_F(AlertTest, MutedAlertReachesListenersAndEntersItsSourcesWithoutARecord) {
    TempFolder folder;
    CLog& log = SharedLog();
    log.SetFolder(folder.path());
    RecordingConsoleLogger listener;
    TestHost::InstallConsoleLogger(listener);
    int muted = 1;  // the log's first generation
    // The listener gets this alert although the token mutes it; muting holds back the log record
    // alone.
    internal::alert("Tolk", "ERROR", "ns::MutedFunction", "muted.cpp", 9, "muted message", &muted);
    EXPECT_EQ(listener.Entries().size(), 1u);
    int token = 0;
    // Records are written by a separate writer, so a missing line proves nothing by itself. Once
    // this later marker has reached the file, the muted record would have been there too.
    internal::alert("Tolk", "ERROR", "ns::Marker", "marker.cpp", 1, "marker", &token);
    ASSERT_TRUE(WaitUntil([&] {
        const auto lines = AllLogLines(folder.path());
        return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.ends_with("\tmarker"); });
    }));
    // The function, file and message of the muted alert all contain "muted", so one search covers
    // every field.
    for (const std::string& line : AllLogLines(folder.path())) EXPECT_THAT(line, testing::Not(HasSubstr("muted")));
    // The filter file is written on this call, so it has to come before the read. A muted alert
    // must still have entered its function and its file there.
    log.SaveDisabledSources();
    const std::string filter = ReadFile(folder.path() + CLog::kFilterFileName);
    EXPECT_THAT(filter, HasSubstr("#ns::MutedFunction\n"));
    EXPECT_THAT(filter, HasSubstr("#muted.cpp\n"));
}

TEST_F(AlertTest, AlertWithoutSourcesLeavesTheTablesAlone) {
    CLog& log = SharedLog();
    TempFolder folder;
    log.SetFolder(folder.path());
    RecordingConsoleLogger listener;
    TestHost::InstallConsoleLogger(listener);
    int token = 0;
    // Differs from internal::alert in that the listener is called but the function name must not
    // turn up in the saved filter file.
    internal::alert_without_sources("Variant", "Error", "ns::Reader", "reader.cpp", 2, "bad document", &token);
    EXPECT_EQ(listener.Entries().size(), 1u);
    log.SaveDisabledSources();
    EXPECT_THAT(ReadFile(folder.path() + CLog::kFilterFileName), testing::Not(HasSubstr("ns::Reader")));
}

TEST_F(AlertTest, ModuleThatCreatedTheSharedLogStaysLoadedWhileItsWriterRuns) {
    // The case needs the probe module to be the one that creates the log. The log stays for the
    // whole process, so an earlier test that touched it leaves nothing to check here.
    if (TestHost::FindSingleton(typeid(CLog).name())) GTEST_SKIP() << "this program made the shared log already";
    const std::string path = OS_UTILS::GetExecutableDirectory() + "log_probe/log_probe.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using Instance = CLogInterface* (*)();
    const auto instance = reinterpret_cast<Instance>(dlsym(module, "LogModuleProbeInstance"));
    ASSERT_NE(instance, nullptr);
    CLogInterface* log = instance();
    ASSERT_EQ(log, TestHost::FindSingleton(typeid(CLog).name()));
    // Gives up this test's own reference. From here on the module stays mapped only if something
    // else, taken when the log was created, still holds it.
    dlclose(module);
    // RTLD_NOLOAD loads nothing: it returns a handle if the module is still resident and null
    // otherwise. A handle also counts as a new reference, which the dlclose below gives back.
    void* still_loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still_loaded, nullptr) << "the writer's code was unloaded";
    if (still_loaded) dlclose(still_loaded);
    // The writer keeps running the module's code; records still go out.
    TempFolder folder;
    log->SetFolder(folder.path());
    ASSERT_TRUE(Emit(*log, "after unload"));
    EXPECT_TRUE(WaitUntil([&] { return !AllLogLines(folder.path()).empty(); }));
}

// A null player makes the macro raise the alert and return the error from this function, so
// error::Ok is reached with a non-null pointer alone.
error::result_t CheckPlayer(const void* player) {
    TOLK_CHECK_RETURN(player, error::IsNot.Valid.Player);
    return error::Ok;
}

// TOLK_VERIFY is an expression that yields the outcome of the check, so the caller can both report
// and branch on it.
bool VerifyNode(const void* node) { return TOLK_VERIFY(node, "no such node"); }

void ReportUnconditionally() { TOLK_UNCONDITIONAL_ALERT("must not be called ever"); }

TEST_F(AlertTest, MacrosBuildTheMessagesAndNameTheFunction) {
    RecordingConsoleLogger listener;
    TestHost::InstallConsoleLogger(listener);
    // Four calls give three alerts, because the VerifyNode call with a real pointer passes and
    // reports nothing. The entries keep the order of the calls.
    EXPECT_NE(CheckPlayer(nullptr), error::Ok);
    EXPECT_FALSE(VerifyNode(nullptr));
    EXPECT_TRUE(VerifyNode(&listener));
    ReportUnconditionally();
    const auto entries = listener.Entries();
    ASSERT_EQ(entries.size(), 3u);
    // The message is the text of the checked expression, a colon and a space, then the text of the
    // error argument. The unconditional alert has no expression, so its own call text takes that
    // place.
    EXPECT_EQ(entries[0].message, "player: error::IsNot.Valid.Player:");
    // The name carries its namespace but neither return type nor parameters.
    EXPECT_EQ(entries[0].function, "{anonymous}::CheckPlayer");
    EXPECT_EQ(entries[1].message, "node: no such node");
    EXPECT_EQ(entries[2].message, "::internal::unconditional_alert(): must not be called ever");
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.component, "Tolk");
        EXPECT_EQ(entry.kind, "ERROR");
        // Matches just the file name, since the path in front of it depends on how the build names
        // its sources.
        EXPECT_THAT(entry.file, HasSubstr("AlertTest.cpp"));
        EXPECT_GE(entry.line, 1u);
    }
}

}  // namespace
