// A program without the host's singleton export: nothing is logged.
#include "Utils/Log/Alert.h"
#include "Utils/Log/Log.h"
#include "Utils/PAL/Symbols.h"

#include <gtest/gtest.h>

namespace {

TEST(NoHostTest, LogIsTheDummyThatTakesEveryCallAndLogsNothing) {
    EXPECT_EQ(Tolk::PAL::FindMainProgramSymbol("StaticSingletonFactory"), nullptr);
    CLogInterface& log = CLogInterface::GetInstance();
    EXPECT_NE(dynamic_cast<CDummyLog*>(&log), nullptr);
    EXPECT_EQ(&log.SetFolder("/nonexistent/for/sure"), &log);
    EXPECT_EQ(&log.SetMaxSize(1), &log);
    int token = 0;
    EXPECT_EQ(log.AllocateRecord(&token), nullptr);
    EXPECT_FALSE(log.IsEnabled("Tolk", "ERROR", "f", "a.cpp"));
}

TEST(NoHostTest, AlertsReachNoListenerAndDoNotFail) {
    EXPECT_EQ(GetConsoleLoggers(), nullptr);
    int token = 0;
    internal::alert("Tolk", "ERROR", "f", "a.cpp", 1, "nobody listens", &token);
    EXPECT_FALSE(TOLK_VERIFY(false, "still nobody"));
    EXPECT_EQ(token, 0);
}

}  // namespace
