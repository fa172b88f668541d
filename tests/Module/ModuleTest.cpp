// The module as a host sees it: loaded from the program directory, reached
// through its one export, and the sample host's report over the stand-in engine.

#include <IFactory.h>
#include <IFrameFile.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using ::testing::HasSubstr;

IFactory* LoadFactory() {
    void* const module = dlopen(SKORNE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    const auto getFactory = reinterpret_cast<IFactory* (*)()>(dlsym(module, "GetAPIFactory"));
    return getFactory ? getFactory() : nullptr;
}

TEST(Module, GetAPIFactoryAnswersTheSameFactory) {
    IFactory* const first = LoadFactory();
    ASSERT_NE(first, nullptr) << dlerror();
    EXPECT_EQ(LoadFactory(), first);
}

TEST(Module, OpensTheEnginesSampleCapture) {
    IFactory* const factory = LoadFactory();
    ASSERT_NE(factory, nullptr);
    std::shared_ptr<IFrameFile> frameFile;
    ASSERT_EQ(factory->CreateFrameFile("brevane:sample-frame", frameFile, nullptr, false), error::Ok);
    ASSERT_NE(frameFile, nullptr);
    EXPECT_STREQ(frameFile->GetPath(), "brevane:sample-frame");
    EXPECT_EQ(frameFile->GetApiInfo().api, ApiInfo::DirectX);
}

struct HostRun {
    std::string output;
    int status = -1;
};

HostRun RunSampleHost(const std::string& arguments) {
    HostRun run;
    FILE* const pipe = popen((std::string(SAMPLE_HOST_PATH) + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (const std::size_t read = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, read);
    run.status = pclose(pipe);
    return run;
}

TEST(SampleHost, ReportsTheSampleCapture) {
    const HostRun run = RunSampleHost("");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Module: skorne.so\n"));
    EXPECT_THAT(run.output, HasSubstr("Capture: brevane:sample-frame\n"));
    EXPECT_THAT(run.output, HasSubstr("API: DirectX 12.0\n"));
    EXPECT_THAT(run.output, HasSubstr("Interface version: 1.12\n"));
    EXPECT_THAT(run.output, HasSubstr("Playback: created\n"));
    EXPECT_THAT(run.output, HasSubstr("Device information:\n  text: stand-in GPU\n"));
    EXPECT_THAT(run.output, HasSubstr("Ergs: 6\n  erg 0: 0..0 ClearRenderTargetView\n"));
    EXPECT_THAT(run.output, HasSubstr("  erg 2: 2..3 DrawIndexedInstanced\n"));
    EXPECT_THAT(run.output, HasSubstr("State of erg 2:\n"));
    EXPECT_THAT(run.output, HasSubstr("  State/Blending/Alpha to coverage = false\n"));
}

TEST(SampleHost, SaysWhenTheCaptureDoesNotOpen) {
    const HostRun run = RunSampleHost(" /no/such/capture");
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("Capture did not open: /no/such/capture\n"));
}

}  // namespace
