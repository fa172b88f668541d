/*
 * Declares a frame file whose open state is one pointer: IsOpen tests m_capture, and GetCapture
 * hands out the same pointer, null until a capture is opened. The capture is const and its
 * ownership is shared, so a reader can keep it without a copy and without being able to change it.
 */
#pragma once

#include "brevane/DXFactory.h"
#include "brevane/standin/Capture.h"

#include <memory>

namespace brevane::standin {

// The engine's object for one capture: empty answers until Open found a
// registered capture, the capture's contents afterwards.
class EngineFrameFile final : public IDXFrameFile {
public:
    explicit EngineFrameFile(HostArgument argument) : m_argument(std::move(argument)) {}

    std::int32_t Open(const std::string& path, bool readAll, bool flag) override;
    // There is no separate open flag to keep in step with m_capture.
    bool IsOpen() const override { return m_capture != nullptr; }
    const std::vector<std::uint8_t>& GetPreviewBytes() const override;
    const DXCaptureHeader& GetHeader() const override;
    const std::vector<std::shared_ptr<IDXApiRange>>& GetRanges(std::uint32_t type) const override;
    void BuildStateInstance(std::shared_ptr<np::IStateInstance>* out, const std::vector<StateGroup>* groups,
                            const void* descriptionBlock) const override;
    std::vector<std::uint8_t> BuildStateModifications(const np::IStateInstance& instance,
                                                      std::uint64_t sequence) const override;
    const std::vector<std::shared_ptr<IDXApiCall>>& GetCalls(std::uint32_t kind) const override;
    const std::string& GetObjectName(std::uint64_t id) const override;
    std::string GetDescriptionText() const override;

    // Null until opened.
    const std::shared_ptr<const Capture>& GetCapture() const { return m_capture; }

    // Open's answers besides 0.
    static constexpr std::int32_t kOpenFault = 1;
    static constexpr std::int32_t kNoSuchCapture = 2;

private:
    HostArgument m_argument;
    // A playback made from this file copies the pointer, so the capture stays alive for it after
    // the file is destroyed.
    std::shared_ptr<const Capture> m_capture;
};

}  // namespace brevane::standin
