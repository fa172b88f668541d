#include "CapturePlayback/DX12/playback/skorne/framefile/DXFeatures.h"

namespace ostrum::qel {

bool DXFeatures::IsCompatible(const IFeatures& other, std::string* error) const {
    const ApiVersion version = other.GetVersion();
    if (version.major == 1 && version.minor == 12) return true;
    if (error) *error = "Incompatible API versions";
    return false;
}

ApiVersion DXFeatures::GetVersion() const { return {1, 12, -1, 0}; }

}  // namespace ostrum::qel
