// A program without the host's singleton export: nothing is logged.
#include "Utils/Log/Alert.h"
#include "Utils/Log/Log.h"
#include "Utils/PAL/Paths.h"
#include "Utils/PAL/Symbols.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

TEST(NoHostTest, LogIsTheDummyThatTakesEveryCallAndLogsNothing) {
    // The precondition of the test: this program does not export the factory, so the lookup finds
    // nothing and the instance below is the dummy.
    EXPECT_EQ(Tolk::PAL::FindMainProgramSymbol("StaticSingletonFactory"), nullptr);
    CLogInterface& log = CLogInterface::GetInstance();
    EXPECT_NE(dynamic_cast<CDummyLog*>(&log), nullptr);
    // The setters return the log itself, so calls can be chained on the dummy as well.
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
    // The macro yields the condition it was given, here false, even when no listener takes the
    // alert.
    EXPECT_FALSE(TOLK_VERIFY(false, "still nobody"));
    EXPECT_EQ(token, 0);
}

TEST(NoHostTest, TheExportOfAnotherLoadedObjectIsNotTheHosts) {
    const std::string path = OS_UTILS::GetExecutableDirectory() + "log_foreign_host/log_foreign_host.so";
    // The global flag adds the library's symbols to the process-wide scope. The default lookup
    // then finds the export, while the lookup in the main program must still return null.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(RTLD_DEFAULT, "StaticSingletonFactory"), nullptr) << "the process can see the export";
    EXPECT_EQ(Tolk::PAL::FindMainProgramSymbol("StaticSingletonFactory"), nullptr);
    dlclose(library);
}

}  // namespace
