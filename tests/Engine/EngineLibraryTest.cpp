// The engine library loader: the real load of the engine beside the program,
// and each way the load can fail, reported and tried again.

#include "CapturePlayback/DX12/playback/skorne/playback/EngineLibrary.h"
#include "StandIns/TestHost/TestHost.h"
#include "brevane/standin/Capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace brevane::standin;
using ostrum::qel::EngineLibrary;
using ::testing::ElementsAre;

// Faults, the journal, the thread's errors and the alert log are state that outlives a single
// call, so each test starts with them emptied. The counts and exact alert lists below depend on
// that.
class EngineLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearFaults();
        ClearJournal();
        error::GetThreadErrors().clear();
        TestHost::InstallConsoleLogger(m_alerts);
    }
    void TearDown() override {
        TestHost::RemoveConsoleLoggers();
        ClearFaults();
    }

    std::vector<TestHost::RecordingConsoleLogger::Entry> Alerts() const { return m_alerts.Entries(); }
    // Keeps only the text of each alert, in logging order, so a test can match the whole list and
    // a surplus alert fails it.
    std::vector<std::string> AlertMessages() const {
        std::vector<std::string> messages;
        for (const auto& entry : m_alerts.Entries()) messages.push_back(entry.message);
        return messages;
    }
    // Gives 0 unless the thread holds exactly one record. The codes compared here are never 0, so
    // a missing record and a second one left in the list both fail the comparison.
    static std::uint32_t ThreadErrorCode() {
        const auto& errors = error::GetThreadErrors();
        return errors.size() == 1 ? errors.front().code : 0;
    }

private:
    TestHost::RecordingConsoleLogger m_alerts;
};

TEST_F(EngineLibraryTest, LoadsTheEngineBesideTheProgramOnce) {
    EngineLibrary engine;
    IDXFactory* factory = engine.GetFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(engine.GetFactory(), factory);
    EXPECT_EQ(ostrum::qel::GetEngineFactory(), factory);
    const auto journal = Journal();
    // Three calls leave two entries: the second call on engine reuses the factory it already has,
    // and GetEngineFactory accounts for the other entry.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "CreateDXFactory"), 2);
    EXPECT_TRUE(AlertMessages().empty());
}

TEST_F(EngineLibraryTest, FactoryRefusalIsReportedAndTriedAgain) {
    EngineLibrary engine;
    // The fault stays set until it is cleared below. The same object must then succeed, which
    // shows that a refusal is not remembered as the final answer.
    SetFault(Fault::CreateFactory, true);
    EXPECT_EQ(engine.GetFactory(), nullptr);
    EXPECT_THAT(AlertMessages(), ElementsAre("internal::unconditional_alert(): error::FailedTo.Create.The.Factory:"));
    EXPECT_EQ(ThreadErrorCode(), error::FailedTo.Create.The.Factory.value);
    SetFault(Fault::CreateFactory, false);
    EXPECT_NE(engine.GetFactory(), nullptr);
}

TEST_F(EngineLibraryTest, LibraryWithoutTheFactoryExport) {
    EngineLibrary engine("dynlib_probe");
    EXPECT_EQ(engine.GetFactory(), nullptr);
    // The two literals join into one string, so exactly one alert is expected. An error raised
    // with a text shows it twice, in the parentheses and after the colon.
    EXPECT_THAT(AlertMessages(),
                ElementsAre("internal::unconditional_alert(): error::FailedTo.Find.The.Function(\"CreateDXFactory\"):"
                            "CreateDXFactory"));
    EXPECT_EQ(ThreadErrorCode(), error::FailedTo.Find.The.Function.value);
}

TEST_F(EngineLibraryTest, MissingLibraryIsReportedOnEveryCall) {
    EngineLibrary engine("no-such-engine");
    EXPECT_EQ(engine.GetFactory(), nullptr);
    EXPECT_EQ(engine.GetFactory(), nullptr);
    // The text is brevane although the loader was given another name, so the alert does not tell
    // which file was tried.
    const std::string alert = "internal::unconditional_alert(): error::FailedTo.Load.The.Library(\"brevane\"):brevane";
    EXPECT_THAT(AlertMessages(), ElementsAre(alert, alert));
    EXPECT_EQ(Alerts()[0].function, "ostrum::qel::Factory::GetInternalDX");
    EXPECT_EQ(Alerts()[0].component, "Tolk");
    EXPECT_EQ(Alerts()[0].kind, "ERROR");
    // Two failures logged two alerts but leave one record, because each raise replaces the
    // thread's earlier error.
    EXPECT_EQ(ThreadErrorCode(), error::FailedTo.Load.The.Library.value);
    EXPECT_EQ(error::GetThreadErrors().front().text, "brevane");
    EXPECT_EQ(error::GetThreadErrors().front().function, "ostrum::qel::Factory::GetInternalDX");
}

}  // namespace
