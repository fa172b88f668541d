// The engine library's exports: its factory and the per-erg queries.

#include "EngineFrameFile.h"
#include "EnginePlayback.h"
#include "EngineState.h"
#include "brevane/DXFactory.h"
#include "brevane/ErgExports.h"

#include <string>

// C linkage keeps the names unmangled for a lookup by name, and default visibility keeps them
// exported even if the library is built with hidden symbols.
#define BREVANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace brevane::standin {
namespace {

class EngineFactory final : public IDXFactory {
public:
    void CreateFrameFile(std::unique_ptr<IDXFrameFile>* out, HostArgument argument) override {
        Note("CreateFrameFile");
        if (!out) return;
        if (IsFaulty(Fault::CreateFrameFile)) {
            // The fault shows as an empty pointer; reset also destroys whatever object the caller
            // passed in.
            out->reset();
            return;
        }
        *out = std::make_unique<EngineFrameFile>(std::move(argument));
    }

    std::unique_ptr<IDXPlayback> CreatePlayback(IDXFrameFile* frameFile, const PlaybackSettings* settings) override {
        Note(std::string("CreatePlayback") + (settings && settings->settings_flag_a ? " flag-a" : ""));
        if (IsFaulty(Fault::CreatePlayback)) return nullptr;
        // Only this library's own frame file carries a capture. For null, another class or a file
        // not yet opened the playback is still made, but without a capture.
        const auto* own = dynamic_cast<const EngineFrameFile*>(frameFile);
        return std::make_unique<EnginePlayback>(own ? own->GetCapture() : nullptr);
    }
};

// The stand-in's own range objects carry what the per-erg exports answer.
const ApiRangeObject* ErgOf(const std::shared_ptr<IDXApiRange>& erg, const char* query) {
    // The journal names an erg by its end index. A null erg is noted as such and passes through
    // the cast as null.
    Note(std::string(query) + (erg ? " " + std::to_string(erg->GetEndApiIndex()) : std::string(" null")));
    return dynamic_cast<const ApiRangeObject*>(erg.get());
}

}  // namespace
}  // namespace brevane::standin

using namespace brevane::standin;

BREVANE_EXPORT bool CreateDXFactory(IDXFactory** out) {
    // One factory serves the whole process. The caller gets a borrowed pointer and must not delete
    // it.
    static EngineFactory factory;
    Note("CreateDXFactory");
    if (!out || IsFaulty(Fault::CreateFactory)) return false;
    *out = &factory;
    return true;
}

BREVANE_EXPORT void GetTexturesAtErg(std::shared_ptr<IDXApiRange> erg, std::vector<DXTexture>& out) {
    // For an erg that is null or of another class, out stays as the caller left it.
    if (const ApiRangeObject* range = ErgOf(erg, "GetTexturesAtErg")) out = range->textures;
}

BREVANE_EXPORT void GetConstantBuffersAtErg(std::shared_ptr<IDXApiRange> erg, std::vector<ConstantBufferBinding>& out) {
    if (const ApiRangeObject* range = ErgOf(erg, "GetConstantBuffersAtErg")) out = range->constantBuffers;
}

BREVANE_EXPORT void GetGeometryAtErg(std::shared_ptr<IDXApiRange> erg, ErgGeometryData* out) {
    // Looked up before out is tested, so a query with a null out is in the journal too.
    const ApiRangeObject* range = ErgOf(erg, "GetGeometryAtErg");
    if (range && out) *out = range->geometry;
}
