/*
 * Answers frame file queries from a capture found by path, which Open stores in m_capture and the
 * getters then read. Before the first successful Open, the getters return empty or default results
 * instead of failing. Several methods also record the call through Note, before any check, so
 * failed calls are noted too.
 */
#include "EngineFrameFile.h"

#include "EngineState.h"

#include <string>

namespace brevane::standin {
namespace {

// The engine's state instance: it carries no records of its own; the byte
// image of a state change is the host instance's own.
class EngineStateInstance final : public np::IStateInstance {
public:
    std::uint64_t GetCount() const override { return 0; }
    std::uint64_t GetKey(std::uint64_t) const override { return 0; }
    std::vector<std::uint8_t> Serialize(std::uint64_t) const override { return {}; }
    std::uint64_t Deserialize(const std::vector<std::uint8_t>&) override { return 0; }
};

// Built on first use and kept until the program exits, so references into it stay valid after a
// getter returns.
const Capture& EmptyCapture() {
    static const Capture empty;
    return empty;
}

}  // namespace

// Only success replaces m_capture; after any nonzero result the earlier capture, if there is one,
// stays open. readAll and flag affect just the note: path "a" with true and false gives "Open a
// all".
std::int32_t EngineFrameFile::Open(const std::string& path, bool readAll, bool flag) {
    Note("Open " + path + (readAll ? " all" : " part") + (flag ? " flag" : ""));
    if (IsFaulty(Fault::Open)) return kOpenFault;
    std::shared_ptr<const Capture> capture = FindCapture(path);
    if (!capture) return kNoSuchCapture;
    if (capture->openResult != 0) return capture->openResult;
    m_capture = std::move(capture);
    return 0;
}

const std::vector<std::uint8_t>& EngineFrameFile::GetPreviewBytes() const {
    // Both arms are const Capture lvalues, so the conditional copies nothing and the reference
    // points into the capture itself.
    return (m_capture ? *m_capture : EmptyCapture()).preview;
}

const DXCaptureHeader& EngineFrameFile::GetHeader() const {
    return (m_capture ? *m_capture : EmptyCapture()).header;
}

const std::vector<std::shared_ptr<IDXApiRange>>& EngineFrameFile::GetRanges(std::uint32_t type) const {
    Note("GetRanges " + std::to_string(type));
    static const std::vector<std::shared_ptr<IDXApiRange>> none;
    if (!m_capture) return none;
    const auto found = m_capture->ranges.find(type);
    return found == m_capture->ranges.end() ? none : found->second;
}

// Only the size of groups is used, null counting as 0; a null out skips the creation.
void EngineFrameFile::BuildStateInstance(std::shared_ptr<np::IStateInstance>* out,
                                         const std::vector<StateGroup>* groups, const void*) const {
    Note("BuildStateInstance " + std::to_string(groups ? groups->size() : 0));
    if (out) *out = std::make_shared<EngineStateInstance>();
}

std::vector<std::uint8_t> EngineFrameFile::BuildStateModifications(const np::IStateInstance& instance,
                                                                   std::uint64_t sequence) const {
    Note("BuildStateModifications " + std::to_string(sequence) + " " + std::to_string(instance.GetCount()));
    // An instance from BuildStateInstance yields no bytes here; another implementation supplies
    // its own.
    return instance.Serialize(sequence);
}

const std::vector<std::shared_ptr<IDXApiCall>>& EngineFrameFile::GetCalls(std::uint32_t kind) const {
    Note("GetCalls " + std::to_string(kind));
    // Every kind gets the same list.
    return (m_capture ? *m_capture : EmptyCapture()).calls;
}

const std::string& EngineFrameFile::GetObjectName(std::uint64_t id) const {
    static const std::string none;
    if (!m_capture) return none;
    const auto found = m_capture->objects->names.find(id);
    return found == m_capture->objects->names.end() ? none : found->second;
}

std::string EngineFrameFile::GetDescriptionText() const {
    return m_capture ? m_capture->descriptionText : std::string();
}

}  // namespace brevane::standin
