/*
 * Builds the module's objects for the host and supplies them with the engine factory. Devices and
 * frame files get whatever the engine library returns, null included, and their creation still
 * reports success; state managers are made from the frame file alone. A device also needs a player
 * that connects and gives up its socket, which then becomes the device's channel.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/Factory.h"

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/DataSocketChannel.h"
#include "CapturePlayback/DX12/playback/skorne/playback/Device.h"
#include "CapturePlayback/DX12/playback/skorne/playback/EngineLibrary.h"
#include "CapturePlayback/DX12/playback/skorne/playback/ModuleVersion.h"
#include "CapturePlayback/DX12/playback/skorne/statemanager/StateManager.h"
#include "Utils/Log/Alert.h"
#include "Utils/PAL/DataSocket.h"
#include "Utils/Tracing/TraceScope.h"

#include <IPlayer.h>

#include "brevane/DXFactory.h"

namespace ostrum::qel {

Factory& Factory::Instance() {
    // Evaluating the argument constructs the process's engine library first, so it is destroyed
    // after this factory and the stored reference stays valid.
    static Factory factory(EngineLibrary::Process());
    return factory;
}

Factory::Factory(EngineLibrary& engine) : m_engine(engine) {}

IDXFactory* Factory::GetInternalDX() {
    TOLK_TRACE_FUNCTION();
    return m_engine.GetFactory();
}

error::result_t Factory::CreateDevice(std::shared_ptr<IPlayer> player, std::shared_ptr<IDevice>& device,
                                      void* context) {
    TOLK_TRACE_FUNCTION();
    TOLK_CHECK_RETURN(player, error::IsNot.Valid.Player);
    std::shared_ptr<IPlayerConnection> playback_channel;
    // Success is judged by whether a connection comes back, then by whether it yields a socket;
    // both failures give the same error.
    player->Connect(playback_channel, &kModuleVersion, context);
    TOLK_CHECK_RETURN(playback_channel, error::FailedTo.Connect.To.Player);
    std::unique_ptr<CDataSocket> socket(playback_channel->ReleaseSocket());
    TOLK_CHECK_RETURN(socket, error::FailedTo.Connect.To.Player);
    auto made = std::make_shared<Device>(GetInternalDX());
    made->SetNetworkChannel(std::make_unique<CDataSocketChannel>(std::move(socket)));
    // Set last, so a failed check leaves the caller's pointer as it was and a device is handed out
    // with its channel in place.
    device = std::move(made);
    return error::Ok;
}

error::result_t Factory::CreateFrameFileFromOptions(const std::string& path, std::shared_ptr<IFrameFile>& frameFile,
                                                    FrameFileArgument argument, const FrameFileOptions& options) {
    return CreateFrameFile(path, frameFile, std::move(argument), options.flag);
}

error::result_t Factory::CreateStateManager(const std::weak_ptr<IFrameFile>& frameFile,
                                            std::shared_ptr<np::IStateManager>& stateManager, std::shared_ptr<void>) {
    TOLK_TRACE_FUNCTION();
    stateManager = std::make_shared<StateManager>(frameFile);
    return error::Ok;
}

error::result_t Factory::CreateFrameFile(const std::string& path, std::shared_ptr<IFrameFile>& frameFile,
                                         FrameFileArgument argument, bool flag) {
    TOLK_TRACE_FUNCTION();
    frameFile = std::make_shared<FrameFile>(path, std::move(argument), flag, GetInternalDX());
    return error::Ok;
}

}  // namespace ostrum::qel
