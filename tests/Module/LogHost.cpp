// A host that supplies the shared log to the module it loads with dlopen.
// Usage: module_log_host FOLDER
//
// The module's first alert has it create the log through the host's registry;
// the host then points the log at FOLDER, alerts once more from the main
// thread, prints what its listener received ("listener: " and the message)
// and returns from main. The registry destroys the log at exit, which writes
// what is buffered. The host links none of the module's code: the log, the
// alert path and their per-thread state are the dlopened module's.

#include "StandIns/TestHost/TestHost.h"
#include "Utils/Log/Log.h"

#include <IDevice.h>
#include <IFactory.h>
#include <IPlayer.h>

#include <dlfcn.h>

#include <iostream>
#include <memory>

namespace {

// A player that never connects.
class AbsentPlayer final : public IPlayer {
public:
    void Connect(std::shared_ptr<IPlayerConnection>&, const ApiVersion*, void*) override {}
};

IFactory* LoadModule() {
    void* const module = dlopen(SKORNE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::cerr << "cannot load the module: " << dlerror() << '\n';
        return nullptr;
    }
    const auto get = reinterpret_cast<IFactory* (*)()>(dlsym(module, "GetAPIFactory"));
    return get ? get() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: module_log_host FOLDER\n";
        return 2;
    }
    IFactory* const factory = LoadModule();
    if (!factory) return 3;

    TestHost::RecordingConsoleLogger listener;
    TestHost::InstallConsoleLogger(listener);
    std::shared_ptr<IDevice> device;
    factory->CreateDevice(nullptr, device, nullptr);
    auto* const log = static_cast<CLogInterface*>(TestHost::FindSingleton(TestHost::kSharedLogName));
    if (!log) {
        std::cerr << "the module did not ask for the shared log\n";
        return 4;
    }
    log->SetFolder(argv[1]);
    factory->CreateDevice(std::make_shared<AbsentPlayer>(), device, nullptr);
    TestHost::RemoveConsoleLoggers();

    for (const auto& entry : listener.Entries()) std::cout << "listener: " << entry.message << '\n';
    return 0;
}
