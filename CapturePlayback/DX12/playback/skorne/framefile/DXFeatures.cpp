/*
 * Accepts another side only when its major and minor both equal kModuleVersion's, so a newer minor
 * is refused like an older one; the other version fields are not compared.
 */
#include "CapturePlayback/DX12/playback/skorne/framefile/DXFeatures.h"

#include "CapturePlayback/DX12/playback/skorne/playback/ModuleVersion.h"

namespace ostrum::qel {

bool DXFeatures::IsCompatible(const IFeatures& other, std::string* error) const {
    const ApiVersion version = other.GetVersion();
    if (version.major == kModuleVersion.major && version.minor == kModuleVersion.minor) return true;
    if (error) *error = "Incompatible API versions";
    return false;
}

ApiVersion DXFeatures::GetVersion() const { return kModuleVersion; }

}  // namespace ostrum::qel
