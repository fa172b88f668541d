// A small host: loads the module from its own directory, opens a capture (the
// engine's sample frame unless a path is given), connects a player, creates a
// playback and prints what it learns.

#include "StandIns/SampleHost/MetricReport.h"
#include "StandIns/SampleHost/RangeReport.h"
#include "StandIns/SampleHost/SamplePlayer.h"
#include "StandIns/SampleHost/StateReport.h"
#include "StandIns/SampleHost/TextureReport.h"

#include <IDevice.h>
#include <IFactory.h>
#include <IFrameFile.h>
#include <IPlayback.h>
#include <IStateManager.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr const char* kSampleCapture = "brevane:sample-frame";

// readlink reports a length and adds no terminator, so the string is built from that count.
// "/opt/demo/host" gives "/opt/demo"; if the link cannot be read, the current directory is used
// instead.
std::string ExecutableDirectory() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string executable(path, static_cast<std::size_t>(length));
    return executable.substr(0, executable.rfind('/'));
}

// Returns null after a message on the error stream when the library or its GetAPIFactory export is
// missing. The handle is not closed on purpose of use: the factory and the objects made through it
// run code inside the module, which must stay loaded.
IFactory* LoadModule(const std::string& path) {
    // RTLD_NOW resolves the module's symbols here, so a missing one is reported as a load error
    // instead of ending the process at a later call.
    void* const module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::cerr << "cannot load " << path << ": " << dlerror() << '\n';
        return nullptr;
    }
    const auto getFactory = reinterpret_cast<IFactory* (*)()>(dlsym(module, "GetAPIFactory"));
    if (!getFactory) {
        std::cerr << path << " has no GetAPIFactory\n";
        return nullptr;
    }
    return getFactory();
}

// The number is the position in the table, so the order of the names matters: 4 gives "Vulkan",
// while 6 and above give "unknown".
const char* ApiName(std::uint32_t api) {
    static const char* const kNames[] = {"unknown", "DirectX", "OpenGL", "OpenGL ES", "Vulkan", "Metal"};
    return api < std::size(kNames) ? kNames[api] : "unknown";
}

void PrintApi(const IFrameFile& frameFile) {
    const ApiInfo info = frameFile.GetApiInfo();
    std::cout << "API: " << ApiName(info.api) << ' ' << info.major << '.' << info.minor
              << (info.stream ? " (stream)" : "") << '\n';
}

void PrintDeviceInformation(const DeviceInformation* info) {
    std::cout << "Device information:";
    if (!info) {
        std::cout << " none\n";
        return;
    }
    std::cout << "\n  text: " << info->info_text << "\n  values:";
    for (const std::uint64_t value : info->info_values) std::cout << ' ' << value;
    // The hex setting stays on the stream, so it is set back to decimal; otherwise later numbers
    // would print in hex as well.
    std::cout << "\n  words: " << info->info_word_a << ' ' << info->info_word_b << ' ' << info->info_word_c
              << "\n  feature flags: 0x" << std::hex << info->feature_flags << std::dec << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    const std::string directory = ExecutableDirectory();
    const std::string modulePath = directory + "/skorne.so";
    IFactory* const factory = LoadModule(modulePath);
    if (!factory) return 1;
    std::cout << "Module: skorne.so\n";

    const std::string capture = argc > 1 ? argv[1] : kSampleCapture;
    std::shared_ptr<IFrameFile> frameFile;
    factory->CreateFrameFile(capture, frameFile, nullptr, false);
    // A null frame file and one with an empty path both count as not opened. The exit codes tell
    // the failures apart: 1 for the module, 2 for the capture, 3 for the player.
    if (!frameFile || std::string(frameFile->GetPath()).empty()) {
        std::cout << "Capture did not open: " << capture << '\n';
        return 2;
    }
    std::cout << "Capture: " << frameFile->GetPath() << '\n';
    PrintApi(*frameFile);

    std::shared_ptr<np::IStateManager> stateManager;
    // The state manager is optional. On failure the pointer is cleared, the playback is still
    // created, and the reports that need ergs are skipped.
    if (factory->CreateStateManager(frameFile, stateManager, nullptr) != error::Ok) stateManager.reset();

    // Declared before the device, so it is destroyed after it on every return. Its destructor
    // waits for the responder thread, which ends when the module's end of the socket closes.
    const auto player = std::make_shared<SampleHost::SamplePlayer>();
    std::shared_ptr<IDevice> device;
    if (factory->CreateDevice(player, device, nullptr) != error::Ok || !device) {
        std::cout << "Player did not connect\n";
        return 3;
    }
    const ApiVersion version = device->GetVersion();
    std::cout << "Interface version: " << version.major << '.' << version.minor << '\n';

    PlaybackSettings settings;
    const std::shared_ptr<IPlayback> playback = device->CreatePlayback(frameFile, stateManager, settings, {});
    std::cout << "Playback: " << (playback ? "created" : "none") << '\n';
    PrintDeviceInformation(device->GetDeviceInfo());
    if (stateManager) {
        SampleHost::PrintErgs(std::cout, *stateManager);
        // The sample frame's first draw.
        SampleHost::PrintErgState(std::cout, *stateManager, 2, 8);
        SampleHost::PrintRenderTargetSets(std::cout, *stateManager);
        SampleHost::PrintErgGeometry(std::cout, *stateManager, 2);
        if (playback) SampleHost::PrintErgMetrics(std::cout, *playback, *stateManager);
        const std::vector<ApiRange>& ergs = stateManager->GetApiRanges(2);
        // ergs[2] needs at least three ergs. A shorter frame skips these two reports, whereas the
        // state and geometry reports above fall back to erg 0.
        if (playback && ergs.size() > 2) {
            SampleHost::ReportErgTextures(std::cout, *playback, *stateManager, ergs[2], directory);
            SampleHost::PrintPixelHistory(std::cout, *playback, ergs[2], 401, 32, 16);
        }
    }

    // The device closes the player's socket; the responder then ends.
    device.reset();
    return 0;
}
