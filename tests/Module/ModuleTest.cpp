// The module as a host sees it: loaded from the program directory, reached
// through its one export, and the sample host's report over the stand-in engine.

#include <IFactory.h>
#include <IFrameFile.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <utility>

namespace {

using ::testing::HasSubstr;

// The first tests load the module with dlopen, take its factory from the exported GetAPIFactory
// and open the engine's sample capture through it. LoadFactory gives null when the library or the
// export is not found, and keeps the library loaded so that the factory stays usable. The others
// run the sample host as a process of its own and look for parts of the report it prints. PngSize
// then checks the image files that the report names.
IFactory* LoadFactory() {
    void* const module = dlopen(SKORNE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    const auto getFactory = reinterpret_cast<IFactory* (*)()>(dlsym(module, "GetAPIFactory"));
    return getFactory ? getFactory() : nullptr;
}

TEST(Module, GetAPIFactoryAnswersTheSameFactory) {
    IFactory* const first = LoadFactory();
    ASSERT_NE(first, nullptr) << dlerror();
    // Loading a library that is already loaded gives the same instance, so this fails if the
    // export makes a new factory for each call.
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

// The status stays at -1 when the process could not be started. Otherwise it is what pclose
// returns, where 0 means a normal end with exit code 0.
struct HostRun {
    std::string output;
    int status = -1;
};

HostRun RunSampleHost(const std::string& arguments) {
    HostRun run;
    // The arguments are appended to the path as they are, so they must begin with a space. Error
    // output joins the report, which lets a failing test print both.
    FILE* const pipe = popen((std::string(SAMPLE_HOST_PATH) + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (const std::size_t read = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, read);
    // The output has been read to its end by now; pclose then waits for the host to finish.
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
    // The two lines are searched for as one piece, so the list of ergs has to follow its count
    // directly.
    EXPECT_THAT(run.output, HasSubstr("Ergs: 6\n  erg 0: 0..0 ClearRenderTargetView\n"));
    EXPECT_THAT(run.output, HasSubstr("  erg 2: 2..3 DrawIndexedInstanced\n"));
    EXPECT_THAT(run.output, HasSubstr("State of erg 2:\n"));
    EXPECT_THAT(run.output, HasSubstr("  State/Blending/Alpha to coverage = false\n"));
}

// Width and height from the header of the PNG file at the path; zeros for
// anything else.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A PNG file starts with 8 signature bytes, 4 bytes of chunk length and the name IHDR,
    // followed by width at 16 and height at 20. That takes 24 bytes, and the size is tested first
    // so that a missing or short file is not read beyond its end.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto word = [&bytes](std::size_t at) {
        std::uint32_t value = 0;
        // The numbers are stored with the highest byte first: 0, 0, 0, 64 gives 64. The cast keeps
        // a byte above 127 from turning negative.
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

TEST(SampleHost, ShowsTheTexturesOfTheSceneDrawAndWritesTwoOfThem) {
    const HostRun run = RunSampleHost("");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Textures of erg 2..3: 15\n"
                                      "  404 \"Albedo\" subresource 0: BC1_UNORM 64 x 64, R 25..29, G 22..57, "
                                      "B 6..23, A 1..1\n"));
    // Each mip level halves the size, so a 64 x 64 texture is down to 1 x 1 at level 6.
    EXPECT_THAT(run.output, HasSubstr("  404 \"Albedo\" subresource 6: BC1_UNORM 1 x 1, R 25..25, G 22..22, "
                                      "B 6..6, A 1..1\n"));
    EXPECT_THAT(run.output, HasSubstr("  409 \"Patterns\" subresource 3: R8G8B8A8_UNORM 32 x 32, R 0..26, G 0..204, "
                                      "B 0..51, A 255..255\n"));
    EXPECT_THAT(run.output, HasSubstr("  401 \"Back buffer\" target: R8G8B8A8_UNORM 64 x 32, R 66..255, G 101..228, "
                                      "B 26..254, A 255..255\n"
                                      "  403 \"Depth\" target: D32_FLOAT 64 x 32, D 0.320312..1\n"));
    EXPECT_THAT(run.output, HasSubstr("Pixel history of 401 at (32, 16): R8G8B8A8_UNORM\n"));
    // The clear and the draw are the two ergs that write the back buffer, and each line shows the
    // pixel as that erg left it.
    EXPECT_THAT(run.output, HasSubstr("  API index 0: 26 26 38 255\n  API index 3: 255 141 26 255\n"));
    for (const auto& [name, width, height] :
         {std::tuple{"sample-target.png", 64u, 32u}, std::tuple{"sample-compressed.png", 64u, 64u}}) {
        std::smatch wrote;
        // The group takes the absolute path from the report, and leaving out line breaks keeps the
        // match within one line.
        const std::regex line(std::string("Wrote [A-Z0-9_]+ [0-9]+ x [0-9]+ to (/[^\n]*/") + name + ")\n");
        // The match points into run.output, so that string must stay as it is while wrote is in
        // use.
        ASSERT_TRUE(std::regex_search(run.output, wrote, line)) << run.output;
        EXPECT_EQ(PngSize(wrote[1]), std::pair(width, height)) << wrote[1];
    }
}

// The leading space separates the path from the program's name on the command line.
TEST(SampleHost, SaysWhenTheCaptureDoesNotOpen) {
    const HostRun run = RunSampleHost(" /no/such/capture");
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("Capture did not open: /no/such/capture\n"));
}

}  // namespace
