/*
 * Replays a captured frame by building requests for an engine playback and copying its responses
 * into the host's results. The constructor creates the engine object and applies an empty state;
 * SetState then replaces the state modifications that geometry and debug requests carry, so a
 * state change affects later requests only. Those requests pass through playWithTiming, while
 * item, device-information and forwarded calls go straight to the engine object. The frame file
 * and state manager are held weakly, so calls that need them check again that they still exist.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/Playback.h"

#include "CapturePlayback/DX12/playback/skorne/framefile/FrameFile.h"
#include "CapturePlayback/DX12/playback/skorne/playback/ModuleObject.h"
#include "CapturePlayback/DX12/playback/skorne/playback/ResourceExchange.h"
#include "CapturePlayback/DX12/playback/skorne/playback/StateInstance.h"
#include "Utils/Log/Alert.h"
#include "Utils/Tracing/TraceScope.h"

#include "brevane/DXFactory.h"

#include <set>
#include <utility>

namespace ostrum::qel {
namespace {

// The resource entries in order, each resource, erg and kind only once.
std::vector<ResourceEntry> WithoutRepeatedResources(const std::vector<ResourceEntry>& resources) {
    // The set tells whether a key is new, while the vector keeps the input order: keys A, B, A
    // give A, B.
    std::vector<ResourceEntry> kept;
    kept.reserve(resources.size());
    std::set<ResourceKey> seen;
    for (const ResourceEntry& entry : resources)
        if (seen.insert(KeyOf(entry)).second) kept.push_back(entry);
    return kept;
}

}  // namespace

// The engine receives the address of the holder's pointer and of the settings member, not of the
// caller's arguments, so both must stay in place while the engine playback lives. A null holder is
// replaced by a new one so that there is an address to attach.
Playback::Playback(const std::weak_ptr<IFrameFile>& frameFile, const std::weak_ptr<np::IStateManager>& stateManager,
                   IDXFactory* dxFactory, const PlaybackSettings& settings, ChannelHolder channel)
    : m_channel(channel ? std::move(channel) : MakeChannelHolder()),
      _frame_file(LockModuleObject<FrameFile>(frameFile)),
      _state_manager(stateManager.lock()),
      m_settings(settings) {
    TOLK_TRACE_FUNCTION();
    if (CreateEnginePlayback(dxFactory)) m_dxPlayback->AttachChannel(m_channel.get());
    // Needs the frame file and state manager but not the engine playback, so it runs even when
    // creation failed.
    SetState(playback::StateInstance());
}

// Members are destroyed in reverse order of declaration, so without this reset the settings would
// go before the engine playback that points at them.
Playback::~Playback() { m_dxPlayback.reset(); }

bool Playback::CreateEnginePlayback(IDXFactory* dxFactory) {
    // The lock is kept in a local because the engine object is a bare pointer; it holds the frame
    // file alive while CreatePlayback uses it.
    const std::shared_ptr<FrameFile> frameFile = _frame_file.lock();
    IDXFrameFile* const pDXFrameFile = EngineFrameFile(frameFile);
    if (!dxFactory) {
        TOLK_ALERT_AND_RAISE("dxFactory", error::IsNot.Initialized.Pointer);
    } else if (!pDXFrameFile) {
        TOLK_ALERT_AND_RAISE("pDXFrameFile", error::IsNot.Initialized.Pointer);
    } else {
        m_dxPlayback = dxFactory->CreatePlayback(pDXFrameFile, &m_settings);
        if (!m_dxPlayback) TOLK_ALERT_AND_RAISE("m_dxPlayback", error::IsNot.Initialized.Pointer);
    }
    return m_dxPlayback != nullptr;
}

IDXFrameFile* Playback::EngineFrameFile(const std::shared_ptr<FrameFile>& frameFile) {
    return frameFile ? frameFile->GetDXFrameFile() : nullptr;
}

error::result_t Playback::SetState(const np::IStateInstance& state) {
    TOLK_CHECK_RETURN(!_state_manager.expired(), error::IsNot.Initialized.Pointer);
    const std::shared_ptr<FrameFile> frameFile = _frame_file.lock();
    IDXFrameFile* const pDXFrameFile = EngineFrameFile(frameFile);
    TOLK_CHECK_RETURN(pDXFrameFile, error::IsNot.Initialized.Pointer);
    // The sequence number rises only once the checks have passed, so a refused state uses up no
    // number and leaves the previous modifications in force. If the constructor's empty state took
    // 1, the next accepted one gets 2.
    m_stateModifications = pDXFrameFile->BuildStateModifications(state, ++m_stateSequence);
    return error::Ok;
}

error::result_t Playback::GetApiErrors() { return TOLK_UNCONDITIONAL_RAISE(error::IsNot.Implemented.Method); }

error::result_t Playback::RestoreAll() { return TOLK_UNCONDITIONAL_RAISE(error::IsNot.Implemented.Method); }

error::result_t Playback::ProcessRequestItems(const void*, std::vector<RequestItemResult>& results,
                                              const std::vector<RequestItem>& items) {
    results.clear();
    results.reserve(items.size());
    // An empty list succeeds even without an engine playback.
    if (!items.empty()) TOLK_CHECK_RETURN(m_dxPlayback, error::IsNot.Initialized.Pointer);
    for (const RequestItem& item : items) {
        RequestItemResult result;
        if (m_dxPlayback->ProcessItem(&item, &result) != IDXPlayback::Result::Success) {
            // Stops at the first failure and marks the results gathered so far with it. If the
            // second of three items fails, the list holds one entry, that of the first item,
            // carrying the error; the third is not run.
            const error::result_t failure = error::Raise(error::FailedTo.Verb5.The.Noun44, nullptr, nullptr, 0);
            error::container_t shared;
            shared.set(failure);
            for (RequestItemResult& earlier : results) earlier.error = shared;
            return failure;
        }
        results.push_back(std::move(result));
    }
    return error::Ok;
}

error::result_t Playback::AnswerSupported(bool* supported) {
    TOLK_CHECK_RETURN(supported, error::IsNot.Valid.Argument);
    *supported = true;
    return error::Ok;
}

error::result_t Playback::QuerySupportA(bool* supported) { return AnswerSupported(supported); }

error::result_t Playback::QuerySupportB(bool* supported) { return AnswerSupported(supported); }

error::result_t Playback::GetGeometry(const GeometryRequest& query, GeometryResult* result) {
    TOLK_TRACE_FUNCTION();
    TOLK_CHECK_RETURN(result, error::IsNot.Valid.Argument);
    TOLK_CHECK_RETURN(m_dxPlayback, error::IsNot.Initialized.Pointer);
    IDXPlayback::Request playback_req{};
    IDXPlayback::Response playback_res{};
    playback_req.state_modifications = m_stateModifications;
    playback_req.geometry = query;
    playback_req.settings_flag_a = m_settings.settings_flag_a != 0 ? 1 : 0;
    if (!playSucceeded(playback_req, &playback_res, "Extract geometry request"))
        return error::Raise(error::FailedTo.Execute.Playback.Request, nullptr, nullptr, 0);
    // The result is written only from here on, so a failed request leaves it untouched; ids and
    // selector are echoed from the query, not taken from the response.
    result->first_value = playback_res.geometry.first_value;
    result->data = std::move(playback_res.geometry.data);
    result->second_value = playback_res.geometry.second_value;
    result->ids = query.ids;
    result->selector = query.selector;
    return error::Ok;
}

error::result_t Playback::Unsupported15() { return error::Fail; }

error::result_t Playback::Unsupported16() { return error::Fail; }

error::result_t Playback::Unsupported17() { return error::Fail; }

error::result_t Playback::GetDeviceInformation(DeviceInformation* information) {
    TOLK_CHECK_RETURN(information, error::IsNot.Valid.Argument);
    if (!m_dxPlayback) {
        *information = m_deviceInformation;
        return TOLK_ALERT_AND_RAISE("m_dxPlayback", error::IsNot.Initialized.Pointer);
    }
    // An engine may write part of an answer before it fails.
    DeviceInformation answer;
    const IDXPlayback::Result result = m_dxPlayback->GetDeviceInfo(&answer);
    if (result == IDXPlayback::Result::Success) m_deviceInformation = std::move(answer);
    *information = m_deviceInformation;
    TOLK_CHECK_RETURN(result == IDXPlayback::Result::Success, error::FailedTo.Get.Device.Info);
    return error::Ok;
}

error::result_t Playback::GetDebugInformation(std::vector<DebugInformationRecord>* records) {
    TOLK_TRACE_FUNCTION();
    TOLK_CHECK_RETURN(records, error::IsNot.Valid.Argument);
    TOLK_CHECK_RETURN(!_frame_file.expired(), error::IsNot.Initialized.Pointer);
    // Disabled debug information counts as success and leaves the records as they were, without
    // clearing them.
    if (m_settings.debug_information_enabled == 0) return error::Ok;
    // Only tested for null: the temporary lock ends with this statement, so the pointer must not
    // be used further down.
    IDXFrameFile* const pDXFrameFile = EngineFrameFile(_frame_file.lock());
    TOLK_CHECK_RETURN(pDXFrameFile, error::IsNot.Initialized.Pointer);
    TOLK_CHECK_RETURN(m_dxPlayback, error::IsNot.Initialized.Pointer);
    IDXPlayback::Request playback_req{};
    IDXPlayback::Response playback_res{};
    playback_req.state_modifications = m_stateModifications;
    playback_req.debug_information = 1;
    if (playWithTiming(playback_req, &playback_res, "debug information request") != IDXPlayback::Result::Success)
        return TOLK_ALERT_AND_RAISE(
            "playWithTiming(playback_req, playback_res, \"debug information request\") == "
            "IDXPlayback::Result::Success",
            error::FailedTo.Execute.Playback.Request);
    *records = std::move(playback_res.debug_records);
    return error::Ok;
}

std::int64_t Playback::ForwardToEngine(std::uint64_t code, const void* input, void* output) {
    if (!m_dxPlayback) {
        TOLK_ALERT_AND_RAISE("m_dxPlayback", error::IsNot.Initialized.Pointer);
        return -1;
    }
    return m_dxPlayback->ForwardedCall(code, input, output);
}

IDXPlayback::Result Playback::playWithTiming(const IDXPlayback::Request& request, IDXPlayback::Response* response,
                                             const char*) {
    // Callers check the engine playback; a missing one only fails the run.
    if (!m_dxPlayback || !response) return IDXPlayback::Result::Failure;
    IDXPlayback::Request copy = request;
    copy.resources = WithoutRepeatedResources(request.resources);
    return m_dxPlayback->Play(copy, response);
}

// A run that returns Success with a nonzero status still counts as failed. A null response is not
// dereferenced, because playWithTiming fails first and the second test is skipped.
bool Playback::playSucceeded(const IDXPlayback::Request& request, IDXPlayback::Response* response,
                             const char* label) {
    return playWithTiming(request, response, label) == IDXPlayback::Result::Success && response->status == 0;
}

// Takes the first match in list order, so the ranges need no sorting. With ranges 0 to 4 and 5 to
// 9, index 5 gives 1 and index 10 gives -1.
std::int32_t FindApiRangeIndex(const std::vector<ApiRange>& ranges, std::uint32_t apiIndex) {
    for (std::size_t index = 0; index < ranges.size(); ++index)
        if (ranges[index].begin_api_index <= apiIndex && apiIndex <= ranges[index].end_api_index)
            return static_cast<std::int32_t>(index);
    return -1;
}

}  // namespace ostrum::qel
